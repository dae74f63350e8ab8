/*
 * Renders one result buffer item as two strings, its type code and its value. The code is first
 * reduced to a value class, which selects the union member to read and its format; entity names
 * are then labelled by the original code, since the class no longer tells pointer from ownership.
 */
#include "elements/ResbufText.h"

namespace {

// A group code taken to the result type that names its value class; negative
// codes and codes from 5000 up stand for themselves. 1004 (binary chunk) keeps
// its own code.
int valueClass(int code)
{
    // Codes from 5000 up are already result types such as RTREAL, and negative ones have their own
    // cases in resbufItemText, so neither needs mapping.
    if (code < 0 || code >= 5000)
        return code;
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (code == 1004)
        return 1004;
    if (in(0, 9) || in(100, 102) || code == 105 || in(300, 309) || in(410, 419) || in(999, 1003) || in(1005, 1009))
        return RTSTR;
    if (in(10, 17) || in(110, 119) || in(210, 219) || in(1010, 1013))
        return RT3DPOINT;
    if (in(38, 59) || in(140, 149) || in(1038, 1059))
        return RTREAL;
    if (in(60, 79) || in(170, 179) || in(270, 299) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return RTSHORT;
    if (in(90, 99) || code == 1071)
        return RTLONG;
    if (in(310, 369) || in(390, 399))
        return RTENAME;
    // A code in no range gets RTNONE, which resbufItemText shows as "*Unknown*".
    return RTNONE;
}

// "%8lx" of the low 32 bits of the item's first word.
QString handleText(const char* format, const resbuf* item)
{
    // The width of 8 pads with spaces, not zeros: 0x1a prints as six spaces and "1a".
    const unsigned long low = static_cast<unsigned long>(static_cast<std::uint32_t>(item->resval.rlname[0]));
    return QString::asprintf(format, low);
}

QString entityNameText(const resbuf* item)
{
    // The raw code is used here, so 330 and 360 get different labels though both are of class
    // RTENAME. The codes -1 and RTENAME themselves match no range and get the plain label.
    const int code = item->restype;
    if (code >= 330 && code <= 339)
        return handleText("<Soft Pointer: %8lx>", item);
    if (code >= 340 && code <= 349)
        return handleText("<Hard Pointer: %8lx>", item);
    if (code >= 350 && code <= 359)
        return handleText("<Soft Ownership: %8lx>", item);
    if (code >= 360 && code <= 369)
        return handleText("<Hard Ownership: %8lx>", item);
    if (code >= 390 && code <= 398)
        return handleText("<Hard Pointer: %8lx>", item);
    return handleText("<Entity Name: %8lx>", item);
}

QString textOf(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QStringLiteral("(NULL)"); }

} // namespace

void resbufItemText(const resbuf* item, QString& typeText, QString& valueText)
{
    // The type text is the item's own code, not its class: code 40 shows "40" while its value is
    // formatted as RTREAL.
    typeText = QString::number(item->restype);
    const ads_u_val& v = item->resval;
    switch (valueClass(item->restype)) {
    case 1004: {
        QString bytes;
        // A null buffer counts as length zero and prints empty quotes, whatever clen says.
        const int length = v.rbinary.buf ? v.rbinary.clen : 0;
        // Going through unsigned char stops sign extension: a byte of -1 prints "FF", where a
        // direct cast to unsigned short would print "FFFF".
        for (int i = 0; i < length; ++i)
            bytes += QString::asprintf("%02hX", static_cast<unsigned short>(static_cast<unsigned char>(v.rbinary.buf[i])));
        valueText = QStringLiteral("Binary Chunk: \"%1\"").arg(bytes);
        break;
    }
    // %g keeps six significant digits, so 1234567.0 shows as "1.23457e+06"; the text is for
    // display and does not round-trip.
    case RTREAL: valueText = QString::asprintf("%g", v.rreal); break;
    case RTPOINT: valueText = QString::asprintf("(%g, %g)", v.rpoint[0], v.rpoint[1]); break;
    case RTSHORT: valueText = QString::asprintf("%d", int(v.rint)); break;
    case RTSTR: valueText = textOf(v.rstring); break;
    case RTENAME:
    case -1: valueText = entityNameText(item); break;
    case RTPICKS: valueText = handleText("<Selection Set: %8lx>", item); break;
    case RT3DPOINT: valueText = QString::asprintf("(%g, %g, %g)", v.rpoint[0], v.rpoint[1], v.rpoint[2]); break;
    case RTLONG: valueText = QString::asprintf("%ld", long(v.rlong)); break;
    case RTLB: valueText = QStringLiteral("List Begin"); break;
    case RTLE: valueText = QStringLiteral("List End"); break;
    case RTNIL: valueText = QStringLiteral("NIL"); break;
    case RTT: valueText = QStringLiteral("T"); break;
    case -6: valueText = QStringLiteral("Extension Dictionary"); break;
    case -5: valueText = QStringLiteral("Persistent Reactors"); break;
    // The operator is read as a string, and a null one shows as "(NULL)" inside the quotes.
    case -4: valueText = QStringLiteral("Conditional Operator: \"%1\"").arg(textOf(v.rstring)); break;
    case -3: valueText = QStringLiteral("Start of Xdata"); break;
    case -2: valueText = handleText("<Entity Name Reference: %8lx>", item); break;
    default: valueText = QStringLiteral("*Unknown*"); break;
    }
}

QString resbufValueText(const resbuf* item)
{
    QString type, value;
    resbufItemText(item, type, value);
    return value;
}
