/*
 * Reads, inserts and updates one positions_attributes row, where an unset measure is +inf in
 * memory. A read or a successful write ends by keeping the row's values as SQL literals, and
 * update() compares the current values with that snapshot to write only what changed. The column
 * lists and the value list are matched by position alone, so their orders must stay in step.
 * Measures pass through text both ways: parseOptionalNumber on the way in, sqlNumber on the way
 * out. The text getters at the end serve display and show an unset measure as an empty string.
 */
#include "projects/PositionAttributes.h"

#include "core/DecimalValue.h"
#include "core/LoadedRow.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <cmath>

namespace {

// A norm as entered, with at least `decimals` places: 2.005 cm is never
// printed "2.00", nor 0.001 cm "0.00".
QString fixedOrEmpty(double v, int decimals)
{
    // isinf is true for both signs, so a stored minus infinity shows as empty too.
    return std::isinf(v) ? QString() : DecimalValue::of(v).text(decimals);
}

// Doubles go out with every digit they hold, so a value read and written
// again stays the same; +inf becomes "inf".
QString sqlNumber(double v)
{
    // 17 significant digits are enough to restore any double exactly: 0.1 goes out as
    // 0.10000000000000001 and reads back as the same value. Fewer digits could make an untouched
    // value drift on a round trip.
    return QString::number(v, 'g', 17);
}

// read() takes these columns by index, attr_id at 0 to base_depth at 11, so a column added or
// moved here shifts the indexes there.
const char* const kColumns =
    "attr_id, position_id, temperature_deep_min, temperature_deep_max, temperature_h, relativediff, "
    "averagediff, roll, constr_height, norm_id,temperature_bf,base_depth";

// The values an insert writes, $1 to $11: the position, the norms and the
// depth; an update has the row's attr_id as $10 between them.
QVector<QVariant> writtenValues(const PositionAttributes& a, bool withAttrId = false)
{
    // This order is repeated in kWrittenColumns and in the column list of insert(). A value out of
    // step would go into its neighbour's column, and the server would accept it where both are
    // numbers.
    QVector<QVariant> values = {QString::number(a.position_id), sqlNumber(a.temperature_deep_min),
                                sqlNumber(a.temperature_deep_max), sqlNumber(a.temperature_h),
                                sqlNumber(a.relativediff), sqlNumber(a.averagediff), sqlNumber(a.roll),
                                sqlNumber(a.constr_height), QString::number(a.norm_id),
                                sqlNumber(a.temperature_bf), sqlNumber(a.base_depth)};
    if (withAttrId)
        values.insert(9, QString::number(a.attr_id));
    return values;
}

// The columns of writtenValues, in order.
const QStringList kWrittenColumns = {
    QStringLiteral("position_id"), QStringLiteral("temperature_deep_min"), QStringLiteral("temperature_deep_max"),
    QStringLiteral("temperature_h"), QStringLiteral("relativediff"), QStringLiteral("averagediff"),
    QStringLiteral("roll"), QStringLiteral("constr_height"), QStringLiteral("norm_id"),
    QStringLiteral("temperature_bf"), QStringLiteral("base_depth")};

// Values are compared in the form they are written in, so the snapshot and the current state must
// both come from here. Entry i belongs to column i of kWrittenColumns.
QStringList writtenLiterals(const PositionAttributes& a)
{
    QStringList literals;
    for (const QVariant& v : writtenValues(a))
        literals << sql::literal(projectContext().connection(), v.toString());
    return literals;
}

} // namespace

// Plain conversion is tried first and the server's words for infinity only after it fails. Text
// that is neither falls through to the last return, so "abc" and an empty text both give +inf and
// a caller can't tell them apart from the result.
double parseOptionalNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        return v;
    // The server writes infinite doubles as words.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("infinity") || t == QLatin1String("+infinity"))
        return std::numeric_limits<double>::infinity();
    // The negative word needs its own case, as the final return would turn it into +inf.
    if (t == QLatin1String("-infinity") || t == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::infinity();
}

// Passes attr id -1, which read() ignores once a position id is given. Only a refusal is handed on
// as such; when no row is found the default object is returned, with its measures unset and loaded
// false.
RowsRead<PositionAttributes> PositionAttributes::readOfPosition(int positionId)
{
    PositionAttributes attributes;
    const RowsRead<bool> found = attributes.read(-1, positionId);
    if (!found)
        return found.refusal();
    return attributes;
}

// The position id wins when both ids are given: read(7, 5) selects by position_id = 5 and never
// looks at 7. Fields are assigned only after the query has succeeded with one row, which is what
// keeps the object unchanged on the other paths.
RowsRead<bool> PositionAttributes::read(int attrId, int positionId)
{
    const QString statement = positionId != -1
        ? QStringLiteral("select %1 from positions_attributes where position_id = %2")
              .arg(QLatin1String(kColumns), QString::number(positionId))
        : QStringLiteral("select %1 from positions_attributes where attr_id = %2")
              .arg(QLatin1String(kColumns), QString::number(attrId));
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    // Several rows count as not found as well, so no row is picked arbitrarily from duplicates.
    if (r.rows() != 1)
        return false;
    attr_id = r.toInt(0, 0);
    position_id = r.toInt(0, 1);
    temperature_deep_min = parseOptionalNumber(r.text(0, 2));
    temperature_deep_max = parseOptionalNumber(r.text(0, 3));
    temperature_h = parseOptionalNumber(r.text(0, 4));
    relativediff = parseOptionalNumber(r.text(0, 5));
    averagediff = parseOptionalNumber(r.text(0, 6));
    roll = parseOptionalNumber(r.text(0, 7));
    constr_height = parseOptionalNumber(r.text(0, 8));
    norm_id = r.toInt(0, 9);
    temperature_bf = parseOptionalNumber(r.text(0, 10));
    base_depth = parseOptionalNumber(r.text(0, 11));
    // A row without a base depth takes the deep maximum: with temperature_deep_max 3.5 and a NULL
    // base_depth, the field becomes 3.5. It is a copy, so changing the maximum later does not move
    // it.
    if (std::isinf(base_depth))
        base_depth = temperature_deep_max;
    loaded = true;
    // Taken after the base depth fallback, so the substituted depth counts as already stored and a
    // later update() does not write it by itself.
    m_storedValues = writtenLiterals(*this);
    return true;
}

// An id of -1 drops out of the condition: exists(-1, 5) asks by position, exists(7, -1) by attr
// id, and exists(7, 5) requires both in the same row.
RowsRead<bool> PositionAttributes::exists(int attrId, int positionId) const
{
    QString statement;
    if (positionId == -1)
        statement = QStringLiteral("select attr_id, position_id  from positions_attributes where attr_id = %1")
                        .arg(attrId);
    else if (attrId == -1)
        statement = QStringLiteral("select attr_id, position_id  from positions_attributes where position_id = %1")
                        .arg(positionId);
    else
        statement = QStringLiteral("select attr_id, position_id  from positions_attributes where position_id = %1 and attr_id=%2")
                        .arg(QString::number(positionId), QString::number(attrId));
    // Asked inside the save's transaction: a refusal leaves it usable to name who holds the table.
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execKeepingTransaction(conn, statement);
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    // Two rows for one position answer false, just like none.
    return r.rows() == 1;
}

// The statement returns the new attr_id, so success is a result with one row, not a bare command
// status. On failure attr_id, loaded and the snapshot keep their old values.
bool PositionAttributes::insert()
{
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("insert into positions_attributes (position_id, temperature_deep_min,temperature_deep_max,"
                       "temperature_h,relativediff,averagediff,roll,constr_height,norm_id,temperature_bf,base_depth)"
                       "values ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11) returning attr_id"),
        writtenValues(*this));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    attr_id = r.toInt(0, 0);
    loaded = true;
    // From here update() compares with what was just inserted.
    m_storedValues = writtenLiterals(*this);
    return true;
}

// The row is addressed by attr_id, so it must have come from read() or insert() first. The
// literals are taken once, before the statement runs, and the same list then becomes the snapshot.
bool PositionAttributes::update()
{
    const QStringList now = writtenLiterals(*this);
    const QString statement =
        LoadedRow::updateSql(QStringLiteral("positions_attributes"), changedColumns(kWrittenColumns, m_storedValues, now),
                             QStringLiteral("attr_id = ") + QString::number(attr_id));
    // An empty statement means no column differs and counts as success. A failure leaves the
    // snapshot alone, so the next call tries the same columns again.
    if (!statement.isEmpty() && !sql::exec(projectContext().connection(), statement).commandOk())
        return false;
    loaded = true;
    m_storedValues = now;
    return true;
}

QString PositionAttributes::deepMinText() const { return fixedOrEmpty(temperature_deep_min, 2); }
QString PositionAttributes::deepMaxText() const { return fixedOrEmpty(temperature_deep_max, 2); }
QString PositionAttributes::temperatureHText() const { return fixedOrEmpty(temperature_h, 2); }
// Six places at least here and for roll, against two for the other measures: two would pad less
// than these small differences are shown with.
QString PositionAttributes::relativeDiffText() const { return fixedOrEmpty(relativediff, 6); }
QString PositionAttributes::averageDiffText() const { return fixedOrEmpty(averagediff, 2); }
QString PositionAttributes::rollText() const { return fixedOrEmpty(roll, 6); }
QString PositionAttributes::constrHeightText() const { return fixedOrEmpty(constr_height, 2); }
