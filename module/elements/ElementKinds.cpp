/*
 * Translates between kind indices and their texts, and groups the kinds into families. findRow
 * goes from a text to an index and cell from an index to a text, both over the four parallel
 * arrays. The family functions do not read those arrays: their switches repeat the layers and
 * tables, so a change to a kind's row has to be matched there, or the two ways of asking give
 * different answers.
 */
#include "elements/ElementKinds.h"

// The position is the kind index, so a row may not be moved or removed. The array has a fixed
// size: a list one entry short still compiles and ends in a null pointer, which findRow would then
// compare with a text.
const wchar_t* const kindBlockDefNames[ElementKindCount] = {
    L"dm_def", L"", L"ts_def", L"ggs_def", L"", L"tsg_def", L"sv_def", L"", L"rp_gl_def", L"rp_gr_def",
    L"rp_st_def", L"dm_t_def", L"dm_gl_def", L"dm_pv_def", L"tt_def", L"tss_p_def", L"pk_def", L"skv_def",
    L"tsg_g_def", L"tsg_vs_def", L"tss_h_def", L"rp_vr_def",
};

// The filled codes are all different, so a code leads back to a single kind: "tsg_g" gives 18.
const wchar_t* const kindCodes[ElementKindCount] = {
    L"dm", L"", L"ts", L"ggs", L"", L"tsg", L"sv", L"", L"rp_gl", L"rp_gr", L"rp_st",
    L"dm_t", L"dm_gl", L"dm_pv", L"tt", L"tss_p", L"pk", L"skv", L"tsg_g", L"tsg_vs", L"tss_h", L"rp_vr",
};

// Rows without a layer of their own hold "0", the drawing's default layer, not an empty text.
const wchar_t* const kindLayers[ElementKindCount] = {
    L"KVZ_DM", L"0", L"KVZ_TS", L"KVZ_GGS", L"0", L"KVZ_TSG", L"0", L"0", L"KVZ_RP", L"KVZ_RP", L"KVZ_RP",
    L"KVZ_DM", L"KVZ_DM", L"KVZ_DM", L"KVZ_TS", L"KVZ_TSS", L"0", L"KVZ_GEO", L"KVZ_TSG", L"KVZ_TSG",
    L"KVZ_TSS", L"KVZ_RP",
};

// Kinds of one family share a table, so a table name does not tell the kind: 8, 9, 10 and 21 all
// give "rp_elements". An empty cell means the kind has no rows, and ElementRecord::key is then
// invalid.
const wchar_t* const kindElementTables[ElementKindCount] = {
    L"dm_elements", L"", L"ts_elements", L"ggs_elements", L"", L"tsg_elements", L"", L"",
    L"rp_elements", L"rp_elements", L"rp_elements", L"dm_elements", L"dm_elements", L"dm_elements",
    L"ts_elements", L"tss_elements", L"", L"igs_elements", L"tsg_elements", L"tsg_elements",
    L"tss_elements", L"rp_elements",
};

namespace {

// Taking the array by reference with its size lets the compiler refuse a table of another length.
int findRow(const wchar_t* const (&table)[ElementKindCount], const std::wstring& text)
{
    for (int i = 0; i < ElementKindCount; ++i)
        if (text == table[i])
            return i;
    return NoElementKind;
}

// Negative indices and NoElementKind (9999) fail here, which keeps cell inside the arrays.
bool validKind(int kind) { return kind >= 0 && kind < ElementKindCount; }

QString cell(const wchar_t* const (&table)[ElementKindCount], int kind)
{
    return validKind(kind) ? QString::fromWCharArray(table[kind]) : QString();
}

} // namespace

int kindIndexOfBlockDefName(std::wstring name) { return findRow(kindBlockDefNames, name); }

int kindIndexOfCode(std::wstring code) { return findRow(kindCodes, code); }

std::wstring blockDefNameOfCode(std::wstring code)
{
    // The result must be tested before it is used as an index, since 9999 lies far outside the
    // table. "rp_st" finds row 10 and gives "rp_st_def".
    const int kind = findRow(kindCodes, code);
    return kind == NoElementKind ? std::wstring() : std::wstring(kindBlockDefNames[kind]);
}

QString kindBlockDefName(int kind) { return cell(kindBlockDefNames, kind); }
QString kindCode(int kind) { return cell(kindCodes, kind); }
QString kindLayer(int kind) { return cell(kindLayers, kind); }
QString kindElementTable(int kind) { return cell(kindElementTables, kind); }

ElementFamily kindFamily(int kind)
{
    // A kind missing from these cases falls to None, and so gets no flag, layer "0" and no table.
    switch (kind) {
    case 0: case 11: case 12: case 13: return ElementFamily::DM;
    case 2: case 14: return ElementFamily::TS;
    case 8: case 9: case 10: case 21: return ElementFamily::RP;
    case 3: return ElementFamily::GGS;
    case 17: return ElementFamily::IGS;
    case 15: case 20: return ElementFamily::TSS;
    case 5: case 18: case 19: return ElementFamily::TSG;
    case 6: return ElementFamily::SV;
    case 16: return ElementFamily::PK;
    default: return ElementFamily::None;
    }
}

ElementSyncFlags familyFlag(ElementFamily family)
{
    // There is no default label, so a compiler can warn when a new family is not handled here.
    switch (family) {
    case ElementFamily::DM: return SyncDM;
    case ElementFamily::TS: return SyncTS;
    case ElementFamily::RP: return SyncRP;
    case ElementFamily::GGS: return SyncGGS;
    case ElementFamily::IGS: return SyncIGS;
    case ElementFamily::TSS: return SyncTSS;
    case ElementFamily::TSG: return SyncTSG;
    case ElementFamily::SV: return SyncSV;
    case ElementFamily::PK: return SyncPK;
    case ElementFamily::None: break;
    }
    return 0;
}

QString familyLayer(ElementFamily family)
{
    switch (family) {
    case ElementFamily::DM: return QStringLiteral("KVZ_DM");
    case ElementFamily::TS: return QStringLiteral("KVZ_TS");
    case ElementFamily::RP: return QStringLiteral("KVZ_RP");
    case ElementFamily::GGS: return QStringLiteral("KVZ_GGS");
    case ElementFamily::IGS: return QStringLiteral("KVZ_GEO");
    case ElementFamily::TSS: return QStringLiteral("KVZ_TSS");
    case ElementFamily::TSG: return QStringLiteral("KVZ_TSG");
    case ElementFamily::SV:
    case ElementFamily::PK:
    case ElementFamily::None: break;
    }
    return QStringLiteral("0");
}

QString familyElementTable(ElementFamily family)
{
    switch (family) {
    case ElementFamily::DM: return QStringLiteral("dm_elements");
    case ElementFamily::TS: return QStringLiteral("ts_elements");
    case ElementFamily::RP: return QStringLiteral("rp_elements");
    case ElementFamily::GGS: return QStringLiteral("ggs_elements");
    case ElementFamily::IGS: return QStringLiteral("igs_elements");
    case ElementFamily::TSS: return QStringLiteral("tss_elements");
    case ElementFamily::TSG: return QStringLiteral("tsg_elements");
    case ElementFamily::SV:
    case ElementFamily::PK:
    case ElementFamily::None: break;
    }
    // Families without a table give an empty text, which callers must test before using it as a
    // table name.
    return QString();
}
