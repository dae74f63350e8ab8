#include "kinds/geology/IGSGeology.h"
#include "core/DateText.h"

#include "core/Sql.h"
#include "measures/FieldNumber.h"

#include <QVariant>
#include <QVector>
#include <cmath>

namespace {

QVector<QVariant> values(const IGSGeology& g, int elementId)
{
    return {elementId, g.description,
            g.drillingDate.isValid() ? QVariant(g.drillingDate.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(),
            !g.hasLevel()  ? QVariant()
            : g.levelTyped ? QVariant(QString::number(g.groundWaterLevel, 'f', 2))
                           : QVariant(QString::number(g.groundWaterLevel, 'g', 17))};
}

} // namespace

bool IGSGeology::load(PGconn* conn, int elementId)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("select geology_id,description, drilling_date, ground_water_level  from igs_geology_elements "
                       "where element_id=$1"),
        {elementId});
    if (!r.tuplesOk())
        return false;
    if (r.rows() < 1)
        return true;
    // NULL values are not set, also in a record loaded before.
    geologyId = r.toInt(0, 0);
    description = r.text(0, 1);
    drillingDate = r.isNull(0, 2) ? QDate() : datetext::fromServer(r.text(0, 2));
    groundWaterLevel = r.isNull(0, 3) ? std::numeric_limits<double>::infinity() : r.toDouble(0, 3);
    levelTyped = false;
    return true;
}

bool IGSGeology::findId(PGconn* conn, int elementId)
{
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("select geology_id from igs_geology_elements where element_id=$1"), {elementId});
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    geologyId = r.toInt(0, 0);
    return true;
}

bool IGSGeology::insert(PGconn* conn, int elementId, QString* error)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("insert into igs_geology_elements(element_id,description, drilling_date, ground_water_level) "
                       "values ($1,$2,$3,$4) returning geology_id;"),
        values(*this, elementId));
    if (!r.tuplesOk() || r.rows() < 1) {
        *error = r.error();
        return false;
    }
    geologyId = r.toInt(0, 0);
    return true;
}

bool IGSGeology::update(PGconn* conn, int elementId, QString* error)
{
    QVector<QVariant> params = values(*this, elementId);
    params << geologyId;
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("update igs_geology_elements set (element_id,description, drilling_date, ground_water_level) = "
                       "($1,$2,$3,$4) where geology_id=$5;"),
        params);
    if (!r.commandOk()) {
        *error = r.error();
        return false;
    }
    return true;
}

QString IGSGeology::levelText(double level)
{
    return std::isinf(level) ? QString() : QString::number(level, 'f', 2);
}

bool IGSGeology::takeLevelField(const QString& text)
{
    const QString shown = levelText(groundWaterLevel);
    if (text.trimmed().isEmpty()) {
        // An emptied field unsets the level.
        if (text != shown) {
            groundWaterLevel = std::numeric_limits<double>::infinity();
            levelTyped = true;
        }
        return true;
    }
    FieldNumber level;
    if (!readFieldNumber(text, shown, groundWaterLevel, &level))
        return false;
    if (level.typed) {
        groundWaterLevel = level.value;
        levelTyped = true;
    }
    return true;
}
