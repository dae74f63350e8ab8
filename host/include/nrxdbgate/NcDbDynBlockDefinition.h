#pragma once

// The declaration of one dynamic property of a block definition.

#include "NcDbEvalVariant.h"

#include <string>
#include <vector>

struct NcDbDynBlockPropertyDefinition {
    std::wstring name;
    short type = 1;                        // NcDb::DynPropertyType: 1 text, 40 real, 70 int16, 90 int32
    NcDbEvalVariant defaultValue;
    std::vector<NcDbEvalVariant> allowedValues;   // empty: any value of the type
    bool readOnly = false;
    std::wstring description;
};
