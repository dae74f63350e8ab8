#pragma once

#include <QString>
#include <string>

// Element kinds. A kind index (0 to 21) selects one row of four parallel
// tables: the block definition that draws the element, the kind code stored as
// the row's type_id, the layer of its block reference and its element table.
// Rows 1, 4 and 7 are empty and keep their places: the indices are constants
// used across the module.

constexpr int ElementKindCount = 22;
constexpr int NoElementKind = 9999;

extern const wchar_t* const kindBlockDefNames[ElementKindCount];
extern const wchar_t* const kindCodes[ElementKindCount];
extern const wchar_t* const kindLayers[ElementKindCount];
extern const wchar_t* const kindElementTables[ElementKindCount];

// Exact, case-sensitive lookups over rows 0 to 21; the first match wins, so an
// empty text finds the first empty row (1). No match gives NoElementKind or "".
int kindIndexOfBlockDefName(std::wstring name);
int kindIndexOfCode(std::wstring code);
std::wstring blockDefNameOfCode(std::wstring code);

// The same for Qt texts.
inline int kindIndexOfBlockDefName(const QString& name) { return kindIndexOfBlockDefName(name.toStdWString()); }
inline int kindIndexOfCode(const QString& code) { return kindIndexOfCode(code.toStdWString()); }
inline QString blockDefNameOfCode(const QString& code)
{
    return QString::fromStdWString(blockDefNameOfCode(code.toStdWString()));
}

// Element families: each owns one layer, one element table (none for the
// drawing-only SV and PK) and one bit of the family flags.
enum class ElementFamily { None, DM, TS, RP, GGS, IGS, TSS, TSG, SV, PK };

using ElementSyncFlags = unsigned;
enum : ElementSyncFlags {
    SyncDM = 0x1,
    SyncTS = 0x2,
    SyncRP = 0x4,
    SyncGGS = 0x8,
    SyncIGS = 0x10,
    SyncTSS = 0x20,
    SyncTSG = 0x40,
    SyncSV = 0x80,
    SyncPK = 0x100,
    SyncAllFamilies = 4095,
};

// The family of a kind index (None for the empty rows and anything out of range).
ElementFamily kindFamily(int kind);
// The family's bit (0 for None).
ElementSyncFlags familyFlag(ElementFamily family);
QString familyLayer(ElementFamily family);
QString familyElementTable(ElementFamily family);

// The seven families with an element table, in the order the synchronisation
// handles them.
constexpr ElementFamily kTableFamilies[] = {ElementFamily::DM, ElementFamily::TS, ElementFamily::RP,
                                            ElementFamily::TSS, ElementFamily::GGS, ElementFamily::TSG,
                                            ElementFamily::IGS};

// Table cells as Qt texts; "" for NoElementKind or an index out of range.
QString kindBlockDefName(int kind);
QString kindCode(int kind);
QString kindLayer(int kind);
QString kindElementTable(int kind);
