#pragma once

// How a file writes its numbers, which the writer follows for the drawing read from it (see
// NcDbForeignDrawingData::NumberStyle), and the texts of the reals it wrote in another form, which
// the writer gives back while the value is the one read.

#include "DxfPlainDecimal.h"
#include "NcDbForeign.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace [[gnu::visibility("hidden")]] dxfnumbers {

using Style = NcDbForeignDrawingData::NumberStyle;

// The decimals LibreCAD writes its reals with.
constexpr int kLibreCadDecimals = 16;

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

// What a group's value tells of the file's style, by its code: kRealGroup for a real, else the places
// of a padded integer (see paddedWidth), 0 for neither.
constexpr std::uint8_t kRealGroup = 1;
inline const std::array<std::uint8_t, 1072>& groupKinds()
{
    static const std::array<std::uint8_t, 1072> kinds = [] {
        std::array<std::uint8_t, 1072> k{};
        for (int code = 0; code < 1072; ++code)
            k[std::size_t(code)] = realGroup(code) ? kRealGroup : std::uint8_t(paddedWidth(code));
        return k;
    }();
    return kinds;
}

constexpr std::uint64_t kWholeTens[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                        100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
                                        10000000000000ull, 100000000000000ull, 1000000000000000ull};

inline std::uint64_t bitsOf(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The room a real's text takes in the writer (see text()).
constexpr int kRealChars = 64;

// The whole number nearest to a (0 <= a < 2^52), as nearbyint() gives it, without a call: 2^52 added
// leaves no room for a fraction, the sum rounded as nearbyint() rounds, and taking it away again is
// exact.
inline double nearestWhole(double a)
{
    constexpr double kNoFraction = 4503599627370496.0;   // 2^52
    return (a + kNoFraction) - kNoFraction;
}

// shortest()'s text made of whole numbers where that is sure to give the same: v has d decimals,
// d the fewest that read back as v, while a unit in v's last place is below a third of the last
// decimal's (so that the nearest decimal of fewer places is found from v times their power of ten,
// and one of d places at most reads back as v), v below 10^15 in all its places; written in fixed
// notation while that takes no more characters than with an exponent. Null for any other value
// (buf's kRealChars bytes then hold no text); `point` tells whether the text has a decimal point.
inline char* shortestOfWholeNumbers(char* buf, double v, bool& point)
{
    const double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15))
        return nullptr;
    const std::uint64_t next = bitsOf(a) + 1;
    double above;
    std::memcpy(&above, &next, sizeof above);
    const double unit = above - a;
    for (int d = 0; d <= 15 && a * kTens[d] < 1e15 && unit * kTens[d] * 3 < 1; ++d) {
        const double scaled = nearestWhole(a * kTens[d]);
        if (scaled / kTens[d] != a)
            continue;
        const auto digits = static_cast<std::uint64_t>(scaled);
        // The whole part made in place, where it stays but for a text of an exponent.
        char* w = buf;
        if (v < 0)
            *w++ = '-';
        char* const wholeEnd = std::to_chars(w, buf + kRealChars, digits / kWholeTens[d]).ptr;
        const int wholeSize = int(wholeEnd - w);
        // Of the digits, those but a whole number's trailing zeros and a fraction's leading ones.
        int significant = wholeSize + d;
        if (d == 0)
            for (std::uint64_t rest = digits; rest % 10 == 0; rest /= 10)
                --significant;
        else if (digits < kWholeTens[d])
            for (significant = d + 1; significant > 0 && digits < kWholeTens[significant - 1]; --significant) {
            }
        const int fixed = wholeSize + (d > 0 ? d + 1 : 0);
        const int exponent = significant + (significant > 1 ? 1 : 0) + 4;
        if (fixed > exponent)
            return nullptr;
        w = wholeEnd;
        if (d > 0) {
            *w++ = '.';
            std::uint64_t fraction = digits % kWholeTens[d];
            for (char* p = w + d; p != w; fraction /= 10)
                *--p = char('0' + fraction % 10);
            w += d;
        }
        point = d > 0;
        return w;
    }
    return nullptr;
}

// The fewest digits that read back as the value, as the host writes reals ("0.1", "1e-16").
inline char* shortest(char* buf, double v)
{
    bool point = false;
    if (char* end = shortestOfWholeNumbers(buf, v, point))
        return end;
    return std::to_chars(buf, buf + kRealChars - 3, v).ptr;
}

// Fixed notation with the decimals given, its trailing zeros (and a point then last) left out;
// null where that does not read back as the value (or would take too many places).
inline char* fixedTrimmed(char* buf, double v, int decimals)
{
    if (!(std::fabs(v) < 1e17))
        return nullptr;
    char* end = std::to_chars(buf, buf + kRealChars - 3, v, std::chars_format::fixed, decimals).ptr;
    if (std::find(buf, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    double back = 0;
    const auto read = std::from_chars(buf, end, back);
    return read.ec == std::errc() && back == v ? end : nullptr;
}

// An exponent in three places ("e-07" becomes "e-007").
inline char* threePlaceExponent(char* buf, char* end)
{
    char* e = std::find(buf, end, 'e');
    if (e == end || end - e != 4)
        return end;
    std::memmove(e + 3, e + 2, 2);
    e[2] = '0';
    return end + 1;
}

// A real's text in the style given (without its line's end): buf holds kRealChars.
inline char* text(char* buf, double v, const Style& style)
{
    char* end = style.realDecimals > 0 ? fixedTrimmed(buf, v, style.realDecimals) : nullptr;
    // Most reals are written of whole numbers, which tell whether they wrote a point (and write
    // no exponent): their text is not searched.
    bool point = false;
    bool known = false;
    if (!end && (end = shortestOfWholeNumbers(buf, v, point))) {
        known = true;
    } else if (!end) {
        end = std::to_chars(buf, buf + kRealChars - 3, v).ptr;
        if (style.exponentsOfThreeDigits)
            end = threePlaceExponent(buf, end);
    }
    if (!known)
        point = std::find_if(buf, end, [](char ch) { return ch == '.' || ch == 'e' || ch == 'E'; }) != end;
    if (!style.realsWithoutPoint && !point) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

// The texts of the reals a file wrote in another form than its style gives, by the bits of the
// value (see NcDbForeignDrawingData::realTexts).
using RealTexts = std::unordered_map<std::uint64_t, std::string>;

// The text a real was read with in another form; null for none.
inline const std::string* textRead(const RealTexts* texts, double v)
{
    if (!texts)
        return nullptr;
    const auto it = texts->find(bitsOf(v));
    return it == texts->end() ? nullptr : &it->second;
}

// A real's text as a save writes it: the one read, else the style's (buf holds kRealChars).
inline std::string_view written(char* buf, double v, const Style& style, const RealTexts* texts)
{
    if (const std::string* read = textRead(texts, v))
        return *read;
    return {buf, std::size_t(text(buf, v, style) - buf)};
}

// A plain decimal ("1165.25", "-0.75", "20", "20.0"), taken apart as d, ending in as many zeros
// (d.zerosAtEnd), that is the writer's own text of its value, told without writing it: at most
// 15 digits (so that no fewer give the value), no zero at either end beyond "0" and ".0", and what
// the writer writes in fixed notation (not a whole number of over five places, nor a fraction of
// over two zeros after the point, which take fewer places with an exponent). Its digits and places
// of fraction then, "20.0" as "20". False for any other text; true only for the writer's own text
// (up to the ".0" of a whole number).
inline bool ownDecimal(std::string_view s, const PlainDecimal& d, int zeros, std::uint64_t& digits, int& fraction)
{
    const bool leadingZero = s[d.negative] == '0';
    if (leadingZero && d.whole > 1)
        return false;
    digits = d.digits;
    fraction = d.fraction;
    if (d.point) {
        if (fraction == 0)
            return false;
        if (fraction == 1 && zeros == 1) {
            fraction = 0;   // "20.0", a whole number
            digits /= 10;
        } else if (zeros > 0) {
            return false;
        } else if (leadingZero && fraction >= 3 && digits < kWholeTens[fraction - 3]) {
            return false;   // "0.000" and more digits
        }
    }
    return !(fraction == 0 && d.whole > 5);
}

// Whether the text is a plain decimal with a point that the writer gives the value in its own
// style (Style{}), told without writing it; false for any other text.
inline bool hostDecimal(std::string_view s, double v)
{
    PlainDecimal d;
    std::uint64_t digits = 0;
    int fraction = 0;
    if (!plainDecimal(s, d) || !d.point || !ownDecimal(s, d, d.zerosAtEnd, digits, fraction))
        return false;
    const double read = double(digits) / kTens[fraction];
    return bitsOf(d.negative ? -read : read) == bitsOf(v);
}

// Whether the text is the one the writer gives the value in its own style (Style{}): told without
// writing it for the writer's own plain decimals, as most are.
inline bool hostText(std::string_view s, double v)
{
    if (hostDecimal(s, v))
        return true;
    char buf[kRealChars];
    return s == std::string_view(buf, std::size_t(text(buf, v, {}) - buf));
}

// A real's bits mixed all through, to look it up by: the values of a drawing differ mostly in
// their high bits.
inline std::uint64_t mixedBits(std::uint64_t bits)
{
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
    return bits ^ (bits >> 31);
}

// The texts of reals kept aside while a file is read, by the bits of their value: a table of open
// addressing looked up by mixedBits() (a file keeps up to some tens of thousands), their bytes in
// one buffer. No text kept is empty. A slot takes 16 bytes, four to a line of the cache, as the
// table outgrows the caches.
class KeptRealTexts {
public:
    struct Entry {
        std::uint64_t bits = 0;
        std::uint32_t at = 0;
        std::uint32_t size : 31;       // 0 for a free slot
        std::uint32_t twoForms : 1;    // read in two forms, and too many records keep their own
        Entry() : size(0), twoForms(0) {}
        Entry(std::uint64_t b, std::uint32_t a, std::uint32_t n) : bits(b), at(a), size(n), twoForms(0) {}
    };
    static_assert(sizeof(Entry) == 16, "four slots to a line of the cache");

    // The bytes a table's texts may take in all, and one text.
    static constexpr std::size_t kMostBytes = std::uint32_t(-1);
    static constexpr std::size_t kLongestText = (std::uint32_t(1) << 31) - 1;

    std::size_t size() const { return m_count; }

    // Whether the text has room beside those kept.
    bool roomFor(std::string_view text) const
    {
        return text.size() <= kLongestText && text.size() <= kMostBytes - m_bytes.size();
    }

    Entry* find(std::uint64_t bits, std::uint64_t mixed)
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t k = mixed & m_mask;; k = (k + 1) & m_mask) {
            Entry& e = m_slots[k];
            if (e.size == 0)
                return nullptr;
            if (e.bits == bits)
                return &e;
        }
    }

    // Adds a value not kept yet, whose text has room (see roomFor).
    void add(std::uint64_t bits, std::uint64_t mixed, std::string_view text)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        place(Entry(bits, std::uint32_t(m_bytes.size()), std::uint32_t(text.size())), mixed);
        m_bytes.append(text);
        ++m_count;
    }

    std::string_view text(const Entry& e) const { return {m_bytes.data() + e.at, e.size}; }

    template <class Take>
    void each(Take take) const
    {
        for (const Entry& e : m_slots)
            if (e.size != 0)
                take(e);
    }

    void clear() { *this = KeptRealTexts(); }

private:
    void place(const Entry& entry, std::uint64_t mixed)
    {
        std::size_t k = mixed & m_mask;
        while (m_slots[k].size != 0)
            k = (k + 1) & m_mask;
        m_slots[k] = entry;
    }

    void grow()
    {
        std::vector<Entry> old(std::max<std::size_t>(1024, 2 * m_slots.size()));
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Entry& e : old)
            if (e.size != 0)
                place(e, mixedBits(e.bits));
    }

    std::vector<Entry> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::string m_bytes;
};

// The numbers of a file as read, each telling one style or the other: a whole real (digits, with
// a point and zeros after it or without), an integer (padded to its group's places, or not), a
// real of an exponent (in two places or three), a real of more digits than its value needs (in
// fixed notation of LibreCAD's decimals, or not). Other numbers tell neither. The file's style is
// the one of a clear majority (over two in three); else the writer's own, so that a drawing of
// the host and a file of mixed style stay as written.
// The texts of reals that the file's style does not give are kept aside, by value: the form a value
// was first read in. A record that wrote a value kept so in another form, or in the writer's own
// form a value read before, keeps its own text (see recordForms()).
class StyleCount {
public:
    // The reals of the record being read written in another form than the one kept for their
    // value (see above), each with its code: taken by the reader for the record's object.
    using RecordForm = NcDbForeignDrawingData::RealForm;
    const std::vector<RecordForm>& recordForms() const { return m_recordForms; }
    void startRecord()
    {
        flushSeen();
        m_recordForms.clear();
        m_recordPadded = m_recordPlain = false;
    }
    // How the record being read wrote its integers: all padded (1), all plain (-1), else 0 (none,
    // or both).
    int recordIntegers() const { return m_recordPadded == m_recordPlain ? 0 : m_recordPadded ? 1 : -1; }
    // The record's reals are all noted: those in the writer's own form too (see deferSeen).
    void endRecord() { flushSeen(); }

    void note(int code, std::string_view value)
    {
        double plain;
        note(code, value, plain);
    }

    // Notes the value; true when it is a real written as a plain decimal (see plainDecimal), whose
    // value `plain` then is.
    bool note(int code, std::string_view value, double& plain)
    {
        bool host;
        return note(code, value, plain, host);
    }

    // The same, telling too whether the value's text is the writer's own plain decimal of it (as
    // hostDecimal() tells it), found on the way.
    [[gnu::always_inline]] bool note(int code, std::string_view value, double& plain, bool& hostDecimal)
    {
        hostDecimal = false;
        const int kind = unsigned(code) < 1072u ? m_kinds[code] : 0;
        if (kind == 0)
            return false;
        if (kind == kRealGroup) {
            m_code = short(code);
            m_value = value;
            if (const int slot = repeatSlot(code); slot >= 0)
                return noteRealAt(slot, value, plain, hostDecimal);
            Noted n;
            const bool read = noteReal(value, plain, n);
            hostDecimal = n.hostDecimal;
            return read;
        }
        const int width = kind;
        if (!value.empty() && value.front() != ' ') {
            ++m_plain;
            m_recordPlain = true;
        } else if (int(value.size()) == width && value.back() != ' ') {
            ++m_padded;
            m_recordPadded = true;
        }
        return false;
    }

    Style style(bool codesFlushLeft, bool linesEndInCrLf) const
    {
        Style s;
        s.realsWithoutPoint = m_withoutPoint > 2 * m_withPoint;
        s.integersPadded = m_padded > 2 * m_plain;
        s.codesFlushLeft = codesFlushLeft;
        s.linesEndInCrLf = linesEndInCrLf;
        s.exponentsOfThreeDigits = m_threePlaces > 2 * m_twoPlaces;
        s.realDecimals = m_fixed > 2 * m_notFixed ? kLibreCadDecimals : 0;
        s.handlesInLowerCase = m_lowerHandles > 0 && m_upperHandles == 0;   // a file of both cases keeps upper case
        return s;
    }

    // A record's own handle as written: of lower-case letters (1), of upper-case ones (-1), or of
    // digits alone (which tells neither: 0).
    int noteHandle(std::string_view handle)
    {
        bool lower = false, upper = false;
        for (const char c : handle) {
            lower = lower || (c >= 'a' && c <= 'f');
            upper = upper || (c >= 'A' && c <= 'F');
        }
        m_lowerHandles += lower && !upper;
        m_upperHandles += upper;
        return upper ? -1 : lower ? 1 : 0;
    }

    // The texts kept aside that the style does not give, taken.
    std::unordered_map<std::uint64_t, std::string> takeTexts(const Style& style)
    {
        flushSeen();
        std::unordered_map<std::uint64_t, std::string> texts;
        char buf[kRealChars];
        m_kept.each([&](const KeptRealTexts::Entry& e) {
            double v;
            std::memcpy(&v, &e.bits, sizeof v);
            const std::string_view kept = m_kept.text(e);
            if (!e.twoForms && std::string_view(buf, std::size_t(text(buf, v, style) - buf)) != kept)
                texts.emplace(e.bits, std::string(kept));
        });
        m_kept.clear();
        return texts;
    }

private:
    static std::string_view trimmed(std::string_view s)
    {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    }

    // What noting a plain decimal did, to do again for the same text (see noteRealAt).
    struct Noted {
        bool withPoint = false, withoutPoint = false, notFixed = false;   // counted of the file (see count)
        bool keptText = false;   // its value noted with its text by keepText() (unless too many are)
        bool again = false;      // noting the text again does no more than that
        bool hostDecimal = false;   // the text, blanks and all, is what hostDecimal() takes
        // keepText() held the text for its value when it last took it (see there): taking it again
        // changes nothing while the value is not seen in the writer's form.
        bool held = false;
        std::uint32_t seenAt = 0;   // the value's place in the seen filter
        bool seenNoted = false;     // noted as seen in the writer's form, at seenAt
    };

    bool noteReal(std::string_view value, double& plain, Noted& n)
    {
        const std::size_t written = value.size();
        if (written == 0 || value.front() == ' ' || value.back() == ' ')
            value = trimmed(value);
        PlainDecimal d;
        if (!plainDecimal(value, d)) {
            notePoint(value);
            noteOther(value);
            return false;
        }
        // As the reader's quickReal() gives it (the digits, below 2^63, converted as signed ones,
        // which takes one instruction).
        const double read = double(std::int64_t(d.digits)) / kTens[d.fraction];
        plain = d.negative ? -read : read;
        // Told from the text's parts, in the one pass that took it apart and the zeros it ends in:
        // first what notePoint() tells of it.
        const int zeros = d.zerosAtEnd;
        n = Noted();
        n.withoutPoint = !d.point;
        n.withPoint = d.point && zeros == d.fraction;
        std::uint64_t digits = 0;
        int fraction = 0;
        if (ownDecimal(value, d, zeros, digits, fraction)) {
            // The writer's own text of its value, whose digits and places are those of `plain`: a
            // value seen stays so, which noting it again would not change. A whole number in the
            // form fewer of them had so far ("90" among "0.0"s) is kept instead: the file's style
            // may be the other.
            if (d.fraction == zeros && zeros <= 1 && (d.point ? m_withPoint < m_withoutPoint : m_withoutPoint <= m_withPoint))
                n.keptText = true;
            else {
                n.seenAt = deferSeen(bitsOf(plain));
                n.seenNoted = !m_tooMany;
            }
            // LibreCAD's decimals give this text where the value is within half their last place of it.
            n.notFixed = !(std::fabs(decimalResidual(plain, kTens[fraction], double(std::int64_t(digits)))) * 1e16 < 0.5 * kTens[fraction]);
            n.again = true;
            // Its digits over their power of ten are `plain`, as "20" is "20.0"'s.
            n.hostDecimal = d.point && value.size() == written;
        } else if (d.point && d.fraction >= 2 && zeros > 0) {
            // Zeros at the end of two places or more of fraction ("412000.350"): as toldBy() tells
            // it, neither the writer's own text nor LibreCAD's, no exponent.
            n.notFixed = true;
            n.keptText = n.again = true;
        } else {
            noteOther(value);
        }
        count(n);
        if (n.keptText && !m_tooMany)
            n.held = keepText(bitsOf(plain), value, n.seenAt);
        return true;
    }

    void count(const Noted& n)
    {
        m_withPoint += n.withPoint;
        m_withoutPoint += n.withoutPoint;
        m_notFixed += n.notFixed;
    }

    // The place of a real's group code among those whose last texts are kept (see noteRealAt): the
    // codes below kRepeatCodes and those of extended data; -1 for another.
    static int repeatSlot(int code)
    {
        if (code < kRepeatCodes)
            return code;
        if (code >= 1010 && code <= 1059)
            return kRepeatCodes + (code - 1010);
        return -1;
    }

    // A real of a group code of the given place (see repeatSlot): one of the last few texts read at
    // the code (a drawing writes the same few over and over at a code, "0.0" for every z, a text's
    // height, the same values of a block's parameters in the extended data of each reference) is
    // noted as it was noted before, without taking it apart again. A code whose texts differ each
    // time (a coordinate) is looked at again only now and then.
    [[gnu::always_inline]] bool noteRealAt(int slot, std::string_view value, double& plain, bool& hostDecimal)
    {
        std::uint32_t& misses = m_repeatMisses[std::size_t(slot)];
        Noted n;
        if (misses >= kRepeatMisses && (++misses & 63) != 0) {
            const bool read = noteReal(value, plain, n);
            hostDecimal = n.hostDecimal;
            return read;
        }
        Repeat* last = m_repeats[std::size_t(slot)];
        for (int k = 0; k < kRepeatWays; ++k) {
            Repeat& r = last[k];
            if (r.size != value.size() || !sameShortText(r.text, value.data(), value.size()))
                continue;
            plain = r.plain;
            hostDecimal = r.noted.hostDecimal;
            count(r.noted);
            // The writer's own form of a value whose text is kept in another: the record keeps its own.
            if (r.noted.seenNoted && !m_tooMany && (m_filters[r.noted.seenAt / 64].kept >> (r.noted.seenAt % 64) & 1))
                noteSeen(bitsOf(plain));
            // A drawing writes the same text at a code over and over ("0.000" for every z): taken
            // once, it is taken again only once its value may have been seen in the writer's form.
            if (r.noted.keptText && !m_tooMany && !(r.noted.held && !seen(r.noted.seenAt)))
                r.noted.held = keepText(bitsOf(plain), trimmed(value), r.noted.seenAt);
            r.used = ++m_repeatClock;
            misses = 0;
            return true;
        }
        if (misses < kRepeatMisses)
            ++misses;
        if (!noteReal(value, plain, n))
            return false;
        hostDecimal = n.hostDecimal;
        if (n.again && value.size() <= Repeat::kMost) {
            Repeat* oldest = last;
            for (int k = 1; k < kRepeatWays; ++k)
                if (last[k].used < oldest->used)
                    oldest = last + k;
            oldest->size = value.size();
            std::memcpy(oldest->text, value.data(), value.size());
            oldest->plain = plain;
            oldest->noted = n;
            oldest->used = ++m_repeatClock;
        }
        return true;
    }

    void notePoint(std::string_view value)
    {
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

    // A value read in the writer's own form (as most are: inlined where noted).
    // Its place in the seen filter.
    [[gnu::always_inline]] std::uint32_t noteSeen(std::uint64_t bits)
    {
        // Too many texts kept none, and take none again: the values seen then tell nothing.
        if (m_tooMany)
            return 0;
        return noteSeen(bits, mixedBits(bits));
    }

    // The same at the end of the record (see flushSeen): a drawing's coordinates differ each, and
    // noting one at once waits for its place in the filter to come from memory, where the places
    // of a record's values come meanwhile. Its place in the seen filter.
    [[gnu::always_inline]] std::uint32_t deferSeen(std::uint64_t bits)
    {
        if (m_tooMany)
            return 0;
        const std::uint64_t mixed = mixedBits(bits);
        const std::uint64_t h = mixed >> (64 - kSeenBits);
        __builtin_prefetch(&m_filters[std::size_t(h / 64)], 1);
        if (m_deferredCount == kDeferred)
            flushSeen();
        // Field by field: a whole entry built first would be copied in wider loads than its writes.
        Deferred& d = m_deferred[m_deferredCount++];
        d.bits = bits;
        d.mixed = mixed;
        d.value = m_value;
        d.code = m_code;
        return std::uint32_t(h);
    }
    void flushSeen()
    {
        const short code = m_code;
        const std::string_view value = m_value;
        for (std::size_t k = 0; k < m_deferredCount; ++k) {
            const Deferred& d = m_deferred[k];
            m_code = d.code;
            m_value = d.value;
            noteSeen(d.bits, d.mixed);
        }
        m_deferredCount = 0;
        m_code = code;
        m_value = value;
    }

    std::uint32_t noteSeen(std::uint64_t bits, std::uint64_t mixed)
    {
        if (m_tooMany)
            return 0;
        const std::uint64_t h = mixed >> (64 - kSeenBits);
        Filters& f = m_filters[std::size_t(h / 64)];
        m_seenCount += ~f.seen >> (h % 64) & 1;
        f.seen |= std::uint64_t(1) << (h % 64);
        if (f.kept >> (h % 64) & 1)
            if (KeptRealTexts::Entry* kept = m_kept.find(bits, mixed))
                anotherForm(*kept, trimmed(m_value));
        return std::uint32_t(h);
    }

    // The record being read wrote the value of `kept` as `text`, another form than the one kept:
    // the record keeps its own, while few do (else the value keeps none, and is written in the
    // file's style).
    void anotherForm(KeptRealTexts::Entry& kept, std::string_view text)
    {
        if (kept.twoForms || !ownForm(kept.bits, text))
            kept.twoForms = true;
    }
    // The same for a value that has no text kept; false when too many records keep their own.
    bool ownForm(std::uint64_t bits, std::string_view text)
    {
        if (m_recordFormCount >= kFewTexts)
            return false;
        ++m_recordFormCount;
        m_recordForms.push_back({m_code, bits, std::string(text)});
        return true;
    }

    // Whether a value of this place in the seen filter (see keepText) may have been read in the writer's form.
    bool seen(std::uint32_t at) const { return m_filters[at / 64].seen >> (at % 64) & 1; }

    // A value read in another form than the writer's own, noted with its text.
    void keepText(std::uint64_t bits, std::string_view s)
    {
        std::uint32_t seenAt;
        keepText(bits, s, seenAt);
    }
    // The same, telling the value's place in the seen filter, and whether the text is held for the value:
    // kept with it, the value not seen in the writer's form. Taking the same text for the value
    // again then changes nothing until the value is seen so (texts kept stay while any are).
    bool keepText(std::uint64_t bits, std::string_view s, std::uint32_t& seenAt)
    {
        const std::uint64_t mixed = mixedBits(bits);
        const std::uint64_t h = mixed >> (64 - kSeenBits);
        seenAt = std::uint32_t(h);
        const std::uint64_t bit = std::uint64_t(1) << (h % 64);
        Filters& f = m_filters[std::size_t(h / 64)];
        KeptRealTexts::Entry* kept = f.kept & bit ? m_kept.find(bits, mixed) : nullptr;
        if (kept) {
            if (!sameBytes(m_kept.text(*kept), s)) {
                anotherForm(*kept, s);
                return false;
            }
            return !kept->twoForms;
        }
        if (f.seen & bit) {
            // Maybe read in the writer's form before: this record keeps its own, while the filter
            // tells so truly enough (a drawing of a million values fills it).
            if (m_seenCount < kSeenTrue)
                ownForm(bits, s);
            return false;
        }
        // So many (or so long) are no few texts of their own but a style the writer does not know:
        // the writer's own then, as for a file of mixed style.
        const bool room = m_kept.roomFor(s);
        if (room) {
            m_kept.add(bits, mixed, s);
            f.kept |= bit;
        }
        if (!room || m_kept.size() > kFewTexts) {
            m_tooMany = true;
            m_kept.clear();
            return false;
        }
        return true;
    }

    // Whether the text is the one LibreCAD's decimals give the value.
    static bool agreesWithFixed(std::string_view s, double v)
    {
        char buf[kRealChars];
        const char* end = fixedTrimmed(buf, v, kLibreCadDecimals);
        if (!end)
            return false;
        const std::string_view fixed(buf, std::size_t(end - buf));
        return s == fixed || (s.size() == fixed.size() + 2 && s.substr(0, fixed.size()) == fixed && s.substr(fixed.size()) == ".0");
    }

    // What a text that is no plain decimal of the writer's tells, whatever was read before it.
    struct OtherText {
        bool number = false;         // a finite number, which the reader takes
        double value = 0;
        bool own = false;            // the writer's own text of the value (or that and ".0")
        bool exponent = false;       // the writer's own text has an exponent
        bool fixed = false;          // LibreCAD's decimals give the text
        bool longFraction = false;   // of more decimals than kLongFraction
        bool threePlaces = false;    // the writer's own with an exponent in three places
    };

    static OtherText toldBy(std::string_view s)
    {
        OtherText t;
        double v = 0;
        // A plus before the number ("+0.5"), which the reader takes too.
        const std::size_t plus = s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+' ? 1 : 0;
        const auto read = std::from_chars(s.data() + plus, s.data() + s.size(), v);
        if (s.empty() || read.ec != std::errc() || read.ptr != s.data() + s.size() || !std::isfinite(v))
            return t;   // the reader refuses it
        t.number = true;
        t.value = v;
        char buf[kRealChars];
        char* end = shortest(buf, v);
        const std::string_view own(buf, std::size_t(end - buf));
        t.exponent = own.find('e') != std::string_view::npos;
        t.own = s == own || (!t.exponent && s.size() == own.size() + 2 && s.substr(0, own.size()) == own && s.substr(own.size()) == ".0");
        t.fixed = agreesWithFixed(s, v);
        const std::size_t point = s.find('.');
        t.longFraction = point != std::string_view::npos && s.size() - point > kLongFraction;
        t.threePlaces = t.exponent && s == std::string_view(buf, std::size_t(threePlaceExponent(buf, end) - buf));
        return t;
    }

    // What the text tells, from the texts told last where it is one of them: a drawing writes the
    // same few texts over and over ("0.000", "1.800"), and telling one writes its value twice.
    const OtherText& told(std::string_view s)
    {
        if (s.size() > Remembered::kMost) {
            m_unremembered = toldBy(s);
            return m_unremembered;
        }
        std::uint32_t h = 2166136261u;
        for (const char c : s)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        Remembered& r = m_remembered[(h ^ (h >> 15)) % m_remembered.size()];
        if (r.size != s.size() || std::memcmp(r.text, s.data(), s.size()) != 0) {
            r.size = std::uint8_t(s.size());
            std::memcpy(r.text, s.data(), s.size());
            r.told = toldBy(s);
        }
        return r.told;
    }

    void noteOther(std::string_view s) { noteOther(s, told(s)); }

    void noteOther(std::string_view s, const OtherText& t)
    {
        if (!t.number)
            return;   // the reader refuses it
        const double v = t.value;
        if (t.own) {
            m_twoPlaces += t.exponent;
            noteSeen(bitsOf(v));
            if (!t.fixed)
                ++m_notFixed;
            return;
        }
        // A long fraction of LibreCAD's decimals tells that style (and is kept aside too while
        // such are few: else the file is most likely of that style, which gives them all).
        if (t.fixed) {
            if (t.longFraction && ++m_fixed > kFewFixed)
                return;
        } else {
            ++m_notFixed;
        }
        if (t.threePlaces)
            ++m_threePlaces;
        if (!m_tooMany)
            keepText(bitsOf(v), s);
    }

    const std::uint8_t* m_kinds = groupKinds().data();
    // The real being noted (see note()), and the forms of the record's reals (see recordForms()).
    short m_code = 0;
    std::string_view m_value;
    std::vector<RecordForm> m_recordForms;
    std::size_t m_recordFormCount = 0;
    // The reals of the record read in the writer's own form, noted at its end (see deferSeen).
    struct Deferred {
        std::uint64_t bits = 0, mixed = 0;
        std::string_view value;
        short code = 0;
    };
    static constexpr std::size_t kDeferred = 32;
    Deferred m_deferred[kDeferred];
    std::size_t m_deferredCount = 0;
    long long m_withPoint = 0, m_withoutPoint = 0, m_padded = 0, m_plain = 0;
    static constexpr std::size_t kLongFraction = 10;
    static constexpr long long kFewFixed = 4096;
    static constexpr std::size_t kFewTexts = 1 << 16;
    bool m_tooMany = false;
    long long m_twoPlaces = 0, m_threePlaces = 0, m_fixed = 0, m_notFixed = 0;
    long long m_lowerHandles = 0, m_upperHandles = 0;
    bool m_recordPadded = false, m_recordPlain = false;   // of the record being read (see recordIntegers())
    KeptRealTexts m_kept;   // the texts of values read in another form than the writer's own
    // The values read in the writer's own form, as a filter of 2^kSeenBits bits: a value taken for
    // seen that was not only loses its text.
    static constexpr int kSeenBits = 19;
    std::size_t m_seenCount = 0;   // of its bits set
    static constexpr std::size_t kSeenTrue = std::size_t(1) << (kSeenBits - 4);   // one in sixteen set
    // The values of m_kept, as a filter of as many bits: a value not in it has no text kept.
    // The two side by side, so that a value's bits of both come in one load from memory.
    struct Filters {
        std::uint64_t seen = 0, kept = 0;
    };
    std::vector<Filters> m_filters = std::vector<Filters>(std::size_t(1) << (kSeenBits - 6));
    // The texts of reals read last at each group code of a place (see repeatSlot): the one used
    // longest ago gives way to a new one.
    static constexpr int kRepeatCodes = 60;
    static constexpr int kRepeatSlots = kRepeatCodes + 50;
    static constexpr int kRepeatWays = 4;
    struct Repeat {
        static constexpr std::size_t kMost = 24;
        std::size_t size = SIZE_MAX;   // none yet
        char text[kMost];
        double plain = 0;
        Noted noted;
        std::uint32_t used = 0;   // when last taken or noted, by m_repeatClock
    };
    Repeat m_repeats[kRepeatSlots][kRepeatWays];
    static constexpr std::uint32_t kRepeatMisses = 16;   // in a row, after which a code is seldom looked at
    std::uint32_t m_repeatMisses[kRepeatSlots] = {};
    std::uint32_t m_repeatClock = 0;
    // The texts told last (see told()), by a hash of their bytes.
    struct Remembered {
        static constexpr std::size_t kMost = 22;
        std::uint8_t size = 0xFF;   // none yet
        char text[kMost];
        OtherText told;
    };
    std::vector<Remembered> m_remembered = std::vector<Remembered>(509);
    OtherText m_unremembered;
};

} // namespace dxfnumbers
