/*
 * Moves one tsg_catalog row between the database and a plain value object. load fills the members
 * by column position; insert and update build their statements from columnValues, whose order must
 * match kColumns. The heat-exchange map lives in a single text column, and the text is remembered
 * at load so that an unchanged map is written back as it was. Statement failures leave their
 * message in m_error for the caller to show.
 */
#include "kinds/tsg/TSGCatalogRecord.h"

#include "core/ServerRefusal.h"

#include "core/DecimalValue.h"
#include "core/LoadedRow.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <QLocale>
#include <QStringList>

namespace {

// A column added here needs its value at the same place in columnValues; insert and update pair
// names with values by position alone.
const QString kColumns = QStringLiteral(
    "(name, note,   condensator_area, condensator_radius, condensatot_eff,  vaporizer_area, vaporizer_length, "
    "vaporizer_radius, vaporizer_eff,   exchanger_area, exchanger_length, exchanger_radius, exchanger_switch,  "
    "heat_exchange_params)");
// Strips the outer parentheses. It must stay below kColumns, because it is built from it during
// static initialisation.
const QStringList kColumnNames = columnNames(kColumns.mid(1, kColumns.size() - 2));

// Every digit the double holds: the shortest text that reads back as it.
QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Parses a number by the C-locale rules, blanks around allowed.
bool cNumber(const QString& text, double* value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

// Why a statement was refused, in the system's words; empty when it ran.
QString refusalOf(const sql::Result& r)
{
    return r.ok() ? QString() : serverRefusal(projectContext().connection(), r).words;
}

} // namespace

bool TSGCatalogRecord::load(int id)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(
        conn, QStringLiteral("select catalog_id, name, note, condensator_area, condensator_radius, condensatot_eff,"
                             "vaporizer_area, vaporizer_length, vaporizer_radius, vaporizer_eff,exchanger_area, "
                             "exchanger_length, exchanger_radius, exchanger_switch,heat_exchange_params from tsg_catalog "
                             "where catalog_id = %1")
                  .arg(id));
    // When the query ran but found no row, refusalOf gives an empty text, so false can come
    // without a message.
    if (!r.tuplesOk() || r.rows() != 1) {
        m_error = refusalOf(r);
        return false;
    }
    catalog_id = r.toInt(0, 0);
    name = r.text(0, 1);
    note = r.text(0, 2);
    double* numbers[] = {&condensator_area, &condensator_radius, &condensatot_eff, &vaporizer_area,
                         &vaporizer_length, &vaporizer_radius,   &vaporizer_eff,   &exchanger_area,
                         &exchanger_length, &exchanger_radius,   &exchanger_switch};
    // Columns 0 to 2 are id, name and note, so the eleven numbers sit at 3 to 13 and the
    // heat-exchange text at 14. The array above follows the order of the select list.
    for (int i = 0; i < 11; ++i)
        *numbers[i] = r.toDouble(0, 3 + i, 0);
    // A null text marks that there is no stored text to reuse. It is set only if the text parses,
    // since otherwise the map would not stand for it.
    m_loadedHeatText = QString();
    if (parseHeatExchange(r.text(0, 14))) {
        m_loadedHeatText = r.text(0, 14);
        m_loadedHeat = heatExchange;
    }
    return true;
}

// Texts pass through sql::literal for quoting; numbers are written with all their digits, so a
// changed double also gives a changed text for update to notice.
QStringList TSGCatalogRecord::columnValues() const
{
    PGconn* conn = projectContext().connection();
    QStringList values{sql::literal(conn, name), sql::literal(conn, note)};
    for (double v : {condensator_area, condensator_radius, condensatot_eff, vaporizer_area, vaporizer_length,
                     vaporizer_radius, vaporizer_eff, exchanger_area, exchanger_length, exchanger_radius,
                     exchanger_switch})
        values << number(v);
    values << sql::literal(conn, heatExchangeText());
    return values;
}

int TSGCatalogRecord::insert()
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral(" insert into tsg_catalog  ") + kColumns + QStringLiteral(" VALUES(") +
                                        columnValues().join(QStringLiteral(", ")) + QStringLiteral(") returning catalog_id"));
    // The returning clause makes a successful insert yield one row, hence tuplesOk here and
    // commandOk in update.
    if (!r.tuplesOk() || r.rows() != 1) {
        m_error = refusalOf(r);
        return -1;
    }
    catalog_id = r.toInt(0, 0);
    return catalog_id;
}

bool TSGCatalogRecord::update(const TSGCatalogRecord* loaded)
{
    const QString key = QStringLiteral("catalog_id=") + QString::number(catalog_id);
    // If only the note differs from loaded, only the note is set, and columns changed elsewhere
    // since the load are not overwritten.
    const QString statement =
        loaded ? LoadedRow::updateSql(QStringLiteral("tsg_catalog"),
                                      changedColumns(kColumnNames, loaded->columnValues(), columnValues()), key)
               : QStringLiteral(" update  tsg_catalog set  ") + kColumns + QStringLiteral(" =  (") +
                     columnValues().join(QStringLiteral(", ")) + QStringLiteral(") where ") + key;
    // Cleared before the early return, so a message from an earlier failure does not survive a
    // call that has nothing to write.
    m_error.clear();
    if (statement.isEmpty())
        return true;
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    m_error = refusalOf(r);
    return r.commandOk();
}

bool TSGCatalogRecord::remove()
{
    // This refusal leaves m_error untouched, as no statement has run.
    if (catalog_id == projectContext().currentTsgCatalogId())
        return false;
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("delete from tsg_catalog where catalog_id=%1").arg(catalog_id));
    m_error = refusalOf(r);
    if (!r.commandOk())
        return false;
    catalog_id = -1;
    return true;
}

bool TSGCatalogRecord::nameExists(const QString& wanted) const
{
    // The name is bound as a parameter and needs no quoting. A failed query counts as not found.
    const sql::Result r = sql::execParams(projectContext().connection(),
                                          QStringLiteral("select catalog_id from  tsg_catalog where name=$1"), {wanted});
    return r.tuplesOk() && r.rows() >= 1;
}

bool TSGCatalogRecord::parseHeatExchange(const QString& text)
{
    // Collected aside so that a bad part leaves heatExchange untouched. "0:12.5|5:20" gives two
    // pairs; "5:20|" fails, as its last part has no colon. A repeated speed keeps its last
    // coefficient.
    QMap<double, double> parsed;
    for (const QString& part : text.split(QLatin1Char('|'))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        double speed = 0, coef = 0;
        if (pieces.size() != 2 || !cNumber(pieces[0], &speed) || !cNumber(pieces[1], &coef))
            return false;
        parsed.insert(speed, coef);
    }
    heatExchange = parsed;
    return true;
}

QString TSGCatalogRecord::heatExchangeText() const
{
    // A loaded "5:20" comes back as "5:20" while the map is unchanged; rebuilt it would read
    // "5.00:20.00" and look like an edit to update.
    if (!m_loadedHeatText.isNull() && heatExchange == m_loadedHeat)
        return m_loadedHeatText;
    QStringList pairs;
    for (auto it = heatExchange.cbegin(); it != heatExchange.cend(); ++it)
        // At least two places, and every place the value was given with (6.125 stays 6.125).
        pairs << decimal::entered(it.key(), 2) + QLatin1Char(':') + decimal::entered(it.value(), 2);
    return pairs.join(QLatin1Char('|'));
}
