/*
 * Holds a palette as a list of value intervals with colours, and fills it from a preset table, an
 * even division of a range, a database row or a text file. min and max are derived from the
 * entries, and the methods that replace the entries call updateRange, except fromDataText, whose
 * caller does it. The database methods without a connection argument pass the project context's
 * connection to their overloads. The id ties the object to its row: insert takes it from the
 * server, and update and remove use it to find the row.
 */
#include "contours/LevelMap.h"

#include "core/DecimalValue.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "core/MeasureNumber.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct PresetLevel {
    double min, max;
    int r, g, b;
};

// The intervals rise and each begins where the one before ends. levelValues relies on this, as it
// takes only the max of each level after the first min.
const PresetLevel kDeformation[] = {
    {-100, -50, 130, 100, 180}, {-50, -20, 170, 170, 220}, {-20, -10, 10, 120, 220}, {-10, -5, 60, 160, 250},
    {-5, -2, 100, 200, 250},    {-2, -1, 50, 220, 240},    {-1, -0.5, 80, 250, 250}, {-0.5, 0, 200, 250, 250},
    {0, 0.5, 250, 250, 100},    {0.5, 1, 250, 220, 50},    {1, 2, 250, 170, 80},     {2, 5, 250, 130, 70},
    {5, 10, 250, 100, 100},     {10, 20, 250, 50, 50},     {20, 50, 250, 130, 200},  {50, 100, 250, 50, 250},
};

const PresetLevel kTemperature[] = {
    {-20, -15, 130, 100, 180}, {-15, -10, 170, 170, 220}, {-10, -7, 10, 120, 220},  {-7, -5, 60, 160, 250},
    {-5, -3, 100, 200, 250},   {-3, -1.5, 50, 220, 240},  {-1.5, -0.5, 80, 250, 250}, {-0.5, -0.0, 200, 250, 250},
    {0, 0.5, 250, 250, 100},   {0.5, 1.5, 250, 220, 50},  {1.5, 3, 250, 170, 80},   {3, 5, 250, 130, 70},
    {5, 7, 250, 100, 100},     {7, 10, 250, 50, 50},
};

PGconn* contextConnection() { return projectContext().Connection; }

} // namespace

NcCmColor LevelMap::rgb(int r, int g, int b)
{
    NcCmColor c;
    // Only the low eight bits of a component are kept: 256 becomes 0 and -1 becomes 255.
    c.setRGB(std::uint8_t(r & 0xFF), std::uint8_t(g & 0xFF), std::uint8_t(b & 0xFF));
    return c;
}

LevelMap::LevelMap(BuiltIn id)
{
    switch (id) {
    case Temperature: loadPreset(LevelMapPreset::Temperature); return;
    case Deformation: loadPreset(LevelMapPreset::Deformation); return;
    case User: loadPreset(LevelMapPreset::Custom); return;
    }
}

void LevelMap::loadPreset(LevelMapPreset preset)
{
    entries.clear();
    auto fill = [&](const PresetLevel* levels, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            entries.append({levels[i].min, levels[i].max, rgb(levels[i].r, levels[i].g, levels[i].b)});
    };
    switch (preset) {
    case LevelMapPreset::Temperature:
        fill(kTemperature, std::size(kTemperature));
        m_name = builtInLevelMapName(Temperature);
        m_id = Temperature;
        break;
    case LevelMapPreset::Deformation:
        fill(kDeformation, std::size(kDeformation));
        m_name = builtInLevelMapName(Deformation);
        m_id = Deformation;
        break;
    // The custom palette starts without levels, so updateRange leaves its min at plus infinity and
    // its max at minus infinity.
    case LevelMapPreset::Custom:
        m_name = builtInLevelMapName(User);
        m_id = User;
        break;
    }
    updateRange();
}

// Colours run from blue through green to red, each taken at the middle of its level's share of the
// range. For 0 to 8 in 4 levels the step is 2 and the middles t are 0.125, 0.375, 0.625 and 0.875;
// the first gives m = 0.25 and the colour (0, 63, 191), the last u = 0.75 and (191, 63, 0). A
// count of 0 or less, or an upper bound not above the lower, leaves no levels.
void LevelMap::makeEvenLevels(double lower, double upper, int count)
{
    entries.clear();
    const double step = (upper - lower) / double(count);
    const double dt = 1.0 / double(count);
    double c = lower, s = 0;
    int r = 0, g = 0, b = 0;
    if (upper > lower && count > 0) {
        while (upper > c) {
            LevelEntry e;
            e.min = c;
            c = c + step;
            e.max = c;
            const double t = dt * 0.5 + s;
            // A surplus level started by rounding can have its middle above 1; it keeps the colour
            // of the level before.
            if (t >= 0 && t <= 1) {
                if (t < 0.5) {
                    const double m = 2 * t;
                    if (m <= 0) { r = 0; g = 0; b = 255; }
                    else if (m >= 1) { r = 0; g = 255; b = 0; }
                    else { r = 0; g = int(255 * m); b = int(255 * (1 - m)); }
                } else {
                    const double u = 2 * (t - 0.5);
                    if (u <= 0) { r = 0; g = 255; b = 0; }
                    else if (u >= 1) { r = 255; g = 0; b = 0; }
                    else { r = int(255 * u); g = int(255 * (1 - u)); b = 0; }
                }
            }
            e.color = rgb(r, g, b);
            entries.append(e);
            s = s + dt;
        }
        // Adding the step repeatedly can end just short of upper and start one level too many. For
        // 0 to 1 in 10 levels the sum after ten steps is 0.9999999999999999, so an eleventh level
        // is made and dropped here.
        if (entries.size() > count)
            entries.removeLast();
    }
    updateRange();
    // The result counts as the user's palette, whatever id it had; the name is left as it was.
    m_id = User;
}

void LevelMap::setEntries(const QList<LevelEntry>& list)
{
    entries = list;
    updateRange();
}

QList<LevelEntry> LevelMap::risingEntries() const
{
    QList<LevelEntry> rising = entries;
    // The sort works on a copy, so entries keeps its stored order; levels with equal min stay in
    // the order they were listed.
    std::stable_sort(rising.begin(), rising.end(),
                     [](const LevelEntry& a, const LevelEntry& b) { return a.min < b.min; });
    return rising;
}

QList<double> LevelMap::levelValues() const
{
    QList<double> values;
    if (entries.isEmpty())
        return values;
    // The tracer needs rising levels: a palette listed from the highest level
    // down gives the same levels as listed upwards.
    const QList<LevelEntry> rising = risingEntries();
    // n levels give n + 1 values: 0 to 1 and 1 to 3 give 0, 1, 3. A gap between levels is not
    // kept: 0 to 1 and 2 to 3 also give 0, 1, 3.
    values.append(rising.first().min);
    for (const LevelEntry& e : rising)
        values.append(e.max);
    return values;
}

void LevelMap::updateRange()
{
    // Starting from the opposite infinities lets the first entry set both bounds; a palette
    // without levels keeps min above max.
    min = std::numeric_limits<double>::infinity();
    max = -std::numeric_limits<double>::infinity();
    for (const LevelEntry& e : entries) {
        min = std::min(min, e.min);
        max = std::max(max, e.max);
    }
}

// ---------------------------------------------------------------- database

RowsRead<std::optional<LevelMap>> LevelMap::read(int id) { return read(contextConnection(), id); }
RowsRead<bool> LevelMap::existsInDb() const { return existsInDb(contextConnection()); }
bool LevelMap::update() const { return update(contextConnection()); }
bool LevelMap::insert() { return insert(contextConnection()); }
bool LevelMap::remove() const { return remove(contextConnection()); }

RowsRead<std::optional<LevelMap>> LevelMap::read(PGconn* conn, int id)
{
    const sql::Result r = sql::execParams(conn, QStringLiteral("select levelmap_name, data from levelmaps where levelmap_id=$1"),
                                          {id});
    // A failed query is a refusal, while a query that ran and found no row gives an empty
    // optional; callers must tell the two apart.
    if (!r.tuplesOk())
        return RowsRead<std::optional<LevelMap>>::refusedBy(conn, r);
    if (r.rows() != 1)
        return std::optional<LevelMap>();
    LevelMap map;
    map.m_id = id;
    map.m_name = r.text(0, 0);
    // A text that is no palette keeps the levels read before its fault, its range unset.
    if (map.fromDataText(r.text(0, 1), QStringLiteral("|"), QStringLiteral("&")))
        map.updateRange();
    return std::optional<LevelMap>(std::move(map));
}

RowsRead<bool> LevelMap::existsInDb(PGconn* conn) const
{
    const sql::Result r = sql::execParams(conn, QStringLiteral("select levelmap_id from levelmaps where levelmap_id=$1"), {m_id});
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    return r.rows() == 1;
}

bool LevelMap::update(PGconn* conn) const
{
    const sql::Result r = sql::execParams(conn, QStringLiteral("update levelmaps set (levelmap_name,data) = ($1, $2) where levelmap_id=$3"),
                                          {m_name, toDataText(QStringLiteral("|"), QStringLiteral("&")), m_id});
    // Success means that the statement ran. An id without a row changes nothing and still gives
    // true; existsInDb tells whether the row is there.
    m_lastError = r.commandOk() ? QString() : r.error();
    return r.commandOk();
}

bool LevelMap::insert(PGconn* conn)
{
    const sql::Result r = sql::execParams(conn, QStringLiteral("insert into levelmaps (levelmap_name,data) values ($1, $2) returning levelmap_id"),
                                          {m_name, toDataText(QStringLiteral("|"), QStringLiteral("&"))});
    // The returning clause makes the server answer with a row, so success is tested by tuplesOk
    // and a row count, not by commandOk as in update.
    if (!r.tuplesOk() || r.rows() < 1) {
        m_lastError = r.error();
        return false;
    }
    bool ok = false;
    const int id = r.text(0, 0).toInt(&ok, 10);
    // From here on update and remove reach the new row.
    if (ok)
        m_id = id;
    return true;
}

bool LevelMap::remove(PGconn* conn) const
{
    // Only the row goes: the object keeps its levels and id, and insert would store it again under
    // an id the server gives.
    const sql::Result r = sql::execParams(conn, QStringLiteral("delete from levelmaps  where levelmap_id = $1"), {m_id});
    m_lastError = r.commandOk() ? QString() : r.error();
    return r.commandOk();
}

// ---------------------------------------------------------------- texts and files

QString LevelMap::toDataText(const QString& fieldSeparator, const QString& entrySeparator) const
{
    // With "|" and "&", a level from 0 to 5 coloured (250, 250, 100) becomes
    // 0.0000|5.0000|250|250|100. No separator follows the last record, since fromDataText would
    // take the empty part after it for a faulty one.
    QStringList records;
    for (const LevelEntry& e : entries)
        // Bounds with at least four places and every one they hold: a level of five is kept whole.
        records << QStringList{DecimalValue::shortest(e.min).text(4), DecimalValue::shortest(e.max).text(4),
                               QString::number(e.color.red()), QString::number(e.color.green()),
                               QString::number(e.color.blue())}
                       .join(fieldSeparator);
    return records.join(entrySeparator);
}

bool LevelMap::fromDataText(const QString& text, const QString& fieldSeparator, const QString& entrySeparator)
{
    // The old levels go before anything is read, so a fault leaves the levels read up to it,
    // unlike loadCmp, which keeps the old palette. The range is left for the caller to update.
    entries.clear();
    // An empty text splits into one empty part, which has one field instead of five, so it returns
    // false with no levels.
    for (const QString& part : text.split(entrySeparator)) {
        const QStringList f = part.split(fieldSeparator);
        if (f.size() != 5)
            return false;
        // A field that is no number makes the text no palette, never a level of 0.
        bool ok[5] = {false, false, false, false, false};
        LevelEntry e;
        e.min = f[0].toDouble(&ok[0]);
        e.max = f[1].toDouble(&ok[1]);
        e.color = rgb(f[2].toInt(&ok[2]), f[3].toInt(&ok[3]), f[4].toInt(&ok[4]));
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]))
            return false;
        entries.append(e);
    }
    return true;
}

bool LevelMap::saveCmp(const QString& path, int radix, QString* error) const
{
    // The radix applies to the colours alone: in base 16 a red of 250 is written as fa. The file
    // does not record the radix, so loadCmp must be given the same one.
    QByteArray bytes;
    for (const LevelEntry& e : entries)
        bytes += QStringLiteral("%1, %2, %3, %4, %5\n")
                     // Bounds with at least two places and every one they hold: read back the same.
                     .arg(DecimalValue::shortest(e.min).text(2), DecimalValue::shortest(e.max).text(2),
                          QString::number(e.color.red(), radix), QString::number(e.color.green(), radix),
                          QString::number(e.color.blue(), radix))
                     .toLatin1();
    return wholefile::write(path, bytes, error);
}

bool LevelMap::loadCmp(const QString& path, int radix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray all = file.readAll();
    // A UTF-8 byte order mark would otherwise become part of the first bound and make it
    // unreadable.
    if (all.startsWith("\xEF\xBB\xBF"))
        all.remove(0, 3);
    QList<LevelEntry> read;
    // An empty file is a palette without levels and loads successfully, which matches what saveCmp
    // writes for one.
    if (!all.isEmpty()) {
        QList<QByteArray> lines = all.split('\n');
        // Every line ends with a line break: the part after the last one is empty.
        if (lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            const QList<QByteArray> f = line.split(',');
            if (f.size() != 5)
                return false;
            // The bounds by the one rule for a file's bare number: "inf", "nan"
            // and "1e400" make the file no palette.
            const auto bound = [](const QByteArray& field, bool* ok) {
                const measurenumber::Cell cell =
                    measurenumber::readCell(QString::fromLatin1(field), measurenumber::Unit::Plain);
                *ok = cell.kind == measurenumber::Cell::Number;
                return cell.value;
            };
            bool ok[5] = {false, false, false, false, false};
            LevelEntry e;
            e.min = bound(f[0], &ok[0]);
            e.max = bound(f[1], &ok[1]);
            // saveCmp puts a space after each comma, so the colour fields are trimmed before they
            // are read.
            const int r = f[2].trimmed().toInt(&ok[2], radix);
            const int g = f[3].trimmed().toInt(&ok[3], radix);
            const int b = f[4].trimmed().toInt(&ok[4], radix);
            if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]))
                return false;
            e.color = rgb(r, g, b);
            read.append(e);
        }
    }
    // The entries are replaced only once every line has been read, so a fault anywhere leaves the
    // palette unchanged. The id and name are not touched.
    entries = read;
    updateRange();
    return true;
}
