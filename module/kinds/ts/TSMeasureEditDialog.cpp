/*
 * Fills the shared edit dialog with the parts a thermometric measurement has beyond the common
 * ones: the depth table and the air temperature. The constructor hands the base a new TSMeasure,
 * and the methods here work on that same record through the base's accessor. showKindFields copies
 * the record into the widgets and remembers what the air temperature box then showed;
 * takeKindFields compares the box with that memory, so it relies on showKindFields having run for
 * the record.
 */
#include "kinds/ts/TSMeasureEditDialog.h"

#include "core/DecimalValue.h"
#include "measures/SaveFailure.h"
#include "ui_TSMeasureEditDialog.h"

#include <QStandardItemModel>

#include <cmath>
#include <limits>

namespace {

QStandardItem* numberCell(double value)
{
    // A reading as measured, never shown coarser.
    auto* item = new QStandardItem(decimal::entered(value, 1));
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

MeasureEditRules tsEditRules()
{
    MeasureEditRules rules;
    rules.saveBeforeLoad = true;
    return rules;
}

} // namespace

TSMeasureEditDialog::TSMeasureEditDialog(QWidget* parent)
    : MeasureEditDialog(new TSMeasure, QStringLiteral("Выбранный цикл уже содержит измерения для этой термосважины"),
                        parent, tsEditRules()),
      ui(new Ui::TSMeasureEditDialogClass),
      model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    ui->DataView->setModel(model);
    ui->EnviromentTemp->setRange(-100, 100);
    ui->EnviromentTemp->setSingleStep(0.1);
    setupEdit({ui->ElementName, ui->MeasID, ui->dateTimeEdit, ui->CycleCombo, ui->ToolCombo, ui->PerformerCombo,
               ui->ApplyBTN, ui->CancelBTN, ui->StatusLabel, {}},
              QStringLiteral("Измерение термоскважины"));
}

// Defined here because the header only forward-declares the Ui class, and the unique_ptr needs the
// complete type to delete it.
TSMeasureEditDialog::~TSMeasureEditDialog() = default;

const TSMeasure& TSMeasureEditDialog::record() const
{
    // The cast is unchecked; it holds because the constructor gave the base a TSMeasure.
    return *static_cast<TSMeasure*>(MeasureEditDialog::record());
}

void TSMeasureEditDialog::showSeries(const QVector<TSPoint>& series)
{
    // clear() drops the header labels together with the rows, so the labels are set again for
    // every series.
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Глубина, м"), QStringLiteral("Температура, °C ")});
    for (const TSPoint& p : series)
        model->appendRow({numberCell(p.first), numberCell(p.second)});
}

void TSMeasureEditDialog::showKindFields()
{
    showSeries(record().series());
    m_noAir = !std::isfinite(record().airTemperature);
    if (m_noAir) {
        // Missing is shown empty; left so, it stays missing.
        ui->EnviromentTemp->setValue(0);
        m_airShownForNone = ui->EnviromentTemp->value();
        ui->EnviromentTemp->clear();
    } else {
        ui->EnviromentTemp->setValue(record().airTemperature);
        // Read back from the box, which rounds and clamps: a stored 120 shows as 100, and 100 is
        // what takeKindFields must compare with to leave the 120 alone.
        m_airShown = ui->EnviromentTemp->value();
    }
}

void TSMeasureEditDialog::takeKindFields()
{
    // Exact comparison of doubles works below because both sides are value() results of the same
    // box.
    const double shown = ui->EnviromentTemp->value();
    auto* measure = static_cast<TSMeasure*>(MeasureEditDialog::record());
    if (m_noAir)
        measure->airTemperature = shown == m_airShownForNone ? std::numeric_limits<double>::infinity() : shown;
    else if (shown != m_airShown)
        measure->airTemperature = shown;
    // Left as shown (rounded to the box's places and range), the stored value stays.
}

void TSMeasureEditDialog::showSaveError(const QString& error)
{
    refuseSave(this, error);
}
