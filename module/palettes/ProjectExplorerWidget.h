#pragma once

#include "palettes/ProjectTreeModel.h"
#include "projects/ItemData.h"

#include <QIcon>
#include <QVector>
#include <QWidget>
#include <memory>

class ProjectTreeProxyFilterModel;
class QItemSelection;
class QStandardItem;
struct ProjectTreeNode;
namespace Ui { class ProjectExplorerWidgetClass; }

// Page "Состав" of the project explorer: the project tree (projects,
// objects, subobjects, positions) in stored order with the current object,
// subobject and position underlined, a name filter and, on request, the
// per-position counts of elements, profiles and contours. Its buttons and
// context menu edit the tree (each change written at once) and act on a
// position or on a part of the project.
class ProjectExplorerWidget : public QWidget
{
    Q_OBJECT
public:
    // Set on a position item whose empty name is shown as " ".
    static constexpr int kShownBlankRole = Qt::UserRole + 2;
    // The name as the database holds it: an item change that leaves the name
    // as stored (a new underline, a font) writes nothing, so a user allowed
    // only to read may still choose the current position.
    static constexpr int kStoredNameRole = Qt::UserRole + 3;

    explicit ProjectExplorerWidget(QWidget* parent = nullptr);
    ~ProjectExplorerWidget() override;

    // Rebuilds the tree from the database; without a connection the tree
    // stays as it was.
    void loadTree();

    // Depth first from the start item (itself first): the first item whose
    // ItemData has the key's id and level, or null.
    QStandardItem* findItem(QStandardItem* start, const ItemData& key) const;

    // Editing (each acts on the view's current row).
    void renameItem(QStandardItem* item);
    void showRenameDialog();
    void createChild();
    void deleteItem();
    void moveToParent();
    void moveUp();
    void moveDown();

    // Actions on the current row.
    void makeCurrentPosition();
    void drawScopeElements();
    void drawScopeGeometry();
    void showPositionDrawing();

    // Collapses everything, then opens projects and objects.
    void collapseToSubobjects();

    QStandardItemModel* treeModel() const { return m_model; }
    ProjectTreeProxyFilterModel* filterModel() const { return m_filterModel; }
    // Whether positions_counts has ever returned rows to this widget.
    bool statAvailable() const { return m_statAvailable; }

private:
    // Reads the counts (or whether there are any) and shows them in the tree
    // with the header when asked for and available.
    void setupHeader();
    void loadIcons();
    void applyFilter(const QString& text);
    void updateButtons(const QItemSelection& selected);
    void showContextMenu(const QPoint& pos);
    void onShowStatChanged();
    void appendNodes(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes);
    // The name item of the view's current row, or null.
    QStandardItem* currentItem() const;
    void moveBy(int step);
    // Says that a change could not be stored and shows the stored tree again.
    void reportUnsavedChange(const QString& error);

    std::unique_ptr<Ui::ProjectExplorerWidgetClass> ui;
    ProjectTreeModel* m_model = nullptr;
    ProjectTreeProxyFilterModel* m_filterModel = nullptr;
    bool m_showStat = false;
    bool m_statAvailable = false;
    QIcon m_createIcon, m_deleteIcon, m_upIcon, m_downIcon, m_moveIcon, m_currentIcon, m_collapseIcon,
        m_refreshIcon;
};
