/*
 * Drives a list of catalogue rows from the description handed to the constructor: one statement
 * fills the list, and the same description supplies the editor and the delete texts. Buttons and
 * context menu lead to the same slots, which take the current item's row id and end in
 * entriesChanged() once something may have changed. setUpList() must run before any other method,
 * since they use the list pointer it stores.
 */
#include "measures/CatalogListForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "measures/CatalogDialogs.h"
#include "nrxhostgate/mainwnd.h"

#include <QListWidget>
#include <QMenu>
#include <QToolButton>

CatalogListForm::CatalogListForm(QWidget* parent, Catalogue catalogue)
    : QWidget(parent), m_catalogue(std::move(catalogue))
{
}

void CatalogListForm::setUpList(QListWidget* list, QToolButton* create, QToolButton* edit, QToolButton* remove)
{
    m_list = list;
    m_icons = loadListFormIcons();
    applyListFormIcons(m_icons, create, edit, remove);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(create, &QToolButton::clicked, this, &CatalogListForm::CreateBtn_clicked);
    connect(edit, &QToolButton::clicked, this, &CatalogListForm::EditBtn_clicked);
    connect(remove, &QToolButton::clicked, this, &CatalogListForm::DeleteBtn_clicked);
    connect(list, &QWidget::customContextMenuRequested, this, &CatalogListForm::prepare_context);
    // Comes last, because it needs m_list, and it calls the virtual markEntry(): when run from a
    // constructor, only overrides of classes already under construction are reached.
    reload();
}

void CatalogListForm::reload()
{
    if (!projectContext().checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return;
    // Taken before clear(), which deletes the items; the id still finds the entry when its row
    // number has changed.
    const QVariant current = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole) : QVariant();
    m_list->clear();
    const sql::Result r = sql::exec(projectContext().connection(), m_catalogue.statement);
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        QStringList texts;
        // An empty field (no description) leaves no dash behind.
        for (int column : m_catalogue.entryColumns)
            if (!r.text(i, column).isEmpty())
                texts << r.text(i, column);
        // Texts "5", "" and "spring" give "5 - spring". Passing the list as parent appends the
        // item and gives the list its ownership.
        auto* item = new QListWidgetItem(texts.join(QStringLiteral(" - ")), m_list);
        item->setData(Qt::UserRole, id);
        markEntry(item, id);
    }
    restoreCurrentEntry(m_list, current);
}

void CatalogListForm::markEntry(QListWidgetItem*, int)
{
}

void CatalogListForm::addLeadingActions(QMenu*)
{
}

void CatalogListForm::prepare_context(const QPoint& position)
{
    QMenu menu(this);
    addLeadingActions(&menu);
    connect(menu.addAction(m_icons.create, QStringLiteral("Создать")), &QAction::triggered, this,
            &CatalogListForm::CreateBtn_clicked);
    connect(menu.addAction(m_icons.edit, QStringLiteral("Редактировать")), &QAction::triggered, this,
            &CatalogListForm::EditBtn_clicked);
    menu.addSeparator();
    connect(menu.addAction(m_icons.remove, QStringLiteral("Удалить")), &QAction::triggered, this,
            &CatalogListForm::DeleteBtn_clicked);
    menu.exec(m_list->mapToGlobal(position));
}

bool CatalogListForm::runCentered(const std::function<bool(QWidget*)>& run)
{
    // The wrapper lives only for this call, so the editor run inside must be modal and finished
    // before it returns.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    return run(&wrapper);
}

void CatalogListForm::CreateBtn_clicked()
{
    runEditor(nullptr);
}

void CatalogListForm::EditBtn_clicked()
{
    if (const QListWidgetItem* item = m_list->currentItem()) {
        // Copied out of the item, so the editor holds a pointer to this local and not to anything
        // a reload would delete. The local outlives the call because the editor runs to its end
        // inside it.
        const int id = item->data(Qt::UserRole).toInt();
        runEditor(&id);
    }
}

void CatalogListForm::runEditor(const int* id)
{
    // A null id means a new row, so !id tells entriesChanged() whether one was created. A
    // cancelled editor reloads nothing.
    if (runCentered([this, id](QWidget* wrapper) { return m_catalogue.runEditor(wrapper, id); }))
        entriesChanged(!id);
}

void CatalogListForm::DeleteBtn_clicked()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The item is read only before the reload below, which destroys it.
    if (!deleteCatalogEntry(this, m_catalogue.table, m_catalogue.column, item->data(Qt::UserRole).toInt(),
                            m_catalogue.refusal, m_catalogue.question.arg(item->text())))
        return;
    entriesChanged(false);
}

void CatalogListForm::entriesChanged(bool)
{
    reload();
    reloadCataloguePage(m_catalogue.page);
}
