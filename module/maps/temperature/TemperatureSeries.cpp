#include "maps/temperature/TemperatureSeries.h"

#include "core/TextNumbers.h"

#include <cmath>
#include <vector>

namespace {

double fieldOrZero(const QStringRef& field)
{
    double value = 0;
    return readCNumber(field, value) ? value : 0;
}

} // namespace

QVector<SeriesReading> parseSeriesReadings(const QString& text)
{
    QVector<SeriesReading> readings;
    if (text.isEmpty())
        return readings;
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('|'));
    readings.reserve(parts.size());
    for (const QStringRef& part : parts) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const int nextColon = part.indexOf(QLatin1Char(':'), colon + 1);
        const QStringRef depthField = part.left(colon);
        const QStringRef temperatureField =
            nextColon < 0 ? part.mid(colon + 1) : part.mid(colon + 1, nextColon - colon - 1);
        SeriesReading reading;
        reading.depth = fieldOrZero(depthField);
        if (std::isnan(reading.depth))
            reading.depth = 0;
        reading.temperature = fieldOrZero(temperatureField);
        readings.append(reading);
    }
    return readings;
}

TemperatureSeries seriesByDepth(const QVector<SeriesReading>& readings)
{
    TemperatureSeries series;
    for (const SeriesReading& r : readings)
        series.insert(r.depth, r.temperature);
    return series;
}

TemperatureSeries seriesByElevation(const QVector<SeriesReading>& readings, double z, double h)
{
    TemperatureSeries series;
    for (const SeriesReading& r : readings) {
        const double elevation = readingElevation(z, h, r.depth);
        series.insert(std::isnan(elevation) ? 0 : elevation, r.temperature);
    }
    return series;
}

std::optional<double> deepestReading(const QVector<SeriesReading>& readings)
{
    std::optional<double> value;
    double deepest = 0;
    for (const SeriesReading& r : readings)
        if (!value || r.depth >= deepest) {
            deepest = r.depth;
            value = r.temperature;
        }
    return value;
}

TemperatureSeries parseSeries(const QString& text)
{
    return seriesByDepth(parseSeriesReadings(text));
}

std::optional<double> interpolateSeries(const TemperatureSeries& series, double x)
{
    if (series.size() < 2 || std::isnan(x) || x < series.firstKey() || x > series.lastKey())
        return std::nullopt;
    // The first pair holding x: at an inner key that is the pair ending there.
    auto upper = series.lowerBound(x);
    if (upper == series.constBegin())
        ++upper;
    auto lower = std::prev(upper);
    const double k0 = lower.key(), k1 = upper.key();
    const double t0 = lower.value(), t1 = upper.value();
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return std::nullopt;
    return (t1 - t0) * (x - k0) / (k1 - k0) + t0;
}

std::optional<double> depthWeightedMeanTemperature(const TemperatureSeries& series, double from, double to,
                                                   bool toEnd)
{
    if (series.isEmpty() || std::isnan(from) || std::isnan(to))
        return std::nullopt;
    // Buffers kept between calls: the forms call this once per well.
    static thread_local std::vector<double> d, t;
    d.clear();
    t.clear();
    for (auto it = series.constBegin(); it != series.constEnd(); ++it) {
        d.push_back(it.key());
        t.push_back(it.value());
    }
    const int n = int(d.size());
    // A well that does not reach the whole interval has no mean of it: it is
    // shown "--" and left out of the map, never given the mean of its part.
    if (from < d[0] || (!toEnd && to > d[n - 1]))
        return std::nullopt;
    if (toEnd)
        to = d[n - 1];
    if (from >= to)
        return std::nullopt;

    double sum = 0, width = 0;
    int first = 0, last = 0;
    for (int j = 0; j + 1 < n; ++j) {
        const bool fromInside = d[j] < from && from < d[j + 1];
        const bool toInside = d[j] < to && to < d[j + 1];
        if (fromInside && toInside) {
            // Both ends inside one step: the mean of the straight line between them.
            const auto atFrom = interpolateSeries(series, from);
            const auto atTo = interpolateSeries(series, to);
            if (!atFrom || !atTo)
                return std::nullopt;
            return (*atFrom + *atTo) / 2;
        }
        if (d[j] == from)
            first = j;
        if (d[j + 1] == to)
            last = j + 1;
        if (fromInside) {
            const auto atFrom = interpolateSeries(series, from);
            if (!atFrom)
                return std::nullopt;
            sum += (t[j + 1] + *atFrom) / 2 * (d[j + 1] - from);
            width += d[j + 1] - from;
            first = j + 1;
        }
        if (toInside) {
            const auto atTo = interpolateSeries(series, to);
            if (!atTo)
                return std::nullopt;
            sum += (t[j] + *atTo) / 2 * (to - d[j]);
            width += to - d[j];
            last = j;
        }
    }
    for (int i = first; i < last; ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(t[i + 1])) {
            if (toEnd)
                continue;
            return std::nullopt;
        }
        sum += (t[i] + t[i + 1]) / 2 * (d[i + 1] - d[i]);
        width += d[i + 1] - d[i];
    }
    if (width == 0)
        return std::nullopt;
    return sum / width;
}
