#pragma once

// A value of a dynamic-block property: one result-buffer item (type code 1 text, 40 real,
// 70 16-bit integer, 90 32-bit integer) that owns its text.

#include "adsdefs.h"
#include "NcArray.h"

#include <cstdint>
#include <string>

class NcDbEvalVariant : public resbuf {
public:
    NcDbEvalVariant();
    explicit NcDbEvalVariant(double value);
    explicit NcDbEvalVariant(short value);
    explicit NcDbEvalVariant(std::int32_t value);
    explicit NcDbEvalVariant(const wchar_t* value);
    explicit NcDbEvalVariant(const resbuf& item);   // copies one item (its text too)
    NcDbEvalVariant(const NcDbEvalVariant& other);
    NcDbEvalVariant& operator=(const NcDbEvalVariant& other);
    ~NcDbEvalVariant();

    bool isNull() const { return restype == RTNONE; }
    bool isText() const;
    bool isReal() const;
    bool isInt16() const;
    bool isInt32() const;
    std::wstring text() const;   // "" unless a text
    double realValue() const;    // numbers of any type; 0 otherwise
    std::int64_t intValue() const;
    // Same type class and value (reals within 1e-9 relative).
    bool isSameValue(const NcDbEvalVariant& other) const;

private:
    void clear();
    void copyFrom(const resbuf& item);
};

using NcDbEvalVariantArray = NcArray<NcDbEvalVariant>;

// The same value held in 16 bytes, for values kept by the million (a dynamic property's value on
// every block reference): the type code and one number, or a text shared between copies of the
// value (counted, released with the last copy). Converts to and from NcDbEvalVariant losslessly for
// texts, reals and integers; other types keep only their type code.
class NcDbCompactVariant {
public:
    NcDbCompactVariant() = default;
    NcDbCompactVariant(const NcDbEvalVariant& value);
    NcDbCompactVariant(const NcDbCompactVariant& other);
    NcDbCompactVariant(NcDbCompactVariant&& other) noexcept;
    NcDbCompactVariant& operator=(const NcDbCompactVariant& other);
    NcDbCompactVariant& operator=(NcDbCompactVariant&& other) noexcept;
    ~NcDbCompactVariant();

    operator NcDbEvalVariant() const;
    // Holds the other's copy of the text when both are the same text (one copy for many values).
    void shareTextWith(const NcDbCompactVariant& other);
    // The same type and value, to the last bit of a real.
    bool sameAs(const NcDbCompactVariant& other) const;
    // The value read in place, as the NcDbEvalVariant made of it gives it, without making one: its
    // text (null for a value of another type), else its type and number.
    const std::wstring* textHeld() const;
    bool isReal() const;
    bool isInt16() const;
    bool isInt32() const;
    double realValue() const { return m_payload.real; }
    std::int64_t intValue() const { return isInt16() ? short(m_payload.integer) : isInt32() ? std::int32_t(m_payload.integer) : m_payload.integer; }

private:
    struct SharedText;
    void release();
    union Payload {
        double real;
        std::int64_t integer;
        SharedText* text;
    };
    Payload m_payload{};
    short m_type = RTNONE;
};
