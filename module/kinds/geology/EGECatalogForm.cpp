/*
 * Shows the catalogue table in a dialog and runs creating, editing, deleting and CSV exchange on
 * it. The entries are held twice: as owned records in m_entries, in code order, and as model rows
 * that carry the entry's id under Qt::UserRole, which a sorting proxy reorders for the view.
 * Handlers therefore go from a view row to an id and from the id to a record. After an accepted
 * edit, or an import that got as far as its lines, the records are read again and replaced, so a
 * record pointer must not be kept across reloadCatalog.
 */
#include "kinds/geology/EGECatalogForm.h"

#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/SaveFileName.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "kinds/geology/BaseLayerEditorDialog.h"
#include "kinds/geology/EGECatalogCsv.h"
#include "kinds/geology/EGEColor.h"
#include "kinds/geology/EGEEditDialog.h"
#include "kinds/geology/EGERecord.h"
#include "kinds/geology/HatchPreview.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "elements/ElementListProxyFilterModel.h"
#include "ui_EGECatalogForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

EGECatalogForm::EGECatalogForm(QWidget* parent) : QDialog(parent), ui(new Ui::EGECatalogFormClass)
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(this);
    m_proxy = new ElementListProxyFilterModel(this);
    m_proxy->setSourceModel(m_model);
    QTableView* table = ui->CatalogTable;
    table->setModel(m_proxy);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Catalogue order until the user clicks a header.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's current indicator, so the indicator has to be
    // cleared before this call.
    table->setSortingEnabled(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(60);
    table->setIconSize(QSize(100, 50));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_editAction = new QAction(QStringLiteral("Редактировать"), this);
    m_deleteAction = new QAction(QStringLiteral("Удалить"), this);
    connect(m_editAction, &QAction::triggered, this, &EGECatalogForm::editCurrentEntry);
    connect(m_deleteAction, &QAction::triggered, this, &EGECatalogForm::deleteSelected);
    connect(ui->ImportCsvBtn, &QPushButton::clicked, this, &EGECatalogForm::importCsv);
    connect(ui->ExportCsvBtn, &QPushButton::clicked, this, &EGECatalogForm::exportCsv);
    connect(ui->CreateBtn, &QPushButton::clicked, this, &EGECatalogForm::createEntry);
    connect(ui->DeleteBtn, &QPushButton::clicked, this, &EGECatalogForm::deleteSelected);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // setModel() gives the view a new selection model, so this connection has to be made after it.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { onSelectionChanged(selected); });
    connect(table, &QTableView::doubleClicked, this, &EGECatalogForm::onDoubleClicked);
    connect(table, &QWidget::customContextMenuRequested, this, &EGECatalogForm::showContextMenu);

    const RowsRead<ReadDone> read = loadCatalog();
    if (read)
        refreshTable();
    else
        closeRefusedDialog(this, QStringLiteral("Каталог ИГЭ не прочитан из базы данных: %1. Окно каталога закрыто, "
                                                "ничего не изменено.")
                                     .arg(read.why()));
}

// On success loadCatalog has already replaced the records and only the rows are rebuilt. On a
// refusal it may have returned before dropping the old records, so they are cleared here as well.
void EGECatalogForm::reloadCatalog()
{
    const RowsRead<ReadDone> read = loadCatalog();
    if (read) {
        refreshTable();
        return;
    }
    // What the table showed may be gone or changed: the window closes rather than show it.
    clearEntries();
    m_model->removeRows(0, m_model->rowCount());
    showRefusedRead(this, QStringLiteral("Каталог ИГЭ не прочитан заново из базы данных: %1. Окно каталога закрыто.")
                              .arg(read.why()));
    reject();
}

EGECatalogForm::~EGECatalogForm()
{
    clearEntries();
}

// Deletes the records, which this form owns. m_current points at one of them and is reset too, so
// that no handler reaches a deleted record.
void EGECatalogForm::clearEntries()
{
    for (auto& entry : m_entries)
        delete entry.second;
    m_entries.clear();
    m_current = nullptr;
}

// Linear search by id. Returns null for an unknown id, including the 0 that toInt() gives for a
// cell without one; the record stays owned by m_entries.
EGERecord* EGECatalogForm::entryOf(int egeId) const
{
    for (const auto& entry : m_entries)
        if (entry.first == egeId)
            return entry.second;
    return nullptr;
}

// Reads in two steps: first the ids in code order, then one EGERecord for each id. A refusal in
// the first step leaves the previous records in place, one in the second leaves the list empty.
RowsRead<ReadDone> EGECatalogForm::loadCatalog()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection() || !ctx.connection())
        return ServerRefusal{QStringLiteral("нет соединения с базой данных"), true};
    PGconn* conn = ctx.connection();
    // COALESCE sorts entries without a code together with those whose code is empty, at the start;
    // PostgreSQL would otherwise put NULLs last.
    const sql::Result r =
        sql::exec(conn, QStringLiteral("SELECT ege_id FROM geology_ege_catalog ORDER BY COALESCE(code, '')"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    QVector<int> ids;
    for (int row = 0; row < r.rows(); ++row) {
        if (r.isNull(row, 0))
            continue;
        const int id = r.toInt(row, 0);
        if (id > 0)
            ids << id;
    }
    clearEntries();
    // An entry whose read was refused is no entry deleted meanwhile.
    const sql::FailureWatch watch;
    for (int id : ids) {
        auto* record = new EGERecord(id, conn);
        if (record->loaded)
            m_entries.append({id, record});
        else
            delete record;
        // Checked after each record, so the first failure ends the reading and also drops the
        // records read before it: a partial list is never kept.
        if (watch.failed()) {
            clearEntries();
            return ServerRefusal{watch.message()};
        }
    }
    return ReadDone();
}

// Rebuilds the rows from m_entries without reading the catalogue again. clear() removes the
// headers along with the rows, so they are set each time.
void EGECatalogForm::refreshTable()
{
    m_model->clear();
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Код"), QStringLiteral("Название"), QStringLiteral("Описание"), QStringLiteral("Штриховка")});
    const QString folder = BaseLayerEditorDialog::patternFolder();
    for (const auto& entry : m_entries) {
        const EGERecord* e = entry.second;
        QPixmap preview =
            renderHatchPreview(e->hatch_pattern_name, folder, 100, 50, e->hatch_scale, egeColor(e->color_hex), Qt::black);
        // A preview of another size is fitted into the icon box with its proportions kept: 200x50
        // becomes 100x25.
        if (preview.size() != QSize(100, 50))
            preview = preview.scaled(100, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QList<QStandardItem*> row;
        for (const QString& text : {e->code, e->name, e->description, e->hatch_pattern_name}) {
            auto* item = new QStandardItem(text);
            item->setEditable(false);
            item->setTextAlignment(Qt::AlignCenter);
            // Each cell of the row carries the id; the handlers ask column 0 for it, whichever
            // cell was clicked.
            item->setData(entry.first, Qt::UserRole);
            row << item;
        }
        row[3]->setIcon(QIcon(preview));
        m_model->appendRow(row);
    }
    // Clearing the model removed the columns too, so the fixed width of the hatch column is set
    // again once they exist. 120 pixels leave room for the 100 pixel icon.
    ui->CatalogTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    ui->CatalogTable->setColumnWidth(3, 120);
}

// Takes ownership of the dialog and deletes it whatever the outcome. Accepting it replaces the
// records, so callers must not use an EGERecord pointer afterwards.
void EGECatalogForm::runEditForm(EGEEditDialog* dialog)
{
    if (dialog->exec() == QDialog::Accepted)
        reloadCatalog();
    delete dialog;
}

void EGECatalogForm::createEntry()
{
    auto* dialog = new EGEEditDialog(this);
    dialog->prepareNewEntry();
    runEditForm(dialog);
}

void EGECatalogForm::editEntry(int egeId)
{
    auto* dialog = new EGEEditDialog(this);
    dialog->setWindowTitle(QStringLiteral("Редактирование ИГЭ"));
    dialog->loadEntry(egeId);
    runEditForm(dialog);
}

void EGECatalogForm::editCurrentEntry()
{
    if (m_current)
        editEntry(m_current->ege_id);
}

// The argument holds only what this change added to the selection, so it is empty when a row was
// merely deselected; m_current is then reset.
void EGECatalogForm::onSelectionChanged(const QItemSelection& selected)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) {
        m_current = nullptr;
        return;
    }
    const int id = m_proxy->index(indexes.first().row(), 0).data(Qt::UserRole).toInt();
    if (EGERecord* e = entryOf(id))
        m_current = e;
}

void EGECatalogForm::onDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int id = m_proxy->index(index.row(), 0).data(Qt::UserRole).toInt();
    if (id > 0)
        editEntry(id);
}

void EGECatalogForm::showContextMenu(const QPoint& position)
{
    const QModelIndex index = ui->CatalogTable->indexAt(position);
    if (!index.isValid())
        return;
    // The edit action works on m_current, so the row under the pointer becomes current before the
    // menu opens.
    if (EGERecord* e = entryOf(m_proxy->index(index.row(), 0).data(Qt::UserRole).toInt()))
        m_current = e;
    if (!m_current)
        return;
    QMenu menu(this);
    menu.addAction(m_editAction);
    menu.addAction(m_deleteAction);
    menu.exec(ui->CatalogTable->viewport()->mapToGlobal(position));
}

// Deletes from the database first; the table row, m_entries and the record follow only when that
// succeeded, so a refused deletion leaves the window as it was.
void EGECatalogForm::deleteSelected()
{
    const QModelIndexList rows = ui->CatalogTable->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int id = m_proxy->index(rows.first().row(), 0).data(Qt::UserRole).toInt();
    EGERecord* entry = entryOf(id);
    ProjectContext& ctx = projectContext();
    if (!entry || !ctx.checkConnection() || !ctx.connection())
        return;
    const int used = entry->usageCount(ctx.connection());
    if (used < 0)
        return;  // the count cannot be read: nothing is deleted
    if (used > 0) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Невозможно удалить ИГЭ. Он используется в %1 слоях.").arg(used),
                             QMessageBox::Ok);
        return;
    }
    if (!entry->remove(ctx.connection()))
        return;
    // The selected row is a proxy row and must be mapped: after sorting, view row 0 can be source
    // row 4. Removing it can trigger onSelectionChanged, which searches m_entries, so the record
    // stays alive until the row is gone.
    m_model->removeRow(m_proxy->mapToSource(rows.first()).row());
    if (m_current == entry)
        m_current = nullptr;
    // The pair has to leave m_entries before the record is deleted, or clearEntries would delete
    // it a second time.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].second == entry) {
            m_entries.removeAt(i);
            break;
        }
    delete entry;
}

void EGECatalogForm::importCsv()
{
    const QString path = hostGetOpenFileName(this, QStringLiteral("Импорт из CSV"), QDir::currentPath(),
                                             QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл для чтения"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    ProjectContext& ctx = projectContext();
    // With no connection loadEgeColumns returns an empty list, so a UTF-8 file then ends as
    // NoMetadata.
    const EgeCsvImport result = importEgeCatalogCsv(ctx.connection(), bytes, ctx.ProjectID);
    // The statuses other than Done are returned before any line is written, so they leave without
    // reloading the catalogue.
    switch (result.status) {
    case EgeCsvImport::NotUtf8:
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Файл не в кодировке UTF-8"));
        return;
    case EgeCsvImport::NoMetadata:
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать структуру данных ИГЭ из БД"));
        return;
    case EgeCsvImport::NoCodeColumn:
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("В CSV файле не найдена колонка 'code'"));
        return;
    case EgeCsvImport::Done:
        break;
    }
    QString message = QStringLiteral("Создано новых: %1\nОбновлено существующих: %2")
                          .arg(result.inserted)
                          .arg(result.updated);
    if (result.unchanged > 0)
        message += QStringLiteral("\nБез изменений: %1").arg(result.unchanged);
    // Unchanged lines count as held, since their entry already has those values. With 3 inserted,
    // 2 updated, 1 unchanged and 2 failed the message gives 6 of 8 and 2 not written. After a
    // stop, failed also includes the untried lines, for which faults has no text.
    if (result.failed > 0) {
        const int held = result.inserted + result.updated + result.unchanged;
        message += QStringLiteral("\nСтрок с ошибками: %1\n").arg(result.failed) + result.faults.join(QLatin1Char('\n'))
                   + QStringLiteral("\nЗаписано строк: %1 из %2; не записано - %3").arg(held).arg(held + result.failed).arg(result.failed);
    }
    if (!result.stopped.isEmpty())
        message = QStringLiteral("Импорт прерван: %1. Остальные строки не записаны, повторите импорт, когда сервер "
                                 "будет доступен.\n")
                      .arg(result.stopped)
                  + message;
    // Never "завершен" alone when a line was refused: the title says how it ended.
    const QString title = !result.stopped.isEmpty()                   ? QStringLiteral("Импорт прерван")
                          : result.failed == 0                         ? QStringLiteral("Импорт завершен")
                          : result.inserted + result.updated == 0 ? QStringLiteral("Импорт не выполнен")
                                                                   : QStringLiteral("Импорт завершен с ошибками");
    QMessageBox::information(this, title, message);
    // Needed after refusals or a stop as well, since earlier lines may have changed the table. If
    // the catalogue cannot be read now, the window closes.
    reloadCatalog();
}

void EGECatalogForm::exportCsv()
{
    if (m_entries.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Каталог пуст. Нечего экспортировать."));
        return;
    }
    const QString path = askSaveFileName(this, QStringLiteral("Экспорт в CSV"), QDir::currentPath(),
                                             QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty())
        return;
    // The ids go out in the order of m_entries, which is code order, whatever column the view is
    // sorted by. The export reads the values again from the database.
    QVector<int> ids;
    for (const auto& entry : m_entries)
        ids << entry.first;
    const EgeCsvExport result = exportEgeCatalogCsv(projectContext().connection(), ids, path);
    switch (result.status) {
    case EgeCsvExport::WriteFailed:
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              wholefile::withReason(QStringLiteral("Не удалось открыть файл для записи"), result.reason));
        return;
    case EgeCsvExport::NoMetadata:
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать структуру данных ИГЭ из БД"));
        return;
    case EgeCsvExport::Done:
        break;
    }
    QMessageBox::information(this, QStringLiteral("Успех"),
                             QStringLiteral("Каталог успешно экспортирован (%1 записей)").arg(result.lines));
}

void cmdEge()
{
    // Passes a factory rather than a finished form, because the parent is known only when
    // runImportCommand calls it.
    runImportCommand([](QWidget* parent) { return new EGECatalogForm(parent); });
}
