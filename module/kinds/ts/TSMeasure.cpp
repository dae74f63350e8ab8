#include "kinds/ts/TSMeasure.h"

#include "core/TextNumbers.h"
#include "measures/MeasureNumber.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const MeasureTableSpec kSpec{
    QStringLiteral("ts_meas"), QStringLiteral("meas_ts_id"), QStringLiteral("ts_elements"),
    {QStringLiteral("t_vozd"), QStringLiteral("meas")},
    QStringLiteral("select element_id, cycle_id, device_id, date, t_vozd, meas, performer_id from ts_meas "
                   "where meas_ts_id = %1")};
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

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

TSMeasure::TSMeasure()
    : KindMeasure(kSpec), airTemperature(kInf), currentMean(kInf),
      previousMean(kInf), criterionFrom(kInf), criterionTo(kInf)
{
}

TSMeasure::TSMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
                     const LookupList& cycles)
    : KindMeasure(kSpec, elements, devices, performers, cycles),
      airTemperature(kInf), currentMean(kInf), previousMean(kInf), criterionFrom(kInf), criterionTo(kInf)
{
}

TSMeasure::TSMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(kSpec, lookups), airTemperature(kInf), currentMean(kInf),
      previousMean(kInf), criterionFrom(kInf), criterionTo(kInf)
{
}

int TSMeasure::load(int measId)
{
    if (measId == -1)
        return MeasureLookupNoId;
    return KindMeasure::load(measId);
}

double TSMeasure::value(int index) const
{
    return index == 0 ? airTemperature : points.size();
}

void TSMeasure::setValue(int index, double value)
{
    if (index == 0)
        airTemperature = value;
}

QString TSMeasure::valueText(int index) const
{
    if (index == 1)
        return QLatin1Char('\'') + seriesText() + QLatin1Char('\'');
    return std::isfinite(airTemperature) ? twoDecimals(airTemperature) : QStringLiteral("NULL");
}

void TSMeasure::setValueText(int index, const QString& text)
{
    if (index == 1)
        setSeriesText(text);
    else
        airTemperature = text.toDouble();  // NULL or unreadable: 0
}

QString TSMeasure::seriesText() const
{
    QString text;
    text.reserve(points.size() * 12);
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('|');
        text += twoDecimals(points[i].first);
        text += QLatin1Char(':');
        text += twoDecimals(points[i].second);
    }
    return text;
}

int TSMeasure::parseSeries(const QString& header, const QString& data, QChar separator, int first, int trailing)
{
    QVector<double> depths;
    const int depthCode = readDepths(header, separator, first, trailing, &depths);
    return parseSeries(depths, depthCode, QStringRef(&data), separator, first, trailing);
}

int TSMeasure::readDepths(const QString& header, QChar separator, int first, int trailing, QVector<double>* depths)
{
    Cells cells;
    if (!seriesCells(QStringRef(&header), separator, first, trailing, cells))
        return -1;
    return readDepthCells(cells, depths);
}

int TSMeasure::parseSeries(const QVector<double>& depths, int depthCode, const QStringRef& data, QChar separator,
                           int first, int trailing)
{
    Cells temperatureCells;
    if (depthCode < 0 || !seriesCells(data, separator, first, trailing, temperatureCells))
        return 3;
    for (double depth : depths)
        points.append(TSPoint(depth, kInf));
    if (depthCode != 0)
        return depthCode;
    const int code = readTemperatures(temperatureCells);
    dropNonFiniteTemperatures();
    return code;
}

int TSMeasure::parseDepths(QStringList cells)
{
    QVector<double> depths;
    const int code = readDepthCells(refsOf(cells), &depths);
    for (double depth : qAsConst(depths))
        points.append(TSPoint(depth, kInf));
    return code;
}

int TSMeasure::parseTemperatures(QStringList cells)
{
    return readTemperatures(refsOf(cells));
}

int TSMeasure::readTemperatures(QVector<QStringRef> cells)
{
    if (cells.isEmpty())
        return 3;
    dropTrailingEmpty(cells);
    if (cells.isEmpty())
        return 3;
    if (cells.size() > points.size())
        return 4;
    for (int i = 0; i < cells.size(); ++i) {
        double t = 0;
        const QStringRef& cell = cells.at(i);
        if (firstNumber(true, cell, t)) {
            points[i].second = t;
            continue;
        }
        if (!cell.isEmpty() && !cell.contains(QLatin1Char('\r')) && !cell.contains(QLatin1Char('\n')))
            return 3;
    }
    return 0;
}

void TSMeasure::dropNonFiniteTemperatures()
{
    QVector<TSPoint> kept;
    kept.reserve(points.size());
    for (const TSPoint& p : qAsConst(points))
        if (std::isfinite(p.second))
            kept.append(p);
    points = kept;
}

void TSMeasure::setSeriesText(const QString& text)
{
    points.clear();
    for (const QStringRef& part : text.splitRef(QLatin1Char('|'))) {
        const QVector<QStringRef> pieces = part.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        double depth = 0, temperature = 0;  // a piece that does not read is 0
        readCNumber(pieces[0], depth);
        readCNumber(pieces[1], temperature);
        points.append(TSPoint(depth, temperature));
    }
}

DepthProfile TSMeasure::seriesMap() const
{
    DepthProfile map;
    for (const TSPoint& p : points)
        map.insert(p.first, p.second);
    return map;
}

QString TSMeasure::validityText(int flags, const QString& separator)
{
    if (flags & ValidData)
        return QStringLiteral("Данные валидны");
    static const struct { int flag; const char* text; } kOrder[] = {
        {ElementError, "Скважина или ее позиция не найдена"},
        {NoCriterion, "Не задан критерий"},
        {NoComparisonData, "Не заданы данные сравнения"},
        {Outliers, "Выбросы данных"},
        {HighChangeRate, "Высокая скорость изменения"},
        {MeanChangeExceeded, "Превышение изменения ср.взвеш."},
    };
    QStringList texts;
    for (const auto& entry : kOrder)
        if (flags & entry.flag)
            texts << QString::fromUtf8(entry.text);
    if (texts.isEmpty())
        return QStringLiteral("Неизвестно");
    return texts.join(separator);
}

void registerTSMeasureMetaType()
{
    qRegisterMetaType<TSMeasure*>("TSMeasure*");
}
