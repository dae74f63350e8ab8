#pragma once

#include "core/ProjectContext.h"
#include "measures/InspectionSheetForm.h"
#include "measures/KindInspectionRecord.h"
#include "measures/KindInspectorPage.h"
#include "measures/KindPassport.h"
#include "measures/MeasureEditDialog.h"
#include "measures/MeasureImportDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QDoubleSpinBox;

// A kind's dialog or page on one of the shared bases with the kind's designer
// form (`Form`, the uic class) set up on it. The form class need only be
// complete where the kind's constructor is defined: the form is deleted
// through a function made there, so the kind's header can forward-declare it.
template <class Base, class Form>
class KindForm : public Base
{
protected:
    template <class... Args>
    explicit KindForm(Args&&... args)
        : Base(std::forward<Args>(args)...), ui(new Form, [](Form* form) { delete form; })
    {
        ui->setupUi(this);
    }

    const std::unique_ptr<Form, void (*)(Form*)> ui;
};

// The import dialog of a kind whose records are `Measure`s: the kind gives
// its texts and its line reader, the dialog makes the records and carries
// them in the preview as "Measure*" (Q_DECLARE_METATYPE of the kind).
template <class Form, class Measure>
class KindImportForm : public KindForm<MeasureImportDialog, Form>
{
public:
    // What tests and the benchmark read.
    QList<Measure*> records() const { return this->template recordsAs<Measure>(); }

protected:
    KindImportForm(MeasureImportKind kind, QWidget* parent)
        : KindForm<MeasureImportDialog, Form>(withRecords(std::move(kind)), parent)
    {
        qRegisterMetaType<Measure*>();
        this->setupImport(measureImportWidgetsOf(*this->ui));
    }

private:
    static MeasureImportKind withRecords(MeasureImportKind kind)
    {
        setImportRecord<Measure>(kind);
        return kind;
    }
};

// The edit dialog of one stored `Measure`; `clashText` as MeasureEditDialog's.
template <class Form, class Measure>
class KindEditForm : public KindForm<MeasureEditDialog, Form>
{
public:
    using MeasureType = Measure;

protected:
    KindEditForm(const QString& clashText, QWidget* parent)
        : KindForm<MeasureEditDialog, Form>(new Measure, clashText, parent)
    {
    }

    // The form's common widgets with the kind's value boxes, in the order of the record's values.
    void setupKindEdit(const QList<QDoubleSpinBox*>& values, const QString& title)
    {
        const Form& f = *this->ui;
        this->setupEdit({f.ElementName, f.MeasID, f.dateTimeEdit, f.CycleCombo, f.ToolCombo, f.PerformerCombo,
                         f.ApplyBTN, f.CancelBTN, f.StatusLabel, values},
                        title);
    }
};

// The inspection sheet dialog of a kind's `Record`. The kind's own fields are
// check boxes and number fields bound to the record's flags and values.
template <class Form, class Record>
class KindSheetForm : public KindForm<InspectionSheetForm, Form>
{
public:
    using RecordType = Record;

    // The sheet edited; owned by the dialog.
    Record* record;

protected:
    struct CheckField
    {
        QCheckBox* box;
        int Record::*flag;   // 1 checked, 0 not
    };
    struct NumberField
    {
        QLineEdit* field;
        double Record::*value;
        QString shown = QString();
    };

    explicit KindSheetForm(QWidget* parent)
        : KindForm<InspectionSheetForm, Form>(new Record, parent), record(static_cast<Record*>(this->sheetRecord()))
    {
    }

    // The form's common widgets; `photo` is null for a sheet without a photograph.
    void setupKindSheet(QLabelClickable* photo, const QString& title)
    {
        const Form& f = *this->ui;
        this->setupSheet({f.InspectionID, f.ElementName, f.CycleCombo, f.StateCombo, f.Note, f.InspectResult,
                          f.ApplyBTN, f.CancelBTN, photo},
                         title);
    }

    // The kind's own fields; the number fields take the project's number pattern.
    void bindKindFields(const std::vector<CheckField>& checks, std::vector<NumberField> numbers = {})
    {
        QList<typename InspectionSheetForm::SheetCheck> sheetChecks;
        for (const CheckField& check : checks)
            sheetChecks.append({check.box, &(record->*check.flag)});
        this->setChecks(sheetChecks);
        m_numbers = std::move(numbers);
        for (const NumberField& number : m_numbers)
            this->setNumberField(number.field);
    }

    void showKindFields() override
    {
        for (NumberField& number : m_numbers) {
            number.shown = this->numberText(record->*number.value);
            number.field->setText(number.shown);
        }
    }

    // The numbers are read first (in their order): a refused one leaves the record as it was.
    bool fillKindFields() override
    {
        std::vector<double> values(m_numbers.size());
        for (size_t i = 0; i < m_numbers.size(); ++i) {
            const NumberField& number = m_numbers[i];
            if (!this->readNumberField(number.field, number.shown, record->*number.value, &values[i]))
                return false;
        }
        for (size_t i = 0; i < m_numbers.size(); ++i)
            record->*m_numbers[i].value = values[i];
        return true;
    }

private:
    std::vector<NumberField> m_numbers;
};

// The object inspector's page of a kind, set up on its form; its measurements
// and their edit dialog are those of the kind's `Passport` (a KindPassportForm).
template <class Form, class Passport>
class KindInspectorForm
    : public KindForm<KindInspectorPage<typename Passport::MeasureType, typename Passport::EditDialogType, Passport>, Form>
{
    using Page = KindInspectorPage<typename Passport::MeasureType, typename Passport::EditDialogType, Passport>;

protected:
    KindInspectorForm(const InspectorPageKind& kind, QWidget* parent) : KindForm<Page, Form>(kind, parent)
    {
        this->setupPage(inspectorPageWidgetsOf(*this->ui));
    }
};

// The tables of the kind `code` (see inspectorTablesOf) under the page's title.
inline InspectorPageKind titledInspectorTables(const QString& code, ElementFamily family, const QString& title)
{
    InspectorPageKind kind = inspectorTablesOf(code, family);
    kind.title = title;
    return kind;
}

// The passport of a kind, set up on its form: the measurements of its
// `EditDialog` (a KindEditForm), the sheets of its `Sheet` (a KindSheetForm)
// and the picture of its `Chart` (a MeasureChartJK with showMeasures). A
// sheet's cells are its record's passportCells, then its note and the note of
// its state.
template <class Form, class EditDialog, class Sheet, class Chart>
class KindPassportForm
    : public KindForm<KindPassport<typename EditDialog::MeasureType, EditDialog, Sheet, typename Sheet::RecordType>, Form>
{
    using Passport = KindPassport<typename EditDialog::MeasureType, EditDialog, Sheet, typename Sheet::RecordType>;

public:
    using MeasureType = typename EditDialog::MeasureType;
    using EditDialogType = EditDialog;

protected:
    KindPassportForm(const PassportKind& kind, QWidget* parent) : KindForm<Passport, Form>(kind, parent)
    {
        this->setupPassport(passportWidgetsOf(*this->ui));
    }

    QStringList inspectionCells(const KindInspectionRecord& record) const override
    {
        QStringList cells = static_cast<const typename Sheet::RecordType&>(record).passportCells();
        return cells << record.note << projectContext().stateNotes().value(record.state_id);
    }

    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override
    {
        // Made for one picture and gone with it.
        Chart chart(this);
        chart.size = size;
        chart.plotter.resize(size);
        chart.showMeasures(measures);
        return chart.grabImage();
    }
};
