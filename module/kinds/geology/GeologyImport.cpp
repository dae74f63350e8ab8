/*
 * Turns the lines of a geology file into wells with layers and writes the chosen ones to the
 * database. parseRow reads the cells, refuseRepeatedWells marks names given twice, and resolveIds
 * finds the database ids; isValid and refusal then judge the result. All these share fault, where
 * the first reason found is kept. statements is the one source for both buildSql, which shows the
 * commands, and writeGeologyWells, which runs them. The writer does not call isValid, so its
 * callers must pass only wells that are resolved and valid.
 */
#include "kinds/geology/GeologyImport.h"

#include "core/DateText.h"
#include "core/ServerRefusal.h"
#include "core/DecimalValue.h"
#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "core/MeasureNumber.h"

#include <QHash>

bool isGeologyHeaderLine(const QString& line, const QString& separator)
{
    // Only the first cell decides, compared in lower case.
    const QString first = line.toLower().split(separator).value(0);
    return first.contains(QStringLiteral("имя")) || first.contains(QStringLiteral("скважин"));
}

void GeologyImportWell::addLayer(const QString& code, double thickness)
{
    GeologyImportLayer layer;
    // Each layer starts where the one above ends, so the layers have no gaps and must be added
    // from the top down.
    layer.depth_from = layers.isEmpty() ? 0.0 : layers.last().depth_to;
    // The depths are the exact sums of the thicknesses as written (0.1 and
    // 0.2 end at 0.3, not at 0.30000000000000004).
    const DecimalValue bottom = DecimalValue::of(layer.depth_from).plus(DecimalValue::of(thickness));
    layer.depth_to = bottom.valid ? bottom.toDouble() : layer.depth_from + thickness;
    layer.thickness = thickness;
    layer.code = code;
    layers.append(layer);
}

namespace {

QString cellName(int index)
{
    // Cells are counted from 1 for the user: index 3 is "Ячейка 4".
    return QStringLiteral("Ячейка %1").arg(index + 1);
}

// Why the pair of cells `index` (the code) and `index` + 1 (its thickness)
// gives no layer below `top`; empty when it gives one, `thickness` then.
QString layerCellsFault(const QString& code, const QString& text, int index, double top, double* thickness)
{
    const QString cell = cellName(index + 1);
    if (code.isEmpty())
        return QStringLiteral("%1: толщина «%2» без кода ИГЭ в ячейке %3").arg(cell, text).arg(index + 1);
    // A thickness in metres: "50 см" is 0.5, "°C" no length.
    const measurenumber::Cell number = measurenumber::readCell(text, measurenumber::Unit::Metre);
    if (number.kind == measurenumber::Cell::Refused)
        return QStringLiteral("%1: толщина слоя %2: %3").arg(cell, code, number.reason);
    if (number.kind == measurenumber::Cell::None)
        return text.isEmpty() ? QStringLiteral("%1: нет толщины слоя %2").arg(cell, code)
                              : QStringLiteral("%1: толщина слоя %2 «%3» — не число").arg(cell, code, text);
    // A layer of no thickness or one turned upside down is no layer: the
    // layers below it would start at the wrong depth.
    if (!(number.value > 0))
        return QStringLiteral("%1: толщина слоя %2 «%3» должна быть больше нуля").arg(cell, code, text);
    // The same sum as in addLayer, tested before the layer is added, so a bottom beyond the limit
    // never enters the list.
    const DecimalValue bottom = DecimalValue::of(top).plus(DecimalValue::of(number.value));
    if (!bottom.valid || bottom.toDouble() > kMaxGeologyDepth)
        return QStringLiteral("%1: толщина слоя %2 «%3» — подошва слоя глубже %4 м")
            .arg(cell, code, text, QString::number(kMaxGeologyDepth));
    *thickness = number.value;
    return QString();
}

} // namespace

// The cells are name, date, elevation, then pairs of code and thickness. With ";" as separator,
// "W1;;101.5;A;1.2;B;0.8" gives well W1 without a date, elevation 101.5, layer A from 0 to 1.2 and
// layer B from 1.2 to 2.
bool GeologyImportWell::parseRow(const QString& line, const QString& separator)
{
    const QStringList cells = line.split(separator);
    if (cells.size() < 4)
        return false;
    name = cells[0].trimmed();
    // A date cell that gives no date keeps the stored date; a text that is
    // no date says so.
    const QString date = cells[1].trimmed();
    const datetext::Reading read = datetext::read(date);
    drillingDate = read.isDate() ? read.date : QDate();
    // An unreadable date is only a note and the well can still be imported; an unreadable
    // elevation below is a fault.
    if (read.isRefused())
        dateNote = QStringLiteral("%1: %2; дата бурения в базе данных оставлена прежней")
                       .arg(cellName(1), datetext::refusal(date));
    // An elevation cell without a number keeps the well's stored elevation.
    const measurenumber::Cell z = measurenumber::readCell(cells[2], measurenumber::Unit::Metre);
    if (z.kind == measurenumber::Cell::Number) {
        elevation = z.value;
        hasElevation = true;
    } else if (z.kind == measurenumber::Cell::Refused) {
        fault = QStringLiteral("%1: отметка %2").arg(cellName(2), z.reason);
    }
    // The first fault ends the loop, since the depths below a bad layer would be wrong. The
    // condition on i + 1 keeps the thickness cell inside the row.
    for (int i = 3; fault.isEmpty() && i + 1 < cells.size(); i += 2) {
        const QString code = cells[i].trimmed();
        const QString text = cells[i + 1].trimmed();
        // A pair of blank cells is skipped without a fault, so rows padded with separators are
        // accepted.
        if (code.isEmpty() && text.isEmpty())
            continue;
        double thickness = 0;
        fault = layerCellsFault(code, text, i, layers.isEmpty() ? 0.0 : layers.last().depth_to, &thickness);
        if (fault.isEmpty())
            addLayer(code, thickness);
    }
    // A row with a fault also returns true, so that it can be listed with its reason. False means
    // a row with neither layers nor a fault.
    return !layers.isEmpty() || !fault.isEmpty();
}

// Needs m_lookups to be filled. The result speaks for the well alone; a code that is not found
// leaves -1 in its layer, which isValid and refusal report.
bool GeologyImportWell::resolveIds()
{
    element_id = m_lookups.wells.value(GeologyImportLookups::key(name), -1);
    for (GeologyImportLayer& layer : layers)
        layer.ege_id = m_lookups.codes.value(GeologyImportLookups::key(layer.code), -1);
    return element_id != -1;
}

bool GeologyImportWell::isValid() const
{
    if (element_id == -1 || !fault.isEmpty())
        return false;
    for (const GeologyImportLayer& layer : layers)
        if (layer.ege_id == -1)
            return false;
    return true;
}

// Tests the same conditions as isValid, so the text is empty exactly when the well is valid. A new
// condition belongs in both.
QString GeologyImportWell::refusal() const
{
    if (!fault.isEmpty())
        return fault;
    if (element_id == -1)
        return QStringLiteral("скважина не найдена в базе данных");
    for (const GeologyImportLayer& layer : layers)
        if (layer.ege_id == -1)
            return QStringLiteral("код ИГЭ «%1» не найден в справочнике").arg(layer.code);
    return QString();
}

// The import replaces what is stored: rows are deleted and inserted again, so repeating it does
// not double them. The order of the list is the order of execution.
QVector<GeologyImportWell::Statement> GeologyImportWell::statements() const
{
    const QVariant id(element_id);
    QVector<Statement> out;
    // In the branch without a date, max over the deleted rows yields exactly one row, with NULL if
    // there were none, so the well gets its igs_geology_elements row in either case.
    if (drillingDate.isValid()) {
        out.append({QStringLiteral("DELETE FROM igs_geology_elements WHERE element_id = $1;"), {id}});
        out.append({QStringLiteral("INSERT INTO igs_geology_elements (element_id, drilling_date) VALUES ($1, $2);"),
                    {id, QVariant(drillingDate.toString(QStringLiteral("yyyy-MM-dd")))}});
    } else {
        // No date read: the stored one, if any, is kept.
        out.append({QStringLiteral("WITH kept AS (DELETE FROM igs_geology_elements WHERE element_id = $1 "
                                   "RETURNING drilling_date) INSERT INTO igs_geology_elements (element_id, drilling_date) "
                                   "SELECT $1, max(drilling_date) FROM kept;"),
                    {id}});
    }
    out.append({QStringLiteral("DELETE FROM igs_geology_layers WHERE element_id = $1;"), {id}});
    for (const GeologyImportLayer& l : layers)
        out.append({QStringLiteral("INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) "
                                   "VALUES ($1, $2, $3, $4);"),
                    {id, QVariant(l.ege_id), QVariant(l.depth_from), QVariant(l.depth_to)}});
    // Without a number in the elevation cell no UPDATE is issued and z stays as stored.
    if (hasElevation)
        out.append({QStringLiteral("UPDATE igs_elements SET z = $1 WHERE element_id = $2;"), {QVariant(elevation), id}});
    return out;
}

namespace {

// A parameter as the transcript shows it in its statement.
QString shownParam(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.type() == QVariant::Double)
        return DecimalValue::of(value.toDouble()).text(3);
    if (value.type() == QVariant::String)
        return QStringLiteral("'%1'").arg(value.toString());
    return value.toString();
}

} // namespace

QString GeologyImportWell::buildSql() const
{
    // This text is for the transcript; writeGeologyWells passes the values as parameters and does
    // not use it.
    QString sql;
    for (const Statement& s : statements()) {
        QStringList shown;
        for (const QVariant& p : s.params)
            shown << shownParam(p);
        QString text = s.text;
        // Goes from the highest number down, because replacing $1 first would also hit the start
        // of $10 in a longer statement.
        for (int i = shown.size(); i >= 1; --i)
            text.replace(QStringLiteral("$%1").arg(i), shown[i - 1]);
        sql += text + QLatin1Char('\n');
    }
    return sql;
}

void refuseRepeatedWells(const std::vector<GeologyImportWell*>& wells)
{
    // The lines of each well, by the name as the database matches it.
    QHash<QString, QVector<GeologyImportWell*>> lines;
    // QHash has no fixed order, so the names are also kept in the order they first appear.
    QStringList order;
    for (GeologyImportWell* w : wells) {
        const QString key = GeologyImportLookups::key(w->name);
        if (!lines.contains(key))
            order << key;
        lines[key].append(w);
    }
    for (const QString& key : order) {
        const QVector<GeologyImportWell*>& same = lines[key];
        if (same.size() < 2)
            continue;
        QStringList numbers;
        for (const GeologyImportWell* w : same)
            numbers << QString::number(w->lineNumber);
        // Every line of a repeated well is refused, the first one too, because nothing tells which
        // is right. A fault found earlier by parseRow is kept.
        for (GeologyImportWell* w : same)
            if (w->fault.isEmpty())
                w->fault = QStringLiteral("Скважина %1 указана в файле %2 раза (строки %3): оставьте одну строку")
                               .arg(w->name, QString::number(same.size()), numbers.join(QStringLiteral(", ")));
    }
}

// Returns how many wells are stored. A failure whose statement is "COMMIT" means the whole import
// was dropped; one with an empty statement concerns a single well. geologyImportOutcome depends on
// this.
int writeGeologyWells(PGconn* conn, const QVector<const GeologyImportWell*>& wells,
                      QVector<GeologyImportFailure>* failures)
{
    if (wells.isEmpty())
        return 0;
    // One transaction; each well under a savepoint of its own, so a well the
    // server refuses is left as it was and the others still land.
    SqlTransaction all(conn);
    if (!all.isOpen()) {
        failures->append({all.refusal().words, QStringLiteral("COMMIT"), QString()});
        return 0;
    }
    int written = 0;
    for (const GeologyImportWell* well : wells) {
        SqlTransaction unit(conn);
        ServerRefusal refusal;
        // A wait for another user's lock beyond the command's bound: every
        // later well would wait again, so the import stops and writes nothing.
        bool heldTooLong = false;
        if (!unit.isOpen()) {
            refusal = unit.refusal();
        } else {
            for (const GeologyImportWell::Statement& s : well->statements()) {
                const sql::Result r = sql::execParams(conn, s.text, s.params);
                if (!r.ok()) {
                    unit.rollback();
                    refusal = serverRefusal(conn, r);
                    // 55P03 is PostgreSQL's lock_not_available.
                    heldTooLong = r.sqlState() == QLatin1String("55P03");
                    break;
                }
            }
            // This commit ends only the well's own unit; nothing is lasting until all.commit()
            // succeeds.
            if (refusal.words.isEmpty() && unit.commit()) {
                ++written;
                continue;
            }
            // No statement was refused, so the commit of the unit itself failed and holds the
            // reason.
            if (refusal.words.isEmpty())
                refusal = unit.refusal();
        }
        unit.rollback();
        const QString name = QStringLiteral("%1 (строка %2)").arg(well->name).arg(well->lineNumber);
        // The server itself failed: every later well would fail alike.
        if (refusal.serverFailed || heldTooLong) {
            failures->append({refusal.words, QStringLiteral("COMMIT"), name});
            // Returns 0 although wells may have been counted: without all.commit() none of them is
            // stored.
            return 0;
        }
        failures->append({refusal.words, QString(), name});
    }
    if (!all.commit()) {
        failures->append({all.refusal().words, QStringLiteral("COMMIT"), QString()});
        return 0;
    }
    return written;
}

// The order of the tests matters: a dropped import also has written == 0, but needs its own
// message.
QString geologyImportOutcome(int chosen, int written, const QVector<GeologyImportFailure>& failures)
{
    if (chosen == 0)
        return QStringLiteral("\n Импорт геологии: не выбрано ни одной скважины. Ничего не изменилось");
    // Looking at the last failure is enough, because writeGeologyWells returns right after adding
    // one marked "COMMIT".
    if (!failures.isEmpty() && failures.last().statement == QLatin1String("COMMIT"))
        return QStringLiteral("\n Импорт геологии не выполнен: %1; ни одна из скважин (%2) не записана, база данных не "
                              "изменилась")
            .arg(failures.last().error)
            .arg(chosen);
    if (written == 0)
        return QStringLiteral("\n Импорт геологии не выполнен: ни одна из скважин (%1) не записана, ошибки выше").arg(chosen);
    // With 3 of 5 chosen wells stored, the message gives both numbers.
    if (written < chosen)
        return QStringLiteral("\n Импорт геологии завершен с ошибками. Импортировано скважин: %1 из %2, ошибки выше")
            .arg(written)
            .arg(chosen);
    return QStringLiteral("\n Импорт геологии завершен. Импортировано скважин: %1").arg(written);
}
