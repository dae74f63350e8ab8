#pragma once

// The document's summary information: title, author and the like, and custom properties (key, value).

#include "ncdb.h"

#include <string>
#include <utility>
#include <vector>

class NcDbDatabase;

class NcDbDatabaseSummaryInfo {
public:
    NcDbDatabaseSummaryInfo() = default;

    std::wstring title() const { return m_title; }
    void setTitle(const wchar_t* v) { m_title = v ? v : L""; }
    std::wstring subject() const { return m_subject; }
    void setSubject(const wchar_t* v) { m_subject = v ? v : L""; }
    std::wstring author() const { return m_author; }
    void setAuthor(const wchar_t* v) { m_author = v ? v : L""; }
    std::wstring keywords() const { return m_keywords; }
    void setKeywords(const wchar_t* v) { m_keywords = v ? v : L""; }
    std::wstring comments() const { return m_comments; }
    void setComments(const wchar_t* v) { m_comments = v ? v : L""; }

    int numCustomInfo() const { return int(m_custom.size()); }
    Nc::ErrorStatus getCustomSummaryInfo(int index, std::wstring& key, std::wstring& value) const;
    // eKeyNotFound (26) when the key is missing; the pointer stays valid while this object lives.
    Nc::ErrorStatus getCustomSummaryInfo(const wchar_t* key, const wchar_t*& value) const;
    Nc::ErrorStatus getCustomSummaryInfo(const wchar_t* key, std::wstring& value) const;
    // Replaces the value of an existing key; eKeyNotFound (26) otherwise.
    Nc::ErrorStatus setCustomSummaryInfo(const wchar_t* key, const wchar_t* value);
    // Adds a new key; eDuplicateKey when it exists, eInvalidInput for an empty key.
    Nc::ErrorStatus addCustomSummaryInfo(const wchar_t* key, const wchar_t* value);
    Nc::ErrorStatus deleteCustomSummaryInfo(const wchar_t* key);
    const std::vector<std::pair<std::wstring, std::wstring>>& customInfo() const { return m_custom; }

    NcDbDatabase* database() const { return m_db; }
    void setDatabase(NcDbDatabase* db) { m_db = db; }
    // Ends the use of a copy got from ncdbGetSummaryInfo.
    void release() { delete this; }

private:
    std::wstring m_title, m_subject, m_author, m_keywords, m_comments;
    std::vector<std::pair<std::wstring, std::wstring>> m_custom;
    NcDbDatabase* m_db = nullptr;
};

// A copy of the database's summary information for the caller (release it); put it back to store changes.
Nc::ErrorStatus ncdbGetSummaryInfo(NcDbDatabase* db, NcDbDatabaseSummaryInfo*& info);
Nc::ErrorStatus ncdbPutSummaryInfo(const NcDbDatabaseSummaryInfo* info, NcDbDatabase* db);
Nc::ErrorStatus ncdbPutSummaryInfo(const NcDbDatabaseSummaryInfo* info);
