/*
 * Formats wide printf-style text and passes it to HostOutput. ncutFormatV reads each conversion
 * into a Spec and takes its argument from the list; numbers go through the narrow snprintf,
 * strings and characters through formatString. Arguments must be taken in the order and with the
 * types the format names, since one wrong read shifts all that follow. Unlike standard wide
 * printf, %s and %c take wide text unless marked with h.
 */
#include "ncutprint.h"

#include "hostoutput.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <locale.h>
#include <string>

namespace {

enum class Length { None, hh, h, l, ll, j, z, t, L };

struct Spec {
    // Kept as narrow characters because formatNumber puts them back into a narrow format.
    std::string flags;
    int width = -1;       // -1: none
    int precision = -1;   // -1: none
    Length length = Length::None;
    wchar_t conversion = 0;
};

// Numbers are written as in the C locale (a point before decimals), whatever
// the process locale is.
class CNumericLocale {
public:
    CNumericLocale()
    {
        // Created once and kept for the life of the process, so a number costs no more than a
        // switch of locale.
        static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // uselocale changes the calling thread alone. If the C locale could not be created,
        // m_previous is null and nothing is switched or restored.
        m_previous = c ? uselocale(c) : locale_t(nullptr);
    }
    ~CNumericLocale()
    {
        if (m_previous)
            uselocale(m_previous);
    }

private:
    locale_t m_previous;
};

// printf of one numeric conversion through the narrow snprintf.
template <class T>
std::wstring formatNumber(const Spec& spec, const char* lengthText, char conversion, T value)
{
    CNumericLocale cLocale;
    // The format is rebuilt from the parsed parts, so a width or precision given by '*' becomes
    // digits: "%-*.2f" with 8 gives "%-8.2f", and "%I64d" gives "%lld".
    std::string fmt = "%" + spec.flags;
    if (spec.width >= 0)
        fmt += std::to_string(spec.width);
    if (spec.precision >= 0)
        fmt += "." + std::to_string(spec.precision);
    fmt += lengthText;
    fmt += conversion;
    // The first call writes nothing and returns the length without the terminator. The buffer gets
    // one more character for that terminator, and the resize cuts it off again.
    const int size = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (size < 0)
        return std::wstring();
    std::string out(std::size_t(size) + 1, '\0');
    std::snprintf(&out[0], out.size(), fmt.c_str(), value);
    out.resize(std::size_t(size));
    return std::wstring(out.begin(), out.end()); // digits, signs and letters only
}

std::wstring pad(std::wstring text, const Spec& spec)
{
    // Fills with spaces whatever the other flags say; '-' puts them after the text. With width 5,
    // "ab" becomes "   ab", or "ab   " with '-'.
    if (spec.width > 0 && int(text.size()) < spec.width) {
        const std::wstring fill(std::size_t(spec.width) - text.size(), L' ');
        text = spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

std::wstring formatString(const Spec& spec, std::wstring text)
{
    // The precision cuts before the width pads: "%5.2s" of "abcd" gives "ab" and then "   ab".
    if (spec.precision >= 0 && int(text.size()) > spec.precision)
        text.resize(std::size_t(spec.precision));
    return pad(text, spec);
}

} // namespace

std::wstring ncutFormatV(const wchar_t* format, va_list args)
{
    std::wstring out;
    if (!format)
        return out;
    va_list ap;
    // Reading goes through a copy, so the caller's list is not advanced and the caller still ends
    // it itself.
    va_copy(ap, args);
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        const wchar_t* start = p;
        ++p;
        if (*p == L'%') {
            out += L'%';
            continue;
        }
        Spec spec;
        // The test for the end of the text is needed: wcschr also finds the terminating zero, and
        // the loop would run past the end. A leading zero is taken here, so "%08d" has the flag
        // '0' and the width 8.
        while (*p && std::wcschr(L"-+ #0'", *p)) {
            spec.flags += char(*p);
            ++p;
        }
        if (*p == L'*') {
            spec.width = va_arg(ap, int);
            // A negative width argument means left-justified, as in printf: -8 becomes the flag
            // '-' and the width 8.
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            spec.width = 0;
            while (*p >= L'0' && *p <= L'9')
                spec.width = spec.width * 10 + (*p++ - L'0');
        }
        if (*p == L'.') {
            ++p;
            // A point without digits means precision 0, so "%.s" prints nothing. A negative
            // precision argument counts as none given.
            spec.precision = 0;
            if (*p == L'*') {
                spec.precision = va_arg(ap, int);
                if (spec.precision < 0)
                    spec.precision = -1;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9')
                    spec.precision = spec.precision * 10 + (*p++ - L'0');
            }
        }
        switch (*p) {
        case L'h':
            spec.length = Length::h;
            if (p[1] == L'h') {
                spec.length = Length::hh;
                ++p;
            }
            ++p;
            break;
        case L'l':
            spec.length = Length::l;
            if (p[1] == L'l') {
                spec.length = Length::ll;
                ++p;
            }
            ++p;
            break;
        case L'j': spec.length = Length::j; ++p; break;
        case L'z': spec.length = Length::z; ++p; break;
        case L't': spec.length = Length::t; ++p; break;
        case L'L': spec.length = Length::L; ++p; break;
        case L'I':  // I64 as written for the other platform
            // Without the 64 the position stays on the I, which is then treated as an unknown
            // conversion and kept as text.
            if (p[1] == L'6' && p[2] == L'4') {
                spec.length = Length::ll;
                p += 3;
            }
            break;
        default: break;
        }
        spec.conversion = *p;
        switch (spec.conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X': {
            const bool isSigned = spec.conversion == L'd' || spec.conversion == L'i';
            const char conv = char(spec.conversion);
            // The length picks the type read from the list, which must be the type the caller
            // passed.
            switch (spec.length) {
            case Length::l:
                out += isSigned ? formatNumber(spec, "l", conv, va_arg(ap, long))
                                : formatNumber(spec, "l", conv, va_arg(ap, unsigned long));
                break;
            case Length::ll:
            case Length::j:
                out += isSigned ? formatNumber(spec, "ll", conv, va_arg(ap, long long))
                                : formatNumber(spec, "ll", conv, va_arg(ap, unsigned long long));
                break;
            case Length::z:
            case Length::t:
                out += isSigned ? formatNumber(spec, "z", conv, va_arg(ap, std::ptrdiff_t))
                                : formatNumber(spec, "z", conv, va_arg(ap, std::size_t));
                break;
            // Short and char arguments arrive promoted to int, so they are read as int and then
            // narrowed: %hd of 65537 prints 1, and %hhu of 300 prints 44.
            case Length::h:
                out += isSigned ? formatNumber(spec, "", conv, int(short(va_arg(ap, int))))
                                : formatNumber(spec, "", conv, unsigned(static_cast<unsigned short>(va_arg(ap, unsigned))));
                break;
            case Length::hh:
                out += isSigned ? formatNumber(spec, "", conv, int(static_cast<signed char>(va_arg(ap, int))))
                                : formatNumber(spec, "", conv, unsigned(static_cast<unsigned char>(va_arg(ap, unsigned))));
                break;
            default:
                out += isSigned ? formatNumber(spec, "", conv, va_arg(ap, int))
                                : formatNumber(spec, "", conv, va_arg(ap, unsigned));
                break;
            }
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            // A float arrives as a double, so one read serves both, and %lf prints the same as %f.
            if (spec.length == Length::L)
                out += formatNumber(spec, "L", char(spec.conversion), va_arg(ap, long double));
            else
                out += formatNumber(spec, "", char(spec.conversion), va_arg(ap, double));
            break;
        case L'c':
        case L'C':
            if (spec.length == Length::h) {
                const char c = char(va_arg(ap, int));
                out += formatString(spec, QString::fromUtf8(&c, 1).toStdWString());
            } else {
                out += formatString(spec, std::wstring(1, wchar_t(va_arg(ap, wint_t))));
            }
            break;
        case L's':
        case L'S':
            // The h marks narrow text, which is read as UTF-8. Without it the argument must be a
            // wide string, for %s as well as %S. A null pointer prints as (null).
            if (spec.length == Length::h) {
                const char* s = va_arg(ap, const char*);
                out += formatString(spec, s ? QString::fromUtf8(s).toStdWString() : std::wstring(L"(null)"));
            } else {
                const wchar_t* s = va_arg(ap, const wchar_t*);
                // A text printed whole (a command's report of many thousand lines) is
                // appended as it is, not copied on its way.
                if (spec.width < 0 && spec.precision < 0)
                    out.append(s ? s : L"(null)");
                else
                    out += formatString(spec, s ? std::wstring(s) : std::wstring(L"(null)"));
            }
            break;
        case L'p': {
            void* ptr = va_arg(ap, void*);
            // Flags and precision have no defined meaning for %p in snprintf, so only the width is
            // kept.
            Spec plain = spec;
            plain.flags.clear();
            plain.precision = -1;
            out += formatNumber(plain, "", 'p', ptr);
            break;
        }
        // The argument is still taken, so that the conversions after it read their own.
        case L'n':
            (void)va_arg(ap, void*); // never written
            break;
        default:
            // Not a conversion: keep the text as written.
            out.append(start, std::size_t((*p ? p + 1 : p) - start));
            // At the end of the text p steps back so that the loop's ++p lands on the terminator
            // and not beyond it: "50%" comes out whole and the loop ends.
            if (!*p)
                --p;
            break;
        }
    }
    va_end(ap);
    return out;
}

std::wstring ncutFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = ncutFormatV(format, args);
    va_end(args);
    return text;
}

// Returns the length in wchar_t units, as formatted here. An empty result is still passed to
// print.
int ncutPrintf(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = ncutFormatV(format, args);
    va_end(args);
    HostOutput::instance().print(QString::fromStdWString(text));
    return int(text.size());
}
