#include "projects/ProjectTreeLoader.h"

#include "core/Sql.h"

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
