#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/LoadedRow.h"

class KindMeasure;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The widgets of a kind's measurement edit form, by the object names every
// kind's form uses; the value boxes in the order of the record's values.
struct MeasureEditWidgets
{
    QLabel* ElementName;
    QLabel* MeasID;
    QDateTimeEdit* dateTimeEdit;
    QComboBox *CycleCombo, *ToolCombo, *PerformerCombo;
    QPushButton *ApplyBTN, *CancelBTN;
    QLabel* StatusLabel;  // may be absent
    QList<QDoubleSpinBox*> values;
};

// How a kind's edit form differs from the shared one.
struct MeasureEditRules
{
    // A chosen id the record's own lists lack is written as chosen (the
    // form's lists are the server's); the element id stays the stored one.
    bool writesUnknownIds = false;
    // "Сохранить" is enabled before a measurement was loaded (it saves nothing then).
    bool saveBeforeLoad = false;
    // The value boxes keep the form's own decimals and range.
    bool formValueBoxes = false;
};

// The dialog that moves one stored measurement to another cycle and changes
// its date, device and performer; the values are shown and never written.
// "Сохранить" stays disabled until a measurement was loaded; it writes only
// the fields the user changed (a stored id missing from a list, a NULL one
// too, leaves that list without a current item and the stored id kept); a
// refused UPDATE keeps the dialog open with the server's message.
class MeasureEditDialog : public QDialog
{
    Q_OBJECT
public:
    ~MeasureEditDialog() override;

    // True when the measurement was read and shown; otherwise the form keeps
    // its "-" captions, says why and cannot save. A read the server refused
    // is said over the parent and on the command line, naming who holds the
    // table, and the dialog closes as soon as it is shown.
    bool loadMeasure(int measId);

    KindMeasure* record() const { return m_record.get(); }

public slots:
    void saveMeasure();

protected:
    // `clashText`: the warning when the chosen cycle already holds a
    // measurement of the element.
    MeasureEditDialog(KindMeasure* record, const QString& clashText, QWidget* parent,
                      const MeasureEditRules& rules = MeasureEditRules());
    // Called by the kind's constructor once its form is set up.
    void setupEdit(const MeasureEditWidgets& widgets, const QString& title);

    // A measurement that cannot be read: the status line says so.
    virtual void showNotLoaded(int measId);
    // The kind's own fields: shown after a load, taken into the record before the UPDATE.
    virtual void showKindFields() {}
    virtual void takeKindFields() {}
    // A refused UPDATE: "Измерение не сохранено:" and the server's message.
    virtual void showSaveError(const QString& error);

private:
    // Takes the fields into the record; its values as the UPDATE writes them.
    QStringList takeFields();

    std::unique_ptr<KindMeasure> m_record;
    LoadedRow m_loaded;
    QString m_clashText;
    MeasureEditRules m_rules;
    MeasureEditWidgets w{};
    QMap<int, QStringList> m_cycles, m_devices, m_performers;
    int m_cycleId = -1;
    int m_deviceId = -1;
    int m_performerId = -1;
    int m_elementId = -1;
    int m_measId = -1;
    QString m_elementName;
    QDateTime m_date;
    QList<double> m_values;
};
