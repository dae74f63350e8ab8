/*
 * Shows the audit log in a dialog, filtered by period, table group and operation, with the old and
 * new values of the current row. Applying the period stores it in m_period and starts a read; a
 * change of group or operation stores its key and reads again with that same period, but only once
 * a period has been read. A read fills the source model page by page and lets events run in
 * between; m_reads tells it that a newer read or the closing of the dialog has overtaken it.
 */
#include "core/AuditLogViewerForm.h"

#include "core/AuditLogPages.h"
#include "core/AuditLogRows.h"
#include "core/AuditLogViewerProxyModel.h"
#include "core/DateTypedWhole.h"
#include "core/WholeItemsWidth.h"
#include "core/JsonFieldModel.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "ui_AuditLogViewerForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

#include <algorithm>
#include <limits>

namespace {

struct Filter
{
    const char* key;
    const char* caption;
    const char* pattern;
};

// The array order is the order of the list, and the first entry is the one selected at start. The
// server looks for the pattern anywhere in the table name, so "dm_.+" needs at least one character
// after "dm_" but does not need "dm_" at the start.
const Filter kTableGroups[] = {
    {"ALL", "Все", ".*"},
    {"STRUCT", "Структура", "projects|subobjects|objects"},
    {"SERVICE", "Служебные",
     "cycles|devices|geometries|levelmaps|norm_sp22_13330|performers|spatial_ref_sys|states|ucs_data|"
     "work_schedule|geology_ege_catalog"},
    {"POSITION", "Позиция",
     "positions|positions.+|contours|contours.+|deformation_profiles|deformation_profiles.+|termal_profiles|"
     "termal_profiles.+"},
    {"DM", "Деформационные марки", "dm_.+"},
    {"TS", "Термометрические скважины", "ts_.+"},
    {"RP", "Реперы", "rp_.+"},
    {"GGS", "Гидрогеологические скважины", "ggs_.+"},
    {"IGS", "Инженерно-геологические скважины", "igs_.+"},
    {"TSS", "Точки снегомерной съемки", "tss_.+"},
    {"TSG", "Термостабилизационные элементы", "tsg_.+"},
};

const Filter kOperations[] = {
    {"ALL", "Все", ".*"},
    {"INSERT", "Вставка", "INSERT"},
    {"UPDATE", "Обновление", "UPDATE"},
    {"DELETE", "Удаление", "DELETE"},
};

// Rows of the first page and of each later one.
const int kFirstPage = 200;
const int kPage = 5000;

} // namespace

AuditLogViewerForm::AuditLogViewerForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::AuditLogViewerFormClass)
{
    // The key lists keep the array order for filling the widgets; the lookups give caption and
    // pattern by key, as first and second of the pair.
    for (const Filter& f : kTableGroups) {
        tableGroupKeys << QString::fromUtf8(f.key);
        tableGroups.insert(QString::fromUtf8(f.key), {QString::fromUtf8(f.caption), QString::fromUtf8(f.pattern)});
    }
    for (const Filter& f : kOperations) {
        operationKeys << QString::fromUtf8(f.key);
        operationFilters.insert(QString::fromUtf8(f.key), {QString::fromUtf8(f.caption), QString::fromUtf8(f.pattern)});
    }

    ui->setupUi(this);
    // One reading of the clock serves both ends, so the period first offered spans exactly one
    // calendar day.
    const QDateTime now = QDateTime::currentDateTime();
    ui->DateTimeEnd->setDateTime(now);
    ui->DateTimeBegin->setDateTime(now.addDays(-1));
    setUpInstantEditor(ui->DateTimeBegin);
    setUpInstantEditor(ui->DateTimeEnd);
    setWindowTitle(QStringLiteral("Аудит событий"));

    eventsModel = new AuditLogRowsModel(ui->EventsView);
    eventsProxy = new AuditLogViewerProxyModel(eventsModel);
    eventsProxy->setSourceModel(eventsModel);
    ui->EventsView->setModel(eventsProxy);
    ui->EventsView->verticalHeader()->hide();
    ui->EventsView->verticalHeader()->setDefaultSectionSize(16);
    ui->EventsView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->EventsView->horizontalHeader()->setMinimumSectionSize(120);
    ui->EventsView->horizontalHeader()->setMaximumSectionSize(200);
    ui->EventsView->setSortingEnabled(true);

    oldDataModel = new QStandardItemModel(ui->OldDataView);
    newDataModel = new QStandardItemModel(ui->NewDataView);
    for (QTableView* view : {ui->OldDataView, ui->NewDataView}) {
        view->setModel(view == ui->OldDataView ? oldDataModel : newDataModel);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(16);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->horizontalHeader()->setDefaultSectionSize(150);
        view->horizontalHeader()->setStretchLastSection(true);
    }

    // Filled before the signals are connected, so adding the items does not call
    // onOperationChanged.
    for (const QString& key : operationKeys)
        ui->OperationsCombo->addItem(operationFilters.value(key).first, key);
    ui->OperationsCombo->setCurrentIndex(0);

    structureModel = new QStandardItemModel(ui->StructureList);
    ui->StructureList->setModel(structureModel);
    for (const QString& key : tableGroupKeys) {
        auto* item = new QStandardItem(tableGroups.value(key).first);
        item->setData(key, Qt::UserRole);
        item->setEditable(false);
        structureModel->appendRow(item);
    }
    fitItemViewToItems(ui->StructureList);

    ui->ApplyPeriodBtn->setText(QStringLiteral("Применить\nОбновить"));

    if (projectContext().Superuser) {
        updateToggleText();
        connect(ui->ToggleLogBtn, &QPushButton::clicked, this, [this]() { onToggleLog(); });
        connect(ui->TruncateLogBtn, &QPushButton::clicked, this, [this]() { onTruncateLog(); });
    } else {
        ui->ToggleLogBtn->hide();
        ui->TruncateLogBtn->hide();
    }

    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives a view a new selection model, so these connections have to come after the
    // models are set; a later setModel would leave them on the old one.
    connect(ui->StructureList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onGroupChanged(current); });
    connect(ui->EventsView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onEventChanged(current); });
    connect(ui->OperationsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { onOperationChanged(); });
    connect(ui->ApplyPeriodBtn, &QPushButton::clicked, this, [this]() { onApplyPeriod(); });
    // A read showing its rows when the dialog closes stops there.
    connect(this, &QDialog::finished, this, [this]() { ++m_reads; });

    // With the connections in place this calls onGroupChanged, which stores the first group's key.
    ui->StructureList->setCurrentIndex(structureModel->index(0, 0));
    ui->OperationsCombo->setCurrentIndex(0);
}

AuditLogViewerForm::~AuditLogViewerForm()
{
    // The views still show these models: detach them first.
    ui->EventsView->setModel(nullptr);
    ui->OldDataView->setModel(nullptr);
    ui->NewDataView->setModel(nullptr);
    ui->StructureList->setModel(nullptr);
    // The proxy goes before its source. The other models are children of the views, and deleting
    // them here takes them off their parents, so the views do not delete them a second time.
    delete eventsProxy;
    delete eventsModel;
    delete oldDataModel;
    delete newDataModel;
    delete structureModel;
}

void AuditLogViewerForm::updateToggleText()
{
    // The caption names what a click would do, not the present state: with the audit on it offers
    // to switch it off.
    ui->ToggleLogBtn->setText(QStringLiteral("%1 запись журнала")
                                  .arg(projectContext().AuditEnabled ? QStringLiteral("Отключить")
                                                                     : QStringLiteral("Включить")));
}

void AuditLogViewerForm::onApplyPeriod()
{
    loadLog();
    // Runs after a refused read too: the table then keeps its rows but the details are empty.
    clearDetails();
}

void AuditLogViewerForm::loadLog()
{
    if (!eventsModel)
        return;
    // The end's display format decides for both editors. Without seconds, 10:15:40 to 11:15:40
    // becomes 10:15:00 up to but excluding 11:16:00. The result is kept, so later edits of the
    // dates do not affect reads by group or operation until loadLog runs again.
    m_period = auditlog::shownPeriod(ui->DateTimeBegin->dateTime(), ui->DateTimeEnd->dateTime(),
                                     ui->DateTimeEnd->displayFormat());
    m_periodRead = true;
    readLog();
}

void AuditLogViewerForm::readLog()
{
    // A read started while this one shows its rows (a group chosen, the
    // period applied again) takes over: this one stops.
    const int read = ++m_reads;
    // The period is this computer's local time and the times are shown in it:
    // the server's session time zone may be another one, so the ends travel
    // as UTC instants and the change times come back as seconds.
    auditlog::Pages pages(projectContext().Connection, m_period, tableGroups.value(m_groupKey).second,
                          operationFilters.value(m_operationKey).second);
    // A role without the right to read the log learns why the table stays as it was.
    const auto refused = [&]() {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать журнал аудита:\n%1").arg(pages.error()));
    };
    // Counted before the table is touched: if the server refuses, the old rows stay.
    const long long count = pages.count();
    if (count < 0) {
        ui->ReadProgress->hide();
        refused();
        return;
    }
    ui->ReadProgress->setVisible(count > 0);
    // The bar counts in int, so a larger count is cut to the largest int instead of overflowing.
    ui->ReadProgress->setMaximum(int(std::min<long long>(count, std::numeric_limits<int>::max())));
    ui->ReadProgress->setValue(0);
    eventsModel->clear(eventHeaders);
    // The first page is small, so that it shows at once; the rest come in
    // larger pages, each shown as it comes.
    int limit = kFirstPage;
    int shown = 0;
    while (!pages.atEnd()) {
        const sql::Result r = pages.next(limit);
        // A refusal in the middle of the read leaves the pages already appended in the table.
        if (!r.tuplesOk()) {
            refused();
            return;
        }
        eventsModel->appendPage(r);
        shown += r.rows();
        ui->ReadProgress->setValue(shown);
        if (pages.atEnd())
            break;
        // For 12000 rows the pages hold 200, 5000, 5000 and 1800; the last, being shorter than its
        // limit, ends the loop.
        limit = kPage;
        // The rows read so far are drawn; what the user types or clicks
        // meanwhile waits for the end of the read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // If the events raised m_reads, say from 3 to 4, the table and the bar belong to a newer
        // read or the dialog is closed; appending further would mix two results.
        if (read != m_reads)
            return;
    }
    // The count was a separate query, so rows logged since can make the sum differ from it; the
    // bar is put at its end regardless.
    ui->ReadProgress->setValue(ui->ReadProgress->maximum());
}

void AuditLogViewerForm::clearDetails()
{
    for (QStandardItemModel* model : {newDataModel, oldDataModel}) {
        // clear() drops the header labels with the rows, so they are set again each time.
        model->clear();
        model->setHorizontalHeaderLabels(detailHeaders);
    }
}

void AuditLogViewerForm::onGroupChanged(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    const QString key = current.data(Qt::UserRole).toString();
    if (key.isEmpty())
        return;
    clearDetails();
    m_groupKey = key;
    if (m_periodRead)
        readLog();
}

void AuditLogViewerForm::onOperationChanged()
{
    const QString key = ui->OperationsCombo->currentData().toString();
    if (key.isEmpty())
        return;
    m_operationKey = key;
    if (m_periodRead)
        readLog();
}

void AuditLogViewerForm::onEventChanged(const QModelIndex& current)
{
    // The view's index counts rows in the proxy's order; without the mapping another row's data
    // could appear after sorting. With no current row the details stay as they are.
    const QModelIndex source = eventsProxy->mapToSource(current);
    if (!source.isValid())
        return;
    const QString oldData = eventsModel->index(source.row(), 4).data().toString();
    const QString newData = eventsModel->index(source.row(), 5).data().toString();
    clearDetails();
    fillJsonModel(oldData, oldDataModel);
    fillJsonModel(newData, newDataModel);
}

void AuditLogViewerForm::onToggleLog()
{
    ProjectContext& context = projectContext();
    QStringList others;
    {
        // Gives one line per other session on this database, so a user with two connections is
        // listed twice. A failed query makes both column numbers -1, which leaves the list empty,
        // and the switch goes on without the notice.
        const sql::Result r = sql::exec(
            context.Connection,
            QStringLiteral("SELECT pid, usename AS user_name, client_addr AS ip_address, client_port, backend_start AS "
                           "connected_at, state,query FROM pg_stat_activity WHERE datname = current_database() \tAND "
                           "pid <> pg_backend_pid() "));
        const int user = r.tuplesOk() ? PQfnumber(r.get(), "user_name") : -1;
        const int address = r.tuplesOk() ? PQfnumber(r.get(), "ip_address") : -1;
        for (int i = 0; user >= 0 && address >= 0 && i < r.rows(); ++i)
            others << QStringLiteral("Пользователь %1  Адрес %2").arg(r.text(i, user), r.text(i, address));
    }
    // When the switch was not made, neither the notice nor a new caption may appear.
    if (!context.setAuditEnabled())
        return;
    if (!others.isEmpty())
        QMessageBox::information(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Для того чтобы изменения вступили в силу\nнеобходимо переоткрыть "
                                                "проект на следующих компьютерах:\n%1 ")
                                     .arg(others.join(QLatin1Char('\n'))));
    updateToggleText();
}

void AuditLogViewerForm::onTruncateLog()
{
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"),
                              QStringLiteral("Вы действительно хотите очистить журнал аудита? Это действие необратимо."),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const sql::Result r = sql::exec(projectContext().Connection, QStringLiteral("TRUNCATE TABLE audit_log"));
    if (r.commandOk()) {
        // Takes the period from the editors afresh, so dates changed but not yet applied take
        // effect here as well.
        loadLog();
        clearDetails();
        QMessageBox::information(this, QStringLiteral("Успех"), QStringLiteral("Журнал аудита очищен."));
    } else {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось очистить журнал аудита:\n%1").arg(r.error()));
    }
}
