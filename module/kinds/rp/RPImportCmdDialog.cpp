#include "kinds/rp/RPImportCmdDialog.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/YesNoForAll.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureImport.h"
#include "measures/CatalogDialogs.h"
#include "measures/CsvColumnTemplate.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ImportHelpers.h"
#include "measures/MeasureFileLines.h"
#include "measures/MeasureLineResolver.h"
#include "measures/MeasureNumber.h"
#include "measures/PerformersListForm.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "palettes/ElementListProxyFilterModel.h"
#include "ui_RPImportCmdDialog.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <cmath>

namespace {

RPMeasureImport::Answer askOverwrite(QWidget* parent, const QString& name)
{
    switch (askYesNoAll(parent, QStringLiteral("Внимание"),
                        QStringLiteral("Репер ") + name +
                            QStringLiteral(" уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "))) {
    case QMessageBox::Yes: return RPMeasureImport::Yes;
    case QMessageBox::YesToAll: return RPMeasureImport::YesToAll;
    case QMessageBox::NoToAll: return RPMeasureImport::NoToAll;
    default: return RPMeasureImport::No;
    }
}

QString valueText(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

RPImportCmdDialog::RPImportCmdDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::RPImportCmdDialogClass), m_templateNames{QStringLiteral("По умолчанию(*.csv)")}
{
    registerRPMeasureMetaType();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Импорт измерений реперов"));
    ui->ImportTemplate->addItems(m_templateNames);
    ui->ImportTemplate->setCurrentIndex(m_templateIndex);
    ui->CustomSepValue->setEnabled(ui->SeparatorCustom->isChecked());

    showPositionPath(ui->ProjectPosition);
    fillImportCyclesCombo(ui->CyclesCombo);
    fillImportPerformersCombo(ui->OperatorCombo);
    fillImportDevicesCombo(ui->DeviceCombo);
    fillImportPositionsCombo(ui->PositionCombo, &m_positionNames);

    m_raw = new QStandardItemModel;
    m_measures = new QStandardItemModel;
    m_proxy = new ElementListProxyFilterModel(m_measures);
    m_proxy->setSourceModel(m_measures);
    m_proxy->setSortRole(Qt::DisplayRole);
    loadElementLookups();
    loadCatalogLookups();
    ui->RawInput->setModel(m_raw);
    ui->measuresView->setModel(m_proxy);
    ui->measuresView->setWordWrap(true);
    ui->measuresView->setSortingEnabled(true);
    ui->measuresView->setTextElideMode(Qt::ElideNone);
    setupMeasuresTable();

    connect(m_measures, &QStandardItemModel::dataChanged, this, &RPImportCmdDialog::HandleMeasureDataChanged);
    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &RPImportCmdDialog::chooseFile);
    connect(ui->EncodingCP1251, &QRadioButton::clicked, this, &RPImportCmdDialog::rereadFile);
    connect(ui->EncodingUTF8, &QRadioButton::clicked, this, &RPImportCmdDialog::rereadFile);
    connect(ui->AllDatabase, &QCheckBox::clicked, this, &RPImportCmdDialog::onAllDatabaseToggled);
    for (QRadioButton* b : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace, ui->SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &RPImportCmdDialog::onSeparatorChanged);
    connect(ui->ImportTemplate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RPImportCmdDialog::onTemplateChanged);
    connect(ui->PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RPImportCmdDialog::onPositionChanged);
    connect(ui->BTNOperatorToAll, &QToolButton::clicked, this, &RPImportCmdDialog::applyPerformerToAll);
    connect(ui->BTNToolToAll, &QToolButton::clicked, this, &RPImportCmdDialog::applyDeviceToAll);
    connect(ui->BTNCyclesToAll, &QToolButton::clicked, this, &RPImportCmdDialog::applyCycleToAll);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &RPImportCmdDialog::importMeasures);
    connect(ui->BTNCycleList, &QToolButton::clicked, this, &RPImportCmdDialog::showCyclesPicker);
    connect(ui->BTNDevicesList, &QToolButton::clicked, this, &RPImportCmdDialog::showDevicesPicker);
    connect(ui->BTNPerformersList, &QToolButton::clicked, this, &RPImportCmdDialog::showPerformersPicker);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

RPImportCmdDialog::~RPImportCmdDialog()
{
    ui->measuresView->setModel(nullptr);
    ui->RawInput->setModel(nullptr);
    qDeleteAll(m_records);
    m_records.clear();
    delete m_proxy;
    delete m_measures;
    delete m_raw;
}

void RPImportCmdDialog::installDelegates()
{
    // The delegates stand on the model's own columns, which the view shows
    // through the proxy in the same order.
    setImportLookupDelegates(ui->measuresView, m_measures, m_lookups.elements, m_lookups.cycles, m_lookups.devices,
                             m_lookups.performers);
}

void RPImportCmdDialog::loadElementLookups()
{
    loadImportElements(ui->PositionCombo, ui->AllDatabase, QStringLiteral("rp_elements"), &m_lookups.elements, nullptr,
                       [this] { installDelegates(); });
}

void RPImportCmdDialog::loadCatalogLookups()
{
    loadDeviceLookups(&m_lookups.devices);
    loadPerformerLookups(&m_lookups.performers);
    loadCycleLookups(&m_lookups.cycles);
    m_lookups.cycleRanges = cycleRangesOf(m_lookups.cycles);
    installDelegates();
}

void RPImportCmdDialog::showCyclesPicker()
{
    if (!runCatalogListDialog(this, QStringLiteral("Циклы измерений"), new CyclesListForm))
        return;
    fillImportCyclesCombo(ui->CyclesCombo);
    afterPicker();
}

void RPImportCmdDialog::showDevicesPicker()
{
    if (!runCatalogListDialog(this, QStringLiteral("Оборудование"), new DevicesListForm))
        return;
    fillImportDevicesCombo(ui->DeviceCombo);
    afterPicker();
}

void RPImportCmdDialog::showPerformersPicker()
{
    if (!runCatalogListDialog(this, QStringLiteral("Исполнители"), new PerformersListForm))
        return;
    fillImportPerformersCombo(ui->OperatorCombo);
    afterPicker();
}

void RPImportCmdDialog::afterPicker()
{
    // The table's captions and editors follow the catalogue the user just changed.
    loadCatalogLookups();
    rereadFile();
}

void RPImportCmdDialog::setupMeasuresTable()
{
    m_measures->setColumnCount(7);
    m_measures->setHorizontalHeaderLabels({QStringLiteral("Импорт"), QStringLiteral("Имя элемента"),
                                           QStringLiteral("Цикл измерений"), QStringLiteral("Прибор"),
                                           QStringLiteral("Исполнитель"), QStringLiteral("Измерение"),
                                           QStringLiteral("Точность")});
    QTableView* view = ui->measuresView;
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setDefaultSectionSize(160);
    view->setSortingEnabled(true);
    view->setAlternatingRowColors(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    installDelegates();
}

void RPImportCmdDialog::chooseFile()
{
    QString selected = m_templateNames.value(m_templateIndex);
    const QString path = hostGetOpenFileName(this, QString(), QString(), m_templateNames.join(QStringLiteral(";;")),
                                             &selected);
    if (path.isEmpty())
        return;
    m_templateIndex = qMax(0, m_templateNames.indexOf(selected));
    openFile(path);
}

void RPImportCmdDialog::openFile(const QString& path)
{
    m_filePath = path;
    ui->FileName->setText(path);
    {
        const QSignalBlocker block(ui->ImportTemplate);
        ui->ImportTemplate->setCurrentIndex(m_templateIndex);
    }
    if (m_templateIndex == 0) {
        ui->EncodingUTF8->setChecked(true);
        ui->SeparatorSemi->setChecked(true);
        ui->CustomSepValue->setEnabled(false);
        m_separator = QStringLiteral(";");
    }
    loadFile(path);
}

void RPImportCmdDialog::rereadFile()
{
    if (!m_filePath.isEmpty())
        loadFile(m_filePath);
}

void RPImportCmdDialog::onPositionChanged(int)
{
    loadElementLookups();
    rereadFile();
}

void RPImportCmdDialog::onAllDatabaseToggled()
{
    ui->PositionCombo->setEnabled(!ui->AllDatabase->isChecked());
    loadElementLookups();
    rereadFile();
}

void RPImportCmdDialog::onSeparatorChanged()
{
    ui->CustomSepValue->setEnabled(ui->SeparatorCustom->isChecked());
    if (ui->SeparatorSemi->isChecked())
        m_separator = QStringLiteral(";");
    else if (ui->SeparatorComma->isChecked())
        m_separator = QStringLiteral(",");
    else if (ui->SeparatorTab->isChecked())
        m_separator = QStringLiteral("\t");
    else if (ui->SeparatorSpace->isChecked())
        m_separator = QStringLiteral(" ");
    else if (ui->SeparatorCustom->isChecked())
        m_separator = ui->CustomSepValue->text();
    rereadFile();
}

void RPImportCmdDialog::onTemplateChanged(int index)
{
    m_templateIndex = index;
    rereadFile();
}

void RPImportCmdDialog::loadFile(const QString& path)
{
    // The file is read once per re-read; the raw table and the records share the lines.
    const QStringList lines = readMeasureFileLines(path, ui->EncodingCP1251->isChecked());
    ui->RawInput->setModel(nullptr);
    m_raw->clear();
    QList<QStringList> rows;
    rows.reserve(lines.size());
    int columns = 0;
    for (const QString& line : lines) {
        rows << splitMeasureLine(line, m_separator);
        columns = qMax(columns, rows.last().size());
    }
    m_raw->setColumnCount(columns);
    for (const QStringList& fields : qAsConst(rows)) {
        QList<QStandardItem*> cells;
        cells.reserve(fields.size());
        for (const QString& f : fields)
            cells << new QStandardItem(f);
        m_raw->appendRow(cells);
    }
    ui->RawInput->setModel(m_raw);
    readFile(path, lines);
}

void RPImportCmdDialog::clearRecords()
{
    {
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_measures->removeRows(0, m_measures->rowCount());
    }
    qDeleteAll(m_records);
    m_records.clear();
    m_untickedByUser.clear();
}

void RPImportCmdDialog::readFile(const QString&, const QStringList& lines)
{
    const int positionId = ui->PositionCombo->currentData().toInt();
    CsvColumnTemplate tpl = RPImportTemplate(m_templateIndex);
    clearRecords();
    setupMeasuresTable();
    updateCounters();
    ui->ReadProgress->setMaximum(lines.size());
    ui->ReadProgress->setFormat(QStringLiteral("%p% (%v / %m)"));
    // The rows join the model unseen; the proxy maps and sorts them once at the end.
    ui->measuresView->setModel(nullptr);
    m_proxy->setSourceModel(nullptr);

    MeasureLineResolver resolver;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitMeasureLine(lines[i], m_separator);
        if (tpl.isHeaderRow(fields)) {
            headerSeen = true;
            continue;
        }
        if (!headerSeen || !tpl.parseRow(fields) || tpl.nameText.isEmpty())
            continue;
        auto* record = new RPMeasure(m_lookups);
        if (!ui->AllDatabase->isChecked())
            record->positionId = positionId;
        resolver.resolve(*record, tpl.nameText, tpl.parsedDateTime, tpl.serialText);
        record->meas = tpl.value1Number();
        record->precis = tpl.value2Number();
        record->date = tpl.parsedDateTime;
        addMeasureRow(record);
        if (i % 64 == 0)
            ui->ReadProgress->setValue(i);
    }
    ui->ReadProgress->setValue(lines.size());
    m_proxy->setSourceModel(m_measures);
    ui->measuresView->setModel(m_proxy);
    setupMeasuresTable();
    updateCounters();
    ui->measuresView->resizeRowsToContents();
}

void RPImportCmdDialog::addMeasureRow(RPMeasure* record)
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    QList<QStandardItem*> cells;
    for (int c = 0; c < 7; ++c)
        cells << new QStandardItem;
    cells[ImportColumn]->setCheckable(true);
    cells[ImportColumn]->setEditable(false);
    cells[ImportColumn]->setData(QVariant::fromValue(record), Qt::UserRole);
    // Filled before they join the model: no change notifications per cell.
    writeRowCells(cells, record);
    m_measures->appendRow(cells);
    m_records.append(record);
}

void RPImportCmdDialog::refreshMeasureRow(int row)
{
    if (row < 0 || row >= m_records.size() || row >= m_measures->rowCount())
        return;
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    QList<QStandardItem*> cells;
    for (int c = 0; c < 7; ++c)
        cells << m_measures->item(row, c);
    writeRowCells(cells, m_records[row]);
}

void RPImportCmdDialog::writeRowCells(const QList<QStandardItem*>& cells, RPMeasure* record)
{
    const bool valid = record->isValid();
    QStandardItem* status = cells[ImportColumn];
    status->setText(record->validationMessage(QStringLiteral(" ")));
    // A row the user unticked stays unticked until the user ticks it again.
    status->setCheckState(valid && !m_untickedByUser.contains(record) ? Qt::Checked : Qt::Unchecked);
    status->setEnabled(valid);

    const auto set = [&cells](int column, const QString& text, const QVariant& data) {
        cells[column]->setText(text);
        cells[column]->setData(data, Qt::UserRole);
    };
    set(ElementColumn, record->elementName, record->elementId);
    set(CycleColumn, lookupCaption(m_lookups.cycles, record->cycleId), record->cycleId);
    set(DeviceColumn, lookupCaption(m_lookups.devices, record->deviceId), record->deviceId);
    set(PerformerColumn, lookupCaption(m_lookups.performers, record->performerId), record->performerId);
    set(MeasColumn, valueText(record->meas), record->meas);
    set(PrecisColumn, valueText(record->precis), record->precis);
}

void RPImportCmdDialog::HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_quiet || m_records.isEmpty())
        return;
    const int first = qMax(topLeft.row(), 0);
    const int last = qMin(bottomRight.row(), m_records.size() - 1);
    for (int row = first; row <= last; ++row) {
        RPMeasure* record = m_records[row];
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            QStandardItem* cell = m_measures->item(row, col);
            if (!cell)
                continue;
            const int id = cell->data(Qt::UserRole).toInt();
            switch (col) {
            case ImportColumn:
                if (cell->checkState() == Qt::Checked)
                    m_untickedByUser.remove(record);
                else if (cell->isEnabled())
                    m_untickedByUser.insert(record);
                break;
            case ElementColumn: record->setElementById(id); break;
            case CycleColumn: record->setCycleById(id); break;
            case DeviceColumn: record->setDeviceById(id); break;
            case PerformerColumn: record->setPerformerById(id); break;
            // Read like a file value; a cell without a number has no data.
            case MeasColumn: record->meas = measurenumber::readOrNoValue(cell->text()); break;
            case PrecisColumn: record->precis = measurenumber::readOrNoValue(cell->text()); break;
            default: break;
            }
        }
        refreshMeasureRow(row);
    }
    updateCounters();
}

void RPImportCmdDialog::applyToAll(int column, QComboBox* combo)
{
    const int id = combo->currentData().toInt();
    holdSorting();
    for (int row = 0; row < m_records.size(); ++row) {
        RPMeasure* record = m_records[row];
        if (column == PerformerColumn)
            record->setPerformerById(id);
        else if (column == DeviceColumn)
            record->setDeviceById(id);
        else
            record->setCycleById(id);
        refreshMeasureRow(row);
    }
    resumeSorting();
    updateCounters();
}

void RPImportCmdDialog::applyPerformerToAll()
{
    applyToAll(PerformerColumn, ui->OperatorCombo);
}

void RPImportCmdDialog::applyDeviceToAll()
{
    applyToAll(DeviceColumn, ui->DeviceCombo);
}

void RPImportCmdDialog::applyCycleToAll()
{
    applyToAll(CycleColumn, ui->CyclesCombo);
}

void RPImportCmdDialog::holdSorting()
{
    m_proxy->setDynamicSortFilter(false);
}

void RPImportCmdDialog::resumeSorting()
{
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
}

void RPImportCmdDialog::updateCounters()
{
    int noData = 0;
    int verified = 0;
    for (RPMeasure* record : qAsConst(m_records)) {
        const bool hasValue = std::isfinite(record->meas);
        if (!hasValue)
            ++noData;
        if (record->isValid() && hasValue)
            ++verified;
    }
    ui->ReadProgress->setFormat(QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3")
                                    .arg(m_records.size())
                                    .arg(noData)
                                    .arg(verified));
}

void RPImportCmdDialog::importMeasures()
{
    QList<RPMeasure*> chosen;
    for (int row = 0; row < m_measures->rowCount() && row < m_records.size(); ++row) {
        QStandardItem* status = m_measures->item(row, ImportColumn);
        RPMeasure* record = m_records[row];
        if (status && status->checkState() == Qt::Checked && record->isValid())
            chosen << record;
    }
    RPMeasureImport run(projectContext().connection(),
                        [this](const QString& name) { return askOverwrite(this, name); });
    for (const QString& line : run.run(chosen))
        hostPrint(line);
    m_lastStatements = run.statements();
}
