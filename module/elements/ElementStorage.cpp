// The element record's two database rows: load, insert and update.

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "elements/ElementRecord.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "elements/StoredElementRows.h"

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString noIdMessage(const ElementRecord& r)
{
    return QStringLiteral("Неверный идентификатор элемента \"%1\"").arg(r.attributes.value(QStringLiteral("element_id")));
}

// Why an update found no row as the record read it.
QString staleRowMessage(PGconn* conn, const ElementRecord& rec, int id)
{
    const RowsRead<QHash<int, StoredElementRow>> rows = readStoredElementRows(conn, elementsql::elementTable(rec.kind), {id});
    if (!rows)
        return QStringLiteral("Элемент %1 не записан: его строка не прочитана из базы данных: %2")
            .arg(rec.attributes.value(QStringLiteral("name")), rows.why());
    const auto it = rows->constFind(id);
    // Without a known version the update asked only for the id, so no match means the row is gone.
    if (it == rows->cend() && rec.rowVersion < 0)
        return QStringLiteral("Элемент %1 не найден в базе данных").arg(id);
    return changedByAnotherUserText(rec.attributes.value(QStringLiteral("name")), it == rows->cend() ? nullptr : &*it);
}

// What the insert methods vary. They fill it with brace lists, so the order of the fields matters:
// swapping height and e would still compile and store each in the other's column.
struct InsertValues
{
    double height;
    int position;
    double e;
    int catalog;
};

} // namespace

// kind has to be set before the call, since it selects the tables. Anything but exactly one row is
// a failure; the record then keeps what it held, apart from layer, which is set before the query.
bool ElementRecord::loadFromDb(int id)
{
    if (kind == NoElementKind)
        return false;
    if (elementsql::elementTable(kind).isEmpty())
        return false;
    layer = familyLayer(kindFamily(kind));
    ProjectContext& ctx = projectContext();
    const sql::Result r = sql::exec(ctx.connection(), elementsql::load(kind, id));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    loadFromRow(r, 0);
    return true;
}

// The column numbers follow the select lists in ElementStatements.cpp, and kind has to be set here
// too.
void ElementRecord::loadFromRow(const sql::Result& r, int row)
{
    layer = familyLayer(kindFamily(kind));
    setAttribute(QStringLiteral("element_id"), r.text(row, 0));
    setAttribute(QStringLiteral("name"), r.text(row, 1));
    stateId = r.text(row, 2);
    // Numbers are read from the cells' bytes (0 for what is no number): a text
    // for each would cost a conversion and an allocation, for every row of a
    // preview of many elements.
    colorIndex = r.toInt(row, 3);
    x = r.toDouble(row, 4);
    y = r.toDouble(row, 5);
    const QString zText = r.text(row, 6);
    setAttribute(QStringLiteral("rp_z"), zText);
    setAttribute(QStringLiteral("z"), zText);
    z = r.toDouble(row, 6);
    h = r.toDouble(row, 7);
    setAttribute(QStringLiteral("h"), r.text(row, 7));
    blockRotation = r.toDouble(row, 8);
    // Column 9, marker_rotation, is passed over; the statements that write it take it from
    // markerRotation().
    scale = r.toDouble(row, 10);
    parseDynProps(r.text(row, 11));
    positionId = r.toInt(row, 12);
    bool versioned = false;
    // The version is the last column in either select list, 13 for plain kinds and 15 for TSG. One
    // that is no number becomes -1, and updates then go without the version check.
    const qint64 version = r.text(row, r.columns() - 1).toLongLong(&versioned);
    rowVersion = versioned ? version : -1;
    // A plain row has 14 columns and a TSG row 16, so only a TSG row has e and the catalogue id to
    // read.
    if (r.columns() > 14) {
        e = r.toDouble(row, 13);
        setAttribute(QStringLiteral("de"), r.text(row, 13));
        catalogId = r.toInt(row, 14);
    }
}

namespace {

// Writes the element row and its props row together. On success the record's
// "element_id" holds the new id; on failure nothing is written, the attribute
// keeps its text and the server's message goes to error.
int insertRows(ElementRecord& rec, const InsertValues& v, QString* error)
{
    setError(error, QString());
    if (elementsql::elementTable(rec.kind).isEmpty())
        return -1;
    ProjectContext& ctx = projectContext();
    PGconn* conn = ctx.connection();
    const QString insert = elementsql::elementInsert(conn, rec, v.height, v.position, v.e, v.catalog, ctx.defaultStateId());

    SqlTransaction tx(conn);
    if (!tx.isOpen()) {
        setError(error, tx.refusal().words);
        return -1;
    }
    const sql::Result row = sql::exec(conn, insert);
    int id = -1;
    // The insert counts only if it returned a readable id, as the props row is keyed by it.
    if (!row.tuplesOk() || row.rows() < 1 || !parseElementIdText(row.text(0, 0), &id)) {
        tx.rollback();
        setError(error, serverRefusal(conn, row).words);
        return -1;
    }
    sql::rowsAddedTo(conn, elementsql::elementTable(rec.kind), 1);

    // The version the new row got, for its block.
    const sql::Result version = sql::execParams(
        conn, QStringLiteral("SELECT row_version FROM %1 WHERE element_id = $1")
                  .arg(sql::identifier(conn, elementsql::elementTable(rec.kind))), {id});
    // Kept, like previousId below, to put the record back if the props row or the commit fails: it
    // must not carry the id or version of a row that was undone.
    const qint64 previousVersion = rec.rowVersion;
    rec.rowVersion = version.tuplesOk() && version.rows() == 1 ? version.text(0, 0).toLongLong() : -1;

    const QString previousId = rec.attributes.value(QStringLiteral("element_id"));
    rec.setAttribute(QStringLiteral("element_id"), elementIdText(id));
    const QString props = elementsql::propsInsert(conn, rec, id);
    const sql::Result propsRow = sql::exec(conn, props);
    // The commit is tried only once the props row is in. The message follows the same test: the
    // commit's refusal if the props statement passed, else that statement's own.
    if (!propsRow.commandOk() || !tx.commit()) {
        const QString message =
            propsRow.commandOk() ? tx.refusal().words : serverRefusal(conn, propsRow).words;
        tx.rollback();
        rec.setAttribute(QStringLiteral("element_id"), previousId);
        rec.rowVersion = previousVersion;
        setError(error, message);
        return -1;
    }
    return id;
}

// The element row goes first, because its row count tells whether the record is still current; the
// props row is written only after that, and one commit covers both.
bool updateRows(ElementRecord& rec, bool withPosition, QString* error)
{
    setError(error, QString());
    if (elementsql::elementTable(rec.kind).isEmpty())
        return false;
    int id = 0;
    if (!rec.elementId(&id)) {
        setError(error, noIdMessage(rec));
        return false;
    }
    PGconn* conn = projectContext().connection();
    SqlTransaction tx(conn);
    if (!tx.isOpen()) {
        setError(error, tx.refusal().words);
        return false;
    }
    // Only while the row is as the record read it: a row another user changed
    // since stays theirs.
    QString update = elementsql::elementUpdate(conn, rec, id, withPosition);
    // With id 42 and version 7 the statement ends in WHERE element_id = 42 AND row_version = 7
    // RETURNING row_version. A record with version -1 is matched by its id alone.
    if (rec.rowVersion >= 0)
        update += QStringLiteral(" AND row_version = ") + QString::number(rec.rowVersion);
    const sql::Result row = sql::exec(conn, update + QStringLiteral(" RETURNING row_version"));
    if (!row.tuplesOk()) {
        // Said once undone, when who holds what the update waited for can be asked.
        tx.rollback();
        setError(error, serverRefusal(conn, row).words);
        return false;
    }
    // The statement ran but matched nothing, so there is no server error to report; the row is
    // read again to tell what became of it.
    if (row.rows() != 1) {
        setError(error, staleRowMessage(conn, rec, id));
        return false;
    }
    // RETURNING gives the value after the update. It reaches the record only after the commit, so
    // a failed save leaves the record with the version it had read.
    const qint64 written = row.text(0, 0).toLongLong();
    const sql::Result props = sql::exec(conn, elementsql::propsUpdate(conn, rec, id));
    if (!props.commandOk()) {
        setError(error, serverRefusal(conn, props).words);
        return false;
    }
    if (!tx.commit()) {
        setError(error, tx.refusal().words);
        return false;
    }
    rec.rowVersion = written;
    return true;
}

} // namespace

// Returns the new id, or -1. The project's current catalogue and an e of 0 are passed for any
// kind, but elementInsert writes them only for TSG kinds.
int ElementRecord::insertIntoDb(double height, QString* error)
{
    ProjectContext& ctx = projectContext();
    return insertRows(*this, {height, ctx.currentPositionId(), 0, ctx.currentTsgCatalogId()}, error);
}

int ElementRecord::insertTsgIntoDb(double height, double eValue, int catalog, QString* error)
{
    return insertRows(*this, {height, projectContext().currentPositionId(), eValue, catalog}, error);
}

int ElementRecord::insertTsgIntoDbForPosition(double height, double eValue, int catalog, int position, QString* error)
{
    return insertRows(*this, {height, position, eValue, catalog}, error);
}

int ElementRecord::insertIntoDbForPosition(double height, int position, QString* error)
{
    return insertRows(*this, {height, position, 0, projectContext().currentTsgCatalogId()}, error);
}

// Success also renews rowVersion, so the same record can be saved again without being taken for
// stale.
bool ElementRecord::updateInDb(QString* error) { return updateRows(*this, false, error); }

bool ElementRecord::updateInDbWithPosition(QString* error) { return updateRows(*this, true, error); }
