/*
 * Holds one typed value in two forms, with a type code telling which member of the payload is in
 * use. NcDbEvalVariant is a resbuf that owns a malloc'd copy of its text, while NcDbCompactVariant
 * keeps text in a counted block that its copies share. Both go by the same four code tests, so the
 * code and the payload must be changed together: a text code over another payload would be
 * followed as a pointer. A constructor leads from the first form to the second and a conversion
 * operator leads back.
 */
#include "NcDbEvalVariant.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The four ranges do not overlap: 0 to 9 text, 38 to 59 real, 60 to 79 16-bit, 90 to 99 32-bit,
// each with its RT code beside it. A code such as 10 or 330 belongs to none of them.
bool textCode(short t) { return t == 1 || t == RTSTR || (t >= 0 && t <= 9); }
bool realCode(short t) { return t == 40 || t == RTREAL || (t >= 38 && t <= 59); }
bool int16Code(short t) { return t == 70 || t == RTSHORT || (t >= 60 && t <= 79); }
bool int32Code(short t) { return t == 90 || t == RTLONG || (t >= 90 && t <= 99); }

// Allocated with malloc because clear() gives it back with free. The count takes in the
// terminator, so "abc" copies 4 characters; null stays null.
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
    // A null argument becomes an empty string, so the value is still text.
    resval.rstring = dup(value ? value : L"");
}

// copyFrom() frees nothing, so it needs the blank state that the delegated constructor leaves.
NcDbEvalVariant::NcDbEvalVariant(const resbuf& item) : NcDbEvalVariant() { copyFrom(item); }
NcDbEvalVariant::NcDbEvalVariant(const NcDbEvalVariant& other) : NcDbEvalVariant() { copyFrom(other); }

NcDbEvalVariant& NcDbEvalVariant::operator=(const NcDbEvalVariant& other)
{
    // Without this test, assigning a variant to itself would free the text before copying it.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

NcDbEvalVariant::~NcDbEvalVariant() { clear(); }

// The type code decides whether there is a string to free, so it is reset last; a second call then
// finds nothing to do.
void NcDbEvalVariant::clear()
{
    if (textCode(restype))
        std::free(resval.rstring);
    std::memset(&resval, 0, sizeof(resval));
    restype = RTNONE;
}

// Overwrites what is held without freeing it, so callers start from a cleared variant. Only the
// one item is taken, not the list behind its rbnext. Text gets its own copy, other payloads are
// copied as they are.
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

// Integers are widened to double; text and codes outside the number ranges give 0.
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
    // Rounds to the nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (isReal())
        return std::int64_t(std::llround(resval.rreal));
    return 0;
}

// Compares by kind and not by code: texts under codes 1 and 3 can be the same, as can a 16-bit and
// a 32-bit integer, but a real never equals an integer.
bool NcDbEvalVariant::isSameValue(const NcDbEvalVariant& other) const
{
    if (isText() && other.isText())
        return text() == other.text();
    if (isReal() && other.isReal()) {
        const double a = resval.rreal, b = other.resval.rreal;
        // The tolerance is 1e-9 up to a magnitude of 1 and grows with the larger value above it:
        // at 1000000 it is 0.001, so a difference of 0.0005 still counts as the same.
        return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    }
    if ((isInt16() || isInt32()) && (other.isInt16() || other.isInt32()))
        return intValue() == other.intValue();
    return isNull() && other.isNull();
}

struct NcDbCompactVariant::SharedText {
    // Starts at 1 for the variant that makes the block.
    std::atomic<long> copies{1};
    std::wstring text;
};

NcDbCompactVariant::NcDbCompactVariant(const NcDbEvalVariant& value) : m_type(value.restype)
{
    // text() turns a null string into an empty one, so a text code here has a block behind it,
    // which the other methods follow without a null test.
    if (textCode(m_type)) {
        m_payload.text = new SharedText;
        m_payload.text->text = value.text();
    } else if (realCode(m_type)) {
        m_payload.real = value.resval.rreal;
    } else if (int16Code(m_type)) {
        m_payload.integer = value.resval.rint;
    } else if (int32Code(m_type)) {
        m_payload.integer = value.resval.rlong;
    }
}

NcDbCompactVariant::NcDbCompactVariant(const NcDbCompactVariant& other) : m_payload(other.m_payload), m_type(other.m_type)
{
    // Relaxed order is enough: the source holds its own count, so the block cannot go away
    // meanwhile.
    if (textCode(m_type))
        m_payload.text->copies.fetch_add(1, std::memory_order_relaxed);
}

NcDbCompactVariant::NcDbCompactVariant(NcDbCompactVariant&& other) noexcept : m_payload(other.m_payload), m_type(other.m_type)
{
    // The count passes to this variant; with a text code left in place, the source's destructor
    // would drop it a second time.
    other.m_type = RTNONE;
    other.m_payload.integer = 0;
}

NcDbCompactVariant& NcDbCompactVariant::operator=(const NcDbCompactVariant& other)
{
    if (this != &other) {
        // The copy raises the count before the move releases the old payload. When both sides
        // share one block counted 2, it goes to 3 and back to 2.
        NcDbCompactVariant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NcDbCompactVariant& NcDbCompactVariant::operator=(NcDbCompactVariant&& other) noexcept
{
    if (this != &other) {
        release();
        m_payload = other.m_payload;
        m_type = other.m_type;
        other.m_type = RTNONE;
        other.m_payload.integer = 0;
    }
    return *this;
}

NcDbCompactVariant::~NcDbCompactVariant() { release(); }

// The holder that takes the count from 1 to 0 deletes the block, and acquire-release order lets it
// see what the others did before letting go. Resetting the code makes a further call harmless.
void NcDbCompactVariant::release()
{
    if (textCode(m_type) && m_payload.text->copies.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_payload.text;
    m_type = RTNONE;
    m_payload.integer = 0;
}

NcDbCompactVariant::operator NcDbEvalVariant() const
{
    if (textCode(m_type)) {
        NcDbEvalVariant v(m_payload.text->text.c_str());
        // The constructor gives code 1; the held code is put over it, which is allowed because it
        // is a text code too, so the string is still freed.
        v.restype = m_type;
        return v;
    }
    NcDbEvalVariant v;
    // The integers were widened from these same widths, so narrowing loses nothing. A code outside
    // the four ranges comes back with a zeroed payload.
    if (realCode(m_type))
        v.resval.rreal = m_payload.real;
    else if (int16Code(m_type))
        v.resval.rint = short(m_payload.integer);
    else if (int32Code(m_type))
        v.resval.rlong = std::int32_t(m_payload.integer);
    v.restype = m_type;
    return v;
}

const std::wstring* NcDbCompactVariant::textHeld() const { return textCode(m_type) ? &m_payload.text->text : nullptr; }
bool NcDbCompactVariant::isReal() const { return realCode(m_type); }
bool NcDbCompactVariant::isInt16() const { return int16Code(m_type); }
bool NcDbCompactVariant::isInt32() const { return int32Code(m_type); }

bool NcDbCompactVariant::sameAs(const NcDbCompactVariant& other) const
{
    if (m_type != other.m_type)
        return false;
    if (textCode(m_type))
        return m_payload.text == other.m_payload.text || m_payload.text->text == other.m_payload.text->text;
    return std::memcmp(&m_payload, &other.m_payload, sizeof m_payload) == 0;
}

// Lets two equal texts in separate blocks use one: this variant's count on its own block is
// dropped and it joins the other's. Where the texts differ or the block is already shared, nothing
// changes.
void NcDbCompactVariant::shareTextWith(const NcDbCompactVariant& other)
{
    if (this == &other || !textCode(m_type) || !textCode(other.m_type) || m_payload.text == other.m_payload.text
        || m_payload.text->text != other.m_payload.text->text)
        return;
    // The assignment brings the other's code along, so this one's is put back: a text under code 1
    // that joins one under code 3 stays code 1.
    const short type = m_type;
    *this = other;
    m_type = type;
}
