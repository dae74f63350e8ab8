/*
 * Turns stored measurement text into ordered temperature series and answers two questions about
 * them: the value at a key and the trapezoid mean over an interval. Text is first split into
 * readings in stored order and then keyed by depth or elevation, so repeated keys are settled by
 * the map insert. Interpolation and mean are written once as templates over the number type, and
 * the mean calls the interpolation for ends that fall inside a step. The plain functions run a
 * template on doubles; the AsRead ones run it on exact ratios and on doubles, keeping the double
 * as fallback.
 */
#include "maps/temperature/TemperatureSeries.h"

#include "core/ExactRatio.h"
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
        // Text after a second colon is dropped: "1.5:-0.3:7" gives depth 1.5 and temperature -0.3.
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
        // A NaN z or h makes the elevation of all readings NaN; they then share the key 0 and the
        // last one remains.
        series.insert(std::isnan(elevation) ? 0 : elevation, r.temperature);
    }
    return series;
}

std::optional<double> deepestReading(const QVector<SeriesReading>& readings)
{
    std::optional<double> value;
    double deepest = 0;
    // The !value test takes the first reading even at a negative depth, which would lose against
    // the starting 0. With >= a later reading at the same depth replaces the earlier one, as the
    // map insert does.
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

namespace {

// The arithmetic of the interpolation and the mean, once on doubles and once
// exactly on the decimals of the readings and keys.
struct Exact
{
    ExactRatio r;
    Exact(double v) : r(ExactRatio::of(v)) {}
    // Implicit on purpose: the operators below return ratio results that must become Exact again.
    Exact(const ExactRatio& v) : r(v) {}
};
Exact operator+(const Exact& a, const Exact& b) { return a.r.plus(b.r); }
Exact operator-(const Exact& a, const Exact& b) { return a.r.minus(b.r); }
Exact operator*(const Exact& a, const Exact& b) { return a.r.times(b.r); }
Exact operator/(const Exact& a, const Exact& b) { return a.r.dividedBy(b.r); }
bool isZero(double v) { return v == 0; }
// An invalid ratio counts as not zero, so meanIn goes on to the division instead of answering "no
// value".
bool isZero(const Exact& v) { return v.r.valid() && v.r.sign() == 0; }

template <typename N>
std::optional<N> interpolateIn(const TemperatureSeries& series, double x)
{
    // The size test must stay first: firstKey() and lastKey() may not be called on an empty map.
    if (series.size() < 2 || std::isnan(x) || x < series.firstKey() || x > series.lastKey())
        return std::nullopt;
    // The first pair holding x: at an inner key that is the pair ending there.
    auto upper = series.lowerBound(x);
    // lowerBound() gives the first key not below x. When x is the first key that is the beginning
    // of the map, which has no predecessor, so the pair starting there is used.
    if (upper == series.constBegin())
        ++upper;
    auto lower = std::prev(upper);
    const double k0 = lower.key(), k1 = upper.key();
    const double t0 = lower.value(), t1 = upper.value();
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return std::nullopt;
    // Map keys are distinct, so finite keys never give a zero divisor. Readings 2.0 at 1 and -1.0
    // at 3 give at x = 2: (-3 * 1) / 2 + 2 = 0.5.
    return (N(t1) - N(t0)) * (N(x) - N(k0)) / (N(k1) - N(k0)) + N(t0);
}

// Adds the pieces of steps cut by an end, then the whole steps from first to last, and divides the
// area by the width. For 0:4|2:2|4:0 from 1 to 4, the cut step gives (2 + 3) / 2 * 1 = 2.5 and the
// whole step 2, so the mean is 4.5 / 3 = 1.5.
template <typename N>
std::optional<N> meanIn(const TemperatureSeries& series, double from, double to, bool toEnd)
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
    // A single reading also ends here, since the range test above leaves it no interval. The loops
    // below rely on from < to.
    if (from >= to)
        return std::nullopt;

    N sum(0.0), width(0.0);
    int first = 0, last = 0;
    for (int j = 0; j + 1 < n; ++j) {
        const bool fromInside = d[j] < from && from < d[j + 1];
        const bool toInside = d[j] < to && to < d[j + 1];
        if (fromInside && toInside) {
            // Both ends inside one step: the mean of the straight line between them.
            const auto atFrom = interpolateIn<N>(series, from);
            const auto atTo = interpolateIn<N>(series, to);
            if (!atFrom || !atTo)
                return std::nullopt;
            return (*atFrom + *atTo) / N(2.0);
        }
        // An end lying exactly on a key cuts no step: the whole steps simply start or stop at that
        // key.
        if (d[j] == from)
            first = j;
        if (d[j + 1] == to)
            last = j + 1;
        if (fromInside) {
            const auto atFrom = interpolateIn<N>(series, from);
            if (!atFrom)
                return std::nullopt;
            // The interpolation has already refused a non-finite temperature at either end of this
            // step, so t[j + 1] is finite here.
            sum = sum + (N(t[j + 1]) + *atFrom) / N(2.0) * (N(d[j + 1]) - N(from));
            width = width + (N(d[j + 1]) - N(from));
            first = j + 1;
        }
        if (toInside) {
            const auto atTo = interpolateIn<N>(series, to);
            if (!atTo)
                return std::nullopt;
            sum = sum + (N(t[j]) + *atTo) / N(2.0) * (N(to) - N(d[j]));
            width = width + (N(to) - N(d[j]));
            // When from cuts the step just before, first equals last and the loop over whole steps
            // adds nothing.
            last = j;
        }
    }
    for (int i = first; i < last; ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(t[i + 1])) {
            // A skipped step adds neither area nor width, so it does not pull the mean:
            // 0:1|1:nan|2:3|4:5 from 0 to the end gives 8 / 2 = 4.
            if (toEnd)
                continue;
            return std::nullopt;
        }
        sum = sum + (N(t[i]) + N(t[i + 1])) / N(2.0) * (N(d[i + 1]) - N(d[i]));
        width = width + (N(d[i + 1]) - N(d[i]));
    }
    // Reached with no width when all steps were skipped; the division needs this test.
    if (isZero(width))
        return std::nullopt;
    return sum / width;
}

// The exact value as a double whose shortest text is its decimal to 12
// places; the plain value where the exact one leaves the range held.
std::optional<double> asRead(const std::optional<Exact>& exact, const std::optional<double>& plain)
{
    if (!exact || !plain)
        return plain;
    const DecimalValue value = exact->r.rounded(12);
    return value.valid ? std::optional<double>(value.toDouble()) : plain;
}

} // namespace

std::optional<double> interpolateSeries(const TemperatureSeries& series, double x)
{
    return interpolateIn<double>(series, x);
}

std::optional<double> depthWeightedMeanTemperature(const TemperatureSeries& series, double from, double to,
                                                   bool toEnd)
{
    return meanIn<double>(series, from, to, toEnd);
}

std::optional<double> interpolateSeriesAsRead(const TemperatureSeries& series, double x)
{
    return asRead(interpolateIn<Exact>(series, x), interpolateIn<double>(series, x));
}

std::optional<double> depthWeightedMeanAsRead(const TemperatureSeries& series, double from, double to, bool toEnd)
{
    return asRead(meanIn<Exact>(series, from, to, toEnd), meanIn<double>(series, from, to, toEnd));
}
