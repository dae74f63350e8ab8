#include "kinds/dm/DMImportCmdDialog.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "kinds/dm/DMImportTemplate.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/ImportEncodingChoice.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ImportFormPieces.h"
#include "measures/ImportHelpers.h"
#include "measures/MeasureFileLines.h"
#include "measures/PerformersListForm.h"
#include "measures/PreviewFill.h"
#include "measures/PreviewItem.h"
#include "measures/RawLinesModel.h"
#include "measures/ImportQuestions.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureNumber.h"
#include "palettes/ElementListProxyFilterModel.h"
#include "ui_DMImportCmdDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <cmath>

DMImportCmdDialog::DMImportCmdDialog(QWidget* parent)
    : QDialog(parent),
      m_templateNames{QStringLiteral("По умолчанию(*.csv)")},
      ui(new Ui::DMImportCmdDialogClass),
      m_validator(projectContext().connection(), &m_positionElements)
{
    registerDMMeasureMetaType();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Импорт измерений деформационных марок"));
    ui->ImportTemplate->addItems(m_templateNames);
    ui->ImportTemplate->setCurrentIndex(m_templateIndex);
    ui->CustomSepValue->setEnabled(ui->SeparatorCustom->isChecked());

    showPositionPath(ui->ProjectPosition);
    fillImportCyclesCombo(ui->CyclesCombo);
    fillImportPerformersCombo(ui->OperatorCombo);
    fillImportDevicesCombo(ui->DeviceCombo);
    fillImportPositionsCombo(ui->PositionCombo, &m_positionNames);

    m_raw = new RawLinesModel;
    m_preview = new QStandardItemModel;
    m_proxy = new ElementListProxyFilterModel(m_preview);
    m_proxy->setSourceModel(m_preview);
    loadElements();
    reloadDevices();
    reloadPerformers();
    reloadCycles();
    ui->RawInput->setModel(m_raw);
    ui->measuresView->setModel(m_proxy);
    ui->measuresView->setWordWrap(true);
    ui->measuresView->setSortingEnabled(true);
    setupPreview();

    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &DMImportCmdDialog::OpenFileBtn_clicked);
    connect(ui->BTNOperatorToAll, &QToolButton::clicked, this, &DMImportCmdDialog::BTNOperatorToAll_clicked);
    connect(ui->BTNToolToAll, &QToolButton::clicked, this, &DMImportCmdDialog::BTNToolToAll_clicked);
    connect(ui->BTNCyclesToAll, &QToolButton::clicked, this, &DMImportCmdDialog::BTNCyclesToAll_clicked);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &DMImportCmdDialog::ImportBtn_clicked);
    connect(ui->BTNCycleList, &QToolButton::clicked, this, &DMImportCmdDialog::CycleListBTN_clicked);
    connect(ui->BTNDevicesList, &QToolButton::clicked, this, &DMImportCmdDialog::DevicesListBTN_clicked);
    connect(ui->BTNPerformersList, &QToolButton::clicked, this, &DMImportCmdDialog::PerformersListBTN_clicked);
    connect(ui->PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DMImportCmdDialog::ConditionChanged);
    connect(ui->AllDatabase, &QCheckBox::clicked, this, &DMImportCmdDialog::AllDadabase_clicked);
    m_encoding = new ImportEncodingChoice(ui->EncodingCP1251, ui->EncodingUTF8, this);
    connect(ui->EncodingCP1251, &QRadioButton::clicked, this, &DMImportCmdDialog::EncodingChange_clicked);
    connect(ui->EncodingUTF8, &QRadioButton::clicked, this, &DMImportCmdDialog::EncodingChange_clicked);
    for (QRadioButton* b : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace, ui->SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &DMImportCmdDialog::SeparatorChange_clicked);
    connect(ui->ImportTemplate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DMImportCmdDialog::ImportTemplate_changed);
    connect(m_preview, &QStandardItemModel::dataChanged, this, &DMImportCmdDialog::HandleMeasureDataChanged);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CopyErrorsBtn, &QPushButton::clicked, this, &DMImportCmdDialog::copyErrors);
}

DMImportCmdDialog::~DMImportCmdDialog()
{
    ui->measuresView->setModel(nullptr);
    ui->RawInput->setModel(nullptr);
    delete m_raw;
    qDeleteAll(m_records);
    m_records.clear();
    delete m_proxy;
    delete m_preview;
}

void DMImportCmdDialog::setupPreview()
{
    m_preview->setColumnCount(7);
    m_preview->setHorizontalHeaderLabels({QStringLiteral("Статус"), QStringLiteral("Имя элемента"),
                                          QStringLiteral("Цикл измерений"), QStringLiteral("Прибор"),
                                          QStringLiteral("Исполнитель"), QStringLiteral("Значение"),
                                          QStringLiteral("Валидность")});
    setupPreviewView(ui->measuresView, 160);
    installDelegates();
}

void DMImportCmdDialog::installDelegates()
{
    // The delegates stand on the preview's own columns, which the view shows
    // through the proxy in the same column order.
    setImportLookupDelegates(ui->measuresView, m_preview, m_lookups.elements, m_lookups.cycles, m_lookups.devices,
                             m_lookups.performers);
}

void DMImportCmdDialog::loadElements()
{
    loadImportElements(ui->PositionCombo, ui->AllDatabase, QStringLiteral("dm_elements"), &m_lookups.elements,
                       &m_positionElements, [this] { installDelegates(); });
    m_validator.clearCache();
}

void DMImportCmdDialog::reloadDevices()
{
    loadDeviceLookups(&m_lookups.devices);
    installDelegates();
}

void DMImportCmdDialog::reloadPerformers()
{
    loadPerformerLookups(&m_lookups.performers);
    installDelegates();
}

void DMImportCmdDialog::reloadCycles()
{
    loadCycleLookups(&m_lookups.cycles);
    m_lookups.cycleRanges = cycleRangesOf(m_lookups.cycles);
    installDelegates();
}

void DMImportCmdDialog::OpenFileBtn_clicked()
{
    const QString path = chooseMeasureFile(this, m_templateNames, &m_templateIndex);
    if (!path.isEmpty())
        openFile(path);
}

void DMImportCmdDialog::openFile(const QString& fileName)
{
    m_fileName = fileName;
    ui->FileName->setText(fileName);
    {
        const QSignalBlocker block(ui->ImportTemplate);
        ui->ImportTemplate->setCurrentIndex(m_templateIndex);
    }
    m_encoding->filePicked(fileName);
    if (m_templateIndex == 0) {
        ui->SeparatorSemi->setChecked(true);
        m_separator = QStringLiteral(";");
    }
    readFile(fileName);
}

void DMImportCmdDialog::reload()
{
    if (m_fileName.isEmpty())
        return;
    clearPreview();
    loadElements();
    installDelegates();
    readFile(m_fileName);
}

void DMImportCmdDialog::ConditionChanged(int)
{
    reload();
}

void DMImportCmdDialog::AllDadabase_clicked()
{
    ui->PositionCombo->setEnabled(!ui->AllDatabase->isChecked());
    loadElements();
    reload();
}

void DMImportCmdDialog::EncodingChange_clicked()
{
    reload();
}

void DMImportCmdDialog::SeparatorChange_clicked()
{
    m_separator = chosenSeparator({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                   ui->SeparatorCustom, ui->CustomSepValue},
                                  m_separator);
    reload();
}

void DMImportCmdDialog::ImportTemplate_changed(int index)
{
    m_templateIndex = index;
    if (!m_fileName.isEmpty())
        reload();
}

QStringList DMImportCmdDialog::readLines(const QString& fileName) const
{
    return readMeasureFileLines(fileName, ui->EncodingCP1251->isChecked());
}

void DMImportCmdDialog::readFile(const QString& fileName)
{
    m_raw->setLines(readLines(fileName), m_separator);
    parseFile();
}

void DMImportCmdDialog::parseFile()
{
    const int positionId = ui->PositionCombo->currentData().toInt();
    const QStringList& lines = m_raw->lines();
    DMImportTemplate tpl(m_templateIndex);
    clearPreview();
    updateSummary();
    ui->ReadProgress->setMaximum(lines.size());
    ui->ReadProgress->setFormat(QStringLiteral("%p% (%v / %m)"));
    m_validator.clearCache();
    PreviewFill fill(ui->measuresView, m_proxy, m_preview);

    int header = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitMeasureLine(lines[i], m_separator);
        if (tpl.isHeaderRow(fields)) {
            header = i;
            continue;
        }
        if (header < 0 || !tpl.parseRow(fields) || tpl.nameText.isEmpty())
            continue;
        auto* record = new DMMeasure(m_lookups);
        if (!ui->AllDatabase->isChecked())
            record->positionId = positionId;
        record->setElementByName(tpl.nameText);
        // A line without a date finds no cycle (and asks the server nothing).
        if (tpl.parsedDateTime.isValid())
            record->setCycleByDate(tpl.parsedDateTime);
        record->setDeviceBySerial(tpl.serialText);
        record->meas = measurenumber::readOrNoValue(tpl.valueText);
        addMeasureRow(record);
        if (i % 1024 == 0)
            ui->ReadProgress->setValue(i);
    }
    ui->ReadProgress->setValue(lines.size());
    fill.finish();
    updateSummary();
}

void DMImportCmdDialog::addMeasureRow(DMMeasure* record)
{
    const QScopedValueRollback<bool> quiet(m_dataChangedConnected, true);
    const bool complete = record->isValid();
    auto* status = new PreviewItem(record->validationMessage(QStringLiteral("\n")));
    status->setCheckable(true);
    status->setEditable(false);
    status->setCheckState(complete ? Qt::Checked : Qt::Unchecked);
    status->setEnabled(complete);
    status->setData(QVariant::fromValue(record), Qt::UserRole);

    auto* element = new PreviewItem(QStringLiteral("%1 (ID: %2)").arg(record->elementName, QString::number(record->elementId)));
    element->setData(record->elementId, Qt::UserRole);
    auto* cycle = new PreviewItem(comboTextOf(ui->CyclesCombo, record->cycleId));
    cycle->setData(record->cycleId, Qt::UserRole);
    auto* device = new PreviewItem(comboTextOf(ui->DeviceCombo, record->deviceId));
    device->setData(record->deviceId, Qt::UserRole);
    auto* performer = new PreviewItem(comboTextOf(ui->OperatorCombo, record->performerId));
    performer->setData(record->performerId, Qt::UserRole);
    auto* value = new PreviewItem(QString::number(record->meas, 'g', 6));
    value->setData(record->meas, Qt::UserRole);

    const int state = complete ? validateMeasure(record) : DMValidationUnknown;
    auto* validity = new PreviewItem(dmValidationText(state));
    validity->setData(state, Qt::UserRole);
    validity->setEditable(false);
    record->validationState = state;

    m_preview->appendRow({status, element, cycle, device, performer, value, validity});
    m_records.append(record);
}

int DMImportCmdDialog::validateMeasure(DMMeasure* record)
{
    return m_validator.validate(record);
}

void DMImportCmdDialog::refreshRow(int row)
{
    if (row < 0 || row >= m_records.size() || row >= m_preview->rowCount())
        return;
    QStandardItem* status = m_preview->item(row, StatusColumn);
    auto* record = status ? status->data(Qt::UserRole).value<DMMeasure*>() : nullptr;
    if (!record)
        return;
    const QScopedValueRollback<bool> quiet(m_dataChangedConnected, true);
    const bool complete = record->isValid();
    const bool hasValue = std::isfinite(record->meas);
    status->setText(complete && !hasValue ? QStringLiteral("Нет данных") : record->validationMessage(QStringLiteral(" ")));
    const bool writable = complete && hasValue;
    // A row the user unticked stays unticked until the user ticks it again.
    status->setCheckState(writable && !m_untickedByUser.contains(record) ? Qt::Checked : Qt::Unchecked);
    status->setEnabled(writable);
    if (QStandardItem* validity = m_preview->item(row, ValidityColumn)) {
        const int state = validateMeasure(record);
        validity->setText(dmValidationText(state));
        validity->setData(state, Qt::UserRole);
        record->validationState = state;
    }
}

void DMImportCmdDialog::HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_dataChangedConnected || m_records.isEmpty())
        return;
    const int first = qMax(topLeft.row(), 0);
    const int last = qMin(bottomRight.row(), m_records.size() - 1);
    for (int row = first; row <= last; ++row) {
        QStandardItem* status = m_preview->item(row, StatusColumn);
        auto* record = status ? status->data(Qt::UserRole).value<DMMeasure*>() : nullptr;
        if (!record)
            continue;
        if (bottomRight.column() < topLeft.column()) {
            refreshRow(row);
            continue;
        }
        bool checkChanged = false;
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            QStandardItem* cell = m_preview->item(row, col);
            if (!cell)
                continue;
            const int id = cell->data(Qt::UserRole).toInt();
            switch (col) {
            case StatusColumn:
                checkChanged = true;
                if (cell->checkState() == Qt::Checked)
                    m_untickedByUser.remove(record);
                else if (cell->isEnabled())
                    m_untickedByUser.insert(record);
                break;
            case ElementColumn: record->setElementById(id); break;
            case CycleColumn: record->setCycleById(id); break;
            case DeviceColumn: record->setDeviceById(id); break;
            case PerformerColumn: record->setPerformerById(id); break;
            case ValueColumn:
                // Read like a file value; a cell without a number has no data.
                record->meas = measurenumber::readOrNoValue(cell->text());
                break;
            default: break;
            }
        }
        if (!checkChanged)
            refreshRow(row);
    }
    updateSummary();
}

void DMImportCmdDialog::giveToAll(int column, QComboBox* combo)
{
    if (!m_preview)
        return;
    const int id = combo->currentData().toInt();
    const QString text = combo->currentText();
    detachProxy();
    m_validator.clearCache();
    m_validator.prefetch(m_records);
    {
        const QScopedValueRollback<bool> quiet(m_dataChangedConnected, true);
        for (int row = 0; row < m_preview->rowCount(); ++row) {
            QStandardItem* cell = m_preview->item(row, column);
            if (!cell)
                continue;
            cell->setText(text);
            cell->setData(id, Qt::UserRole);
            auto* record = m_preview->item(row, StatusColumn)->data(Qt::UserRole).value<DMMeasure*>();
            if (!record)
                continue;
            if (column == PerformerColumn)
                record->setPerformerById(id);
            else if (column == DeviceColumn)
                record->setDeviceById(id);
            else
                record->setCycleById(id);
            refreshRow(row);
        }
    }
    attachProxy();
    updateSummary();
}

void DMImportCmdDialog::BTNOperatorToAll_clicked()
{
    giveToAll(PerformerColumn, ui->OperatorCombo);
}

void DMImportCmdDialog::BTNToolToAll_clicked()
{
    giveToAll(DeviceColumn, ui->DeviceCombo);
}

void DMImportCmdDialog::BTNCyclesToAll_clicked()
{
    giveToAll(CycleColumn, ui->CyclesCombo);
}

void DMImportCmdDialog::detachProxy()
{
    m_proxy->setDynamicSortFilter(false);
}

void DMImportCmdDialog::attachProxy()
{
    // Sorting once after a bulk change instead of once per written cell.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
}

void DMImportCmdDialog::updateSummary()
{
    ui->ReadProgress->setFormat(dmImportSummary(m_records));
}

void DMImportCmdDialog::clearPreview()
{
    {
        const QScopedValueRollback<bool> quiet(m_dataChangedConnected, true);
        m_preview->removeRows(0, m_preview->rowCount());
    }
    qDeleteAll(m_records);
    m_records.clear();
    m_untickedByUser.clear();
    updateSummary();
}

QString DMImportCmdDialog::errorsText() const
{
    QString text;
    for (int row = 0; row < m_preview->rowCount(); ++row) {
        QStandardItem* status = m_preview->item(row, StatusColumn);
        if (status && status->checkState() == Qt::Checked)
            continue;
        QStringList cells;
        for (int col = 0; col < m_preview->columnCount(); ++col) {
            QString cell = m_preview->index(row, col).data().toString();
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cells << cell;
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void DMImportCmdDialog::copyErrors()
{
    QApplication::clipboard()->setText(errorsText());
}

void DMImportCmdDialog::ImportBtn_clicked()
{
    if (!m_preview)
        return;
    QList<BaseMeasure*> chosen;
    for (int row = 0; row < m_preview->rowCount() && row < m_records.size(); ++row) {
        DMMeasure* record = m_records[row];
        if (!record)
            continue;
        if ((record->date.isNull() || !record->date.isValid()) && record->cycleId != -1)
            record->date = record->cycleMidDate();
        QStandardItem* status = m_preview->item(row, StatusColumn);
        if (!status || status->checkState() != Qt::Checked)
            continue;
        // A row that is not correct is asked about, unless it is incomplete.
        if (record->validationState != DMValidationCorrect && !record->isValid())
            continue;
        chosen << record;
    }
    MeasureImportRun run(projectContext().connection(),
                         {QStringLiteral("\nИмпорт измерений для деформационной марки %1 завершен"),
                          QStringLiteral("\nОшибка импорта измерений для деформационной марки %1"),
                          QStringLiteral("\nОшибка записи в базу данных:\n%1")},
                         overwriteQuestion(this, QStringLiteral("Деформационная марка ")));
    run.setInvalidDataQuestion(
        [](const BaseMeasure& record) {
            return static_cast<const DMMeasure&>(record).validationState != DMValidationCorrect;
        },
        invalidDataQuestion(this, QStringLiteral("Деформационная марка ")));
    run.setPrinter(hostPrint);
    run.run(chosen);
    m_lastStatements = run.statements();
}

void DMImportCmdDialog::CycleListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Циклы измерений"), new CyclesListForm))
        return;
    reloadCycles();
    fillImportCyclesCombo(ui->CyclesCombo);
    reload();
}

void DMImportCmdDialog::DevicesListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Оборудование"), new DevicesListForm))
        return;
    reloadDevices();
    fillImportDevicesCombo(ui->DeviceCombo);
    reload();
}

void DMImportCmdDialog::PerformersListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Исполнители"), new PerformersListForm))
        return;
    reloadPerformers();
    fillImportPerformersCombo(ui->OperatorCombo);
    reload();
}
