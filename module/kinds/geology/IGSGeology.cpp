/*
 * Holds a well's geology row between the database, the fields and back. A caller reads the record,
 * keeps a copy as the baseline, lets the take methods apply the field texts, then calls write with
 * the baseline, which sends the columns that differ. levelTyped links these steps: takeLevelField
 * sets it, write uses it to choose how the level is written, and a successful write clears it.
 */
#include "kinds/geology/IGSGeology.h"
#include "core/DateText.h"

#include "core/Sql.h"
#include "measures/FieldNumber.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cmath>

namespace {

// The text form does not depend on the user's locale. An unset date becomes a null QVariant.
QVariant dateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

// A typed 12.346 is sent as "12.35". A level not typed goes out with 17 significant digits, enough
// to give back the same double.
QVariant levelValue(const IGSGeology& g)
{
    return !g.hasLevel()  ? QVariant()
           : g.levelTyped ? QVariant(QString::number(g.groundWaterLevel, 'f', 2))
                          : QVariant(QString::number(g.groundWaterLevel, 'g', 17));
}

} // namespace

RowsRead<ReadDone> IGSGeology::read(PGconn* conn, int elementId)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("select geology_id,description, drilling_date, ground_water_level  from igs_geology_elements "
                       "where element_id=$1"),
        {elementId});
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    if (r.rows() < 1)
        return ReadDone();
    // NULL values are not set, also in a record loaded before.
    geologyId = r.toInt(0, 0);
    description = r.text(0, 1);
    drillingDate = r.isNull(0, 2) ? QDate() : datetext::fromServer(r.text(0, 2));
    // Infinity is the mark for "not set" that hasLevel tests, so a NULL must not turn into 0,
    // which is a real level.
    groundWaterLevel = r.isNull(0, 3) ? std::numeric_limits<double>::infinity() : r.toDouble(0, 3);
    levelTyped = false;
    return ReadDone();
}

// Unlike read, this touches geologyId alone, so write can call it without losing the edited
// values.
RowsRead<bool> IGSGeology::readId(PGconn* conn, int elementId)
{
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("select geology_id from igs_geology_elements where element_id=$1"), {elementId});
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    if (r.rows() < 1)
        return false;
    geologyId = r.toInt(0, 0);
    return true;
}

bool IGSGeology::write(PGconn* conn, int elementId, const IGSGeology& loaded, QString* error)
{
    QStringList columns;
    QVector<QVariant> params;
    // Adds name and value together, so that placeholder $i belongs to column i.
    const auto change = [&](const char* column, const QVariant& value) {
        columns << QString::fromLatin1(column);
        params << value;
    };
    if (description != loaded.description)
        change("description", description);
    if (drillingDate != loaded.drillingDate)
        change("drilling_date", dateValue(drillingDate));
    // A level typed is written as typed, even when it reads as the stored one.
    if (levelTyped || hasLevel() != loaded.hasLevel() || (hasLevel() && groundWaterLevel != loaded.groundWaterLevel))
        change("ground_water_level", levelValue(*this));
    // Returns before the server is asked, so an unchanged record does not create an empty row.
    if (columns.isEmpty())
        return true;
    // The well's id follows the changed values, and the loop below stops before it. With two
    // changes the placeholders are $1 and $2 and the id is $3.
    params << elementId;
    QStringList placeholders;
    for (int i = 1; i < params.size(); ++i)
        placeholders << QStringLiteral("$%1").arg(i);
    const QString elementParam = QStringLiteral("$%1").arg(params.size());
    // Asked at the time of writing, as the choice between update and insert depends on whether the
    // well has a row now, not when the record was read.
    const RowsRead<bool> stored = readId(conn, elementId);
    if (!stored) {
        *error = stored.why();
        return false;
    }
    if (*stored) {
        // Appended last, so the numbers already given out still hold: with two changes this is $4
        // and the well's id remains $3.
        params << geologyId;
        const sql::Result r = sql::execParams(
            conn,
            QStringLiteral("update igs_geology_elements set (%1) = row(%2) where geology_id=$%3 and element_id=%4;")
                .arg(columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')))
                .arg(params.size())
                .arg(elementParam),
            params);
        if (!r.commandOk()) {
            *error = r.error();
            return false;
        }
        levelTyped = false;  // written: what the record holds is now the stored row's
        return true;
    }
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("insert into igs_geology_elements(%1, element_id) values (%2, %3) returning geology_id;")
            .arg(columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')), elementParam),
        params);
    // "returning" makes the insert answer with a row, so success is tested by tuplesOk and a row
    // count, not by commandOk as in the update.
    if (!r.tuplesOk() || r.rows() < 1) {
        *error = r.error();
        return false;
    }
    geologyId = r.toInt(0, 0);
    levelTyped = false;
    return true;
}

QString IGSGeology::levelText(double level)
{
    return std::isinf(level) ? QString() : QString::number(level, 'f', 2);
}

// The text is compared with what levelText gives for the held level. A stored 12.3456 shows as
// "12.35"; that text left alone keeps 12.3456, while a newly typed number replaces it.
bool IGSGeology::takeLevelField(const QString& text)
{
    const QString shown = levelText(groundWaterLevel);
    // An empty field over an unset level leaves levelTyped false, so write does not send the
    // column.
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

QString IGSGeology::dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

bool IGSGeology::takeDateField(const QString& text)
{
    if (text == dateText(drillingDate))
        return true;
    // The reading has three outcomes: refused, a date, or neither, which unsets the date.
    const datetext::Reading typed = datetext::read(text);
    if (typed.isRefused())
        return false;
    drillingDate = typed.isDate() ? typed.date : QDate();
    return true;
}
