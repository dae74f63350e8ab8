#include "core/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

bool readCNumber(const QStringRef& text, double& value)
{
    const QStringRef s = text.trimmed();
    constexpr int kMax = 63;
    if (s.isEmpty() || s.size() > kMax) {
        bool ok = false;
        const double v = s.toDouble(&ok);  // long texts: the slow road
        if (ok)
            value = v;
        return ok;
    }
    char buffer[kMax + 1];
    int n = 0;
    for (const QChar c : s) {
        if (c.unicode() > 127)
            return false;
        buffer[n++] = char(c.unicode());
    }
    const char* begin = buffer;
    if (*begin == '+') {
        ++begin;
        if (begin == buffer + n || *begin == '-' || *begin == '+')
            return false;
    }
    double v = 0;
    const auto [end, error] = std::from_chars(begin, buffer + n, v, std::chars_format::general);
    if (error != std::errc() || end != buffer + n)
        return false;
    value = v;
    return true;
}

QString fixedText(double value, int decimals)
{
    constexpr double kTenPowers[] = {1, 10, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    constexpr int kMostDecimals = 9;
    // Below 2^52 a doubled, scaled value that is a whole number is held exactly.
    constexpr double kExact = 4503599627370496.0;
    if (decimals < 0 || decimals > kMostDecimals || !std::isfinite(value))
        return QString::number(value, 'f', decimals);
    if (value == 0)
        value = 0;   // Qt writes no sign for a negative zero
    const double twice = 2 * kTenPowers[decimals];
    const double scaled = value * twice;
    if (std::abs(scaled) >= kExact)
        return QString::number(value, 'f', decimals);
    // A tie: value times 10^decimals is exactly a whole number and a half.
    if (std::fma(value, twice, -scaled) == 0 && scaled == std::trunc(scaled) && std::fmod(scaled, 2.0) != 0)
        return QString::number(value, 'f', decimals);
    char text[48];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(text, int(written.ptr - text));
}
