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
