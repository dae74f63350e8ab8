#include "kinds/ts/TSSeriesCells.h"

#include "core/MeasureNumber.h"

#include <cmath>
#include <limits>

namespace tsseries {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Cells = QVector<QStringRef>;

Cells refsOf(const QStringList& list)
{
    Cells cells;
    cells.reserve(list.size());
    for (const QString& text : list)
        cells << QStringRef(&text);
    return cells;
}

// A cell that is nothing but a plain number ("3", "-1.25", "0,5") is read
// without the one rule's pattern: the common cell of a large file.
bool plainNumber(const QStringRef& cell, double& out)
{
    int i = 0;
    const int n = cell.size();
    if (i < n && (cell.at(i) == QLatin1Char('+') || cell.at(i) == QLatin1Char('-')))
        ++i;
    const auto digits = [&cell, n](int& at) {
        const int from = at;
        while (at < n && cell.at(at).unicode() >= '0' && cell.at(at).unicode() <= '9')
            ++at;
        return at > from;
    };
    if (!digits(i))
        return false;
    bool comma = false;
    if (i < n && (cell.at(i) == QLatin1Char('.') || cell.at(i) == QLatin1Char(','))) {
        comma = cell.at(i) == QLatin1Char(',');
        ++i;
        if (!digits(i))
            return false;
    }
    if (i != n)
        return false;
    // A number beyond a double's range (a 310-digit depth) goes to the one
    // rule, which refuses it: never stored as infinity.
    bool ok = false;
    out = comma ? cell.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok) : cell.toDouble(&ok);
    return ok && std::isfinite(out);
}

// A depth or a temperature cell as the measurement files' one number rule
// reads it (core/MeasureNumber.h): Number, None (blank, "-", "нет") or
// Refused with the reason.
measurenumber::Cell cellNumber(const QStringRef& cell, measurenumber::Unit unit)
{
    measurenumber::Cell read;
    if (plainNumber(cell, read.value)) {
        read.kind = measurenumber::Cell::Number;
        return read;
    }
    return measurenumber::readCell(cell.toString(), unit);
}

void dropTrailingEmpty(Cells& cells)
{
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
}

// The cells [first, count - trailing) of a line, or false when first lies beyond its cells.
bool seriesCells(const QStringRef& line, QChar separator, int first, int trailing, Cells& out)
{
    const int count = line.count(separator) + 1;
    if (first > count)
        return false;
    const int end = count - trailing;
    out.clear();
    if (end <= first)
        return true;
    out.reserve(end - first);
    int cell = 0;
    int from = 0;
    while (cell < end) {
        const int to = line.indexOf(separator, from);
        if (cell >= first)
            out << line.mid(from, (to < 0 ? line.size() : to) - from);
        ++cell;
        from = to + 1;
    }
    return true;
}

// Appends each depth cell's number; 0, or 3 at a non-empty cell that is no
// one number (its column, counted from 1 with `first` the first cell's
// index, named in `reason`).
int readDepthCells(Cells cells, int first, QVector<double>* depths, QString* reason)
{
    dropTrailingEmpty(cells);
    for (int i = 0; i < cells.size(); ++i) {
        const QStringRef& cell = cells.at(i);
        const measurenumber::Cell depth = cellNumber(cell, measurenumber::Unit::Metre);
        if (depth.kind == measurenumber::Cell::Number) {
            depths->append(depth.value);
            continue;
        }
        if (!cell.isEmpty()) {
            if (reason)
                *reason = QStringLiteral("глубина в заголовке, столбец %1: %2")
                              .arg(first + i + 1)
                              .arg(depth.kind == measurenumber::Cell::Refused
                                       ? depth.reason
                                       : QStringLiteral("«%1» — не число").arg(cell.trimmed().toString()));
            return 3;
        }
    }
    return 0;
}

// Fills the temperatures of the pairs in order; 0, 3 or 4 (see read). A
// cell that holds a digit yet no one number gives 3 with its column in
// `reason`; a blank, "-" or "нет" is a depth without a reading.
int readTemperatureCells(Cells cells, int first, QVector<Point>* points, QString* reason)
{
    if (cells.isEmpty())
        return 3;
    dropTrailingEmpty(cells);
    if (cells.isEmpty())
        return 3;
    if (cells.size() > points->size()) {
        if (reason)
            *reason = QStringLiteral("температур в строке %1, глубин в заголовке %2").arg(cells.size()).arg(points->size());
        return 4;
    }
    for (int i = 0; i < cells.size(); ++i) {
        const QStringRef& cell = cells.at(i);
        const measurenumber::Cell t = cellNumber(cell, measurenumber::Unit::Celsius);
        if (t.kind == measurenumber::Cell::Number) {
            (*points)[i].second = t.value;
            continue;
        }
        if (t.kind == measurenumber::Cell::Refused) {
            if (reason)
                *reason = QStringLiteral("столбец %1: %2").arg(first + i + 1).arg(t.reason);
            return 3;
        }
    }
    return 0;
}

void dropNonFiniteTemperatures(QVector<Point>* points)
{
    QVector<Point> kept;
    kept.reserve(points->size());
    for (const Point& p : qAsConst(*points))
        if (std::isfinite(p.second))
            kept.append(p);
    *points = kept;
}

} // namespace

int read(const QString& header, const QString& data, QChar separator, int first, int trailing, QVector<Point>* points,
         QString* reason)
{
    QVector<double> depths;
    const int depthCode = readDepths(header, separator, first, trailing, &depths, reason);
    return read(depths, depthCode, QStringRef(&data), separator, first, trailing, points, reason);
}

int readDepths(const QString& header, QChar separator, int first, int trailing, QVector<double>* depths,
               QString* reason)
{
    Cells cells;
    if (!seriesCells(QStringRef(&header), separator, first, trailing, cells))
        return -1;
    return readDepthCells(cells, first, depths, reason);
}

int read(const QVector<double>& depths, int depthCode, const QStringRef& data, QChar separator, int first,
         int trailing, QVector<Point>* points, QString* reason)
{
    Cells temperatureCells;
    if (depthCode < 0 || !seriesCells(data, separator, first, trailing, temperatureCells))
        return 3;
    for (double depth : depths)
        points->append(Point(depth, kInf));
    if (depthCode != 0)
        return depthCode;
    const int code = readTemperatureCells(temperatureCells, first, points, reason);
    dropNonFiniteTemperatures(points);
    return code;
}

int appendDepths(const QStringList& cells, QVector<Point>* points)
{
    QVector<double> depths;
    const int code = readDepthCells(refsOf(cells), 0, &depths, nullptr);
    for (double depth : qAsConst(depths))
        points->append(Point(depth, kInf));
    return code;
}

int readTemperatures(const QStringList& cells, QVector<Point>* points)
{
    return readTemperatureCells(refsOf(cells), 0, points, nullptr);
}

} // namespace tsseries
