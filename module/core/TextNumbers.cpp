#include "core/TextNumbers.h"

#include <charconv>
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
