/*
 * Translates edits of the project tree into SQL, with the level of a row choosing the table and
 * columns. Most edits look these up in treeTable and go through runWrite, which passes on the
 * server's message. Inserting a child uses statements of its own, picked by the parent's level,
 * because it needs the new id and order back. What hangs on a position is counted in single
 * queries, so a deletion can be described beforehand.
 */
#include "palettes/ProjectTreeStatements.h"

#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "elements/SqlTransaction.h"

namespace {

// The table, name column, id column and parent column of each level.
struct TreeTable
{
    const char* table;
    const char* name;
    const char* id;
    const char* parent;
};

// PostgreSQL cannot bind table or column names as parameters, so they are pasted into the
// statements from this fixed list, while values go in as $1 and $2. Null for a level outside 0 to
// 3.
const TreeTable* treeTable(int level)
{
    static const TreeTable tables[] = {
        {"projects", "name", "project_id", nullptr},
        {"objects", "object", "object_id", "project_id"},
        {"subobjects", "subobject", "subobject_id", "object_id"},
        {"positions", "position", "position_id", "subobject_id"},
    };
    return level >= 0 && level <= 3 ? &tables[level] : nullptr;
}

// The error text is written on failure alone and may be null; after success it keeps what it held.
bool runWrite(PGconn* conn, const QString& statement, const QVector<QVariant>& params, QString* error)
{
    const sql::Result r = sql::execParams(conn, statement, params);
    if (!r.ok() && error)
        *error = r.error();
    return r.ok();
}

} // namespace

bool renameTreeRow(PGconn* conn, int level, int id, const QString& name, QString* error)
{
    const TreeTable* t = treeTable(level);
    // An unknown level returns without touching the error text, so the caller may find it empty.
    if (!t)
        return false;
    // For level 3 this gives UPDATE positions SET position=$1 WHERE position_id=$2.
    return runWrite(conn, QStringLiteral("UPDATE %1 SET %2=$1 WHERE %3=$2").arg(t->table, t->name, t->id),
                    {name, id}, error);
}

bool insertTreeChild(PGconn* conn, const ItemData& parent, NewTreeChild* child)
{
    static const char* const statements[] = {
        "INSERT INTO objects(project_id,object) VALUES ($1,'Новый объект') RETURNING object_id,appearence ",
        "INSERT INTO subobjects(object_id,subobject) VALUES ($1,'Новый подобъект') RETURNING subobject_id,appearence ",
        "INSERT INTO positions(subobject_id,position) VALUES ($1,'Новая позиция') RETURNING position_id, appearence",
    };
    static const char* const texts[] = {"Новый объект", "Новый подобъект", "Новая позиция"};
    // The parent's level indexes the three arrays, so this check must come before any of them is
    // used.
    if (parent.level < 0 || parent.level > 2)
        return false;
    const sql::Result r = sql::execParams(conn, QString::fromUtf8(statements[parent.level]), {parent.id});
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    static const char* const tables[] = {"objects", "subobjects", "positions"};
    // Reached after a successful insert only, so the table is told of rows that really came in.
    sql::rowsAddedTo(conn, QString::fromLatin1(tables[parent.level]), 1);
    // The name is not read back from the row, so these texts must stay equal to the literals in
    // the inserts.
    child->text = QString::fromUtf8(texts[parent.level]);
    // The child is filled on success only. A child of an object (level 1) gets level 2, with its
    // id and appearence taken from the RETURNING columns in that order.
    child->data = ItemData{r.toInt(0, 0), parent.level + 1, r.toInt(0, 1)};
    return true;
}

bool deleteTreeRow(PGconn* conn, int level, int id, QString* error)
{
    const TreeTable* t = treeTable(level);
    if (!t || level == 0)
        return false;
    return runWrite(conn, QStringLiteral("DELETE FROM %1 WHERE %2=$1").arg(t->table, t->id), {id}, error);
}

bool positionHasElements(PGconn* conn, int positionId)
{
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select (select count(element_id) from dm_elements where position_id=$1) as dm_count,"
                       "(select count(element_id) from ts_elements where position_id = $1) as ts_count, "
                       "(select count(element_id) from rp_elements where position_id = $1) as rp_count, "
                       "(select count(element_id) from ggs_elements where position_id = $1) as ggs_count, "
                       "(select count(element_id) from tss_elements where position_id = $1) as tss_count, "
                       "(select count(element_id) from tsg_elements where position_id = $1) as tsg_count, "
                       // Geology wells go with the position too (with their soil layers).
                       "(select count(element_id) from igs_elements where position_id = $1) as igs_count"),
        {positionId});
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    // The query gives one row with a count per kind, and the first count other than 0 settles the
    // answer.
    for (int c = 0; c < r.columns(); ++c) {
        if (r.toInt(0, c) != 0)
            return true;
    }
    return false;
}

PositionContents positionContents(PGconn* conn, int positionId)
{
    PositionContents contents;
    static const char* const kinds[] = {"dm", "ts", "rp", "ggs", "tss", "tsg", "igs"};
    QStringList names, counts;
    for (const char* kind : kinds) {
        const QString k = QString::fromLatin1(kind);
        // The list's size before the append becomes k, 0 for dm up to 6 for igs, which keeps the
        // names in the order of kinds.
        names << QStringLiteral("(select element_name, %1 as k, element_id from %2_elements where position_id = $1)")
                     .arg(names.size())
                     .arg(k);
        counts << QStringLiteral("(select count(*) from %1_elements where position_id = $1)").arg(k);
    }
    QStringList measures, sheets;
    for (const char* kind : kinds) {
        const QString k = QString::fromLatin1(kind);
        // For igs no measurements or inspection sheets are counted; its rows add to the elements
        // and names alone.
        if (k == QLatin1String("igs"))
            continue;
        measures << QStringLiteral("(select count(*) from %1_meas m join %1_elements e using (element_id) where "
                                   "e.position_id = $1)").arg(k);
        sheets << QStringLiteral("(select count(*) from %1_inspection i join %1_elements e using (element_id) where "
                                 "e.position_id = $1)").arg(k);
    }
    // The inner select cuts the joined names to ten in order of kind and id. The outer string_agg
    // repeats that order, since an aggregate does not promise to keep its input's order.
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("select %1, %2, %3, (select string_agg(element_name, E'\n' order by k, element_id) from "
                       "(select * from (%4) u order by k, element_id limit 10) f)")
            .arg(counts.join(QStringLiteral(" + ")), measures.join(QStringLiteral(" + ")),
                 sheets.join(QStringLiteral(" + ")), names.join(QStringLiteral(" union all "))),
        {positionId});
    // Returning here leaves read false, which tells an unanswered query from a position that holds
    // nothing.
    if (!r.tuplesOk() || r.rows() != 1)
        return contents;
    contents.read = true;
    contents.elements = r.toInt(0, 0);
    contents.measurements = r.toInt(0, 1);
    contents.inspections = r.toInt(0, 2);
    // string_agg over no rows gives null, and splitting an empty text would yield one empty name
    // instead of none.
    if (!r.isNull(0, 3))
        contents.firstNames = r.text(0, 3).split(QLatin1Char('\n'));
    return contents;
}

QString positionContentsText(const PositionContents& contents)
{
    QString names = contents.firstNames.join(QStringLiteral(", "));
    // With 12 elements and ten names read, " и еще 2" is added.
    if (contents.elements > contents.firstNames.size())
        names += QStringLiteral(" и еще %1").arg(contents.elements - contents.firstNames.size());
    // All four texts go into one arg call, so a "%2" inside an element's name is not taken for a
    // placeholder.
    return QStringLiteral("%1 (всего %2); измерений %3, листов обследования %4")
        .arg(names, QString::number(contents.elements), QString::number(contents.measurements),
             QString::number(contents.inspections));
}

QVector<TreeParentChoice> possibleTreeParents(PGconn* conn, int level)
{
    QVector<TreeParentChoice> parents;
    const TreeTable* t = treeTable(level - 1);
    // Level 0 asks for table -1 and gets null, but level 4 would find the positions table and
    // needs its own check.
    if (!t || level > 3)
        return parents;
    const sql::Result r = sql::exec(conn, QStringLiteral("SELECT %1, %2 FROM %3").arg(t->id, t->name, t->table));
    // A refused query skips the loop and gives an empty list. The order is not read, so appearence
    // is 0 in each choice.
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        parents << TreeParentChoice{r.text(i, 1), ItemData{r.toInt(i, 0), level - 1, 0}};
    return parents;
}

bool moveTreeRow(PGconn* conn, int level, int id, int parentId, QString* error)
{
    const TreeTable* t = treeTable(level);
    // A project has no parent column and cannot be moved.
    if (!t || !t->parent)
        return false;
    return runWrite(conn, QStringLiteral("UPDATE %1 SET %2=$1 WHERE %3=$2").arg(t->table, t->parent, t->id),
                    {parentId, id}, error);
}

bool swapTreeOrder(PGconn* conn, int level, const ItemData& first, const ItemData& second, QString* error)
{
    const TreeTable* t = treeTable(level);
    if (!t || level == 0)
        return false;
    // With id 5 at order 1 and id 8 at order 2, row 5 gets 2 and row 8 gets 1. The orders come
    // from the caller's ItemData, not from the database, so they must be current.
    const QString update = QStringLiteral("UPDATE %1 SET appearence=$1 WHERE %2=$2").arg(t->table, t->id);
    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        if (error)
            *error = sql::connectionError(conn);
        return false;
    }
    // A refusal of either update returns before the commit.
    if (!runWrite(conn, update, {second.appearence, first.id}, error)
        || !runWrite(conn, update, {first.appearence, second.id}, error))
        return false;
    if (!transaction.commit()) {
        if (error)
            *error = sql::connectionError(conn);
        return false;
    }
    return true;
}
