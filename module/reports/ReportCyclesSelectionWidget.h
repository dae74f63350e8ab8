#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Ui { class ReportCyclesSelectionWidgetClass; }

// Two cycles of a report, "Исходный цикл" and "Текущий цикл", from a copy of
// the project's cycle cache; the report reads the cycles between them.
class ReportCyclesSelectionWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ReportCyclesSelectionWidget(QWidget* parent = nullptr);
    ~ReportCyclesSelectionWidget() override;

    void reloadCycles();
    void copyCycleCache();
    // The cycle ids from the earlier to the later chosen cycle, both included,
    // in date order; empty when no cycle is listed.
    QList<int> cycleRange();
    void openCycleList();

    // Cycle id -> number, start date, end date, description.
    QMap<int, QStringList> cycleTexts;
    QVector<int> cycleOrder;
    QList<int> range;

    std::unique_ptr<Ui::ReportCyclesSelectionWidgetClass> ui;
};
