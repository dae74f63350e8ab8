#pragma once

// Open documents: each holds one drawing database. The current document's database is the working one.

#include "ncdb.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NcDbDatabase;

class NcApDocument {
public:
    NcDbDatabase* database() const { return m_db.get(); }
    // The file the document was opened from or last saved to ("DrawingN.dwg" for a new one).
    std::wstring fileName() const;
    std::wstring docTitle() const;

private:
    friend class NcApDocManager;
    NcApDocument(std::unique_ptr<NcDbDatabase> db, std::wstring title);
    ~NcApDocument();
    std::unique_ptr<NcDbDatabase> m_db;
    std::wstring m_title;
};

class NcApDocumentIterator {
public:
    bool done() const { return m_pos >= m_docs.size(); }
    void step() { ++m_pos; }
    NcApDocument* document() const { return done() ? nullptr : m_docs[m_pos]; }

private:
    friend class NcApDocManager;
    explicit NcApDocumentIterator(std::vector<NcApDocument*> docs) : m_docs(std::move(docs)) {}
    std::vector<NcApDocument*> m_docs;
    std::size_t m_pos = 0;
};

class NcApDocManager {
public:
    NcApDocument* curDocument() const { return m_current; }
    NcApDocument* mdiActiveDocument() const { return m_current; }
    int documentCount() const { return int(m_docs.size()); }
    NcApDocumentIterator* newNcApDocumentIterator() const;   // the caller deletes it
    NcApDocument* document(NcDbDatabase* db) const;
    Nc::ErrorStatus setCurDocument(NcApDocument* doc, bool activate = true);
    Nc::ErrorStatus activateDocument(NcApDocument* doc) { return setCurDocument(doc, true); }

    // True while a callback of executeInApplicationContext runs.
    bool isApplicationContext() const { return m_appContextDepth > 0; }
    // Runs the callback at once, in the application context, before returning.
    void executeInApplicationContext(void (*procedure)(void*), void* data);

    // Open a drawing file / make a new drawing from a template: the new document becomes current.
    // Both need the application context (eNotInApplicationContext otherwise).
    // Opened read-only, the drawing is saved only under another name, and its file is not marked
    // as in use.
    Nc::ErrorStatus appContextOpenDocument(const wchar_t* fileName, bool readOnly = false);
    Nc::ErrorStatus appContextNewDocument(const wchar_t* templateName);
    Nc::ErrorStatus closeDocument(NcApDocument* doc);
    Nc::ErrorStatus closeAllDocuments();

    // Hands a command string to a document for execution ("_regen\n"): recorded, and passed to
    // the command handler when the program installed one.
    Nc::ErrorStatus sendStringToExecute(NcApDocument* doc, const wchar_t* text, bool activate = true,
                                        bool wrapUpInactiveDoc = false, bool echoString = true);
    const std::vector<std::wstring>& sentStrings() const { return m_sent; }
    void clearSentStrings() { m_sent.clear(); }
    void setCommandStringHandler(std::function<void(NcApDocument*, const std::wstring&)> handler)
    {
        m_commandHandler = std::move(handler);
    }

    // Where template names are looked up, before CADHOST_TEMPLATE_PATH and the host's own folders.
    void setTemplateFolders(std::vector<std::wstring> folders) { m_templateFolders = std::move(folders); }
    // The full path of a template name, or "" when none is found.
    std::wstring findTemplate(const std::wstring& name) const;
    // Called after every change of the open documents or of the current one.
    int addObserver(std::function<void()> observer);
    void removeObserver(int handle);
    void notifyChanged();

    // Adds a document for a database made elsewhere (the program's own "open", tests); it becomes current.
    NcApDocument* addDocument(std::unique_ptr<NcDbDatabase> db, const std::wstring& title);

private:
    std::vector<NcApDocument*> m_docs;
    NcApDocument* m_current = nullptr;
    int m_appContextDepth = 0;
    int m_untitledCounter = 0;
    std::vector<std::wstring> m_sent;
    std::function<void(NcApDocument*, const std::wstring&)> m_commandHandler;
    std::vector<std::wstring> m_templateFolders;
    std::vector<std::pair<int, std::function<void()>>> m_observers;
    int m_nextObserver = 1;
};

NcApDocManager* ncDocManagerPtr();
