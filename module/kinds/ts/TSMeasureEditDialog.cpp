#include "kinds/ts/TSMeasureEditDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ElementViewHelpers.h"
#include "ui_TSMeasureEditDialog.h"

#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// Selects the item of that id; false (current item kept) when there is none.
bool selectId(QComboBox* combo, int id)
{
    const int i = combo->findData(id);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

QStandardItem* numberCell(double value)
{
    auto* item = new QStandardItem(QString::number(value, 'f', 1));
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

} // namespace

TSMeasureEditDialog::TSMeasureEditDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::TSMeasureEditDialogClass), measure(new TSMeasure), model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Измерение термоскважины"));
    ui->DataView->setModel(model);
    ui->EnviromentTemp->setRange(-100, 100);
    ui->EnviromentTemp->setSingleStep(0.1);
    fillEditCyclesCombo(ui->CycleCombo, &cycles);
    fillEditPerformersCombo(ui->PerformerCombo, &performers);
    fillEditDevicesCombo(ui->ToolCombo, &devices);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &TSMeasureEditDialog::onApplyClicked);
}

TSMeasureEditDialog::~TSMeasureEditDialog() = default;

void TSMeasureEditDialog::showSeries(const QVector<TSPoint>& series)
{
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Глубина, м"), QStringLiteral("Температура, °C ")});
    for (const TSPoint& p : series)
        model->appendRow({numberCell(p.first), numberCell(p.second)});
}

void TSMeasureEditDialog::loadMeasure(int id)
{
    if (measure->load(id) != 0)
        return;
    cycleId = selectId(ui->CycleCombo, measure->cycleId) ? measure->cycleId : -1;
    deviceId = selectId(ui->ToolCombo, measure->deviceId) ? measure->deviceId : -1;
    performerId = selectId(ui->PerformerCombo, measure->performerId) ? measure->performerId : -1;
    showSeries(measure->series());
    measId = id;
    ui->MeasID->setText(QString::number(id));
    elementName = measure->elementName;
    ui->ElementName->setText(elementName);
    dateTime = measure->date;
    ui->dateTimeEdit->setDateTime(dateTime);
    airTemperature = measure->airTemperature;
    ui->EnviromentTemp->setValue(airTemperature);
    elementId = measure->elementId;
}

void TSMeasureEditDialog::onApplyClicked()
{
    const int cycle = ui->CycleCombo->currentData().toInt();
    if (cycle != cycleId) {
        if (measureExistsForCycle(elementId, cycle, QStringLiteral("ts_meas"))) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Выбранный цикл уже содержит измерения для этой термосважины"));
            return;
        }
        measure->setCycleById(cycle);
    }
    measure->date = ui->dateTimeEdit->dateTime();
    measure->setDeviceById(ui->ToolCombo->currentData().toInt());
    measure->setPerformerById(ui->PerformerCombo->currentData().toInt());
    measure->airTemperature = ui->EnviromentTemp->value();
    const sql::Result r = sql::exec(projectContext().connection(), measure->updateSql(measId));
    if (!r.commandOk()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка базы данных"),
                              QStringLiteral("Не удалось сохранить данные:\n\n%1").arg(r.error()));
        return;
    }
    accept();
}
