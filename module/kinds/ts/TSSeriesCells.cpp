#include "kinds/ts/TSSeriesCells.h"

#include "measures/MeasureNumber.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tsseries {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const QRegularExpression& depthPattern()
{
    static const QRegularExpression re(QStringLiteral("((\\d*[\\.\\,])?\\d+)"));
    return re;
}

using Cells = QVector<QStringRef>;

Cells refsOf(const QStringList& list)
{
    Cells cells;
    cells.reserve(list.size());
    for (const QString& text : list)
        cells << QStringRef(&text);
    return cells;
}

// A cell that is nothing but a number ("3", "-1.25", "0,5") has it as its
// pattern's first match: it is read without the pattern.
bool plainNumber(const QStringRef& cell, bool signed_, double& out)
{
    int i = 0;
    const int n = cell.size();
    if (signed_ && i < n && (cell.at(i) == QLatin1Char('+') || cell.at(i) == QLatin1Char('-')))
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
    out = comma ? cell.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : cell.toDouble();
    return true;
}

// The first number of a cell: a temperature as the measurement files' one
// number rule reads it (measures/MeasureNumber.h), a depth without a sign.
bool firstNumber(bool signed_, const QStringRef& cell, double& out)
{
    if (plainNumber(cell, signed_, out))
        return true;
    if (signed_)
        return measurenumber::read(cell.toString(), out);
    const QRegularExpressionMatch m = depthPattern().match(cell.toString());
    if (!m.hasMatch())
        return false;
    out = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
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

// Appends each depth cell's number; 0, or 3 at a non-empty cell without one.
int readDepthCells(Cells cells, QVector<double>* depths)
{
    dropTrailingEmpty(cells);
    for (const QStringRef& cell : qAsConst(cells)) {
        double depth = 0;
        if (firstNumber(false, cell, depth)) {
            depths->append(depth);
            continue;
        }
        if (!cell.isEmpty())
            return 3;
    }
    return 0;
}

// Fills the temperatures of the pairs in order; 0, 3 or 4 (see read).
int readTemperatureCells(Cells cells, QVector<Point>* points)
{
    if (cells.isEmpty())
        return 3;
    dropTrailingEmpty(cells);
    if (cells.isEmpty())
        return 3;
    if (cells.size() > points->size())
        return 4;
    for (int i = 0; i < cells.size(); ++i) {
        double t = 0;
        const QStringRef& cell = cells.at(i);
        if (firstNumber(true, cell, t)) {
            (*points)[i].second = t;
            continue;
        }
        if (!cell.isEmpty() && !cell.contains(QLatin1Char('\r')) && !cell.contains(QLatin1Char('\n')))
            return 3;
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

int read(const QString& header, const QString& data, QChar separator, int first, int trailing, QVector<Point>* points)
{
    QVector<double> depths;
    const int depthCode = readDepths(header, separator, first, trailing, &depths);
    return read(depths, depthCode, QStringRef(&data), separator, first, trailing, points);
}

int readDepths(const QString& header, QChar separator, int first, int trailing, QVector<double>* depths)
{
    Cells cells;
    if (!seriesCells(QStringRef(&header), separator, first, trailing, cells))
        return -1;
    return readDepthCells(cells, depths);
}

int read(const QVector<double>& depths, int depthCode, const QStringRef& data, QChar separator, int first,
         int trailing, QVector<Point>* points)
{
    Cells temperatureCells;
    if (depthCode < 0 || !seriesCells(data, separator, first, trailing, temperatureCells))
        return 3;
    for (double depth : depths)
        points->append(Point(depth, kInf));
    if (depthCode != 0)
        return depthCode;
    const int code = readTemperatureCells(temperatureCells, points);
    dropNonFiniteTemperatures(points);
    return code;
}

int appendDepths(const QStringList& cells, QVector<Point>* points)
{
    QVector<double> depths;
    const int code = readDepthCells(refsOf(cells), &depths);
    for (double depth : qAsConst(depths))
        points->append(Point(depth, kInf));
    return code;
}

int readTemperatures(const QStringList& cells, QVector<Point>* points)
{
    return readTemperatureCells(refsOf(cells), points);
}

} // namespace tsseries
