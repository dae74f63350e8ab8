/*
 * Builds and runs the SQL of one kind's inspection table. The spec supplies the statement texts,
 * while the subclass supplies the values and takes the loaded columns, so both must follow the
 * same column order. Reads go through readWithIds, whole-row writes through runStatement, and the
 * delete through runWithIds. For partial updates, updateColumns and literalValues give matching
 * lists of names and values, from which a caller finds the changes that updateChanged writes. The
 * inspectId field links these steps: read, findInCycle and insert set it, and the updates and the
 * delete address their row by it.
 */
#include "measures/KindInspectionRecord.h"

#include "core/LoadedRow.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "measures/KindMeasure.h"

#include <QRegularExpression>

#include <cmath>

InspectionTableSpec inspectionTableSpec(const QString& code, const QString& loadColumns, const QString& insertColumns,
                                        const QString& updateColumns, const QString& values, bool idsAsParameters)
{
    const QString table = code + QStringLiteral("_inspection");
    // The sheet id takes the number after the last value: "%1,%2,%3" contains three percent signs,
    // so the id becomes %4. This holds as long as each value placeholder occurs once and the
    // numbering has no gaps.
    const QString idPlaceholder = QLatin1Char('%') + QString::number(values.count(QLatin1Char('%')) + 1);
    return {table, code + QStringLiteral("_elements"),
            QStringLiteral("select inspect_id,") + loadColumns + QStringLiteral(" from ") + table +
                (idsAsParameters ? QStringLiteral(" where inspect_id = $1") : QStringLiteral(" where inspect_id = %1")),
            QStringLiteral("insert into ") + table + QStringLiteral(" (") + insertColumns + QStringLiteral(") VALUES (") +
                values + QStringLiteral(")  returning inspect_id"),
            QStringLiteral("update ") + table + QStringLiteral(" set (") + updateColumns + QStringLiteral(") = (") + values +
                QStringLiteral(")  where inspect_id=") + idPlaceholder};
}

InspectionTableSpec inspectionTableSpec(const QString& code, const QString& columns)
{
    QStringList values;
    // One placeholder per column, counted by the commas: "element_id,cycle_id,note" has two, which
    // gives "%1,%2,%3".
    for (int i = 1; i <= columns.count(QLatin1Char(',')) + 1; ++i)
        values << QLatin1Char('%') + QString::number(i);
    return inspectionTableSpec(code, columns, columns, columns, values.join(QLatin1Char(',')), false);
}

QString sheetUnreadText(const QString& why)
{
    return QStringLiteral("Ведомость обследования не прочитана из базы данных: %1.").arg(why);
}

QString elementNameUnreadText(const QString& why)
{
    return QStringLiteral("Имя элемента не прочитано из базы данных: %1.").arg(why);
}

QString sheetNotOpenedText(const QString& unread)
{
    return unread + QStringLiteral(" Окно ведомости не открыто, ничего не изменено.");
}

KindInspectionRecord::KindInspectionRecord(const InspectionTableSpec& spec, const InspectionStatementStyle& style)
    : state_id(projectContext().defaultStateId()), m_spec(spec), m_style(style)
{
}

KindInspectionRecord::~KindInspectionRecord() = default;

void KindInspectionRecord::readInts(const sql::Result& row, int first, std::initializer_list<int*> fields)
{
    for (int* field : fields)
        *field = row.toInt(0, first++);
}

QStringList KindInspectionRecord::intValues(std::initializer_list<int> fields, bool asFlags)
{
    QStringList values;
    for (int field : fields)
        values << QString::number(asFlags && field != 0 ? 1 : field);
    return values;
}

QString KindInspectionRecord::textLiteral(const QString& text)
{
    return sql::literal(projectContext().connection(), text);
}

QString KindInspectionRecord::numberLiteral(double value)
{
    // The text every measurement statement writes: the value's own decimals, never rounded.
    if (!std::isfinite(value))
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + measureValueText(value) + QLatin1Char('\'');
}

QString KindInspectionRecord::idMark(int n) const
{
    return (m_style.idsAsParameters ? QLatin1Char('$') : QLatin1Char('%')) + QString::number(n);
}

namespace {

// A statement with its ids in the text (%1, %2).
QString withIdsInText(const QString& statement, const QVector<QVariant>& ids)
{
    QString text = statement;
    // Each arg call replaces the lowest-numbered mark left, so the ids must come in the order of
    // their marks. With 3 and 17, "cycle_id=%1 and element_id=%2" becomes "cycle_id=3 and
    // element_id=17". Going through toInt lets nothing but a number into the text.
    for (const QVariant& id : ids)
        text = text.arg(id.toInt());
    return text;
}

} // namespace

sql::Result KindInspectionRecord::runWithIds(const QString& statement, const QVector<QVariant>& ids) const
{
    PGconn* conn = projectContext().connection();
    if (m_style.idsAsParameters)
        return sql::execParams(conn, statement, ids);
    return sql::exec(conn, withIdsInText(statement, ids));
}

sql::Result KindInspectionRecord::readWithIds(const QString& statement, const QVector<QVariant>& ids) const
{
    PGconn* conn = projectContext().connection();
    if (m_style.idsAsParameters)
        return sql::execKeepingTransaction(conn, statement, ids);
    return sql::execKeepingTransaction(conn, withIdsInText(statement, ids));
}

sql::Result KindInspectionRecord::runStatement(const QString& statement) const
{
    // The filled statement can still contain $1, $2 marks that came from statementValues; their
    // values are supplied here. A kind without parameters has its texts in the statement already.
    const QVector<QVariant> params = statementParams();
    if (params.isEmpty())
        return sql::exec(projectContext().connection(), statement);
    return sql::execParams(projectContext().connection(), statement, params);
}

RowsRead<bool> KindInspectionRecord::read(int inspectId)
{
    const sql::Result r = readWithIds(m_spec.loadQuery, {inspectId});
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(projectContext().connection(), r);
    // Several rows with the same id also count as not found.
    if (r.rows() != 1)
        return false;
    // The load query fixes the positions: column 0 is inspect_id, 1 element_id and 2 cycle_id, and
    // the kind's own columns start at 3.
    const int element = r.toInt(0, 1);
    // The name is read before anything is taken: refused, the record stays as it was.
    if (const RowsRead<ReadDone> named = loadElementName(element); !named)
        return named.refusal();
    // The parameter hides the member of the same name, hence the explicit this.
    this->inspectId = r.toInt(0, 0);
    elementId = element;
    cycleId = r.toInt(0, 2);
    readColumns(r, 3);
    loaded = true;
    return true;
}

RowsRead<ReadDone> KindInspectionRecord::loadElementName(int id)
{
    const sql::Result r = readWithIds(
        QStringLiteral("select element_name from ") + m_spec.elementTable + QStringLiteral(" where element_id=") + idMark(1),
        {id});
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    elementName = r.rows() > 0 ? r.text(0, 0) : QString();
    return ReadDone{};
}

RowsRead<bool> KindInspectionRecord::findInCycle(int cycle)
{
    QString statement = QStringLiteral("select cycle_id,inspect_id from ") + m_spec.table +
                        QStringLiteral(" where cycle_id=") + idMark(1) + QStringLiteral(" and element_id=") + idMark(2);
    if (m_style.cycleSheetsById)
        statement += QStringLiteral(" order by inspect_id");
    // The order matches the marks above: the cycle is the first id, the element the second. The
    // element is the record's own, so elementId must be set before the search.
    const sql::Result r = readWithIds(statement, {cycle, elementId});
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(projectContext().connection(), r);
    if (r.rows() < 1)
        return false;
    if (m_style.keepIdWithSeveralSheets && r.rows() > 1)
        return true;
    // Two sheets of one element in one cycle (a damaged database): the lowest id is the one found.
    int lowest = r.toInt(0, 1);
    // Rows with the ids 12, 9 and 15 leave 9, whether or not the query sorted them.
    for (int i = 1; i < r.rows(); ++i)
        lowest = qMin(lowest, r.toInt(i, 1));
    inspectId = lowest;
    return true;
}

QString KindInspectionRecord::fill(const QString& statement, const QStringList& values) const
{
    return sql::fillPlaceholders(statement, values);
}

QString KindInspectionRecord::insertSql() const
{
    return fill(m_spec.insertTemplate, statementValues());
}

QString KindInspectionRecord::updateSql() const
{
    // The id is appended after the values and so lands on the template's last placeholder, the one
    // inspectionTableSpec numbered one past them.
    return fill(m_spec.updateTemplate, statementValues() << QString::number(inspectId));
}

QStringList KindInspectionRecord::updateColumns() const
{
    // Captures the text between the parentheses after "set": "set (cycle_id,note) = (%1,%2)"
    // yields "cycle_id,note". The match ends at the first closing parenthesis, so the column list
    // itself must not contain one.
    static const QRegularExpression columns(QStringLiteral("set\\s*\\(([^)]*)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return columnNames(columns.match(m_spec.updateTemplate).captured(1));
}

QStringList KindInspectionRecord::literalValues() const
{
    QStringList values = statementValues();
    const QVector<QVariant> params = statementParams();
    for (QString& value : values) {
        // A value such as $2 stands for the second parameter, so its number less one is the index
        // into params. Putting the literal in its place lets the value be compared, and written by
        // updateChanged, which sends no parameters.
        if (value.startsWith(QLatin1Char('$')))
            value = textLiteral(params.value(value.midRef(1).toInt() - 1).toString());
    }
    return values;
}

bool KindInspectionRecord::updateChanged(const QList<QPair<QString, QString>>& changes, QString* refusal)
{
    // An id of -1 marks a record without a stored row.
    if (m_style.refuseWithoutId && inspectId == -1)
        return false;
    const QString statement =
        LoadedRow::updateSql(m_spec.table, changes, QStringLiteral("inspect_id=") + QString::number(inspectId));
    // No changes means no statement, which counts as success.
    if (statement.isEmpty())
        return true;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    if (!r.commandOk())
        *refusal = writeRefusalText(conn, r);
    return r.commandOk();
}

bool KindInspectionRecord::insert(QString* refusal)
{
    const sql::Result r = runStatement(insertSql());
    // The template's "returning inspect_id" makes a successful insert answer with a row, so this
    // tests for rows where update and remove test commandOk.
    if (!r.tuplesOk() || r.rows() < 1) {
        *refusal = writeRefusalText(projectContext().connection(), r);
        return false;
    }
    inspectId = r.toInt(0, 0);
    return true;
}

bool KindInspectionRecord::update(QString* refusal)
{
    if (m_style.refuseWithoutId && inspectId == -1)
        return false;
    const sql::Result r = runStatement(updateSql());
    if (!r.commandOk())
        *refusal = writeRefusalText(projectContext().connection(), r);
    return r.commandOk();
}

bool KindInspectionRecord::remove(QString* refusal)
{
    if (m_style.refuseWithoutId && inspectId == -1)
        return false;
    // The delete needs nothing but the id, so it follows the kind's id style and does not involve
    // statementParams.
    const sql::Result r =
        runWithIds(QStringLiteral("delete from ") + m_spec.table + QStringLiteral(" where inspect_id=") + idMark(1),
                   {inspectId});
    if (!r.commandOk())
        *refusal = writeRefusalText(projectContext().connection(), r);
    return r.commandOk();
}
