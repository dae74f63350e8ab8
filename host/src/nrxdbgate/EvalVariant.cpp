#include "NcDbEvalVariant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

bool textCode(short t) { return t == 1 || t == RTSTR || (t >= 0 && t <= 9); }
bool realCode(short t) { return t == 40 || t == RTREAL || (t >= 38 && t <= 59); }
bool int16Code(short t) { return t == 70 || t == RTSHORT || (t >= 60 && t <= 79); }
bool int32Code(short t) { return t == 90 || t == RTLONG || (t >= 90 && t <= 99); }

wchar_t* dup(const wchar_t* s)
{
    if (!s)
        return nullptr;
    const std::size_t n = std::wcslen(s) + 1;
    auto* p = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    std::wmemcpy(p, s, n);
    return p;
}

} // namespace

NcDbEvalVariant::NcDbEvalVariant()
{
    rbnext = nullptr;
    restype = RTNONE;
    std::memset(&resval, 0, sizeof(resval));
}

NcDbEvalVariant::NcDbEvalVariant(double value) : NcDbEvalVariant()
{
    restype = 40;
    resval.rreal = value;
}

NcDbEvalVariant::NcDbEvalVariant(short value) : NcDbEvalVariant()
{
    restype = 70;
    resval.rint = value;
}

NcDbEvalVariant::NcDbEvalVariant(std::int32_t value) : NcDbEvalVariant()
{
    restype = 90;
    resval.rlong = value;
}

NcDbEvalVariant::NcDbEvalVariant(const wchar_t* value) : NcDbEvalVariant()
{
    restype = 1;
    resval.rstring = dup(value ? value : L"");
}

NcDbEvalVariant::NcDbEvalVariant(const resbuf& item) : NcDbEvalVariant() { copyFrom(item); }
NcDbEvalVariant::NcDbEvalVariant(const NcDbEvalVariant& other) : NcDbEvalVariant() { copyFrom(other); }

NcDbEvalVariant& NcDbEvalVariant::operator=(const NcDbEvalVariant& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

NcDbEvalVariant::~NcDbEvalVariant() { clear(); }

void NcDbEvalVariant::clear()
{
    if (textCode(restype))
        std::free(resval.rstring);
    std::memset(&resval, 0, sizeof(resval));
    restype = RTNONE;
}

void NcDbEvalVariant::copyFrom(const resbuf& item)
{
    restype = item.restype;
    rbnext = nullptr;
    if (textCode(restype))
        resval.rstring = dup(item.resval.rstring);
    else if (item.restype == 1004)
        restype = RTNONE;   // binary chunks are not property values
    else
        resval = item.resval;
}

bool NcDbEvalVariant::isText() const { return textCode(restype); }
bool NcDbEvalVariant::isReal() const { return realCode(restype); }
bool NcDbEvalVariant::isInt16() const { return int16Code(restype); }
bool NcDbEvalVariant::isInt32() const { return int32Code(restype); }

std::wstring NcDbEvalVariant::text() const
{
    return isText() && resval.rstring ? std::wstring(resval.rstring) : std::wstring();
}

double NcDbEvalVariant::realValue() const
{
    if (isReal())
        return resval.rreal;
    if (isInt16())
        return resval.rint;
    if (isInt32())
        return resval.rlong;
    return 0;
}

std::int64_t NcDbEvalVariant::intValue() const
{
    if (isInt16())
        return resval.rint;
    if (isInt32())
        return resval.rlong;
    if (isReal())
        return std::int64_t(std::llround(resval.rreal));
    return 0;
}

bool NcDbEvalVariant::isSameValue(const NcDbEvalVariant& other) const
{
    if (isText() && other.isText())
        return text() == other.text();
    if (isReal() && other.isReal()) {
        const double a = resval.rreal, b = other.resval.rreal;
        return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    }
    if ((isInt16() || isInt32()) && (other.isInt16() || other.isInt32()))
        return intValue() == other.intValue();
    return isNull() && other.isNull();
}
