#pragma once

// How a file writes its numbers, which the writer follows for the drawing read from it: whether a
// whole real has a decimal point ("20.0", or "20" as LibreCAD writes it), whether an integer is
// right-aligned in the places of its size ("     0", as AutoCAD writes it) and whether the group
// codes are (LibreCAD writes them flush left).

#include <string_view>

namespace dxfnumbers {

struct Style {
    bool realsWithoutPoint = false;
    bool integersPadded = false;
    bool codesFlushLeft = false;   // group codes "0", not "  0"
};

// The places a padded integer of the group takes: six for 16-bit values, nine for 32-bit ones,
// eighteen for 64-bit ones; 0 for a group of no integer.
inline int paddedWidth(int code)
{
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289)
        || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || code == 1070)
        return 6;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return 9;
    if (code >= 160 && code <= 169)
        return 18;
    return 0;
}

inline bool realGroup(int code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239)
        || (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
}

// The numbers of a file as read, each telling one style or the other: a whole real (digits, with
// a point and zeros after it or without), an integer (padded to its group's places, or not).
// Other numbers tell neither. The file's style is the one of a clear majority (over two in three);
// else the writer's own, so that a drawing of the host and a file of mixed style stay as written.
class StyleCount {
public:
    void note(int code, std::string_view value)
    {
        if (realGroup(code)) {
            noteReal(value);
        } else if (const int width = paddedWidth(code)) {
            if (!value.empty() && value.front() != ' ')
                ++m_plain;
            else if (int(value.size()) == width && value.back() != ' ')
                ++m_padded;
        }
    }

    Style style() const { return {m_withoutPoint > 2 * m_withPoint, m_padded > 2 * m_plain}; }

private:
    void noteReal(std::string_view value)
    {
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (!value.empty() && value.front() == '-')
            value.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < value.size() && unsigned(value[digits] - '0') < 10)
            ++digits;
        if (digits == 0)
            return;
        if (digits == value.size()) {
            ++m_withoutPoint;
        } else if (value[digits] == '.') {
            for (std::size_t i = digits + 1; i < value.size(); ++i)
                if (value[i] != '0')
                    return;
            ++m_withPoint;
        }
    }

    long long m_withPoint = 0, m_withoutPoint = 0, m_padded = 0, m_plain = 0;
};

} // namespace dxfnumbers
