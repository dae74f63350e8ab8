/*
 * Converts a thermometric measurement between its stored texts and the values in memory. The base
 * class addresses the values by index: 0 is the air temperature, 1 the series, stored as
 * depth:temperature pairs joined by "|". setSeriesText parses the series and keeps both the text
 * and the parsed points; seriesText compares the current points with that copy to decide whether
 * to give the old text back or write a new one. A missing number is infinity in memory and NULL in
 * the statement.
 */
#include "kinds/ts/TSMeasure.h"

#include "core/DecimalValue.h"
#include "core/TextNumbers.h"

#include <cmath>
#include <limits>

namespace {

// The order of the two value columns, t_vozd then meas, fixes the indexes 0 and 1 used by value,
// setValue, valueText and setValueText.
const MeasureTableSpec kSpec{
    QStringLiteral("ts_meas"), QStringLiteral("meas_ts_id"), QStringLiteral("ts_elements"),
    {QStringLiteral("t_vozd"), QStringLiteral("meas")},
    QStringLiteral("select element_id, cycle_id, device_id, date, t_vozd, meas, performer_id from ts_meas "
                   "where meas_ts_id = %1"),
    {measurenumber::Unit::Celsius},
    0};
constexpr double kInf = std::numeric_limits<double>::infinity();

// A depth or a temperature of the stored series: the decimal it was read as,
// never rounded, with at least two places ("3.50:-0.125"); a value that is
// no number as Qt writes it ("inf").
QString seriesNumber(double v)
{
    return std::isfinite(v) ? DecimalValue::shortest(v).text(2) : QString::number(v, 'f', 2);
}

// The stored air temperature: NULL (an empty text) is none, never 0 °C.
double readStoredAir(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : kInf;
}

} // namespace

// The means and the criterion range start as missing too, since 0 would pass for a real
// temperature or depth.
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

TSMeasure::TSMeasure(const SharedLookupSet& lookups)
    : KindMeasure(kSpec, lookups), airTemperature(kInf), currentMean(kInf),
      previousMean(kInf), criterionFrom(kInf), criterionTo(kInf)
{
}

// The id -1 gives false without going to the base's read.
RowsRead<bool> TSMeasure::read(int measId)
{
    if (measId == -1)
        return false;
    return KindMeasure::read(measId);
}

double TSMeasure::value(int index) const
{
    // For the series the number is its count of points, not a temperature; setValue therefore
    // ignores index 1, and the series is set through its text.
    return index == 0 ? airTemperature : points.size();
}

void TSMeasure::setValue(int index, double value)
{
    if (index == 0)
        airTemperature = value;
}

QString TSMeasure::valueText(int index) const
{
    // A series stored as an empty text is written back as '' and not as NULL, so the two kinds of
    // empty stay apart.
    if (index == 1) {
        // A series read as NULL and left empty stays NULL.
        if (m_seriesReadNull && points.isEmpty())
            return QStringLiteral("NULL");
        return QLatin1Char('\'') + seriesText() + QLatin1Char('\'');
    }
    return std::isfinite(airTemperature) ? seriesNumber(airTemperature) : QStringLiteral("NULL");
}

void TSMeasure::setValueText(int index, const QString& text)
{
    if (index == 1)
        setSeriesText(text);
    else
        airTemperature = readStoredAir(text);
}

QString TSMeasure::seriesText() const
{
    // An unchanged series goes back letter for letter: "3.5:1" is not rewritten as "3.50:1.00".
    // The points are compared by value, so an edit that is undone also brings the old text back,
    // while one changed point has the whole series written anew.
    if (!m_readSeriesText.isNull() && points == m_readSeries)
        return m_readSeriesText;
    QString text;
    text.reserve(points.size() * 12);
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('|');
        text += seriesNumber(points[i].first);
        text += QLatin1Char(':');
        text += seriesNumber(points[i].second);
    }
    return text;
}

void TSMeasure::setSeriesText(const QString& text)
{
    points.clear();
    // "3.5:1.2|x|4:2:7" gives the points (3.5, 1.2) and (4, 2): a part without a colon is skipped
    // and pieces after the second are ignored. An empty text splits into one empty part and so
    // gives no points.
    for (const QStringRef& part : text.splitRef(QLatin1Char('|'))) {
        const QVector<QStringRef> pieces = part.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        double depth = 0, temperature = 0;  // a piece that does not read is 0
        readCNumber(pieces[0], depth);
        readCNumber(pieces[1], temperature);
        points.append(TSPoint(depth, temperature));
    }
    // Taken after the parsing, so that the kept points are the ones this text gives; seriesText
    // relies on the pair matching. isNull tells a NULL column from an empty text.
    m_readSeriesText = text;
    m_seriesReadNull = text.isNull();
    m_readSeries = points;
}

DepthProfile TSMeasure::seriesMap() const
{
    DepthProfile map;
    for (const TSPoint& p : points)
        map.insert(p.first, p.second);
    return map;
}

QString TSMeasure::validityText(int flags, const QString& separator, const QString& unreadWhy)
{
    // ValidData wins over whatever other flags are set with it.
    if (flags & ValidData)
        return QStringLiteral("Данные валидны");
    // The table's order is the order of the messages, whatever the flags' values: Outliers with
    // NoCriterion names the missing criterion first.
    static const struct { int flag; const char* text; } kOrder[] = {
        {ElementError, "Скважина или ее позиция не найдена"},
        {ComparisonUnread, "Не проверено: прежние замеры не прочитаны из базы данных"},
        {NoCriterion, "Не задан критерий"},
        {IntervalNotCovered, "Замер не охватывает интервал критерия"},
        {NoComparisonData, "Не заданы данные сравнения"},
        {Outliers, "Выбросы данных"},
        {HighChangeRate, "Высокая скорость изменения"},
        {MeanChangeExceeded, "Превышение изменения ср.взвеш."},
    };
    QStringList texts;
    for (const auto& entry : kOrder)
        if (flags & entry.flag)
            texts << (entry.flag == ComparisonUnread && !unreadWhy.isEmpty()
                          ? QStringLiteral("%1: %2").arg(QString::fromUtf8(entry.text), unreadWhy)
                          : QString::fromUtf8(entry.text));
    // Reached with flags 0 or with bits the table does not list.
    if (texts.isEmpty())
        return QStringLiteral("Неизвестно");
    return texts.join(separator);
}

// Must run before a TSMeasure* is first passed through a queued connection, as Qt needs the type
// registered to store such an argument.
void registerTSMeasureMetaType()
{
    qRegisterMetaType<TSMeasure*>("TSMeasure*");
}
