#include "measures/MeasureImportDialog.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/YesNoForAll.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ExistingMeasureIds.h"
#include "measures/ImportFormPieces.h"
#include "measures/ImportHelpers.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureFileLines.h"
#include "measures/MeasureImportWriter.h"
#include "measures/MeasureLineResolver.h"
#include "measures/MeasureLineReader.h"
#include "measures/MeasureNumber.h"
#include "measures/PerformersListForm.h"
#include "palettes/ElementListProxyFilterModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// Rows written in one round trip.
constexpr int kImportBatch = 500;

} // namespace

MeasureImportDialog::MeasureImportDialog(const MeasureImportKind& kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
}

void MeasureImportDialog::setupImport(const MeasureImportWidgets& widgets)
{
    w = widgets;
    setWindowTitle(m_kind.windowTitle);
    w.ImportTemplate->addItems(m_kind.templateNames);
    w.ImportTemplate->setCurrentIndex(m_templateIndex);
    w.CustomSepValue->setText(QStringLiteral("|"));
    w.CustomSepValue->setEnabled(w.SeparatorCustom->isChecked());
    w.ReadProgress->setAlignment(Qt::AlignCenter);

    showPositionPath(w.ProjectPosition);
    fillImportCyclesCombo(w.CyclesCombo);
    fillImportPerformersCombo(w.OperatorCombo);
    fillImportDevicesCombo(w.DeviceCombo);
    fillImportPositionsCombo(w.PositionCombo, &m_positionNames);

    m_raw = new QStandardItemModel;
    m_preview = new QStandardItemModel;
    m_proxy = new ElementListProxyFilterModel(m_preview);
    m_proxy->setSourceModel(m_preview);
    w.RawInput->setModel(m_raw);
    w.measuresView->setModel(m_proxy);
    w.measuresView->setWordWrap(true);
    w.measuresView->setTextElideMode(Qt::ElideNone);
    setupMeasuresHeader();
    reloadLookups();

    connect(w.OpenFileBtn, &QPushButton::clicked, this, &MeasureImportDialog::OpenFileBtn_clicked);
    for (QRadioButton* b : {w.SeparatorSemi, w.SeparatorComma, w.SeparatorTab, w.SeparatorSpace, w.SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &MeasureImportDialog::SeparatorChange_clicked);
    connect(w.EncodingCP1251, &QRadioButton::clicked, this, &MeasureImportDialog::ConditionChanged);
    connect(w.EncodingUTF8, &QRadioButton::clicked, this, &MeasureImportDialog::ConditionChanged);
    connect(w.PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MeasureImportDialog::ConditionChanged);
    connect(w.AllDatabase, &QCheckBox::clicked, this, &MeasureImportDialog::AllDatabase_clicked);
    connect(w.ImportTemplate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MeasureImportDialog::ImportTemplate_changed);
    connect(w.BTNCycleList, &QToolButton::clicked, this, &MeasureImportDialog::BTNCycleList_clicked);
    connect(w.BTNDevicesList, &QToolButton::clicked, this, &MeasureImportDialog::BTNDevicesList_clicked);
    connect(w.BTNPerformersList, &QToolButton::clicked, this, &MeasureImportDialog::BTNPerformersList_clicked);
    connect(w.BTNCyclesToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNCyclesToAll_clicked);
    connect(w.BTNToolToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNToolToAll_clicked);
    connect(w.BTNOperatorToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNOperatorToAll_clicked);
    connect(m_preview, &QStandardItemModel::dataChanged, this, &MeasureImportDialog::HandleMeasureDataChanged);
    connect(w.ImportBtn, &QPushButton::clicked, this, &MeasureImportDialog::importMeasures);
    connect(w.CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

MeasureImportDialog::~MeasureImportDialog()
{
    if (w.measuresView)
        w.measuresView->setModel(nullptr);
    if (w.RawInput)
        w.RawInput->setModel(nullptr);
    delete m_raw;
    qDeleteAll(m_records);
    delete m_proxy;
    delete m_preview;
}

void MeasureImportDialog::setupMeasuresHeader()
{
    QStringList captions{QStringLiteral("Импорт"), QStringLiteral("Имя элемента"), QStringLiteral("Цикл измерений"),
                         QStringLiteral("Прибор"), QStringLiteral("Исполнитель")};
    captions += m_kind.valueCaptions;
    m_preview->setColumnCount(captions.size());
    m_preview->setHorizontalHeaderLabels(captions);
    setupPreviewView(w.measuresView, m_kind.columnWidth);
    installDelegates();
}

void MeasureImportDialog::installDelegates()
{
    setImportLookupDelegates(w.measuresView, m_preview, m_lookups.elements, m_lookups.cycles, m_lookups.devices,
                             m_lookups.performers);
}

// The dialog's own lists: the captions and drop-down lists of columns 1 to 4,
// and the lists every row record of the next reading shares.
void MeasureImportDialog::reloadLookups()
{
    loadImportElements(w.PositionCombo, w.AllDatabase, m_kind.elementTable, &m_lookups.elements, nullptr, [] {});
    loadDeviceLookups(&m_lookups.devices);
    loadPerformerLookups(&m_lookups.performers);
    loadCycleLookups(&m_lookups.cycles);
    m_lookups.cycleRanges = cycleRangesOf(m_lookups.cycles);
    installDelegates();
}

void MeasureImportDialog::OpenFileBtn_clicked()
{
    const QString path = chooseMeasureFile(this, m_kind.templateNames, &m_templateIndex);
    if (!path.isEmpty())
        openFile(path);
}

void MeasureImportDialog::openFile(const QString& fileName)
{
    m_fileName = fileName;
    w.FileName->setText(fileName);
    {
        const QSignalBlocker block(w.ImportTemplate);
        w.ImportTemplate->setCurrentIndex(m_templateIndex);
    }
    if (m_templateIndex == 0) {
        w.EncodingUTF8->setChecked(true);
        w.SeparatorSemi->setChecked(true);
        w.CustomSepValue->setEnabled(false);
        m_separator = QStringLiteral(";");
    }
    loadFile(fileName);
}

void MeasureImportDialog::reread()
{
    if (m_fileName.isEmpty())
        return;
    clearMeasures();
    loadFile(m_fileName);
}

void MeasureImportDialog::SeparatorChange_clicked()
{
    w.ReadProgress->setAlignment(Qt::AlignCenter);
    const QString separator = chosenSeparator(
        {w.SeparatorSemi, w.SeparatorComma, w.SeparatorTab, w.SeparatorSpace, w.SeparatorCustom, w.CustomSepValue},
        m_separator);
    if (separator.isEmpty() && m_kind.emptySeparatorKeepsLast)
        return;
    m_separator = separator;
    reread();
}

void MeasureImportDialog::ConditionChanged()
{
    if (sender() == w.PositionCombo)
        reloadLookups();
    reread();
}

void MeasureImportDialog::AllDatabase_clicked()
{
    w.PositionCombo->setEnabled(!w.AllDatabase->isChecked());
    reloadLookups();
    reread();
}

void MeasureImportDialog::ImportTemplate_changed(int index)
{
    m_templateIndex = index;
    reread();
}

QStringList MeasureImportDialog::readLines(const QString& fileName) const
{
    return readMeasureFileLines(fileName, w.EncodingCP1251->isChecked());
}

QStringList MeasureImportDialog::splitLine(const QString& line) const
{
    return splitMeasureLine(line, m_separator);
}

void MeasureImportDialog::loadFile(const QString& fileName)
{
    fillRawLinesModel(m_raw, readLines(fileName), m_separator);
    readFile(fileName);
}

void MeasureImportDialog::readFile(const QString& fileName)
{
    const int positionId = w.PositionCombo->currentData().toInt();
    const QStringList lines = readLines(fileName);
    const std::unique_ptr<MeasureLineReader> reader = m_kind.makeReader(m_templateIndex);
    clearMeasures();
    updateCounters();
    w.ReadProgress->setMaximum(lines.size());
    w.ReadProgress->setFormat(QStringLiteral("%p% (%v / %m)"));
    // Sorting once after the reading instead of once per row.
    m_proxy->setDynamicSortFilter(false);

    // Each distinct name, date and serial is looked up once per reading.
    MeasureLineResolver resolver;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = splitLine(lines[i]);
        if (reader->isHeader(cells)) {
            headerSeen = true;
            continue;
        }
        if (!headerSeen || !reader->readLine(cells) || reader->lineName().isEmpty())
            continue;
        // The rows share the dialog's lists, read for the chosen position (or
        // the whole table): the same lists the record's own loaders would read.
        KindMeasure* record = m_kind.makeRecord(m_lookups);
        if (!w.AllDatabase->isChecked())
            record->positionId = positionId;
        resolver.resolve(*record, reader->lineName(), reader->lineDateTime(), reader->lineSerial());
        const QStringList values = reader->lineValues();
        for (int v = 0; v < record->valueCount(); ++v)
            record->setValue(v, measurenumber::readOrNoValue(values.value(v)));
        addMeasureRow(record);
        if (i % 64 == 0)
            w.ReadProgress->setValue(i);
    }
    w.ReadProgress->setValue(lines.size());
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
    updateCounters();
    w.measuresView->resizeRowsToContents();
}

QList<QStandardItem*> MeasureImportDialog::rowItems(KindMeasure* record) const
{
    QList<QStandardItem*> items;
    auto* status = new QStandardItem(record->validationMessage(m_kind.validationSeparator));
    status->setCheckable(true);
    status->setEditable(false);
    status->setData(m_kind.recordVariant(record), Qt::UserRole);
    items << status;
    auto add = [&items](const QString& text, const QVariant& data) {
        auto* item = new QStandardItem(text);
        item->setData(data, Qt::UserRole);
        items << item;
    };
    add(record->elementName, record->elementId);
    add(lookupCaption(m_lookups.cycles, record->cycleId), record->cycleId);
    add(lookupCaption(m_lookups.devices, record->deviceId), record->deviceId);
    add(lookupCaption(m_lookups.performers, record->performerId), record->performerId);
    for (int v = 0; v < record->valueCount(); ++v)
        add(measureValueText(record->value(v)), record->value(v));
    return items;
}

void MeasureImportDialog::addMeasureRow(KindMeasure* record)
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    QList<QStandardItem*> items = rowItems(record);
    const bool valid = record->isValid();
    items[ImportColumn]->setCheckState(valid ? Qt::Checked : Qt::Unchecked);
    items[ImportColumn]->setEnabled(valid);
    m_preview->appendRow(items);
    m_records.append(record);
}

void MeasureImportDialog::refreshMeasureRow(int row)
{
    if (row < 0 || row >= m_records.size() || row >= m_preview->rowCount())
        return;
    KindMeasure* record = m_records[row];
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    const QList<QStandardItem*> fresh = rowItems(record);
    for (int col = 0; col < fresh.size(); ++col) {
        QStandardItem* cell = m_preview->item(row, col);
        if (!cell) {
            m_preview->setItem(row, col, fresh[col]);
            continue;
        }
        cell->setText(fresh[col]->text());
        cell->setData(fresh[col]->data(Qt::UserRole), Qt::UserRole);
        delete fresh[col];
    }
    const bool valid = record->isValid();
    QStandardItem* status = m_preview->item(row, ImportColumn);
    // A row the user unticked stays unticked until the user ticks it again.
    status->setCheckState(valid && !m_untickedByUser.contains(record) ? Qt::Checked : Qt::Unchecked);
    status->setEnabled(valid);
}

void MeasureImportDialog::updateCounters()
{
    int empty = 0;
    int verified = 0;
    for (KindMeasure* record : m_records) {
        const bool hasValues = m_kind.hasData ? m_kind.hasData(record) : record->hasValues();
        if (!hasValues)
            ++empty;
        if (record->isValid() && hasValues)
            ++verified;
    }
    w.ReadProgress->setFormat(QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3")
                                  .arg(m_records.size())
                                  .arg(empty)
                                  .arg(verified));
}

QString MeasureImportDialog::countersText() const
{
    return w.ReadProgress->format();
}

void MeasureImportDialog::clearMeasures()
{
    {
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_preview->removeRows(0, m_preview->rowCount());
    }
    setupMeasuresHeader();
    qDeleteAll(m_records);
    m_records.clear();
    m_untickedByUser.clear();
    updateCounters();
}

void MeasureImportDialog::HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_quiet || m_records.isEmpty())
        return;
    const int first = qMax(topLeft.row(), 0);
    const int last = qMin(bottomRight.row(), m_records.size() - 1);
    for (int row = first; row <= last; ++row) {
        KindMeasure* record = m_records[row];
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            QStandardItem* cell = m_preview->item(row, col);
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
            default:
                // Read like a file value; a cell without a number has no data.
                if (col - FirstValueColumn < record->valueCount())
                    record->setValue(col - FirstValueColumn, measurenumber::readOrNoValue(cell->text()));
                break;
            }
        }
        refreshMeasureRow(row);
    }
    updateCounters();
}

void MeasureImportDialog::giveToAll(int column, QComboBox* combo)
{
    const int id = combo->currentData().toInt();
    m_proxy->setDynamicSortFilter(false);
    for (int row = 0; row < m_records.size(); ++row) {
        KindMeasure* record = m_records[row];
        if (column == PerformerColumn)
            record->setPerformerById(id);
        else if (column == DeviceColumn)
            record->setDeviceById(id);
        else
            record->setCycleById(id);
        refreshMeasureRow(row);
    }
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
    updateCounters();
}

void MeasureImportDialog::BTNOperatorToAll_clicked()
{
    giveToAll(PerformerColumn, w.OperatorCombo);
}

void MeasureImportDialog::BTNToolToAll_clicked()
{
    giveToAll(DeviceColumn, w.DeviceCombo);
}

void MeasureImportDialog::BTNCyclesToAll_clicked()
{
    giveToAll(CycleColumn, w.CyclesCombo);
}

bool MeasureImportDialog::runPicker(const QString& title, QWidget* form, void (*refill)(QComboBox*), QComboBox* combo)
{
    if (!runCatalogListDialog(this, title, form))
        return false;
    // The other combos keep their choice; the rows' lists follow the catalogue.
    refill(combo);
    reloadLookups();
    reread();
    return true;
}

void MeasureImportDialog::BTNCycleList_clicked()
{
    runPicker(QStringLiteral("Циклы измерений"), new CyclesListForm, fillImportCyclesCombo, w.CyclesCombo);
}

void MeasureImportDialog::BTNDevicesList_clicked()
{
    runPicker(QStringLiteral("Оборудование"), new DevicesListForm, fillImportDevicesCombo, w.DeviceCombo);
}

void MeasureImportDialog::BTNPerformersList_clicked()
{
    runPicker(QStringLiteral("Исполнители"), new PerformersListForm, fillImportPerformersCombo, w.OperatorCombo);
}

// The stored measurement ids of the records' element and cycle pairs, the
// lowest of each pair, in one query.
QHash<QPair<int, int>, int> MeasureImportDialog::existingMeasures(const QList<KindMeasure*>& records) const
{
    if (records.isEmpty())
        return {};
    QVector<QPair<int, int>> pairs;
    for (const KindMeasure* r : records)
        pairs.append(qMakePair(r->elementId, r->cycleId));
    const KindMeasure* first = records.first();
    return existingMeasureIds(projectContext().connection(), first->idColumn, first->measTable, pairs);
}

void MeasureImportDialog::importMeasures()
{
    QList<KindMeasure*> chosen;
    for (int row = 0; row < m_preview->rowCount() && row < m_records.size(); ++row) {
        QStandardItem* status = m_preview->item(row, ImportColumn);
        KindMeasure* record = m_records[row];
        if (status && status->checkState() == Qt::Checked && record->isValid())
            chosen << record;
    }
    writeMeasures(chosen);
}

void MeasureImportDialog::writeMeasures(const QList<KindMeasure*>& toWrite)
{
    if (m_records.isEmpty()) {
        hostPrint(QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));
        return;
    }
    for (KindMeasure* record : toWrite) {
        if ((record->date.isNull() || !record->date.isValid()) && record->cycleId != -1)
            record->date = record->cycleMidDate();
    }
    ForAllAnswer overwrite = ForAllAnswer::Ask;
    int count = 0;
    // Another import into the same kind and cycles waits until this one has
    // committed, then finds its rows as existing ones.
    QVector<int> cycles;
    for (const KindMeasure* record : toWrite)
        cycles << record->cycleId;
    MeasureImportWriter writer(projectContext().connection(),
                               toWrite.isEmpty() ? QString() : toWrite.first()->measTable, cycles);
    // Read inside the run's transaction; rows written earlier in this run are
    // met as a row-by-row run meets them.
    QHash<QPair<int, int>, int> existing = existingMeasures(toWrite);

    // Rows go in batches; a batch is sent before a question is asked and
    // before a row meets a pair the batch writes, so that the questions, the
    // lines printed and the rows stored are those of a row-by-row run.
    struct Pending
    {
        KindMeasure* record;
        bool insert;
    };
    QVector<Pending> pending;
    QStringList statements;
    QSet<QPair<int, int>> pendingPairs;
    const auto flush = [&] {
        if (statements.isEmpty())
            return;
        std::vector<sql::Result> results;
        QVector<bool> ok;
        QStringList errors;
        writer.writeBatch(statements, &results, &ok, &errors);
        for (int i = 0; i < pending.size(); ++i) {
            KindMeasure* record = pending[i].record;
            if (!ok[i]) {
                hostPrint(m_kind.rowFailedLine.arg(record->elementName));
                continue;
            }
            const QPair<int, int> pair(record->elementId, record->cycleId);
            if (pending[i].insert && results[size_t(i)].rows() > 0 && !existing.contains(pair))
                existing.insert(pair, results[size_t(i)].toInt(0, 0));
            hostPrint(m_kind.rowDoneLine.arg(record->elementName));
            ++count;
        }
        pending.clear();
        statements.clear();
        pendingPairs.clear();
    };
    for (KindMeasure* record : qAsConst(toWrite)) {
        const QPair<int, int> pair(record->elementId, record->cycleId);
        if (pendingPairs.contains(pair))
            flush();
        const int existingId = existing.value(pair, -1);
        QString statement;
        if (existingId == -1) {
            statement = record->insertSql();
        } else {
            if (overwrite == ForAllAnswer::Ask)
                flush();
            if (askYesNoForAll(this, QStringLiteral("Внимание"),
                             m_kind.overwriteQuestionStart + record->elementName +
                                 QStringLiteral(" уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "),
                             overwrite))
                statement = record->updateSql(existingId);
        }
        if (statement.isEmpty())
            continue;
        pending.append({record, existingId == -1});
        statements << statement;
        pendingPairs.insert(pair);
        if (statements.size() >= kImportBatch)
            flush();
    }
    flush();
    QString error;
    if (!writer.commit(&error)) {
        hostPrint(QStringLiteral("\nОшибка записи измерений в базу данных: ") + error);
        count = 0;
    }
    if (count > 0)
        hostPrint(QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 ").arg(count));
    else
        hostPrint(QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));
}
