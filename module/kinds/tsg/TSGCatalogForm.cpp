/*
 * Runs the catalogue dialog over tsg_catalog. The constructor reads the entries into m_entries,
 * which owns the records, while the list model holds only names, notes and catalogue ids; the id
 * in Qt::UserRole ties a list row to its record. Selecting a row points m_current at its record
 * and fills the fields and the heat-exchange grid. Edits stay in the widgets until a save reads
 * them into a copy, and that copy replaces the record only after the database accepts it. Create,
 * copy and delete write to the database at once.
 */
#include "kinds/tsg/TSGCatalogForm.h"

#include "core/ModuleIcons.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/SaveFileName.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "hostqt/iconlibrary.h"
#include "kinds/tsg/TSGHeatExchangeCsv.h"
#include "measures/FieldNumber.h"
#include "core/MeasureNumber.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "elements/ElementListProxyFilterModel.h"
#include "ui_TSGCatalogForm.h"
#include "core/WholeTexts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

// Roles for the heat-exchange grid. They start above Qt::UserRole, which the list items use for
// the catalogue id.
constexpr int kStoredRole = Qt::UserRole + 1;
constexpr int kShownRole = Qt::UserRole + 2;

QStandardItem* centredItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A stored number shown at two places; the cell keeps the value and the text shown.
QStandardItem* storedNumberItem(double value)
{
    const QString shown = QString::number(value, 'f', 2);
    QStandardItem* item = centredItem(shown);
    item->setData(value, kStoredRole);
    item->setData(shown, kShownRole);
    return item;
}

// A cell's number: the stored value while the cell shows it as loaded, else
// the text read as a typed number.
bool cellNumber(const QModelIndex& cell, double* value)
{
    const QString text = cell.data().toString();
    // Cells filled by showHeatExchange carry the stored role; cells from an inserted or cleared
    // column do not, and go through the typed-number path below.
    if (cell.data(kStoredRole).isValid()) {
        FieldNumber number;
        // A stored 3.14159 is shown as 3.14; left untouched, the cell still yields 3.14159, so
        // viewing and saving an entry does not round it.
        if (!readFieldNumber(text, cell.data(kShownRole).toString(), cell.data(kStoredRole).toDouble(), &number))
            return false;
        *value = number.value;
        return true;
    }
    const measurenumber::Cell typed = measurenumber::readCell(text);
    if (!typed.isNumber())
        return false;
    *value = typed.value;
    return true;
}

QStandardItem* listItem(const QString& text, int catalogId)
{
    QStandardItem* item = centredItem(text);
    // Both cells of a list row get the id, though the lookups read it from column 0. It stays
    // valid when rows are removed, which a row number would not.
    item->setData(catalogId, Qt::UserRole);
    // Names and notes change only through the fields and a save, never in the list itself.
    item->setEditable(false);
    return item;
}

} // namespace

TSGCatalogForm::TSGCatalogForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::TSGCatalogFormClass), m_listModel(new QStandardItemModel(this)),
      m_sortModel(new ElementListProxyFilterModel(this)), m_heatModel(new QStandardItemModel(this))
{
    ui->setupUi(this);

    // The view works on the sorted proxy, so its row numbers are not those of m_listModel;
    // selections must pass through mapToSource or mapFromSource.
    m_sortModel->setSourceModel(m_listModel);
    QTableView* list = ui->TSGRecordsList;
    list->setModel(m_sortModel);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    keepHeaderTitlesWhole(list->horizontalHeader());
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(22);

    ui->HeatExchangeView->setModel(m_heatModel);
    ui->HeatExchangeView->horizontalHeader()->hide();
    ui->HeatExchangeView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->HeatExchangeView->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->HeatExchangeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Row 0 holds the speed and row 1 the coefficient, so each column is one pair.
    // heatExchangePairs relies on this order.
    m_heatModel->setVerticalHeaderLabels({QStringLiteral("Скорость"), QStringLiteral("α конд.")});

    // Binds each edit to a record member and the decimals it is shown with. The decimals affect
    // display only. m_shownNumbers is filled in this same order and matched by position.
    m_numbers = {{ui->CondensatorArea, &TSGCatalogRecord::condensator_area, 2},
                 {ui->CondensatorRadius, &TSGCatalogRecord::condensator_radius, 6},
                 {ui->CondensatorEff, &TSGCatalogRecord::condensatot_eff, 1},
                 {ui->VaporizerArea, &TSGCatalogRecord::vaporizer_area, 2},
                 {ui->VaporizerLength, &TSGCatalogRecord::vaporizer_length, 1},
                 {ui->VaporizerRadius, &TSGCatalogRecord::vaporizer_radius, 6},
                 {ui->VaporizerEff, &TSGCatalogRecord::vaporizer_eff, 1},
                 {ui->ExchangerArea, &TSGCatalogRecord::exchanger_area, 2},
                 {ui->ExchangerLength, &TSGCatalogRecord::exchanger_length, 1},
                 {ui->ExchangerRadius, &TSGCatalogRecord::exchanger_radius, 6},
                 {ui->ExchangerSwitch, &TSGCatalogRecord::exchanger_switch, 1}};

    setupValidators();
    loadIcons();
    createHeatExchangeActions();
    setWindowTitle(QStringLiteral("Типовые элементы ТСГ"));
    const RowsRead<ReadDone> read = loadCatalog();
    if (read) {
        fillList();
    } else {
        // fillList, which otherwise sets the headers, does not run on this path.
        m_listModel->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Примечание")});
        closeRefusedDialog(this, QStringLiteral("Каталог типовых элементов ТСГ не прочитан из базы данных: %1. Окно "
                                                "каталога закрыто, ничего не изменено.")
                                     .arg(read.why()));
    }

    connect(ui->CreateBTN, &QToolButton::clicked, this, &TSGCatalogForm::onCreateClicked);
    connect(ui->CopyBTN, &QToolButton::clicked, this, &TSGCatalogForm::onCopyClicked);
    connect(ui->DeleteBTN, &QToolButton::clicked, this, &TSGCatalogForm::onDeleteClicked);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TSGCatalogForm::onSaveClicked);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after setModel, which gives the view a new selection model; a connection made to
    // an earlier one would never fire for this list.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TSGCatalogForm::onSelectionChanged);
    connect(ui->HeatExchangeView, &QWidget::customContextMenuRequested, this,
            &TSGCatalogForm::onHeatExchangeMenuRequested);
}

TSGCatalogForm::~TSGCatalogForm()
{
    delete ui;
}

void TSGCatalogForm::setupValidators()
{
    // Each validator is owned by its edit and goes with it. It limits what the user types; texts
    // set by showRecord are not filtered by it.
    for (const NumberField& f : m_numbers)
        f.edit->setValidator(new QRegularExpressionValidator(projectContext().numberPattern(), f.edit));
}

void TSGCatalogForm::loadIcons()
{
    // Without an icon library the buttons get neither the icons nor the tooltips from this table.
    HostIconLibrary* library = moduleIconLibrary();
    if (!library)
        return;
    const struct { QToolButton* button; int id; const char* tip; } icons[] = {
        {ui->DeleteBTN, 101, "Удалить"}, {ui->CreateBTN, 103, "Новый"}, {ui->CopyBTN, 104, "Копировать"}};
    for (const auto& i : icons) {
        i.button->setIcon(QIcon(icon(library, i.id)));
        i.button->setToolTip(QString::fromUtf8(i.tip));
    }
}

void TSGCatalogForm::createHeatExchangeActions()
{
    // The order here is the order in the context menu. The actions are children of the dialog, so
    // they outlive each temporary menu that shows them.
    const QList<QPair<QString, void (TSGCatalogForm::*)()>> actions = {
        {QStringLiteral("Создать столбец"), &TSGCatalogForm::insertHeatExchangeColumn},
        {QStringLiteral("Удалить столбец"), &TSGCatalogForm::removeHeatExchangeColumn},
        {QStringLiteral("Очистить"), &TSGCatalogForm::clearHeatExchange},
        {QStringLiteral("Экспорт CSV"), &TSGCatalogForm::exportHeatExchangeCsv},
        {QStringLiteral("Импорт CSV"), &TSGCatalogForm::importHeatExchangeCsv}};
    for (const auto& a : actions) {
        auto* action = new QAction(a.first, this);
        connect(action, &QAction::triggered, this, a.second);
        m_heatActions << action;
    }
}

// Reads the ids first, then each record with its own query. Entries are appended to m_entries
// without clearing it, so the method expects the vector to be empty.
RowsRead<ReadDone> TSGCatalogForm::loadCatalog()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select catalog_id from tsg_catalog"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    // An entry whose read was refused would be listed without its name and values.
    const sql::FailureWatch watch;
    // The watch is created before this loop so that it covers the queries inside load, whose own
    // result is not looked at.
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        auto record = std::make_unique<TSGCatalogRecord>();
        record->load(id);
        if (watch.failed()) {
            // All or nothing: entries read before the refusal are dropped too, so the list never
            // shows part of the catalogue as if it were whole.
            m_entries.clear();
            return ServerRefusal{watch.message()};
        }
        m_entries.emplace_back(id, std::move(record));
    }
    return ReadDone();
}

void TSGCatalogForm::fillList()
{
    // clear() removes the header labels along with the rows, so they have to be set again each
    // time.
    m_listModel->clear();
    m_listModel->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Примечание")});
    for (const auto& entry : m_entries)
        appendListRow(*entry.second);
}

void TSGCatalogForm::appendListRow(const TSGCatalogRecord& record)
{
    m_listModel->appendRow({listItem(record.name, record.catalog_id), listItem(record.note, record.catalog_id)});
}

int TSGCatalogForm::indexOfCatalogId(int catalogId) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == catalogId)
            return int(i);
    return -1;
}

int TSGCatalogForm::listRowOf(int catalogId) const
{
    for (int row = 0; row < m_listModel->rowCount(); ++row)
        if (m_listModel->item(row, 0)->data(Qt::UserRole).toInt() == catalogId)
            return row;
    return -1;
}

// Gives m_listModel rows, not view rows. Whole rows of two columns are selected, so one selected
// row arrives as two indexes that map to the same source row; the contains check reduces them to
// one.
QList<int> TSGCatalogForm::selectedSourceRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : ui->TSGRecordsList->selectionModel()->selectedIndexes()) {
        const int row = m_sortModel->mapToSource(index).row();
        if (!rows.contains(row))
            rows << row;
    }
    return rows;
}

// Selecting the row raises selectionChanged, so onSelectionChanged then shows the entry; callers
// need not call showRecord. An id that is not listed changes nothing.
void TSGCatalogForm::selectListRowOf(int catalogId)
{
    const int row = listRowOf(catalogId);
    if (row < 0)
        return;
    const QModelIndex index = m_sortModel->mapFromSource(m_listModel->index(row, 0));
    ui->TSGRecordsList->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->TSGRecordsList->setCurrentIndex(index);
}

int TSGCatalogForm::singleSelectedEntry() const
{
    const QList<int> rows = selectedSourceRows();
    if (rows.size() != 1)
        return -1;
    // Goes from the list row to its id and from there to m_entries, so the two containers need not
    // keep the same order.
    return indexOfCatalogId(m_listModel->item(rows.first(), 0)->data(Qt::UserRole).toInt());
}

void TSGCatalogForm::onSelectionChanged()
{
    const int at = singleSelectedEntry();
    // With no single row selected the last entry stays in the fields and m_current keeps pointing
    // at it, so it can still be saved.
    if (at < 0)
        return;
    // A plain pointer into a record owned by m_entries. Growing or erasing from the vector moves
    // the unique_ptrs, not the records, so the pointer holds as long as that record's own entry
    // exists.
    m_current = m_entries[size_t(at)].second.get();
    // Only after m_current has moved on may the deleted record be freed; in the reverse order
    // m_current would briefly dangle.
    m_deletedCurrent.reset();
    showRecord(*m_current);
}

void TSGCatalogForm::showRecord(const TSGCatalogRecord& record)
{
    setWindowTitle(QStringLiteral("СОУ: %1").arg(record.name));
    ui->Name->setText(record.name);
    ui->Note->setText(record.note);
    // Rebuilt in step with m_numbers. An area of 12.345678 is shown as 12.35, and the kept text
    // lets readRecord see that the field was not touched and retain 12.345678.
    m_shownNumbers.clear();
    for (const NumberField& f : m_numbers) {
        const QString text = QString::number(record.*f.value, 'f', f.decimals);
        f.edit->setText(text);
        m_shownNumbers << text;
    }
    showHeatExchange(record.heatExchange);
}

void TSGCatalogForm::showHeatExchange(const QMap<double, double>& pairs)
{
    // clear() drops the row labels as well as the columns, hence the repeated labels below.
    m_heatModel->clear();
    m_heatModel->setVerticalHeaderLabels({QStringLiteral("Скорость"), QStringLiteral("α конд.")});
    // A QMap iterates by ascending key, so the columns appear in order of speed however the pairs
    // were entered.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        m_heatModel->appendColumn({storedNumberItem(it.key()), storedNumberItem(it.value())});
}

// A column counts only when both cells read as numbers; others are skipped without a message. The
// pairs keep column order and repeated speeds.
QVector<QPair<double, double>> TSGCatalogForm::heatExchangePairs() const
{
    QVector<QPair<double, double>> pairs;
    for (int column = 0; column < m_heatModel->columnCount(); ++column) {
        double speed = 0, coef = 0;
        if (cellNumber(m_heatModel->index(0, column), &speed) && cellNumber(m_heatModel->index(1, column), &coef))
            pairs.append({speed, coef});
    }
    return pairs;
}

QMap<double, double> TSGCatalogForm::readHeatExchange() const
{
    QMap<double, double> map;
    // Of columns with the same speed the rightmost wins: 5 with 20 followed by 5 with 25 leaves 5
    // with 25.
    for (const auto& p : heatExchangePairs())
        map.insert(p.first, p.second);
    return map;
}

// Works in two passes: all numbers are read into values first, then assigned. One bad field
// therefore leaves the record unchanged. The record passed in must still hold the values the
// fields were filled from, since untouched fields take their number from it.
bool TSGCatalogForm::readRecord(TSGCatalogRecord& record)
{
    QVector<double> values;
    for (int i = 0; i < m_numbers.size(); ++i) {
        const NumberField& f = m_numbers[i];
        FieldNumber number;
        if (!readFieldNumber(f.edit->text(), m_shownNumbers.value(i), record.*f.value, &number)) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Неверное числовое значение: %1").arg(f.edit->text()));
            return false;
        }
        values << number.value;
    }
    record.name = ui->Name->text();
    record.note = ui->Note->text();
    for (int i = 0; i < m_numbers.size(); ++i)
        record.*m_numbers[i].value = values[i];
    record.heatExchange = readHeatExchange();
    return true;
}

void TSGCatalogForm::reportFailure(const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Каталог не изменен:\n") + error);
}

void TSGCatalogForm::onSaveClicked()
{
    if (!m_current) {
        QMessageBox::information(this, QStringLiteral("Внимание"), QStringLiteral("Ничего не выбрано!"), QMessageBox::Ok);
        return;
    }
    if (m_current->catalog_id == -1)
        return;  // deleted meanwhile: there is no row to write
    // Editing a copy keeps m_current as last stored, which update needs as its baseline.
    TSGCatalogRecord edited = *m_current;
    if (!readRecord(edited))
        return;
    // Given the baseline, update writes only the columns that differ. On refusal m_current stays
    // as it was, so a further attempt still compares with the stored values and the user's input
    // remains in the fields.
    if (!edited.update(m_current)) {
        reportFailure(edited.lastError());
        return;
    }
    *m_current = edited;
    const int row = listRowOf(m_current->catalog_id);
    if (row >= 0) {
        m_listModel->item(row, 0)->setText(m_current->name);
        m_listModel->item(row, 1)->setText(m_current->note);
    }
    // The fields now show what is stored.
    m_shownNumbers.clear();
    // Otherwise a field loaded as 12.35, saved as 7 and then typed back to 12.35 would match the
    // old shown text, count as untouched and stay 7.
    for (const NumberField& f : m_numbers)
        m_shownNumbers << f.edit->text();
}

void TSGCatalogForm::onCreateClicked()
{
    // An empty entry: the parameters of another construction type, which the
    // user never saw here, would be stored under the new name.
    auto record = std::make_unique<TSGCatalogRecord>();
    record->catalog_id = -1;
    record->name = record->note = QStringLiteral("Новый СОУ");
    // The name is looked up in the database, not in the list. If a listed entry already has it,
    // that entry is selected instead of a second one being made; if only the database has it,
    // nothing happens.
    if (record->nameExists(record->name)) {
        for (const auto& entry : m_entries)
            if (entry.second->name == record->name) {
                selectListRowOf(entry.first);
                break;
            }
        return;
    }
    const int id = storeNewEntry(std::move(record));
    // Selecting the new row makes it the current entry through onSelectionChanged.
    if (id != -1)
        selectListRowOf(id);
}

// Takes ownership of the record; when the insert is refused the record is destroyed on return and
// neither the list nor m_entries changes.
int TSGCatalogForm::storeNewEntry(std::unique_ptr<TSGCatalogRecord> record)
{
    const int id = record->insert();
    if (id == -1) {
        reportFailure(record->lastError());
        return -1;
    }
    // Has to precede the move below, after which record is null.
    appendListRow(*record);
    m_entries.emplace_back(id, std::move(record));
    return id;
}

void TSGCatalogForm::onCopyClicked()
{
    const int at = singleSelectedEntry();
    if (at < 0)
        return;
    // Copies the record as last stored, so unsaved text in the fields is not part of the copy. The
    // loaded heat-exchange text is copied along and is inserted unchanged.
    auto record = std::make_unique<TSGCatalogRecord>(*m_entries[size_t(at)].second);
    record->catalog_id = -1;
    record->name.prepend(QStringLiteral("(копия)"));
    record->note.prepend(QStringLiteral("(копия)"));
    // Copying "A" gives "(копия)A"; copying "A" again finds that name taken and stops here without
    // a message. Copying the copy adds a second prefix.
    if (record->nameExists(record->name))
        return;
    storeNewEntry(std::move(record));
}

void TSGCatalogForm::onDeleteClicked()
{
    const QList<int> rows = selectedSourceRows();
    if (rows.size() != 1)
        return;
    const int id = m_listModel->item(rows.first(), 0)->data(Qt::UserRole).toInt();
    // The entry the project context names as current is not deleted; remove makes the same check
    // on its own.
    if (id == projectContext().currentTsgCatalogId())
        return;
    const int at = indexOfCatalogId(id);
    if (at < 0)
        return;
    TSGCatalogRecord* record = m_entries[size_t(at)].second.get();
    if (!record->remove()) {
        reportFailure(record->lastError());
        return;
    }
    // m_current still points at this record, so ownership moves to m_deletedCurrent before the
    // erase. Its id is -1 by now, which makes onSaveClicked return without writing.
    if (record == m_current)
        m_deletedCurrent = std::move(m_entries[size_t(at)].second);
    m_entries.erase(m_entries.begin() + at);
    // The deleted entry stays shown until another row is selected.
    const QSignalBlocker quiet(ui->TSGRecordsList->selectionModel());
    m_listModel->removeRow(rows.first());
    ui->TSGRecordsList->selectionModel()->clearSelection();
}

void TSGCatalogForm::onHeatExchangeMenuRequested(const QPoint& pos)
{
    // Without a current entry the grid belongs to no record, so no menu is offered.
    if (!m_current)
        return;
    QMenu menu(this);
    menu.addActions(m_heatActions);
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport and not from the view.
    menu.exec(ui->HeatExchangeView->viewport()->mapToGlobal(pos));
}

void TSGCatalogForm::insertHeatExchangeColumn()
{
    // Before the current column; at the end when none is current (an empty table too).
    const QModelIndex current = ui->HeatExchangeView->currentIndex();
    // The position matters for the CSV export, which follows column order; a save sorts by speed
    // anyway.
    m_heatModel->insertColumn(current.isValid() ? current.column() : m_heatModel->columnCount(),
                              {centredItem(QString()), centredItem(QString())});
}

void TSGCatalogForm::removeHeatExchangeColumn()
{
    const QModelIndex current = ui->HeatExchangeView->currentIndex();
    if (current.isValid())
        m_heatModel->removeColumn(current.column());
}

void TSGCatalogForm::clearHeatExchange()
{
    // removeColumns keeps the row labels, which clear() would drop. The blank column added next
    // leaves the user cells to type into.
    m_heatModel->removeColumns(0, m_heatModel->columnCount());
    m_heatModel->insertColumn(0, {centredItem(QString()), centredItem(QString())});
}

QString TSGCatalogForm::csvStartPath() const
{
    // Before an entry is selected the name handed to proposedFileName is a null string.
    return QDir(projectContext().workDir()).filePath(tsgcsv::proposedFileName(m_current ? m_current->name : QString()));
}

void TSGCatalogForm::exportHeatExchangeCsv()
{
    const QString path = askSaveFileName(this, QString(), csvStartPath(), QStringLiteral("csv (*.csv)"));
    if (path.isEmpty())
        return;
    QString reason;
    // Exports the grid as it stands, unsaved edits included. Untouched cells give their stored
    // value, not the two decimals on show.
    if (!tsgcsv::writeFile(path, heatExchangePairs(), &reason))
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             wholefile::withReason(QStringLiteral("Не удалось записать файл %1").arg(path), reason));
}

void TSGCatalogForm::importHeatExchangeCsv()
{
    if (!m_current)
        return;
    const QString path = hostGetOpenFileName(this, QString(), csvStartPath(), QStringLiteral("csv (*.csv)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
        return;
    }
    // The grid shows the file's table as a change of the entry: "Сохранить"
    // writes it. The entry as loaded stays what the save compares with.
    QStringList refused;
    // Replaces the whole grid, even when some lines were refused; those are listed afterwards. The
    // parsed values go into the stored role, so they keep more digits than the cells show.
    showHeatExchange(tsgcsv::parse(file.readAll(), &refused));
    if (!refused.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Строки файла, не прочитанные как пары чисел (не импортированы):\n%1")
                                 .arg(refused.join(QLatin1Char('\n'))));
}

void cmdTsgCatalog()
{
    runImportCommand([](QWidget* parent) { return new TSGCatalogForm(parent); });
}
