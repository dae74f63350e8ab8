#pragma once

#include "core/RowsRead.h"

#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <libpq-fe.h>

class ProjectContext;
class QStandardItem;

// One entry of the project hierarchy: level 0 project, 1 object, 2 subobject,
// 3 position; appearence is the display order among siblings (0 for projects).
struct ProjectTreeNode
{
    QString text;
    int id = -1;
    int level = 0;
    int appearence = 0;
    QVector<ProjectTreeNode> children;
};

// Reads the project hierarchy with the four statements every project tree
// uses (projects, then objects, subobjects and positions by appearence), the
// statements of a level, one a parent, sent together in one round trip; the
// first refusal when a level could not be read (a tree missing a level is
// never shown as the project's).
RowsRead<QVector<ProjectTreeNode>> loadProjectTree(PGconn* conn);
// The tree to show of a read: the tree read, or none, said on the command
// line with why ("Дерево проекта не прочитано из базы данных: …").
QVector<ProjectTreeNode> shownProjectTree(const RowsRead<QVector<ProjectTreeNode>>& read);

// Builds items for the nodes with the factory and appends them (with their
// children) below the parent item.
void appendProjectTreeItems(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                            const std::function<QStandardItem*(const ProjectTreeNode&)>& makeItem);

// A node's item in a project tree chooser: its text, its id (kItemIdRole) and
// ItemData (kItemDataRole); the object, subobject or position the context has
// open is underlined.
QStandardItem* projectTreeItem(const ProjectTreeNode& node, const ProjectContext& ctx);

// The "Все" item a chooser lists first: the whole project (id -1).
QStandardItem* projectTreeAllItem();

// The same with one row per node: the first item of the row holds the
// children, the others sit beside it (count cells, for example).
void appendProjectTreeRows(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                           const std::function<QList<QStandardItem*>(const ProjectTreeNode&)>& makeRow);

// Whether positions_counts offers counts: it has at least one row (read with
// "limit 1"); refused when it could not be read.
RowsRead<bool> positionCountsAvailable(PGconn* conn);
// What a tree with counts prints when they could not be read ("Количества
// элементов позиций не прочитаны: …"); the tree is shown without them.
QString positionCountsUnreadText(const QString& why);

// Every row of "select * from positions_counts" at once (refused when it
// could not be read): whether it returned rows (the counts are available) and the ten counts of each position by its
// id, in the order of positionCounts. A tree of many positions reads its
// counts with this one statement instead of one per position.
struct PositionCountsTable
{
    bool available = false;
    QHash<int, QVector<int>> counts;
};
RowsRead<PositionCountsTable> readPositionCountsTable(PGconn* conn);

// The column titles of a project tree with counts: the name, then the ten
// counts in the order of positionCounts.
QStringList positionCountsTitles();

// The ten counts of a position (DM, RP, TS, TSS, TSG, GGS, IGS, deformation
// profiles, temperature profiles, contours) from positions_counts; empty
// unless exactly one row with at least one column is found.
QVector<int> positionCounts(PGconn* conn, int positionId);
