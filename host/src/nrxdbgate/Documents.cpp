/*
 * Keeps the list of open drawings, which of them is current, and the observers told about changes.
 * A drawing that is read or newly made becomes an NcDbDatabase, which addDocument wraps in an
 * NcApDocument, appends to m_docs and makes current. closeDocument undoes this and picks another
 * current document. Opening and creating are refused unless isApplicationContext() holds, while
 * executeInApplicationContext raises the depth counter around a callback. ncDocManagerPtr hands
 * out the one manager that holds this state.
 */
#include "NcApDocManager.h"
#include "NcDbBlockNesting.h"
#include "NcDbDatabase.h"
#include "hostoutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <dlfcn.h>

NcApDocument::NcApDocument(std::unique_ptr<NcDbDatabase> db, std::wstring title)
    : m_db(std::move(db)), m_title(std::move(title))
{
}

NcApDocument::~NcApDocument() = default;

std::wstring NcApDocument::fileName() const
{
    const std::wstring name = m_db->filename();
    return name.empty() ? m_title : name;
}

// Only the last part of the path is shown: "/work/plan.dwg" gives "plan.dwg". A drawing without a
// file name gives m_title unchanged.
std::wstring NcApDocument::docTitle() const
{
    const std::wstring name = m_db->filename();
    return name.empty() ? m_title : QFileInfo(QString::fromStdWString(name)).fileName().toStdWString();
}

NcApDocumentIterator* NcApDocManager::newNcApDocumentIterator() const { return new NcApDocumentIterator(m_docs); }

NcApDocument* NcApDocManager::document(NcDbDatabase* db) const
{
    for (NcApDocument* d : m_docs)
        if (d->database() == db)
            return d;
    return nullptr;
}

Nc::ErrorStatus NcApDocManager::setCurDocument(NcApDocument* doc, bool)
{
    // The pointer is only compared with the list, not followed, so one left over from a closed
    // document is turned down without being read.
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end())
        return Nc::eInvalidInput;
    m_current = doc;
    notifyChanged();
    return Nc::eOk;
}

void NcApDocManager::executeInApplicationContext(void (*procedure)(void*), void* data)
{
    if (!procedure)
        return;
    // A depth rather than a flag, so a nested call does not end the outer one: 0, 1, 2, then back
    // to 1 and 0.
    ++m_appContextDepth;
    procedure(data);
    --m_appContextDepth;
}

NcApDocument* NcApDocManager::addDocument(std::unique_ptr<NcDbDatabase> db, const std::wstring& title)
{
    // The document has its drawing's file open for writing, unless another program has.
    std::wstring held;
    // A refused claim is only reported with the text left in held; the document is still added
    // below.
    if (!db->claimFileInternal(held))
        HostOutput::instance().echo(QStringLiteral("\n%1\n").arg(QString::fromStdWString(held)));
    const std::wstring deep = ncdbTooDeeplyNestedBlock(db.get());
    if (!deep.empty())
        HostOutput::instance().echo(QStringLiteral("\nВ блоке «%1» блоки вложены друг в друга глубже %2 уровней: более "
                                                   "глубокие уровни не показываются и не учитываются в границах "
                                                   "чертежа.\n")
                                        .arg(QString::fromStdWString(deep))
                                        .arg(kNcDbDeepestNesting));
    // From here the document belongs to m_docs and is deleted in closeDocument. Both checks above
    // need db, so they come before the move.
    auto* doc = new NcApDocument(std::move(db), title);
    m_docs.push_back(doc);
    m_current = doc;
    notifyChanged();
    return doc;
}

Nc::ErrorStatus NcApDocManager::appContextOpenDocument(const wchar_t* fileName, bool readOnly)
{
    if (!isApplicationContext())
        return Nc::eNotInApplicationContext;
    if (!fileName || !*fileName)
        return Nc::eInvalidInput;
    auto db = std::make_unique<NcDbDatabase>(false, false);
    const Nc::ErrorStatus es = db->readDwgFile(fileName);
    if (es != Nc::eOk)
        return es;
    if (readOnly)
        db->setReadOnlyInternal();
    addDocument(std::move(db), fileName);
    return Nc::eOk;
}

// Returns an empty string when nothing is found, which appContextNewDocument takes as a request
// for a drawing without a template. An absolute name is not searched for in the folders.
std::wstring NcApDocManager::findTemplate(const std::wstring& name) const
{
    const QString n = QString::fromStdWString(name);
    if (n.isEmpty())
        return {};
    if (QFileInfo(n).isAbsolute())
        return QFileInfo::exists(n) ? name : std::wstring();
    QStringList folders;
    for (const std::wstring& f : m_templateFolders)
        folders << QString::fromStdWString(f);
    for (const QString& f : qEnvironmentVariable("CADHOST_TEMPLATE_PATH").split(':', Qt::SkipEmptyParts))
        folders << f;
    // The host's own folders: beside this library, its module folder and resources.
    Dl_info info;
    // The address of a function in this library tells dladdr which file the library was loaded
    // from.
    if (dladdr(reinterpret_cast<void*>(&ncDocManagerPtr), &info) && info.dli_fname) {
        const QDir libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
        folders << libDir.path() << libDir.filePath(QStringLiteral("../module"))
                << libDir.filePath(QStringLiteral("../resources")) << libDir.filePath(QStringLiteral("templates"));
    }
    // The first hit wins, so m_templateFolders come before the environment variable's folders, and
    // those before the host's own.
    for (const QString& f : folders) {
        const QString candidate = QDir(f).filePath(n);
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath().toStdWString();
    }
    return {};
}

Nc::ErrorStatus NcApDocManager::appContextNewDocument(const wchar_t* templateName)
{
    if (!isApplicationContext())
        return Nc::eNotInApplicationContext;
    const std::wstring path = findTemplate(templateName ? templateName : L"");
    std::unique_ptr<NcDbDatabase> db;
    if (path.empty()) {
        // Like a host without the template file: an empty drawing with the standard contents.
        db = std::make_unique<NcDbDatabase>(true, false);
    } else {
        db = std::make_unique<NcDbDatabase>(false, false);
        const Nc::ErrorStatus es = db->readDwgFile(path.c_str());
        if (es != Nc::eOk)
            return es;
        // Without its file name the drawing is no longer tied to the template, and fileName()
        // falls back to the numbered title given below.
        db->setFilenameInternal(std::wstring());
    }
    addDocument(std::move(db), L"Drawing" + std::to_wstring(++m_untitledCounter) + L".dwg");
    return Nc::eOk;
}

Nc::ErrorStatus NcApDocManager::closeDocument(NcApDocument* doc)
{
    auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it == m_docs.end())
        return Nc::eInvalidInput;
    // Taken off the list before the deletion and the notice, so observers find neither the closed
    // document in m_docs nor a current pointer to it.
    m_docs.erase(it);
    if (m_current == doc)
        m_current = m_docs.empty() ? nullptr : m_docs.back();
    delete doc;
    notifyChanged();
    return Nc::eOk;
}

Nc::ErrorStatus NcApDocManager::closeAllDocuments()
{
    while (!m_docs.empty())
        closeDocument(m_docs.back());
    return Nc::eOk;
}

Nc::ErrorStatus NcApDocManager::sendStringToExecute(NcApDocument* doc, const wchar_t* text, bool, bool, bool)
{
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end())
        return Nc::eNoDocument;
    const std::wstring s = text ? text : L"";
    // The text is recorded even when no handler is set; a null text counts as an empty one.
    m_sent.push_back(s);
    if (m_commandHandler)
        m_commandHandler(doc, s);
    return Nc::eOk;
}

int NcApDocManager::addObserver(std::function<void()> observer)
{
    // The handle returned is the number stored with the observer. Removing observers does not
    // lower the counter, so a handle is not given out again.
    m_observers.emplace_back(m_nextObserver, std::move(observer));
    return m_nextObserver++;
}

void NcApDocManager::removeObserver(int handle)
{
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [handle](const auto& o) { return o.first == handle; }),
                      m_observers.end());
}

void NcApDocManager::notifyChanged()
{
    // Works on a copy, so an observer may add or remove observers while the loop runs; one removed
    // during a round is still called in that round.
    const auto observers = m_observers;
    for (const auto& o : observers)
        o.second();
}

NcApDocManager* ncDocManagerPtr()
{
    static NcApDocManager manager;
    return &manager;
}
