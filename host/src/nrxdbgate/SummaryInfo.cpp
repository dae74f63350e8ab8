/*
 * Keeps a drawing's custom summary entries, a list of key and value pairs, and passes the whole
 * summary between drawing and caller by copy. ncdbGetSummaryInfo() hands out a copy that remembers
 * its drawing, the caller edits it, and ncdbPutSummaryInfo() writes it back; until then the
 * drawing is unchanged. The host services at the end tell which database is the working one.
 */
#include "NcDbSummaryInfo.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "NcApDocManager.h"

namespace {
const std::wstring kEmpty;
}

Nc::ErrorStatus NcDbDatabaseSummaryInfo::getCustomSummaryInfo(int index, std::wstring& key, std::wstring& value) const
{
    if (index < 0 || index >= int(m_custom.size()))
        return Nc::eInvalidIndex;
    key = m_custom[index].first;
    value = m_custom[index].second;
    return Nc::eOk;
}

// Keys are compared exactly, case included, and a null key matches nothing. The pointer given out
// leads into the entry itself, so it must not be kept past a change of the entries.
Nc::ErrorStatus NcDbDatabaseSummaryInfo::getCustomSummaryInfo(const wchar_t* key, const wchar_t*& value) const
{
    value = nullptr;
    for (const auto& [k, v] : m_custom)
        if (key && k == key) {
            value = v.c_str();
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

Nc::ErrorStatus NcDbDatabaseSummaryInfo::getCustomSummaryInfo(const wchar_t* key, std::wstring& value) const
{
    const wchar_t* v = nullptr;
    const Nc::ErrorStatus es = getCustomSummaryInfo(key, v);
    // A std::wstring can't be assigned from a null pointer, so a key not found gives an empty text
    // beside the error.
    value = v ? v : L"";
    return es;
}

// Changes an entry that exists and never adds one; a null value is stored as an empty text.
Nc::ErrorStatus NcDbDatabaseSummaryInfo::setCustomSummaryInfo(const wchar_t* key, const wchar_t* value)
{
    for (auto& [k, v] : m_custom)
        if (key && k == key) {
            v = value ? value : L"";
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

Nc::ErrorStatus NcDbDatabaseSummaryInfo::addCustomSummaryInfo(const wchar_t* key, const wchar_t* value)
{
    if (!key || !*key)
        return Nc::eInvalidInput;
    for (const auto& kv : m_custom)
        if (kv.first == key)
            return Nc::eDuplicateKey;
    m_custom.emplace_back(key, value ? value : L"");
    return Nc::eOk;
}

Nc::ErrorStatus NcDbDatabaseSummaryInfo::deleteCustomSummaryInfo(const wchar_t* key)
{
    for (auto it = m_custom.begin(); it != m_custom.end(); ++it)
        if (key && it->first == key) {
            // The erase invalidates the iterator, so the loop must be left at once.
            m_custom.erase(it);
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

Nc::ErrorStatus ncdbGetSummaryInfo(NcDbDatabase* db, NcDbDatabaseSummaryInfo*& info)
{
    info = nullptr;
    if (!db)
        return Nc::eNoDatabase;
    // The copy is made with new and belongs to the caller.
    info = new NcDbDatabaseSummaryInfo(db->summaryInfo());
    info->setDatabase(db);
    return Nc::eOk;
}

Nc::ErrorStatus ncdbPutSummaryInfo(const NcDbDatabaseSummaryInfo* info, NcDbDatabase* db)
{
    if (!info)
        return Nc::eNullObjectPointer;
    if (!db)
        return Nc::eNoDatabase;
    db->summaryInfo() = *info;
    // The assignment copies whatever drawing `info` was tied to. A summary taken from one drawing
    // and put into another must then name the one that holds it.
    db->summaryInfo().setDatabase(db);
    return Nc::eOk;
}

Nc::ErrorStatus ncdbPutSummaryInfo(const NcDbDatabaseSummaryInfo* info)
{
    return ncdbPutSummaryInfo(info, info ? info->database() : nullptr);
}

// ---------------------------------------------------------------- host services

NcDbDatabase* NcDbHostApplicationServices::workingDatabase() const
{
    // The current document's database goes before m_override, which counts just when no document
    // is current.
    if (NcApDocument* doc = ncDocManagerPtr()->curDocument())
        return doc->database();
    return m_override;
}

NcDbHostApplicationServices* ncdbHostApplicationServices()
{
    // One instance for the process, made at the first call; callers must not delete it.
    static NcDbHostApplicationServices services;
    return &services;
}
