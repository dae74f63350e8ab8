#include "kinds/rp/RPElementPassport.h"

#include "core/HostOutput.h"
#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/rp/RPElementInspector.h"
#include "kinds/rp/RPInspectionForm.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/FieldNumber.h"
#include "measures/ElementPassportDialog.h"
#include "measures/ImageUploader.h"
#include "measures/PassportPieces.h"
#include "ui_RPElementPassport.h"

#include <QMenu>
#include <QMessageBox>
#include <memory>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>

namespace {

const QString kFiles = QStringLiteral("rp_files");

QStandardItem* readOnly(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

void selectData(QComboBox* combo, const QVariant& value)
{
    const int i = combo->findData(value);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

} // namespace

RPElementPassport::RPElementPassport(QWidget* parent) : QDialog(parent), ui(new Ui::RPElementPassportClass)
{
    ui->setupUi(this);
    ui->ChartLabel->setFixedSize(800, 300);
    for (QLineEdit* edit : {ui->XText, ui->YText, ui->ZText, ui->HeightText}) {
        // The whole text must match the project's number pattern.
        const QString pattern = projectContext().numberPattern().pattern();
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern + QStringLiteral("$")), this));
    }
    preparePassportFields(passportWidgetsOf(*ui), QStringLiteral("rp_types"), &m_cycles, &m_devices, &m_performers);
    ui->tabWidget->setCurrentIndex(0);

    createMeasureMenu();
    m_measuresModel = new QStandardItemModel(this);
    ui->MeasuresView->setModel(m_measuresModel);
    ui->MeasuresView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->MeasuresView, &QWidget::customContextMenuRequested, this, &RPElementPassport::showMeasureMenu);
    createInspectionMenu();
    m_inspectionsModel = new QStandardItemModel(this);
    ui->InspectionView->setModel(m_inspectionsModel);
    ui->InspectionView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->InspectionView, &QWidget::customContextMenuRequested, this, &RPElementPassport::showInspectionMenu);

    connect(ui->ApplyBtn, &QPushButton::clicked, this, &RPElementPassport::apply);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AbrisLabel, &QLabelClickable::doubleClicked, this,
            [this] { uploadImage(ui->AbrisLabel, QStringLiteral("abris")); });
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this,
            [this] { uploadImage(ui->PhotoLabel, QStringLiteral("photo")); });
    connect(ui->ColumnLabel, &QLabelClickable::doubleClicked, this,
            [this] { uploadImage(ui->ColumnLabel, QStringLiteral("geocol")); });
}

RPElementPassport::~RPElementPassport()
{
    qDeleteAll(m_records);
}

void RPElementPassport::createMeasureMenu()
{
    m_measureMenu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
}

void RPElementPassport::createInspectionMenu()
{
    m_inspectionMenu = makeSheetListMenu(this, [this] { createInspection(); }, [this] { editInspection(); },
                                         [this] { copyInspection(); }, [this] { deleteInspection(); });
}

void RPElementPassport::showMeasureMenu(const QPoint& pos)
{
    execMenuAt(m_measureMenu, ui->MeasuresView, pos);
}

void RPElementPassport::showInspectionMenu(const QPoint& pos)
{
    execMenuAt(m_inspectionMenu, ui->InspectionView, pos);
}

bool RPElementPassport::loadElement(int elementId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x,y,z,h from rp_elements "
                       "where element_id=%1")
            .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    m_elementId = r.toInt(0, 0);
    ui->ID_Label->setText(QString::number(m_elementId));
    selectData(ui->TypeCombo, r.text(0, 1));
    m_name = r.text(0, 2);
    ui->ElementName->setText(m_name);
    setStateId(r.text(0, 3));
    selectData(ui->PositionCombo, r.toInt(0, 4));
    showNumber(0, r.toDouble(0, 5), 3);
    showNumber(1, r.toDouble(0, 6), 3);
    showNumber(2, r.toDouble(0, 7), 4);
    showNumber(3, r.toDouble(0, 8), 4);
    setWindowTitle(QStringLiteral("Паспорт репера %1").arg(m_name));
    loadMeasures();
    loadInspections();
    loadFiles();
    return false;
}

bool RPElementPassport::setStateId(const QString& stateId)
{
    const int i = ui->StateCombo->findData(stateId);
    if (i < 0)
        return false;
    ui->StateCombo->setCurrentIndex(i);
    m_stateId = stateId;
    return true;
}

bool RPElementPassport::loadMeasures()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select meas_rp_id, cycle_id, device_id, date,  meas from rp_meas where element_id=%1 order by date")
            .arg(m_elementId));
    if (!r.tuplesOk())
        return false;
    qDeleteAll(m_records);
    m_records.clear();
    m_measuresModel->clear();
    for (int i = 0; i < r.rows(); ++i) {
        auto* record = new RPMeasure;
        if (record->load(r.toInt(i, 0)) == 0)
            m_records << record;
        else
            delete record;
    }
    if (!m_records.isEmpty())
        m_measuresModel->setHorizontalHeaderLabels({QStringLiteral("Цикл"), QStringLiteral("Абсолютная \n отметка"),
                                                    QStringLiteral("Точность"), QStringLiteral("Дата"),
                                                    QStringLiteral("Прибор"), QStringLiteral("Исполнитель")});
    QMap<QDateTime, double> series;
    for (const RPMeasure* m : qAsConst(m_records)) {
        const auto cycle = m_cycles.constFind(m->cycleId);
        const auto device = m_devices.constFind(m->deviceId);
        const auto performer = m_performers.constFind(m->performerId);
        QStandardItem* cycleCell =
            readOnly(cycle != m_cycles.constEnd() ? QStringLiteral("Цикл %1").arg(cycle->value(0)) : QStringLiteral("--"));
        cycleCell->setData(m->measId, Qt::UserRole);
        m_measuresModel->appendRow(
            {cycleCell, readOnly(QString::number(m->meas, 'f', 4)), readOnly(QString::number(m->precis, 'f', 6)),
             readOnly(m->date.toString(QStringLiteral("dd.MM.yyyy"))),
             readOnly(device != m_devices.constEnd() ? QStringLiteral("%1 (%2)").arg(device->value(0), device->value(1))
                                                     : QStringLiteral("--")),
             readOnly(performer != m_performers.constEnd() ? performer->value(0) : QStringLiteral("--"))});
        series.insert(QDateTime(m->date.date(), QTime(0, 0)), m->meas);
    }
    delete m_chart;
    m_chart = nullptr;
    if (series.isEmpty()) {
        ui->ChartLabel->clear();
        return true;
    }
    const double first = series.first();
    for (double& v : series)
        v -= first;
    m_chart = new DMDeformationChartJK(this);
    m_chart->size = ui->ChartLabel->size();
    m_chart->plotter.resize(m_chart->size);
    m_chart->setSeries(series);
    ui->ChartLabel->setPixmap(m_chart->grabImage());
    return true;
}

void RPElementPassport::loadInspections()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select inspect_id, cycle_id from rp_inspection where element_id = %1").arg(m_elementId));
    if (!r.tuplesOk())
        return;
    m_inspectionsModel->clear();
    if (r.rows() > 0)
        m_inspectionsModel->setVerticalHeaderLabels(
            {QStringLiteral("Ограждение"), QStringLiteral("Защитный колодец"), QStringLiteral("Крышка защитного колодца"),
             QStringLiteral("Обсадная труба"), QStringLiteral("Сальник"), QStringLiteral("Марка"),
             QStringLiteral("Удовлетворительное состояние RP"), QStringLiteral("Примечание"), QStringLiteral("Состояние")});
    QMap<int, std::shared_ptr<RPInspectionRecord>> byCycle;
    for (int i = 0; i < r.rows(); ++i) {
        auto record = std::make_shared<RPInspectionRecord>();
        if (record->load(r.toInt(i, 0)))
            byCycle.insert(record->cycleId, record);
    }
    const QMap<QString, QString>& states = projectContext().stateNotes();
    for (int cycleId : projectContext().cycleOrder()) {
        const auto found = byCycle.constFind(cycleId);
        if (found == byCycle.constEnd())
            continue;
        const RPInspectionRecord& s = **found;
        appendSheetColumn(m_inspectionsModel, s,
                          {yesNoText(s.fence), yesNoText(s.protectPit), yesNoText(s.protectPitCover),
                           yesNoText(s.protectPipe), yesNoText(s.sealing), yesNoText(s.mark), yesNoText(s.inspectResult),
                           s.note, states.value(s.stateId)});
    }
}

void RPElementPassport::showPicture(QLabel* label, const QPixmap& picture)
{
    label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QLineEdit* RPElementPassport::numberEdit(int i) const
{
    QLineEdit* const edits[4] = {ui->XText, ui->YText, ui->ZText, ui->HeightText};
    return edits[i];
}

void RPElementPassport::showNumber(int i, double value, int decimals)
{
    m_loaded[i] = value;
    m_shown[i] = QString::number(value, 'f', decimals);
    numberEdit(i)->setText(m_shown[i]);
}

QPixmap RPElementPassport::loadFile(const QString& fileType)
{
    std::unique_ptr<QPixmap> picture(loadElementFilePixmap(fileType, m_elementId, kFiles));
    return picture ? *picture : QPixmap();
}

void RPElementPassport::loadFiles()
{
    const struct { QLabel* label; const char* type; } files[] = {
        {ui->AbrisLabel, "abris"}, {ui->PhotoLabel, "photo"}, {ui->ColumnLabel, "geocol"}};
    for (const auto& f : files) {
        const QPixmap picture = loadFile(QString::fromLatin1(f.type));
        if (!picture.isNull())
            showPicture(f.label, picture);
    }
}

bool RPElementPassport::saveFile(const QPixmap& picture, const QString& fileType, QString* error)
{
    int fileId = findElementFileId(fileType, kFiles, m_elementId);
    if (saveElementFilePixmap(picture, fileType, fileId, m_elementId, kFiles))
        return true;
    if (error)
        *error = QString::fromUtf8(PQerrorMessage(projectContext().connection())).trimmed();
    return false;
}

void RPElementPassport::uploadImage(QLabel* label, const QString& fileType)
{
    QPixmap picture;
    if (!pickCroppedPicture(this, label, &picture))
        return;
    QString error;
    if (!saveFile(picture, fileType, &error)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось сохранить изображение:\n%1").arg(error));
        return;
    }
    showPicture(label, picture);
}

QString RPElementPassport::updateStateFromInspections()
{
    const QString fallback = projectContext().defaultStateId();
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("update rp_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from "
                       "rp_inspection where element_id = $1::integer) as elleft join cycles using (cycle_id)order by "
                       "date_start DESC limit 1), $2)where element_id = $1::integer returning state_id;"),
        {m_elementId, fallback});
    if (!r.tuplesOk() || r.rows() < 1)
        return fallback;
    const QString state = r.text(0, 0);
    setStateId(state);
    return state;
}

void RPElementPassport::refreshInspectors()
{
    hostUiPaletteSet* set = moduleSlots().inspectorPaletteSet;
    if (!set)
        return;
    for (int i = 0; i < set->GetPaletteCount(); ++i) {
        auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(i));
        QWidget* page = palette ? palette->paletteWidget() : nullptr;
        if (!page)
            continue;
        // Each page stays with its own element and block.
        for (RPElementInspector* inspector : page->findChildren<RPElementInspector*>()) {
            if (inspector->elementId() != -1)
                inspector->loadElement(inspector->elementId());
        }
    }
}

bool RPElementPassport::apply()
{
    const QString name = ui->ElementName->text();
    const int positionId = ui->PositionCombo->currentData().toInt();
    const QString typeId = ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentData().toString();
    FieldNumber numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!readFieldNumber(numberEdit(i)->text(), m_shown[i], m_loaded[i], &numbers[i]))
            numbers[i].value = 0;  // an empty or unfinished field
    }
    if (name != m_name && elementNamesInPosition(name, positionId, QStringLiteral("rp_elements"))) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Имя \"%1\" уже есть в базе данных").arg(name));
        return false;
    }
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("update rp_elements set (type_id, element_name, state_id, position_id, x, y, z, h) = "
                       "($1,$2,$3,%1,%2,%3,%4,%5) where element_id=%6")
            .arg(positionId)
            .arg(numbers[0].sql(), numbers[1].sql(), numbers[2].sql(), numbers[3].sql())
            .arg(m_elementId),
        {typeId, name, stateId});
    if (!r.commandOk() || QByteArray(PQcmdTuples(r.get())) == "0") {
        const QString error = r.commandOk() ? QStringLiteral("Элемент не найден в базе данных.") : r.error();
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Элемент %1 не обновлен:\n%2").arg(name, error));
        return false;
    }
    hostPrint(QStringLiteral("Элемент %1 успешно обновлен").arg(name));
    m_name = name;
    m_stateId = stateId;
    refreshInspectors();
    accept();
    return true;
}

int RPElementPassport::currentInspectId() const
{
    return currentColumnSheetId(ui->InspectionView, m_inspectionsModel);
}

void RPElementPassport::afterSheetChange(const QString& message)
{
    loadInspections();
    updateStateFromInspections();
    refreshInspectors();
    hostPrint(message.arg(m_name));
}

void RPElementPassport::createInspection()
{
    RPInspectionForm form(this);
    form.record()->elementId = m_elementId;
    form.record()->loadElementName(m_elementId);
    form.showRecord();
    form.newSheet = true;
    form.setStateId(m_stateId);
    if (form.exec() == QDialog::Accepted)
        afterSheetChange(QStringLiteral("Для репера %1 успешно создана ведомость обследования"));
}

void RPElementPassport::runInspectionForm(int inspectId, bool newSheet, const char* message)
{
    if (inspectId < 0)
        return;
    RPInspectionForm form(this);
    if (!form.record()->load(inspectId)) {
        // The sheet went away meanwhile: show what is there now.
        loadInspections();
        return;
    }
    form.showRecord();
    form.newSheet = newSheet;
    form.setStateId(m_stateId);
    if (form.exec() == QDialog::Accepted)
        afterSheetChange(QString::fromUtf8(message));
}

void RPElementPassport::editInspection()
{
    runInspectionForm(currentInspectId(), false, "Для репера %1 обновлена ведомость обследования");
}

void RPElementPassport::copyInspection()
{
    runInspectionForm(currentInspectId(), true, "Для репера %1 создана ведомость обследования");
}

void RPElementPassport::deleteInspection()
{
    const int id = currentInspectId();
    if (id < 0)
        return;
    RPInspectionRecord record;
    if (!record.load(id))
        return;
    record.remove();
    afterSheetChange(QStringLiteral("Для репера %1 удалена ведомость обследования"));
}

void RPElementPassport::editMeasure()
{
    if (editCurrentMeasure<RPMeasureEditDialog>(this, ui->MeasuresView, m_measuresModel))
        loadMeasures();
}

void RPElementPassport::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasuresView, m_measuresModel,
                             QStringLiteral("delete from rp_meas where meas_rp_id=%1")))
        loadMeasures();
}
