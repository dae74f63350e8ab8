#include "kinds/ts/TSInspectionForm.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/SheetFields.h"
#include "measures/ImageUploader.h"
#include "measures/MeasureNumber.h"
#include "measures/InspectionSheetChecks.h"
#include "palettes/QLabelClickable.h"
#include "ui_TSInspectionForm.h"

#include <QMenu>
#include <QMessageBox>

namespace {

const QString kTable = QStringLiteral("ts_inspection");

// A typed length: a comma reads as the point, an empty field is 0.
bool readLength(const QString& text, double& value)
{
    if (text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    return measurenumber::read(text, value);
}

} // namespace

TSInspectionForm::TSInspectionForm(QWidget* parent) : QDialog(parent), ui(new Ui::TSInspectionFormClass)
{
    ui->setupUi(this);
    fillCycles();
    fillStates();
    menu = inspectionchecks::makeMenu(this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TSInspectionForm::showContextMenu);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &TSInspectionForm::onApplyClicked);
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this, &TSInspectionForm::editPhoto);
}

TSInspectionForm::~TSInspectionForm() = default;

void TSInspectionForm::fillCycles()
{
    fillSheetCycles(ui->CycleCombo, record.cycles);
}

void TSInspectionForm::fillStates()
{
    fillSheetStates(ui->StateCombo, record.states);
}

bool TSInspectionForm::setStateId(const QString& stateId)
{
    const int i = ui->StateCombo->findData(stateId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    ui->StateCombo->setCurrentIndex(i);
    return true;
}

void TSInspectionForm::showRecord()
{
    showSheetHead(record, ui->CycleCombo, ui->InspectionID, ui->ElementName);
    ui->NameMarked->setChecked(record.namemarked != 0);
    ui->ProtectCase->setChecked(record.protectcase != 0);
    ui->CaseCover->setChecked(record.casecover != 0);
    ui->PipeCover->setChecked(record.ttcover != 0);
    ui->Insulation->setChecked(record.insulation != 0);
    ui->IceInPipe->setChecked(record.iceinpipe != 0);
    ui->WaterInPipe->setChecked(record.waterinpipe != 0);
    ui->InspectResult->setChecked(record.inspectresult != 0);
    ui->Note->setText(record.note);
    setStateId(record.state_id);
    ui->Depth->setText(QString::number(record.depth, 'f', 2));
    ui->Heigth->setText(QString::number(record.h, 'f', 2));
    if (record.loadPhoto(kTable))
        setPhoto(record.photo);
}

bool TSInspectionForm::loadInspection(int inspectId)
{
    if (!record.load(inspectId))
        return false;
    showRecord();
    isNewSheet = false;
    return true;
}

bool TSInspectionForm::readForm()
{
    double depth = 0, h = 0;
    const struct { const QLineEdit* field; double* value; } lengths[] = {
        {ui->Depth, &depth},
        {ui->Heigth, &h},
    };
    for (const auto& l : lengths) {
        if (!readLength(l.field->text(), *l.value)) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Неверное числовое значение: %1").arg(l.field->text()));
            return false;
        }
    }
    record.cycleId = ui->CycleCombo->currentData().toInt();
    record.namemarked = ui->NameMarked->isChecked() ? 1 : 0;
    record.protectcase = ui->ProtectCase->isChecked() ? 1 : 0;
    record.casecover = ui->CaseCover->isChecked() ? 1 : 0;
    record.ttcover = ui->PipeCover->isChecked() ? 1 : 0;
    record.insulation = ui->Insulation->isChecked() ? 1 : 0;
    record.iceinpipe = ui->IceInPipe->isChecked() ? 1 : 0;
    record.waterinpipe = ui->WaterInPipe->isChecked() ? 1 : 0;
    record.inspectresult = ui->InspectResult->isChecked() ? 1 : 0;
    record.note = ui->Note->text();
    record.depth = depth;
    record.h = h;
    const QString state = ui->StateCombo->currentData().toString();
    if (record.states.contains(state))
        record.state_id = state;
    return true;
}

void TSInspectionForm::onApplyClicked()
{
    if (record.elementId == -1) {
        // The managers' common sheet: they write it for each chosen well themselves.
        if (readForm())
            accept();
        return;
    }
    const int cycle = ui->CycleCombo->currentData().toInt();
    // The clash test must not move the record's own id.
    TSInspectionRecord probe;
    probe.elementId = record.elementId;
    const bool clash = probe.findForCycle(cycle) && (isNewSheet || cycle != record.cycleId);
    if (clash) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Выбранный  выбранный цикл уже содержит ведомость обследования"));
        return;
    }
    const TSInspectionRecord before = record;
    if (!readForm())
        return;
    // The sheet and its photograph land together or not at all.
    PGconn* conn = projectContext().connection();
    sql::exec(conn, QStringLiteral("BEGIN"));
    QString error;
    bool written = isNewSheet ? record.insert(&error) : record.update(&error);
    if (written && !record.photo.isNull() && !record.savePhoto(kTable)) {
        written = false;
        error = QString::fromUtf8(PQerrorMessage(conn));
    }
    if (written) {
        const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
        if (!commit.commandOk()) {
            written = false;
            error = commit.error();
        }
    } else {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    }
    if (!written) {
        const QPixmap photo = record.photo;
        record = before;  // nothing is remembered as applied
        record.photo = photo;
        QMessageBox::critical(this, QStringLiteral("Ошибка базы данных"),
                              QStringLiteral("Не удалось сохранить данные:\n\n%1").arg(error));
        return;
    }
    accept();
}

void TSInspectionForm::setPhoto(const QPixmap& photo)
{
    record.photo = photo;
    ui->PhotoLabel->setScaledContents(true);
    ui->PhotoLabel->setPixmap(photo.scaled(ui->PhotoLabel->size()));
}

void TSInspectionForm::editPhoto()
{
    QPixmap photo;
    if (pickCroppedPicture(this, ui->PhotoLabel, &photo))
        setPhoto(photo);
}

void TSInspectionForm::showContextMenu(const QPoint& pos)
{
    if (menu)
        menu->exec(mapToGlobal(pos));
}
