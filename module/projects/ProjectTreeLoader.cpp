/*
 * Reads the project hierarchy from the database one level at a time into nested ProjectTreeNode
 * values, then turns such a tree into Qt items. loadProjectTree starts with the projects and hands
 * pointers to the current level's nodes to readChildren, which fills their children in place;
 * childrenOf then gives the parents of the next level. A refused read travels up as a RowsRead
 * until shownProjectTree prints it and yields an empty tree. The append functions walk the
 * finished nodes recursively and leave the look of an item to the caller's factory. The counts of
 * positions are read by separate functions, in one fixed column order.
 */
#include "projects/ProjectTreeLoader.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "projects/ItemData.h"

#include <QFont>
#include <QStandardItem>

namespace {

// Column 0 must hold the id in every statement passed through here. A negative appearenceColumn
// means the query has no such column and the nodes get 0, as the projects do.
QVector<ProjectTreeNode> nodesOf(const sql::Result& r, int level, int textColumn, int appearenceColumn)
{
    QVector<ProjectTreeNode> nodes;
    nodes.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        ProjectTreeNode n;
        n.id = r.toInt(i, 0);
        n.text = r.text(i, textColumn);
        n.level = level;
        n.appearence = appearenceColumn < 0 ? 0 : r.toInt(i, appearenceColumn);
        nodes << n;
    }
    return nodes;
}

// The children of every parent, each parent's read by the level's statement
// with its id: all of them sent as one query, so that a large tree costs a
// few round trips to the server rather than one a subobject. The first
// refused statement ends the read (the server runs none after it).
RowsRead<bool> readChildren(PGconn* conn, const QVector<ProjectTreeNode*>& parents, const QString& statement, int level)
{
    // With no parents there would be no statement to send, so an empty level counts as read.
    if (parents.isEmpty())
        return true;
    QStringList statements;
    statements.reserve(parents.size());
    for (const ProjectTreeNode* parent : parents)
        statements << statement.arg(parent->id);
    const std::vector<sql::Result> results = sql::execAll(conn, statements.join(QStringLiteral(";\n")));
    // No answer at all leaves no result to take the reason from, so an empty one is passed along
    // with the connection.
    if (results.empty())
        return RowsRead<bool>::refusedBy(conn, sql::Result());
    for (int i = 0; i < parents.size(); ++i) {
        // Fewer answers than statements: the last one says why the rest never ran.
        const sql::Result& r = i < int(results.size()) ? results[std::size_t(i)] : results.back();
        // With five parents and the second statement refused, only two results come back: the
        // first parent gets its children and i = 1 returns the refusal. Children already assigned
        // don't matter, since loadProjectTree then drops the whole tree.
        if (!r.tuplesOk() || i >= int(results.size()))
            return RowsRead<bool>::refusedBy(conn, r);
        parents[i]->children = nodesOf(r, level, 2, 3);
    }
    return true;
}

// The nodes one level down from each of the nodes.
QVector<ProjectTreeNode*> childrenOf(const QVector<ProjectTreeNode*>& nodes)
{
    // These pointers lead into the children vectors themselves, so that the next level is written
    // into the tree and not into copies. They hold only while those vectors are not resized or
    // copied, so nothing may be appended to a level once its pointers are taken.
    QVector<ProjectTreeNode*> below;
    for (ProjectTreeNode* node : nodes)
        for (ProjectTreeNode& child : node->children)
            below << &child;
    return below;
}

} // namespace

RowsRead<QVector<ProjectTreeNode>> loadProjectTree(PGconn* conn)
{
    const sql::Result r = sql::exec(conn, QStringLiteral("SELECT project_id, name, owner, location, code FROM projects;"));
    if (!r.tuplesOk())
        return RowsRead<QVector<ProjectTreeNode>>::refusedBy(conn, r);
    QVector<ProjectTreeNode> projects = nodesOf(r, 0, 1, -1);
    // The first level refused ends the read: every later one would wait or fail alike.
    const QString below[] = {
        QStringLiteral("SELECT object_id,project_id,object,appearence FROM objects WHERE project_id=%1 ORDER BY appearence"),
        QStringLiteral("SELECT subobject_id, object_id,subobject,appearence FROM subobjects WHERE object_id=%1  ORDER BY appearence"),
        QStringLiteral("SELECT position_id,subobject_id,position,appearence FROM positions WHERE subobject_id=%1  ORDER BY appearence")};
    QVector<ProjectTreeNode*> parents;
    for (ProjectTreeNode& project : projects)
        parents << &project;
    // Level n uses below[n - 1]: objects for 1, subobjects for 2, positions for 3. Each pass needs
    // the parents left by the one before, so the order is fixed. A level that comes back empty
    // makes the remaining passes return without a query.
    for (int level = 1; level <= 3; ++level) {
        const RowsRead<bool> read = readChildren(conn, parents, below[level - 1], level);
        if (!read)
            return read.refusal();
        parents = childrenOf(parents);
    }
    return projects;
}

QVector<ProjectTreeNode> shownProjectTree(const RowsRead<QVector<ProjectTreeNode>>& read)
{
    // A database without projects is a successful read and prints nothing; only a refusal does.
    if (read)
        return *read;
    hostPrint(QStringLiteral("\nДерево проекта не прочитано из базы данных: %1\n").arg(read.why()));
    return {};
}

void appendProjectTreeItems(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                            const std::function<QStandardItem*(const ProjectTreeNode&)>& makeItem)
{
    for (const ProjectTreeNode& node : nodes) {
        QStandardItem* item = makeItem(node);
        // The subtree is completed before its item joins the parent, so a model that already holds
        // the parent sees one insertion for the whole branch. The parent takes ownership of the
        // item the factory made.
        appendProjectTreeItems(item, node.children, makeItem);
        parent->appendRow(item);
    }
}

QStandardItem* projectTreeItem(const ProjectTreeNode& node, const ProjectContext& ctx)
{
    auto* item = new QStandardItem(node.text);
    item->setData(node.id, kItemIdRole);
    item->setData(QVariant::fromValue(ItemData{node.id, node.level, node.appearence}), kItemDataRole);
    // The level is compared along with the id because ids come from different tables: object 5 and
    // position 5 can both exist, and only the one of the matching kind may be underlined. Projects
    // are never underlined.
    const bool current = (node.level == 1 && node.id == ctx.ObjectID) ||
                         (node.level == 2 && node.id == ctx.SubobjectID) ||
                         (node.level == 3 && node.id == ctx.PositionID);
    if (current) {
        QFont font = item->font();
        font.setUnderline(true);
        item->setFont(font);
    }
    return item;
}

QStandardItem* projectTreeAllItem()
{
    auto* all = new QStandardItem(QStringLiteral("Все"));
    all->setData(-1, kItemIdRole);
    // Level 0 is also the level of a real project, so only the id -1 tells this item apart.
    all->setData(QVariant::fromValue(ItemData{-1, 0, 0}), kItemDataRole);
    return all;
}

void appendProjectTreeRows(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                           const std::function<QList<QStandardItem*>(const ProjectTreeNode&)>& makeRow)
{
    for (const ProjectTreeNode& node : nodes) {
        const QList<QStandardItem*> row = makeRow(node);
        // An empty row is the factory's way to leave a node out. Its descendants go with it,
        // because the recursion below is not reached.
        if (row.isEmpty())
            continue;
        appendProjectTreeRows(row.first(), node.children, makeRow);
        parent->appendRow(row);
    }
}

RowsRead<bool> positionCountsAvailable(PGconn* conn)
{
    // One row answers: the counts of the others are never computed.
    const sql::Result r = sql::exec(conn, QStringLiteral("select * from positions_counts limit 1"));
    // A failed statement is a refusal, while a readable but empty positions_counts gives false, so
    // a caller can tell an error from missing counts.
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    return r.rows() > 0;
}

QString positionCountsUnreadText(const QString& why)
{
    return QStringLiteral("\nКоличества элементов позиций не прочитаны: %1").arg(why);
}

RowsRead<PositionCountsTable> readPositionCountsTable(PGconn* conn)
{
    static const char* const columns[] = {"dm_count",  "rp_count",  "ts_count",       "tss_count",       "tsg_count",
                                          "ggs_count", "igs_count", "def_prof_count", "term_prof_count", "contour_count"};
    PositionCountsTable table;
    const sql::Result r = sql::exec(conn, QStringLiteral("select * from positions_counts"));
    if (!r.tuplesOk())
        return RowsRead<PositionCountsTable>::refusedBy(conn, r);
    // An empty result is a successful read with available still false.
    if (r.rows() == 0)
        return table;
    table.available = true;
    QVector<int> indexes;
    for (const char* name : columns)
        indexes << PQfnumber(r.get(), name);
    const int idColumn = PQfnumber(r.get(), "position_id");
    // PQfnumber gives -1 for a column the result lacks. One missing column is enough to return no
    // counts at all, with available already true, so a stored list has a value for each of the ten
    // names and the indexes match positionCountsTitles after its first title.
    if (idColumn < 0 || indexes.contains(-1))
        return table;
    // Sized once: a row a position, ten counts a row.
    table.counts.reserve(r.rows());
    for (int row = 0; row < r.rows(); ++row) {
        QVector<int>& counts = table.counts[r.toInt(row, idColumn)];
        counts.reserve(indexes.size());
        for (int column : indexes)
            counts << r.toInt(row, column);
    }
    return table;
}

QStringList positionCountsTitles()
{
    return {QStringLiteral("Наименование"), QStringLiteral("ДМ"), QStringLiteral("РП"), QStringLiteral("ТС"),
            QStringLiteral("ТСС"), QStringLiteral("ТСГ"), QStringLiteral("ГГС"), QStringLiteral("ИГС"),
            QStringLiteral("ДП"), QStringLiteral("ТП"), QStringLiteral("К")};
}

QVector<int> positionCounts(PGconn* conn, int positionId)
{
    QVector<int> counts;
    const sql::Result r = sql::exec(conn,
        QStringLiteral("select dm_count,rp_count,ts_count,tss_count,tsg_count,ggs_count,igs_count,def_prof_count,"
                       "term_prof_count, contour_count from positions_counts where position_id=%1")
            .arg(positionId));
    // A failed statement, a position without a row and a position with several rows all end in the
    // same empty list, so the caller can't tell them apart.
    if (!r.tuplesOk() || r.rows() != 1 || r.columns() < 1)
        return counts;
    for (int c = 0; c < r.columns(); ++c)
        counts << r.toInt(0, c);
    return counts;
}
