#include "projects/ProjectTreeLoader.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ItemData.h"

#include <QFont>
#include <QStandardItem>

namespace {

QVector<ProjectTreeNode> readLevel(PGconn* conn, const QString& statement, int level, int textColumn,
                                   int appearenceColumn)
{
    QVector<ProjectTreeNode> nodes;
    const sql::Result r = sql::exec(conn, statement);
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
        ProjectTreeNode n;
        n.id = r.toInt(i, 0);
        n.text = r.text(i, textColumn);
        n.level = level;
        n.appearence = appearenceColumn < 0 ? 0 : r.toInt(i, appearenceColumn);
        nodes << n;
    }
    return nodes;
}

} // namespace

QVector<ProjectTreeNode> loadProjectTree(PGconn* conn)
{
    QVector<ProjectTreeNode> projects =
        readLevel(conn, QStringLiteral("SELECT project_id, name, owner, location, code FROM projects;"), 0, 1, -1);
    for (ProjectTreeNode& project : projects) {
        project.children = readLevel(conn,
            QStringLiteral("SELECT object_id,project_id,object,appearence FROM objects WHERE project_id=%1 ORDER BY appearence")
                .arg(project.id), 1, 2, 3);
        for (ProjectTreeNode& object : project.children) {
            object.children = readLevel(conn,
                QStringLiteral("SELECT subobject_id, object_id,subobject,appearence FROM subobjects WHERE object_id=%1  ORDER BY appearence")
                    .arg(object.id), 2, 2, 3);
            for (ProjectTreeNode& subobject : object.children) {
                subobject.children = readLevel(conn,
                    QStringLiteral("SELECT position_id,subobject_id,position,appearence FROM positions WHERE subobject_id=%1  ORDER BY appearence")
                        .arg(subobject.id), 3, 2, 3);
            }
        }
    }
    return projects;
}

void appendProjectTreeItems(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                            const std::function<QStandardItem*(const ProjectTreeNode&)>& makeItem)
{
    for (const ProjectTreeNode& node : nodes) {
        QStandardItem* item = makeItem(node);
        appendProjectTreeItems(item, node.children, makeItem);
        parent->appendRow(item);
    }
}

QStandardItem* projectTreeItem(const ProjectTreeNode& node, const ProjectContext& ctx)
{
    auto* item = new QStandardItem(node.text);
    item->setData(node.id, kItemIdRole);
    item->setData(QVariant::fromValue(ItemData{node.id, node.level, node.appearence}), kItemDataRole);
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
    all->setData(QVariant::fromValue(ItemData{-1, 0, 0}), kItemDataRole);
    return all;
}

void appendProjectTreeRows(QStandardItem* parent, const QVector<ProjectTreeNode>& nodes,
                           const std::function<QList<QStandardItem*>(const ProjectTreeNode&)>& makeRow)
{
    for (const ProjectTreeNode& node : nodes) {
        const QList<QStandardItem*> row = makeRow(node);
        if (row.isEmpty())
            continue;
        appendProjectTreeRows(row.first(), node.children, makeRow);
        parent->appendRow(row);
    }
}

bool positionCountsAvailable(PGconn* conn)
{
    const sql::Result r = sql::exec(conn, QStringLiteral("select * from positions_counts"));
    return r.tuplesOk() && r.rows() > 0;
}

PositionCountsTable readPositionCountsTable(PGconn* conn)
{
    static const char* const columns[] = {"dm_count",  "rp_count",  "ts_count",       "tss_count",       "tsg_count",
                                          "ggs_count", "igs_count", "def_prof_count", "term_prof_count", "contour_count"};
    PositionCountsTable table;
    const sql::Result r = sql::exec(conn, QStringLiteral("select * from positions_counts"));
    if (!r.tuplesOk() || r.rows() == 0)
        return table;
    table.available = true;
    QVector<int> indexes;
    for (const char* name : columns)
        indexes << PQfnumber(r.get(), name);
    const int idColumn = PQfnumber(r.get(), "position_id");
    if (idColumn < 0 || indexes.contains(-1))
        return table;
    for (int row = 0; row < r.rows(); ++row) {
        QVector<int>& counts = table.counts[r.toInt(row, idColumn)];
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
    if (!r.tuplesOk() || r.rows() != 1 || r.columns() < 1)
        return counts;
    for (int c = 0; c < r.columns(); ++c)
        counts << r.toInt(0, c);
    return counts;
}
