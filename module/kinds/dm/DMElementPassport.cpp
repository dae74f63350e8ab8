#include "kinds/dm/DMElementPassport.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "elements/ElementFieldsWrite.h"
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMInspectionForm.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "kinds/dm/PolynomialTrend.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/FieldNumber.h"
#include "measures/ElementPassportDialog.h"
#include "measures/ImageUploader.h"
#include "measures/PassportPieces.h"
#include "core/QLabelClickable.h"
#include "ui_DMElementPassport.h"

#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <cmath>

namespace {

const QString kFilesTable = QStringLiteral("dm_files");

} // namespace

DMElementPassport::DMElementPassport(QWidget* parent) : QDialog(parent), ui(new Ui::DMElementPassportClass)
{
    ui->setupUi(this);
    QLineEdit* numbers[4] = {ui->XText, ui->YText, ui->ZText, ui->HeightText};
    for (int i = 0; i < 4; ++i) {
        m_validators[i] = new QRegularExpressionValidator(projectContext().numberPattern(), this);
        numbers[i]->setValidator(m_validators[i]);
    }
    preparePassportFields(passportWidgetsOf(*ui), QStringLiteral("dm_types"), &m_cycles, &m_devices, &m_performers);

    createMeasureMenu();
    m_measuresModel = new QStandardItemModel(this);
    ui->MeasuresView->setModel(m_measuresModel);
    ui->MeasuresView->setContextMenuPolicy(Qt::CustomContextMenu);
    createInspectionMenu();
    m_inspectionsModel = new QStandardItemModel(this);
    ui->InspectionView->setModel(m_inspectionsModel);
    ui->InspectionView->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AbrisLabel, &QLabelClickable::doubleClicked, this, [this] { uploadElementImage(QStringLiteral("abris")); });
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this, [this] { uploadElementImage(QStringLiteral("photo")); });
    connect(ui->ColumnLabel, &QLabelClickable::doubleClicked, this, [this] { uploadElementImage(QStringLiteral("geocol")); });
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyChanges(); });
    connect(ui->MeasuresView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { execMenuAt(m_measureMenu, ui->MeasuresView, p); });
    connect(ui->InspectionView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { execMenuAt(m_inspectionMenu, ui->InspectionView, p); });
}

DMElementPassport::~DMElementPassport()
{
    ui->MeasuresView->setModel(nullptr);
    ui->InspectionView->setModel(nullptr);
    delete m_chart;
    qDeleteAll(m_measures);
}

void DMElementPassport::createMeasureMenu()
{
    m_measureMenu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
}

void DMElementPassport::createInspectionMenu()
{
    m_inspectionMenu = makeSheetListMenu(this, [this] { createInspection(); }, [this] { editInspection(); },
                                         [this] { copyInspection(); }, [this] { deleteInspection(); });
}

bool DMElementPassport::setStateId(const QString& stateId)
{
    const int i = ui->StateCombo->findData(stateId);
    if (i < 0)
        return false;
    ui->StateCombo->setCurrentIndex(i);
    m_stateId = stateId;
    return true;
}

bool DMElementPassport::loadElement(int elementId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x,y,z,h, row_version from dm_elements "
                       "where element_id=%1")
            .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    m_elementId = r.toInt(0, 0);
    ui->ID_Label->setText(QString::number(m_elementId));
    // A combo that cannot show the stored value shows none, which stands for it.
    m_typeId = r.text(0, 1);
    ui->TypeCombo->setCurrentIndex(ui->TypeCombo->findData(m_typeId));
    m_name = r.text(0, 2);
    ui->ElementName->setText(m_name);
    m_stateId = r.text(0, 3);
    if (!setStateId(m_stateId))
        ui->StateCombo->setCurrentIndex(-1);
    m_positionId = r.toInt(0, 4);
    ui->PositionCombo->setCurrentIndex(ui->PositionCombo->findData(m_positionId));
    m_version = r.text(0, 9).toLongLong();
    m_x = r.toDouble(0, 5);
    m_y = r.toDouble(0, 6);
    m_z = r.toDouble(0, 7);
    m_h = r.toDouble(0, 8);
    ui->XText->setText(QString::number(m_x, 'f', 3));
    ui->YText->setText(QString::number(m_y, 'f', 3));
    ui->ZText->setText(QString::number(m_z, 'f', 4));
    ui->HeightText->setText(QString::number(m_h, 'f', 4));
    setWindowTitle(QStringLiteral("Паспорт деформационной марки %1").arg(m_name));
    loadMeasures();
    loadInspections();
    loadImages();
    return true;
}

bool DMElementPassport::loadMeasures()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select meas_dm_id, cycle_id, device_id, date,  meas from dm_meas where element_id=%1 order by %2")
            .arg(m_elementId)
            .arg(readingOrder(QStringLiteral("meas_dm_id"))));
    if (!r.tuplesOk())
        return false;
    qDeleteAll(m_measures);
    m_measures.clear();
    m_measuresModel->clear();
    MeasureLookupSet lookups;
    lookups.load(QStringLiteral("dm_elements"), projectContext().currentPositionId(), true);
    for (int i = 0; i < r.rows(); ++i) {
        auto* m = new DMMeasure(lookups);
        if (m->load(r.toInt(i, 0)) == 0)
            m_measures.append(m);
        else
            delete m;
    }
    if (!m_measures.isEmpty())
        m_measuresModel->setHorizontalHeaderLabels({QStringLiteral("Цикл"), QStringLiteral("Абсолютная \n отметка"),
                                                    QStringLiteral("Дата"), QStringLiteral("Прибор"),
                                                    QStringLiteral("Исполнитель")});
    QMap<QDateTime, double> series;
    for (DMMeasure* m : m_measures) {
        // A cycle, device or performer missing from the maps shows an empty cell.
        const auto cycle = m_cycles.constFind(m->cycleId);
        const auto device = m_devices.constFind(m->deviceId);
        const auto performer = m_performers.constFind(m->performerId);
        m_measuresModel->appendRow(
            {makeReadOnlyItem(cycle == m_cycles.cend() ? QString() : QStringLiteral("Цикл %1").arg(cycle->value(0)), m->measId),
             makeReadOnlyItem(std::isfinite(m->meas) ? QString::number(m->meas, 'f', 4) : QString()),
             makeReadOnlyItem(m->date.toString(QStringLiteral("dd.MM.yyyy"))),
             makeReadOnlyItem(device == m_devices.cend() ? QString()
                                                         : QStringLiteral("%1 (%2)").arg(device->value(0), device->value(1))),
             makeReadOnlyItem(performer == m_performers.cend() ? QString() : performer->value(0))});
        // A measurement without an elevation is not a point of the settlement;
        // one without a date stands at the middle day of its cycle, as the
        // imports date it, not at 1970 as the first point of the series.
        const QDateTime date =
            m->date.isValid() ? m->date : QDateTime(m->cycleMidDate().date(), QTime(0, 0));
        if (std::isfinite(m->meas) && date.isValid())
            series.insert(date, m->meas);
    }
    if (series.isEmpty())
        return true;
    const double first = series.first();
    for (double& v : series)
        v -= first;

    delete m_chart;  // one chart at a time
    m_chart = new DMDeformationChartJK(this);
    m_chart->size = ui->ChartLabel->size();
    m_chart->plotter.resize(m_chart->size);
    m_chart->setSeries(series);
    if (series.size() > 2) {
        PolynomialTrend trend;
        trend.setData(series);
        const QDateTime from = series.firstKey();
        const qint64 span = from.msecsTo(series.lastKey());
        m_chart->setTrend(trend.evaluate(1, from, series.lastKey().addMSecs(span / 2), 100));
    }
    ui->ChartLabel->setPixmap(m_chart->grabImage());
    return true;
}

void DMElementPassport::loadInspections()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select inspect_id, cycle_id from dm_inspection where element_id = %1").arg(m_elementId));
    if (!r.tuplesOk())
        return;
    m_inspectionsModel->clear();
    m_inspectionsModel->setColumnCount(0);
    if (r.rows() > 0) {
        m_inspectionsModel->setRowCount(8);
        m_inspectionsModel->setVerticalHeaderLabels(
            {QStringLiteral("Маркировка номера"), QStringLiteral("Маркикировка марки"),
             QStringLiteral("Целостность конструкции ДМ"), QStringLiteral("Установка рейки"), QStringLiteral("Высокая рейка"),
             QStringLiteral("Удовлетворительное состояние ДМ"), QStringLiteral("Примечание"), QStringLiteral("Состояние")});
    }
    QMap<int, std::shared_ptr<DMInspectionRecord>> byCycle;
    for (int i = 0; i < r.rows(); ++i) {
        auto record = std::make_shared<DMInspectionRecord>();
        if (record->load(r.toInt(i, 0)))
            byCycle.insert(r.toInt(i, 1), record);
    }
    const QMap<QString, QString>& states = projectContext().stateNotes();
    for (int cycle : projectContext().cycleOrder()) {
        const auto it = byCycle.constFind(cycle);
        if (it == byCycle.cend())
            continue;
        const DMInspectionRecord& s = **it;
        appendSheetColumn(m_inspectionsModel, s,
                          {yesNoText(s.marknumber), yesNoText(s.markmark), yesNoText(s.constructintegrity),
                           yesNoText(s.railset), yesNoText(s.h_railset), yesNoText(s.inspectresult), s.note,
                           states.value(s.state_id)});
    }
}

QLabel* DMElementPassport::imageLabel(const QString& fileType) const
{
    if (fileType == QLatin1String("abris"))
        return ui->AbrisLabel;
    if (fileType == QLatin1String("photo"))
        return ui->PhotoLabel;
    return ui->ColumnLabel;
}

QPixmap DMElementPassport::loadImage(const QString& fileType)
{
    std::unique_ptr<QPixmap> picture(loadElementFilePixmap(fileType, m_elementId, kFilesTable));
    return picture ? *picture : QPixmap();
}

void DMElementPassport::saveImage(const QPixmap& picture, const QString& fileType)
{
    int fileId = findElementFileId(fileType, kFilesTable, m_elementId);
    saveElementFilePixmap(picture, fileType, fileId, m_elementId, kFilesTable);
}

bool DMElementPassport::loadImages()
{
    for (const QString& type : {QStringLiteral("abris"), QStringLiteral("photo"), QStringLiteral("geocol")}) {
        const QPixmap picture = loadImage(type);
        if (picture.isNull())
            continue;
        QLabel* label = imageLabel(type);
        label->setScaledContents(true);
        label->setPixmap(picture);
    }
    return true;
}

void DMElementPassport::uploadElementImage(const QString& fileType)
{
    QLabel* label = imageLabel(fileType);
    QPixmap picture;
    if (!pickCroppedPicture(this, label, &picture))
        return;
    label->setScaledContents(true);
    label->setPixmap(picture);
    saveImage(picture, fileType);
}

bool DMElementPassport::readNumber(const QLineEdit* edit, double loaded, int decimals, FieldNumber* value)
{
    if (readFieldNumber(edit->text(), QString::number(loaded, 'f', decimals), loaded, value))
        return true;
    QMessageBox::warning(this, QStringLiteral("Внимание"),
                         QStringLiteral("Неверное числовое значение: %1").arg(edit->text()));
    return false;
}

bool DMElementPassport::applyChanges()
{
    const QString name = ui->ElementName->text();
    const int positionId = ui->PositionCombo->currentIndex() < 0 ? m_positionId : ui->PositionCombo->currentData().toInt();
    const QString typeId = ui->TypeCombo->currentIndex() < 0 ? m_typeId : ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentIndex() < 0 ? m_stateId : ui->StateCombo->currentData().toString();
    FieldNumber x, y, z, h;
    if (!readNumber(ui->XText, m_x, 3, &x) || !readNumber(ui->YText, m_y, 3, &y) || !readNumber(ui->ZText, m_z, 4, &z) ||
        !readNumber(ui->HeightText, m_h, 4, &h))
        return false;
    if (name != m_name && elementNamesInPosition(name, positionId, QStringLiteral("dm_elements"))) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Имя \"%1\" уже есть в базе данных").arg(name));
        return false;
    }
    ElementFieldChanges changes;
    addShownFieldChanges(&changes, {m_typeId, m_name, m_stateId, m_positionId}, {typeId, name, stateId, positionId}, x,
                         y, z, h);
    const ElementFieldsWrite write = writeElementFields(projectContext().connection(), QStringLiteral("dm_elements"),
                                                        m_elementId, m_version, m_name, changes.fields());
    if (!write.written()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             write.outcome == ElementFieldsWrite::Failed
                                 ? QStringLiteral("Ошибка записи в базу данных:\n%1").arg(write.row.error())
                                 : write.message);
        // The passport shows what is stored now, for the user to make the change again over it.
        if (write.outcome == ElementFieldsWrite::ChangedMeanwhile)
            loadElement(m_elementId);
        return false;
    }
    m_version = write.version;
    hostPrint(QStringLiteral("Элемент %1 успешно обновлен").arg(name));
    m_name = name;
    m_typeId = typeId;
    m_stateId = stateId;
    m_x = x.value;
    m_y = y.value;
    m_z = z.value;
    m_h = h.value;
    m_positionId = positionId;
    refreshInspectorPages();
    accept();
    return true;
}

void DMElementPassport::refreshInspectorPages()
{
    forEachInspectorPage([](QWidget* widget) {
        // Each page is reloaded with its own mark, never with this passport's.
        if (auto* page = dynamic_cast<DMElementInspector*>(widget))
            page->loadElement(page->elementId());
    });
}

QString DMElementPassport::recomputeState()
{
    const QString fallback = projectContext().defaultStateId();
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("update dm_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from "
                       "dm_inspection where element_id = %1) as elleft join cycles using (cycle_id)order by date_start DESC "
                       "limit 1), %2)where element_id = %1 returning state_id, row_version;")
            .arg(m_elementId)
            .arg(sql::literal(projectContext().connection(), fallback)));
    if (!r.tuplesOk() || r.rows() < 1)
        return fallback;
    const QString state = r.text(0, 0);
    setStateId(state);
    // The state is the sheets', not another user's change of the row.
    m_version = r.text(0, 1).toLongLong();
    return state;
}

int DMElementPassport::currentInspectionId() const
{
    return currentColumnSheetId(ui->InspectionView, m_inspectionsModel);
}

void DMElementPassport::afterInspectionChange(const QString& message)
{
    loadInspections();
    recomputeState();
    refreshInspectorPages();
    hostPrint(message.arg(m_name));
}

void DMElementPassport::createInspection()
{
    auto form = std::make_unique<DMInspectionForm>(this);
    form->record.elementId = m_elementId;
    form->record.loadElementName(m_elementId);
    form->showRecord();
    form->newSheet = true;
    form->selectState(m_stateId);
    if (form->exec() == QDialog::Accepted)
        afterInspectionChange(QStringLiteral("Для деформационной марки %1 успешно создана ведомость обследования"));
}

void DMElementPassport::runInspectionForm(bool copy)
{
    const int id = currentInspectionId();
    if (id < 0)
        return;
    auto form = std::make_unique<DMInspectionForm>(this);
    if (form->record.load(id)) {
        form->showRecord();
        form->newSheet = copy;
    }
    form->selectState(m_stateId);
    if (form->exec() == QDialog::Accepted)
        afterInspectionChange(copy ? QStringLiteral("Для деформационной марки %1 создана ведомость обследования")
                                   : QStringLiteral("Для деформационной марки %1 обновлена ведомость обследования"));
}

void DMElementPassport::editInspection()
{
    runInspectionForm(false);
}

void DMElementPassport::copyInspection()
{
    runInspectionForm(true);
}

void DMElementPassport::deleteInspection()
{
    const int id = currentInspectionId();
    if (id < 0)
        return;
    DMInspectionRecord record;
    if (record.load(id) && record.remove())
        afterInspectionChange(QStringLiteral("Для деформационной марки %1 удалена ведомость обследования"));
}

void DMElementPassport::editMeasure()
{
    if (editCurrentMeasure<DMMeasureEditDialog>(this, ui->MeasuresView, m_measuresModel))
        loadMeasures();
}

void DMElementPassport::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasuresView, m_measuresModel,
                             QStringLiteral("delete from dm_meas where meas_dm_id=%1")))
        loadMeasures();
}
