#include "measures/KindInspectionRecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

KindInspectionRecord::KindInspectionRecord(const InspectionTableSpec& spec)
    : state_id(projectContext().defaultStateId()), m_spec(spec)
{
}

KindInspectionRecord::~KindInspectionRecord() = default;

QString KindInspectionRecord::textLiteral(const QString& text)
{
    return sql::literal(projectContext().connection(), text);
}

QString KindInspectionRecord::numberLiteral(double value)
{
    // Four decimals as the statements give them; a stored value with more
    // digits (kept as loaded, never rounded by the sheet) goes in full.
    const QString fixed = QString::number(value, 'f', 4);
    const QString text = fixed.toDouble() == value ? fixed : QString::number(value, 'g', 17);
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool KindInspectionRecord::load(int inspectId)
{
    const sql::Result r = sql::exec(projectContext().connection(), m_spec.loadQuery.arg(inspectId));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    this->inspectId = r.toInt(0, 0);
    elementId = r.toInt(0, 1);
    loadElementName(elementId);
    cycleId = r.toInt(0, 2);
    readColumns(r, 3);
    loaded = true;
    return true;
}

bool KindInspectionRecord::loadElementName(int id)
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select element_name from %1 where element_id=%2")
                                        .arg(m_spec.elementTable)
                                        .arg(id));
    if (!r.tuplesOk())
        return false;
    elementName = r.rows() > 0 ? r.text(0, 0) : QString();
    return true;
}

bool KindInspectionRecord::findForCycle(int cycle)
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select cycle_id,inspect_id from %1 where cycle_id=%2 and element_id=%3")
                                        .arg(m_spec.table)
                                        .arg(cycle)
                                        .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    // Two sheets of one element in one cycle (a damaged database): the lowest id is the one found.
    int lowest = r.toInt(0, 1);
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
    return fill(m_spec.updateTemplate, statementValues() << QString::number(inspectId));
}

bool KindInspectionRecord::insert(QString* error)
{
    const sql::Result r = sql::exec(projectContext().connection(), insertSql());
    if (!r.tuplesOk() || r.rows() < 1) {
        if (error)
            *error = r.error();
        return false;
    }
    inspectId = r.toInt(0, 0);
    return true;
}

bool KindInspectionRecord::update(QString* error)
{
    const sql::Result r = sql::exec(projectContext().connection(), updateSql());
    if (!r.commandOk() && error)
        *error = r.error();
    return r.commandOk();
}

bool KindInspectionRecord::remove(QString* error)
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("delete from %1 where inspect_id=%2").arg(m_spec.table).arg(inspectId));
    if (!r.commandOk() && error)
        *error = r.error();
    return r.commandOk();
}
