/*
 * Shows the project tree from the database in a view, through a filter proxy over an item model.
 * loadTree() clears the model, sets up the count columns, then adds the nodes as items that carry
 * id, level and stored name in data roles; the buttons, the context menu and findItem() read those
 * roles back. The view knows only proxy indexes, so an index must be mapped to the source model
 * before its item is taken. m_showStat says whether counts are wanted and m_statAvailable whether
 * they were ever found; the count columns need both.
 */
#include "palettes/ProjectExplorerWidget.h"
#include "ui_ProjectExplorerWidget.h"

#include "core/ModuleIcons.h"
#include "core/ProjectContext.h"
#include "palettes/ProjectTreeModel.h"
#include "palettes/ProjectTreeProxyFilterModel.h"
#include "core/HostOutput.h"
#include "projects/ProjectTreeLoader.h"


#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QRegExp>
#include <QStandardItemModel>

namespace {

// Matches any text of at least one character, so an empty text does not match. That is why
// appendNodes() gives an unnamed position a single space to show.
const QRegExp kEmptyFilter(QStringLiteral(".+"), Qt::CaseInsensitive, QRegExp::RegExp);

} // namespace

ProjectExplorerWidget::ProjectExplorerWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ProjectExplorerWidgetClass>())
{
    ui->setupUi(this);
    loadIcons();
    m_filterModel = new ProjectTreeProxyFilterModel(this);
    // The view is the parent of this model and the widget is the parent of the proxy; the
    // destructor still deletes both itself, in a fixed order.
    m_model = new ProjectTreeModel(ui->ProjectTreeView);
    m_filterModel->setSourceModel(m_model);
    m_filterModel->setFilterKeyColumn(0);
    m_filterModel->setFilterRole(Qt::DisplayRole);
    m_filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filterModel->setFilterRegExp(kEmptyFilter);
    ui->ProjectTreeView->setModel(m_filterModel);
    ui->ProjectTreeView->header()->hide();
    ui->ProjectTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Set before stateChanged is connected, so this does not start onShowStatChanged().
    ui->ShowStatCB->setChecked(m_showStat);
    // The first fill runs before itemChanged is connected, so building the items does not call
    // renameItem().
    loadTree();

    connect(ui->filter, &QLineEdit::textChanged, this, &ProjectExplorerWidget::applyFilter);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    // Another setModel() call would need the connection made again.
    connect(ui->ProjectTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { updateButtons(selected); });
    connect(ui->ProjectTreeView, &QWidget::customContextMenuRequested, this, &ProjectExplorerWidget::showContextMenu);
    connect(m_model, &QStandardItemModel::itemChanged, this, &ProjectExplorerWidget::renameItem);
    connect(ui->create_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::createChild);
    connect(ui->delete_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::deleteItem);
    connect(ui->move_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::moveToParent);
    connect(ui->moveUp_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::moveUp);
    connect(ui->moveDown_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::moveDown);
    connect(ui->collapseAll_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::collapseToSubobjects);
    connect(ui->refresh_btn, &QToolButton::clicked, this, &ProjectExplorerWidget::loadTree);
    connect(ui->ShowStatCB, &QCheckBox::stateChanged, this, &ProjectExplorerWidget::onShowStatChanged);
}

ProjectExplorerWidget::~ProjectExplorerWidget()
{
    // The view is detached first, then the proxy goes before the model it reads. Deleting a
    // QObject takes it off its parent's list, so the parents do not delete the two again.
    ui->ProjectTreeView->setModel(nullptr);
    delete m_filterModel;
    delete m_model;
}

void ProjectExplorerWidget::loadIcons()
{
    // When the icons cannot be loaded, the buttons and the filter field stay as the form set them
    // up.
    if (!loadModuleIcons({{&m_createIcon, 103}, {&m_deleteIcon, 101}, {&m_upIcon, 105}, {&m_downIcon, 102},
                          {&m_moveIcon, 104}, {&m_currentIcon, 110},
                          {&m_collapseIcon, QStringLiteral("VELKA_TREE_COLLAPSE")}, {&m_refreshIcon, 107}}))
        return;
    const std::pair<QToolButton*, const QIcon*> buttons[] = {
        {ui->create_btn, &m_createIcon}, {ui->delete_btn, &m_deleteIcon},     {ui->move_btn, &m_moveIcon},
        {ui->moveUp_btn, &m_upIcon},     {ui->moveDown_btn, &m_downIcon},     {ui->collapseAll_btn, &m_collapseIcon},
        {ui->refresh_btn, &m_refreshIcon}};
    for (const auto& button : buttons)
        button.first->setIcon(*button.second);
    if (!m_currentIcon.isNull())
        ui->filter->addAction(m_currentIcon, QLineEdit::LeadingPosition);
}

void ProjectExplorerWidget::loadTree()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection())
        return;
    PGconn* conn = ctx.connection();
    // clear() deletes the items and the header, so item pointers kept from before are invalid from
    // here on, and setupHeader() has to run on each load.
    m_model->clear();
    setupHeader();
    appendNodes(m_model->invisibleRootItem(), shownProjectTree(loadProjectTree(conn)));
    ui->ProjectTreeView->expandAll();
    ui->ProjectTreeView->setItemsExpandable(true);
}

void ProjectExplorerWidget::appendNodes(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes)
{
    const ProjectContext& ctx = projectContext();
    // Indexed by level: 1 object, 2 subobject, 3 position. Level 0, the project, holds -1 and is
    // never underlined. A node of level 2 with id 7 is compared with SubobjectID only, so an
    // object that also has id 7 does not matter.
    const int current[] = {-1, ctx.ObjectID, ctx.SubobjectID, ctx.PositionID};
    appendProjectTreeItems(parent, nodes, [&](const ProjectTreeNode& node) {
        const bool blank = node.level == 3 && node.text.isEmpty();
        auto* item = new QStandardItem(blank ? QStringLiteral(" ") : node.text);
        if (blank)
            item->setData(true, kShownBlankRole);
        // For an unnamed position the item shows " " while this role keeps "", so the space is not
        // taken for a stored name.
        item->setData(node.text, kStoredNameRole);
        item->setData(node.id, kItemIdRole);
        item->setData(QVariant::fromValue(ItemData{node.id, node.level, node.appearence}), kItemDataRole);
        // The level is tested before it is used as an index, which keeps the access inside the
        // four entries of current.
        if (node.level > 0 && node.level <= 3 && node.id == current[node.level]) {
            QFont font = item->font();
            font.setUnderline(true);
            item->setFont(font);
        }
        return item;
    });
}

// Does not check the connection itself: loadTree() and onShowStatChanged() do so before they call
// it. A refused read prints its reason and leaves m_statAvailable as it was; nothing here sets the
// flag back to false.
void ProjectExplorerWidget::setupHeader()
{
    PGconn* conn = projectContext().connection();
    QHash<int, QVector<int>> counts;
    if (m_showStat) {
        // The same statement gives every position its count cells.
        RowsRead<PositionCountsTable> table = readPositionCountsTable(conn);
        if (!table)
            hostPrint(positionCountsUnreadText(table.why()));
        else
            counts = std::move(table->counts);
        // Only counts was moved out of the table above, so available can still be read.
        if (table && table->available)
            m_statAvailable = true;
    } else {
        // Without cells shown only whether there are counts is asked.
        const RowsRead<bool> available = positionCountsAvailable(conn);
        if (!available)
            hostPrint(positionCountsUnreadText(available.why()));
        else if (*available)
            m_statAvailable = true;
    }
    QHeaderView* header = ui->ProjectTreeView->header();
    if (!(m_showStat && m_statAvailable)) {
        m_model->setCounts({}, {});
        header->hide();
        return;
    }
    const QStringList labels = positionCountsTitles();
    m_model->setCounts(labels, std::move(counts));
    // Column 0 holds the names and gets 300 pixels; the narrow columns after it hold the counts.
    for (int c = 0; c < labels.size(); ++c)
        ui->ProjectTreeView->setColumnWidth(c, c == 0 ? 300 : 40);
    header->show();
}

void ProjectExplorerWidget::applyFilter(const QString& text)
{
    const QRegExp pattern = text.isEmpty() ? kEmptyFilter : QRegExp(text, Qt::CaseInsensitive, QRegExp::RegExp);
    // The same pattern again would filter every row anew to the same rows
    // (the filter follows the model's changes by itself).
    if (m_filterModel->filterRegExp() != pattern)
        m_filterModel->setFilterRegExp(pattern);
    // Matching rows may lie under collapsed parents, so the tree is opened. Clearing the filter
    // leaves the branches as they are.
    if (!text.isEmpty())
        ui->ProjectTreeView->expandAll();
}

void ProjectExplorerWidget::updateButtons(const QItemSelection& selected)
{
    // A selection that was only cleared brings no new indexes; the buttons then keep their last
    // state.
    if (selected.indexes().isEmpty())
        return;
    const ItemData data = itemDataFrom(selected.indexes().first().data(kItemDataRole));
    // Positions (level 3) are the lowest level and take no children; the project (level 0) cannot
    // be deleted from here.
    ui->create_btn->setEnabled(data.level != 3);
    ui->delete_btn->setEnabled(data.level != 0);
}

QStandardItem* ProjectExplorerWidget::findItem(QStandardItem* start, const ItemData& key) const
{
    if (!start)
        return nullptr;
    // An item without ItemData, such as the model's invisible root, is not compared, but its
    // children are still searched. This lets a search start from the root.
    if (start->data(kItemDataRole).isValid()) {
        const ItemData data = itemDataFrom(start->data(kItemDataRole));
        if (data.id == key.id && data.level == key.level)
            return start;
    }
    for (int row = 0; row < start->rowCount(); ++row) {
        if (QStandardItem* found = findItem(start->child(row, 0), key))
            return found;
    }
    return nullptr;
}

QStandardItem* ProjectExplorerWidget::currentItem() const
{
    const QModelIndex index = ui->ProjectTreeView->currentIndex();
    if (!index.isValid())
        return nullptr;
    // The current cell may be in a count column, while ItemData sits on the name item. So the
    // index is mapped to the source and moved to column 0 of its row: source cell (4, 2) becomes
    // (4, 0).
    const QModelIndex source = m_filterModel->mapToSource(index);
    return m_model->itemFromIndex(source.sibling(source.row(), 0));
}

void ProjectExplorerWidget::showContextMenu(const QPoint& pos)
{
    // The menu is built for the current row, not for the row at pos, because the slots it starts
    // act on the current row as well.
    QStandardItem* item = currentItem();
    if (!item)
        return;
    const int level = itemDataFrom(item->data(kItemDataRole)).level;
    QMenu menu(this);
    auto add = [&menu, this](const QString& text, const QIcon& icon, void (ProjectExplorerWidget::*slot)()) {
        QAction* action = menu.addAction(icon, text);
        connect(action, &QAction::triggered, this, slot);
    };
    if (level == 3) {
        add(QStringLiteral("Установить текущей"), m_currentIcon, &ProjectExplorerWidget::makeCurrentPosition);
        add(QStringLiteral("Показать чертеж"), QIcon(), &ProjectExplorerWidget::showPositionDrawing);
    }
    add(QStringLiteral("Вывести элементы мониторинга"), QIcon(), &ProjectExplorerWidget::drawScopeElements);
    add(QStringLiteral("Вывести геометрию"), QIcon(), &ProjectExplorerWidget::drawScopeGeometry);
    add(QStringLiteral("Переименовать"), QIcon(), &ProjectExplorerWidget::showRenameDialog);
    if (level != 0) {
        add(QStringLiteral("Переместить вверх"), m_upIcon, &ProjectExplorerWidget::moveUp);
        add(QStringLiteral("Переместить вниз"), m_downIcon, &ProjectExplorerWidget::moveDown);
        add(QStringLiteral("Переместить в раздел"), m_moveIcon, &ProjectExplorerWidget::moveToParent);
        add(QStringLiteral("Удалить"), m_deleteIcon, &ProjectExplorerWidget::deleteItem);
    }
    // A scroll area reports this position in viewport coordinates, so the viewport has to do the
    // mapping. exec() blocks until the menu closes, which lets the menu live on the stack.
    menu.exec(ui->ProjectTreeView->viewport()->mapToGlobal(pos));
}

void ProjectExplorerWidget::collapseToSubobjects()
{
    QTreeView* view = ui->ProjectTreeView;
    view->collapseAll();
    // Works on proxy indexes, since those are what the view shows. Opening the top rows shows the
    // objects and opening the objects shows the subobjects, whose positions stay folded.
    for (int row = 0; row < m_filterModel->rowCount(); ++row) {
        const QModelIndex top = m_filterModel->index(row, 0);
        view->expand(top);
        for (int child = 0; child < m_filterModel->rowCount(top); ++child)
            view->expand(m_filterModel->index(child, 0, top));
    }
}

void ProjectExplorerWidget::onShowStatChanged()
{
    // Stored first, because setupHeader() reads it to choose between reading the counts and only
    // asking whether there are any.
    m_showStat = ui->ShowStatCB->isChecked();
    // The tree read stays: only its count columns come or go (without a
    // connection nothing changes).
    if (projectContext().checkConnection()) {
        setupHeader();
        ui->ProjectTreeView->expandAll();
    }
    // The text has not changed, so no new pattern is set; with a filter typed in, this only opens
    // the tree again.
    applyFilter(ui->filter->text());
}

void ProjectExplorerWidget::reportUnsavedChange(const QString& error)
{
    QMessageBox::information(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить изменения:\n%1").arg(error));
    // The reload deletes the items, so a caller must not use an item pointer after this method
    // returns.
    loadTree();
}
