#include "measures/LookalikeName.h"

#include <QRegularExpression>

#include <array>

namespace {

// Letters are paired by transliteration, not by shape. The last group is kept
// as the text of a regular-expression class: the backslashes select it, yet
// its class holds only the blank, point, hyphen and underscore.
const std::array<QString, 49>& groups()
{
    static const std::array<QString, 49> table = {
        QStringLiteral("AaАа"), QStringLiteral("BbБб"), QStringLiteral("CcSsСс"), QStringLiteral("DdДд"),
        QStringLiteral("EeЕе"), QStringLiteral("FfФф"), QStringLiteral("GgГг"), QStringLiteral("HhХх"),
        QStringLiteral("IiИи"), QStringLiteral("Jj"), QStringLiteral("KkКк"), QStringLiteral("LlЛл"),
        QStringLiteral("MmМм"), QStringLiteral("NnНн"), QStringLiteral("OoОо"), QStringLiteral("PpПп"),
        QStringLiteral("Qq"), QStringLiteral("RrРр"), QStringLiteral("TtТт"), QStringLiteral("UuУу"),
        QStringLiteral("VvWwВв"), QStringLiteral("WwВв"), QStringLiteral("XxХх"), QStringLiteral("Yy"),
        QStringLiteral("ZzЗз"), QStringLiteral("Ёё"), QStringLiteral("Жж"), QStringLiteral("Йй"),
        QStringLiteral("Цц"), QStringLiteral("Чч"), QStringLiteral("Шш"), QStringLiteral("Щщ"),
        QStringLiteral("Ъъ"), QStringLiteral("Ыы"), QStringLiteral("Ьь"), QStringLiteral("Ээ"),
        QStringLiteral("Юю"), QStringLiteral("Яя"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
        QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0"),
        QStringLiteral(" \\.\\-\\_")};
    return table;
}

constexpr int kSeparatorGroup = 48;
constexpr int kTableSize = 0x460;  // every group character lies below the end of the Cyrillic block

// For each character below kTableSize: the group it selects (-1: none) and
// the groups whose class holds it, as bits.
struct GroupIndex
{
    std::array<qint8, kTableSize> selected{};
    std::array<quint64, kTableSize> inClass{};

    GroupIndex()
    {
        selected.fill(-1);
        for (int g = 0; g < int(groups().size()); ++g) {
            for (const QChar c : groups()[g]) {
                if (selected[c.unicode()] < 0)
                    selected[c.unicode()] = qint8(g);
                if (g != kSeparatorGroup)
                    inClass[c.unicode()] |= quint64(1) << g;
            }
        }
        for (const char c : {' ', '.', '-', '_'})
            inClass[uchar(c)] |= quint64(1) << kSeparatorGroup;
    }
};

const GroupIndex& groupIndex()
{
    static const GroupIndex index;
    return index;
}

// Characters that a pattern's point may refuse (line breaks under any newline
// convention) and halves of surrogate pairs, which the engine reads as one
// character: names holding them are decided by the expression itself.
bool needsPattern(const QString& s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 ? (u == 0 || (u >= 0x0a && u <= 0x0d)) : (u == 0x85 || u == 0x2028 || u == 0x2029 || c.isSurrogate()))
            return true;
    }
    return false;
}

QString patternOf(const QString& source)
{
    QString pattern;
    pattern.reserve(source.size() * 8);
    const GroupIndex& index = groupIndex();
    for (const QChar c : source) {
        const int g = c.unicode() < kTableSize ? index.selected[c.unicode()] : -1;
        if (g >= 0)
            pattern += QLatin1Char('[') + groups()[g] + QLatin1Char(']');
        else
            pattern += QLatin1Char('.');
    }
    return pattern;
}

} // namespace

bool matchLookalikeNameByPattern(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString& source = a.size() > b.size() ? a : b;
    const QRegularExpression re(patternOf(source));
    return re.match(a).hasMatch() && re.match(b).hasMatch();
}

bool matchLookalikeName(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (a.size() != b.size()) {
        // The longer name's pattern needs as many characters as it has, which
        // the shorter cannot give, unless surrogate pairs change the count.
        if (!needsPattern(a) && !needsPattern(b))
            return false;
        return matchLookalikeNameByPattern(a, b);
    }
    if (needsPattern(a) || needsPattern(b))
        return matchLookalikeNameByPattern(a, b);

    // Equal lengths: the pattern made from b matches at position 0 or nowhere,
    // one character per element, in a and in b itself.
    const GroupIndex& index = groupIndex();
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (int i = 0, n = b.size(); i < n; ++i) {
        const ushort p = pb[i].unicode();
        const int g = p < kTableSize ? index.selected[p] : -1;
        if (g < 0)
            continue;  // a point: any character but a line break
        const quint64 bit = quint64(1) << g;
        const ushort o = pa[i].unicode();
        if (o >= kTableSize || !(index.inClass[o] & bit) || !(index.inClass[p] & bit))
            return false;
    }
    return true;
}
