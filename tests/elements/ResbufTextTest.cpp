/*
 * Checks how a single resbuf is turned into a type text and a value text. Small builders set the
 * group code and the one union member that code uses, and the table pairs each item with the
 * expected texts. Binary chunks have a test of their own, as they need a length and a buffer.
 */
#include "elements/ResbufText.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

resbuf item(int code)
{
    resbuf rb;
    // Clears the whole union and the link pointer, so codes built without a value carry no stray
    // data.
    std::memset(&rb, 0, sizeof rb);
    rb.restype = short(code);
    return rb;
}

resbuf real(int code, double v) { resbuf rb = item(code); rb.resval.rreal = v; return rb; }
resbuf shortInt(int code, short v) { resbuf rb = item(code); rb.resval.rint = v; return rb; }
resbuf longInt(int code, std::int32_t v) { resbuf rb = item(code); rb.resval.rlong = v; return rb; }
// Only the pointer is stored, so the caller's array has to outlive the item.
resbuf text(int code, wchar_t* v) { resbuf rb = item(code); rb.resval.rstring = v; return rb; }
resbuf name(int code, std::int64_t v) { resbuf rb = item(code); rb.resval.rlname[0] = v; return rb; }
resbuf point(int code, double x, double y, double z)
{
    resbuf rb = item(code);
    rb.resval.rpoint[0] = x; rb.resval.rpoint[1] = y; rb.resval.rpoint[2] = z;
    return rb;
}

} // namespace

TEST(ResbufText, ValueTexts)
{
    wchar_t visible[] = L"Выноска видна";
    wchar_t condition[] = L"<OR";
    struct Case { resbuf rb; QString type, value; };
    // Reals keep six significant digits, so 1234567 becomes 1.23457e+06. Names are padded to eight
    // hex digits and show the low 32 bits: 0x123456789A prints as 3456789a. Codes 398 and 399 sit
    // on either side of the point where Hard Pointer gives way to Entity Name, and RTPOINT prints
    // two coordinates where RT3DPOINT prints three.
    const Case cases[] = {
        {real(RTREAL, 1.394892), "5001", "1.39489"},
        {real(RTREAL, 1234567), "5001", "1.23457e+06"},
        {real(RTREAL, 0), "5001", "0"},
        {real(40, 12.0461), "40", "12.0461"},
        {real(RTREAL, -0.000012345), "5001", "-1.2345e-05"},
        {shortInt(RTSHORT, -7), "5003", "-7"},
        {shortInt(70, 1), "70", "1"},
        {longInt(RTLONG, 2147483647), "5010", "2147483647"},
        {longInt(90, -3), "90", "-3"},
        {text(RTSTR, visible), "5005", "Выноска видна"},
        {text(1, visible), "1", "Выноска видна"},
        {text(RTSTR, nullptr), "5005", "(NULL)"},
        {text(1003, visible), "1003", "Выноска видна"},
        {text(1005, visible), "1005", "Выноска видна"},
        {point(RT3DPOINT, 1, 2.5, -3), "5009", "(1, 2.5, -3)"},
        {point(10, 0.5, 0, 0), "10", "(0.5, 0, 0)"},
        {point(RTPOINT, 4, 5, 0), "5002", "(4, 5)"},
        {name(RTENAME, 0x1A2B), "5006", "<Entity Name:     1a2b>"},
        {name(330, 0xFF), "330", "<Soft Pointer:       ff>"},
        {name(345, 0x123456789ALL), "345", "<Hard Pointer: 3456789a>"},
        {name(355, 1), "355", "<Soft Ownership:        1>"},
        {name(360, 2), "360", "<Hard Ownership:        2>"},
        {name(398, 3), "398", "<Hard Pointer:        3>"},
        {name(399, 4), "399", "<Entity Name:        4>"},
        {name(-1, 5), "-1", "<Entity Name:        5>"},
        {name(-2, 6), "-2", "<Entity Name Reference:        6>"},
        {name(RTPICKS, 7), "5007", "<Selection Set:        7>"},
        {item(RTLB), "5016", "List Begin"},
        {item(RTLE), "5017", "List End"},
        {item(RTNIL), "5019", "NIL"},
        {item(RTT), "5021", "T"},
        {item(-6), "-6", "Extension Dictionary"},
        {item(-5), "-5", "Persistent Reactors"},
        {text(-4, condition), "-4", "Conditional Operator: \"<OR\""},
        {item(-3), "-3", "Start of Xdata"},
        {item(-7), "-7", "*Unknown*"},
        {item(RTNONE), "5000", "*Unknown*"},
        {item(RTANG), "5004", "*Unknown*"},
        {item(RTORINT), "5008", "*Unknown*"},
        {item(RTDOTE), "5018", "*Unknown*"},
        {item(5022), "5022", "*Unknown*"},
        {item(20000), "20000", "*Unknown*"},
        {item(18), "18", "*Unknown*"},
    };
    for (const Case& c : cases) {
        QString type, value;
        resbufItemText(&c.rb, type, value);
        // A failure is labelled with the other column's expected text, which helps to find the
        // table row.
        EXPECT_EQ(type, c.type) << c.value.toStdString();
        EXPECT_EQ(value, c.value) << c.type.toStdString();
    }
}

TEST(ResbufText, BinaryChunks)
{
    // The leading zero byte shows that the length comes from clen and not from a terminator. 0xAB
    // is negative where char is signed and must still print as two digits.
    char bytes[] = {char(0x00), char(0xAB), char(0x7F), char(0x10)};
    resbuf rb = item(1004);
    rb.resval.rbinary.clen = 4;
    rb.resval.rbinary.buf = bytes;
    EXPECT_EQ(resbufValueText(&rb), "Binary Chunk: \"00AB7F10\"");
    // The buffer is still set here, so the empty text comes from the length alone; the null buffer
    // is tried next with the length still 0.
    rb.resval.rbinary.clen = 0;
    EXPECT_EQ(resbufValueText(&rb), "Binary Chunk: \"\"");
    rb.resval.rbinary.buf = nullptr;
    EXPECT_EQ(resbufValueText(&rb), "Binary Chunk: \"\"");
}
