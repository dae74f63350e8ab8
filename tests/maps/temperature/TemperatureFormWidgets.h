/*
 * Looks up a form's child widgets once, at construction, and keeps plain pointers to them, so that
 * a test can drive the form directly; a required widget that is absent fails the test by name.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

// The widgets of a temperature map form, found by their object names.
struct TemperatureFormWidgets
{
    explicit TemperatureFormWidgets(QWidget& form) : m_form(form) {}

    template <typename T>
    T* find(const char* name) const
    {
        // The search goes through nested children too and matches both name and class: a widget
        // with the right name that is not a T counts as missing.
        T* found = m_form.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value; the
        // test runs on with a null pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Must stay the first member: the initializers below search through it and run in declaration
    // order. The form owns the widgets, so it must outlive this struct.
    QWidget& m_form;
    QLabel* Position = find<QLabel>("Position");
    // The three cycle boxes bypass find(), so a form without one gives null and no failure; check
    // before use.
    QComboBox* CyclesCombo = m_form.findChild<QComboBox*>("CyclesCombo");
    QComboBox* BaseCycleCombo = m_form.findChild<QComboBox*>("BaseCycleCombo");
    QComboBox* CurrentCycleCombo = m_form.findChild<QComboBox*>("CurrentCycleCombo");
    QLabel* SelectedStatesLb = find<QLabel>("SelectedStatesLb");
    QLabel* BoundStatus = find<QLabel>("BoundStatus");
    QComboBox* PositionContourList = find<QComboBox>("PositionContourList");
    QComboBox* BoundLayer = find<QComboBox>("BoundLayer");
    QGroupBox* SelectionGroup = find<QGroupBox>("SelectionGroup");
    QRadioButton* ByPosition = find<QRadioButton>("ByPosition");
    QRadioButton* ByDataBase = find<QRadioButton>("ByDataBase");
    QRadioButton* DeepSampling = find<QRadioButton>("DeepSampling");
    QRadioButton* HSampling = find<QRadioButton>("HSampling");
    QRadioButton* AverageSampling = find<QRadioButton>("AverageSampling");
    QDoubleSpinBox* DeepSpin = find<QDoubleSpinBox>("DeepSpin");
    QDoubleSpinBox* IntervalBegin = find<QDoubleSpinBox>("IntervalBegin");
    QDoubleSpinBox* IntervalEnd = find<QDoubleSpinBox>("IntervalEnd");
    QCheckBox* EndPoint = find<QCheckBox>("EndPoint");
    QCheckBox* ToEndSamplihg = find<QCheckBox>("ToEndSamplihg");
    QCheckBox* LabelsOutEnabled = find<QCheckBox>("LabelsOutEnabled");
    QTableView* MeasData = find<QTableView>("MeasData");
    QTableView* PointData = find<QTableView>("PointData");
    QPushButton* CopyClipBTN = find<QPushButton>("CopyClipBTN");
    QPushButton* ExportCSVBTN = find<QPushButton>("ExportCSVBTN");
    QPushButton* OkBtn = find<QPushButton>("OkBtn");
    QPushButton* CancelBtn = find<QPushButton>("CancelBtn");
};
