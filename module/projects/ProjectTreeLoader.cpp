#include "projects/ProjectTreeLoader.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ItemData.h"

#include <QFont>
#include <QStandardItem>

namespace {

RowsRead<QVector<ProjectTreeNode>> readLevel(PGconn* conn, const QString& statement, int level, int textColumn,
                                             int appearenceColumn)
{
    const sql::Result r = sql::exec(conn, statement);
    if (!r.tuplesOk())
        return RowsRead<QVector<ProjectTreeNode>>::refusedBy(conn, r);
    QVector<ProjectTreeNode> nodes;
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

} // namespace

RowsRead<QVector<ProjectTreeNode>> loadProjectTree(PGconn* conn)
{
    RowsRead<QVector<ProjectTreeNode>> projects =
        readLevel(conn, QStringLiteral("SELECT project_id, name, owner, location, code FROM projects;"), 0, 1, -1);
    if (!projects)
        return projects;
    // The first level refused ends the read: every later one would wait or fail alike.
    const auto below = [conn](ProjectTreeNode& parent, const QString& statement, int level) {
        RowsRead<QVector<ProjectTreeNode>> children = readLevel(conn, statement.arg(parent.id), level, 2, 3);
        if (children)
            parent.children = *children;
        return children;
    };
    for (ProjectTreeNode& project : *projects) {
        const auto objects = below(project,
            QStringLiteral("SELECT object_id,project_id,object,appearence FROM objects WHERE project_id=%1 ORDER BY appearence"), 1);
        if (!objects)
            return objects.refusal();
        for (ProjectTreeNode& object : project.children) {
            const auto subobjects = below(object,
                QStringLiteral("SELECT subobject_id, object_id,subobject,appearence FROM subobjects WHERE object_id=%1  ORDER BY appearence"), 2);
            if (!subobjects)
                return subobjects.refusal();
            for (ProjectTreeNode& subobject : object.children) {
                const auto positions = below(subobject,
                    QStringLiteral("SELECT position_id,subobject_id,position,appearence FROM positions WHERE subobject_id=%1  ORDER BY appearence"), 3);
                if (!positions)
                    return positions.refusal();
            }
        }
    }
    return projects;
}

QVector<ProjectTreeNode> shownProjectTree(const RowsRead<QVector<ProjectTreeNode>>& read)
{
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

RowsRead<bool> positionCountsAvailable(PGconn* conn)
{
    const sql::Result r = sql::exec(conn, QStringLiteral("select * from positions_counts"));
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
    if (r.rows() == 0)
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
