/*
 * Drives the frame shared by the manager dialogs: a kind selector, a position tree, two cycle
 * combos and a checkable table shown through a proxy. A change in a selector updates the matching
 * state (the kind, the scope or the shown cycles) and then calls reloadCycleTable, where the
 * derived form reads its entries and builds the rows. The derived constructor calls startFrame
 * after creating its widgets, because the frame works on widgets it is handed.
 */
#include "palettes/ManagerFrameForm.h"

#include "core/CycleRange.h"
#include "core/DialogButtons.h"
#include "core/ProjectContext.h"
#include "elements/ElementListProxyFilterModel.h"
#include "measures/ReportSingleCycleSelectionWidget.h"
#include "palettes/KindManagers.h"
#include "palettes/ManagerKinds.h"
#include "palettes/TreeComboSelection.h"
#include "projects/ItemData.h"
#include "projects/ProjectTreeLoader.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

ManagerFrameForm::ManagerFrameForm(QWidget* parent) : QDialog(parent)
{
    registerItemData();
}

ManagerFrameForm::~ManagerFrameForm()
{
    // The child widgets are destroyed only after this body, so the view first lets go of the
    // proxy, and the proxy is deleted before the model it reads.
    if (w.view)
        w.view->setModel(nullptr);
    delete m_proxy;
    delete m_model;
    // The combo is still alive here; a signal from it during later teardown would run
    // onScopeChanged on models that are already deleted.
    if (w.PositionCombo)
        w.PositionCombo->blockSignals(true);
    // The actions were created without a parent, so nothing else deletes them.
    delete m_checkAll;
    delete m_uncheckAll;
    delete m_invert;
}

void ManagerFrameForm::setupFrame(const ManagerFrameWidgets& widgets)
{
    w = widgets;
    // The starting scope is set directly, because the handlers are not connected yet and selecting
    // the position in the tree will not set it.
    m_scopeLevel = 3;
    m_scopeId = projectContext().currentPositionId();

    m_model = new QStandardItemModel;
    m_proxy = new ElementListProxyFilterModel(m_model);
    m_proxy->setSourceModel(m_model);
    w.view->setModel(m_proxy);
    w.view->setSortingEnabled(true);
    w.view->sortByColumn(0, Qt::AscendingOrder);  // elements in name order
    w.view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    w.view->setSelectionMode(QAbstractItemView::SingleSelection);
    w.view->setContextMenuPolicy(Qt::CustomContextMenu);

    // These two calls also set m_shownCycles and m_kind, which the first table load needs before
    // any handler has run.
    loadCycleRange();
    fillKindSelector();

    m_positionModel = new QStandardItemModel(w.PositionCombo);
    m_positionView = new QTreeView(w.PositionCombo);
    m_positionView->header()->hide();
    w.PositionCombo->setView(m_positionView);
    w.PositionCombo->setMaxVisibleItems(30);
    loadPositionTree();

    m_checkAll = new QAction(QStringLiteral("Выбрать все"));
    m_uncheckAll = new QAction(QStringLiteral("Снять все"));
    m_invert = new QAction(QStringLiteral("Инвертировать выбор"));
}

void ManagerFrameForm::connectFrame()
{
    // The lambdas drop the index argument; the handlers read the combos themselves.
    connect(w.BaseCyclesCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { onCycleRangeChanged(); });
    connect(w.CurrentCyclesCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { onCycleRangeChanged(); });
    connect(w.ElementTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { onKindChanged(); });
    connect(w.PositionCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { onScopeChanged(); });
    connect(w.view, &QWidget::customContextMenuRequested, this, &ManagerFrameForm::showTableMenu);
    connect(m_checkAll, &QAction::triggered, this, &ManagerFrameForm::checkAll);
    connect(m_uncheckAll, &QAction::triggered, this, &ManagerFrameForm::uncheckAll);
    connect(m_invert, &QAction::triggered, this, &ManagerFrameForm::invertChecks);
    connect(w.CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void ManagerFrameForm::startFrame(const QString& title, const ManagerFrameWidgets& widgets,
                                  const std::function<void(const QModelIndex&)>& editCell)
{
    setWindowTitle(title);
    setupFrame(widgets);
    // The first load comes before connectFrame, so filling the selectors does not trigger reloads
    // of its own.
    reloadCycleTable();
    connectFrame();
    connect(w.view, &QTableView::doubleClicked, this, editCell);
}

void ManagerFrameForm::loadCycleRange()
{
    const ProjectContext& ctx = projectContext();
    m_cycles = ctx.cycles();
    m_cycleOrder = ctx.cycleOrder();
    m_shownCycles = ctx.cyclesBetween(ctx.BaseCycleID, ctx.CurrentCycleID);
    ctx.fillCyclesCombo(w.BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(w.CurrentCyclesCombo, QStringLiteral("-"));
    // With both combos silent, setting the first cannot start a handler that pairs the new base
    // cycle with the other combo's old one.
    const QSignalBlocker blockBase(w.BaseCyclesCombo);
    const QSignalBlocker blockCurrent(w.CurrentCyclesCombo);
    // findData gives -1 for a cycle that is not listed, which leaves the combo without a
    // selection; chosenCycle warns about that state.
    w.BaseCyclesCombo->setCurrentIndex(w.BaseCyclesCombo->findData(ctx.BaseCycleID, Qt::UserRole, Qt::MatchExactly));
    w.CurrentCyclesCombo->setCurrentIndex(
        w.CurrentCyclesCombo->findData(ctx.CurrentCycleID, Qt::UserRole, Qt::MatchExactly));
}

void ManagerFrameForm::fillKindSelector()
{
    w.ElementTypeCombo->clear();
    for (const ManagerKind& kind : managerKinds())
        if (kindmanagers::findKind(kind.prefix))
            w.ElementTypeCombo->addItem(kind.selectorText, kind.prefix);
    // With no kind registered the combo stays empty, its current data is invalid and m_kind
    // becomes an empty string.
    w.ElementTypeCombo->setCurrentIndex(0);
    m_kind = w.ElementTypeCombo->currentData().toString();
}

void ManagerFrameForm::loadPositionTree()
{
    const ProjectContext& ctx = projectContext();
    m_positionModel->clear();
    // This root item is added before the connection is checked, so the tree has an entry even when
    // the projects cannot be read.
    m_positionModel->appendRow(projectTreeAllItem());
    if (ctx.connection() && PQstatus(ctx.connection()) == CONNECTION_OK) {
        appendProjectTreeItems(m_positionModel->invisibleRootItem(), shownProjectTree(loadProjectTree(ctx.connection())),
                               [&ctx](const ProjectTreeNode& n) { return projectTreeItem(n, ctx); });
    }
    // Setting the model changes the current index, and that must not be taken for a choice of the
    // user.
    const QSignalBlocker block(w.PositionCombo);
    w.PositionCombo->setModel(m_positionModel);
    m_positionView->expandAll();
    m_positionView->setItemsExpandable(false);
    selectTreeComboItemByText(w.PositionCombo, ctx.PositionName);
}

void ManagerFrameForm::onScopeChanged()
{
    // While the combo is being set its root is the chosen item's parent; after
    // a pick from the pop-up the tree view holds the item.
    QModelIndex chosen = m_positionModel->index(w.PositionCombo->currentIndex(), 0, w.PositionCombo->rootModelIndex());
    // A row number means different items under different parents, so the index counts only if its
    // text matches what the combo shows. Row 2 under the old root can be another item than row 2
    // of the branch just picked; then the tree view's current item is used.
    if (!chosen.isValid() || chosen.data().toString() != w.PositionCombo->currentText())
        chosen = m_positionView->currentIndex();
    m_scopeLevel = itemDataFrom(chosen.data(kItemDataRole)).level;
    // An invalid index would convert to 0, so a missing choice is stored explicitly as -1.
    m_scopeId = chosen.isValid() ? chosen.data(kItemIdRole).toInt() : -1;
    reloadCycleTable();
}

void ManagerFrameForm::onKindChanged()
{
    m_kind = w.ElementTypeCombo->currentData().toString();
    reloadCycleTable();
}

void ManagerFrameForm::onCycleRangeChanged()
{
    const int base = w.BaseCyclesCombo->currentData().toInt();
    const int current = w.CurrentCyclesCombo->currentData().toInt();
    // A choice outside the known cycle order keeps the previous columns and does not reload.
    if (!m_cycleOrder.contains(base) || !m_cycleOrder.contains(current))
        return;
    m_shownCycles = cycleIdsBetween(m_cycleOrder, base, current);
    reloadCycleTable();
}

void ManagerFrameForm::checkAll()
{
    // Walks the source model, so rows the proxy hides are checked as well.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row, 0)->setCheckState(Qt::Checked);
}

void ManagerFrameForm::uncheckAll()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row, 0)->setCheckState(Qt::Unchecked);
}

void ManagerFrameForm::invertChecks()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void ManagerFrameForm::showTableMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(m_checkAll);
    menu.addAction(m_uncheckAll);
    menu.addAction(m_invert);
    // An item view reports the menu position in viewport coordinates, so the viewport has to map
    // it; the view itself would be off by its headers.
    menu.exec(w.view->viewport()->mapToGlobal(pos));
}

// Matches entries to table rows by name and answers in the order of entryNames. With rows A
// checked, B checked, B unchecked and C unchecked, the entries A, B, C give true, false, false: a
// name shown twice cannot be tied to one check box, so it takes no part.
QVector<bool> ManagerFrameForm::takingPart(const QStringList& entryNames) const
{
    // Counted once: a search of the model per entry would grow with its square.
    QHash<QString, int> rows;
    QHash<QString, bool> checked;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        ++rows[item->text()];
        // For a repeated name the last row wins here, which does no harm because the count of 1
        // required below rules that name out.
        checked.insert(item->text(), item->checkState() == Qt::Checked);
    }
    QVector<bool> result;
    result.reserve(entryNames.size());
    for (const QString& name : entryNames)
        result << (rows.value(name) == 1 && checked.value(name));
    return result;
}

QString ManagerFrameForm::cycleNumber(int cycleId) const
{
    const auto it = m_cycles.constFind(cycleId);
    // The end test comes first because the iterator may be dereferenced only after it. An unknown
    // id and a cycle without fields both give "?".
    return it == m_cycles.constEnd() || it->isEmpty() ? QStringLiteral("?") : it->first();
}

QString ManagerFrameForm::cycleCaption(int cycleId) const
{
    return QStringLiteral("Цикл %1").arg(cycleNumber(cycleId));
}

QStringList ManagerFrameForm::cycleCaptions() const
{
    QStringList captions;
    for (int id : m_shownCycles)
        captions << cycleCaption(id);
    return captions;
}

void ManagerFrameForm::prepareCell(QStandardItem* item) const
{
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignCenter);
}

QStandardItem* ManagerFrameForm::makeCell(const QString& text, const QVariant& data) const
{
    auto* cell = new QStandardItem(text);
    cell->setData(data, Qt::UserRole);
    prepareCell(cell);
    return cell;
}

QStandardItem* ManagerFrameForm::makeNameCell(const QString& name, int elementId) const
{
    QStandardItem* cell = makeCell(name, elementId);
    cell->setCheckable(true);
    // Rows start checked, so a batch on a newly filled table takes every element unless the user
    // clears some.
    cell->setCheckState(Qt::Checked);
    return cell;
}

// Replaces the whole content. The model takes ownership of the cells passed in, and clear deletes
// the old ones, so item pointers from before this call are no longer valid.
void ManagerFrameForm::refillTable(const QStringList& leadingCaptions, const QList<QList<QStandardItem*>>& rows)
{
    // Detached during the refill, so the proxy does not have to follow each appended row; it takes
    // up the finished model once at the end.
    m_proxy->setSourceModel(nullptr);
    m_model->clear();
    // clear removes the headers too. The captions follow the order of m_shownCycles, and each row
    // has to bring its cycle cells in that same order after the leading ones.
    m_model->setHorizontalHeaderLabels(leadingCaptions + cycleCaptions());
    for (const QList<QStandardItem*>& row : rows)
        m_model->appendRow(row);
    m_proxy->setSourceModel(m_model);
}

bool ManagerFrameForm::connectedKind(const ManagerKind** kind, PGconn** conn) const
{
    *kind = managerKind(m_kind);
    *conn = projectContext().connection();
    // Both outputs are set even when the result is false. PQstatus reports the state libpq last
    // saw and does not ask the server.
    return *kind && *conn && PQstatus(*conn) == CONNECTION_OK;
}

// Writes cycleId only when it returns true; without a selection the user is warned and the
// caller's value stays.
bool ManagerFrameForm::chosenCycle(QComboBox* combo, int* cycleId)
{
    if (combo->currentIndex() < 0) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Не выбран цикл измерений"));
        return false;
    }
    *cycleId = combo->currentData().toInt();
    return true;
}

bool ManagerFrameForm::askCycle(const QString& title, int* cycleId)
{
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto* grid = new QGridLayout(&dialog);
    auto* selector = new ReportSingleCycleSelectionWidget(&dialog);
    grid->addWidget(selector, 0, 0, 1, 4);
    addDialogButtons(dialog, grid, QStringLiteral("OK"), 1, 2);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    auto* combo = selector->findChild<QComboBox*>(QStringLiteral("CurrentCycleCombo"));
    // The combo belongs to the local dialog, so its value is read before this function returns. A
    // selector without a child of that name counts as no choice.
    return combo && chosenCycle(combo, cycleId);
}
