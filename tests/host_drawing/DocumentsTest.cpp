/*
 * Runs the document manager through creating, opening, saving, iterating and closing drawings,
 * then checks command strings and custom summary properties. A test fills an OpenRequest and
 * passes its address to executeInApplicationContext; the callback makes the manager call and
 * writes the outcome back into the request for the test to read. The manager is shared by the
 * whole process, so the Documents tests depend on each other's cleanup. The summary test needs no
 * document, only a local database.
 */
#include "DrawingFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Closes every document a test opened, so that the next one starts without any.
class Documents : public ::testing::Test {
protected:
    // gtest runs this even when an ASSERT ends the test body early, so a failed test leaves no
    // document behind to upset a later count or null check.
    void TearDown() override { ncDocManagerPtr()->closeAllDocuments(); }

    static std::wstring path(const QTemporaryDir& dir, const char* name)
    {
        return QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdWString();
    }
};

// Carries the arguments in and the results out through the single void pointer. The status starts
// as something other than eOk, so a callback that never ran cannot look like a success.
struct OpenRequest {
    std::wstring path;
    Nc::ErrorStatus status = Nc::eNotApplicable;
    bool sawApplicationContext = false;
};

void openInApplicationContext(void* data)
{
    auto* request = static_cast<OpenRequest*>(data);
    // Sampled inside the callback, because the test expects the flag to be false again once the
    // service has returned.
    request->sawApplicationContext = ncDocManagerPtr()->isApplicationContext();
    request->status = ncDocManagerPtr()->appContextOpenDocument(request->path.c_str());
}

void newInApplicationContext(void* data)
{
    auto* request = static_cast<OpenRequest*>(data);
    request->status = ncDocManagerPtr()->appContextNewDocument(request->path.c_str());
}

} // namespace

TEST_F(Documents, NewAndOpenedDrawingsBecomeCurrentBeforeTheServiceReturns)
{
    NcApDocManager* dm = ncDocManagerPtr();
    EXPECT_EQ(nullptr, dm->curDocument());
    EXPECT_EQ(nullptr, ncdbHostApplicationServices()->workingDatabase());
    EXPECT_FALSE(dm->isApplicationContext());
    // Called directly, outside the application context, the same request that succeeds below is
    // refused.
    EXPECT_EQ(Nc::eNotInApplicationContext, dm->appContextNewDocument(L"Default.dwt"));

    QTemporaryDir dir;
    OpenRequest fresh{L"Default.dwt"};
    // The request is a local read on the next line, so this works only if the callback has
    // finished when the call returns.
    dm->executeInApplicationContext(newInApplicationContext, &fresh);
    ASSERT_EQ(Nc::eOk, fresh.status);
    NcApDocument* first = dm->curDocument();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first->database(), ncdbHostApplicationServices()->workingDatabase());
    // The template shipped beside the module was found: its element layers are there.
    EXPECT_FALSE(dm->findTemplate(L"Default.dwt").empty());
    NcDbLayerTable* layers = nullptr;
    first->database()->getLayerTable(layers);
    EXPECT_TRUE(layers->has(L"KVZ_GEO"));
    layers->close();
    // A drawing made from a template has no file name until saveAs gives it one.
    EXPECT_TRUE(first->database()->filename().empty());
    const std::wstring saved = path(dir, "positionID7.dwg");
    ASSERT_EQ(Nc::eOk, first->database()->saveAs(saved.c_str()));
    const wchar_t* name = nullptr;
    first->database()->getFilename(name);
    EXPECT_EQ(saved, name);

    // Opens the file that the first document was just saved to while that document is still open;
    // a second document is expected, not the first one again.
    OpenRequest open{saved};
    dm->executeInApplicationContext(openInApplicationContext, &open);
    EXPECT_TRUE(open.sawApplicationContext);
    ASSERT_EQ(Nc::eOk, open.status);
    EXPECT_FALSE(dm->isApplicationContext());
    EXPECT_EQ(2, dm->documentCount());
    NcApDocument* second = dm->curDocument();
    EXPECT_NE(first, second);
    EXPECT_EQ(saved, second->database()->filename());

    // Iteration sees both; closing the current one makes another current.
    int count = 0;
    NcApDocumentIterator* it = dm->newNcApDocumentIterator();
    for (; !it->done(); it->step())
        ++count;
    delete it;
    EXPECT_EQ(2, count);
    // The second document goes first so that the first has to become current again; closing that
    // one too leaves no working database.
    EXPECT_EQ(Nc::eOk, dm->closeDocument(second));
    EXPECT_EQ(first, dm->curDocument());
    EXPECT_EQ(Nc::eOk, dm->closeDocument(first));
    EXPECT_EQ(nullptr, ncdbHostApplicationServices()->workingDatabase());
}

TEST_F(Documents, OpeningAMissingOrDamagedFileAddsNoDocument)
{
    QTemporaryDir dir;
    OpenRequest missing{path(dir, "none.dwg")};
    ncDocManagerPtr()->executeInApplicationContext(openInApplicationContext, &missing);
    EXPECT_EQ(Nc::eFileNotFound, missing.status);
    QFile bad(QString::fromStdWString(path(dir, "bad.dwg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The text breaks off after group code 10, before the coordinate that should follow it, so the
    // LINE and its section are incomplete.
    bad.write("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n");
    bad.close();
    OpenRequest damaged{path(dir, "bad.dwg")};
    ncDocManagerPtr()->executeInApplicationContext(openInApplicationContext, &damaged);
    EXPECT_EQ(Nc::eBadDwgFile, damaged.status);
    EXPECT_EQ(0, ncDocManagerPtr()->documentCount());
}

TEST_F(Documents, CommandStringsReachTheHandler)
{
    NcApDocManager* dm = ncDocManagerPtr();
    NcApDocument* doc = dm->addDocument(std::make_unique<NcDbDatabase>(), L"Drawing1.dwg");
    std::wstring seen;
    dm->setCommandStringHandler([&](NcApDocument*, const std::wstring& s) { seen = s; });
    // Strings sent earlier would otherwise be counted in the size check below.
    dm->clearSentStrings();
    EXPECT_EQ(Nc::eOk, dm->sendStringToExecute(doc, L"_regen\n", false, false, true));
    EXPECT_EQ(L"_regen\n", seen);
    ASSERT_EQ(1u, dm->sentStrings().size());
    // The handler refers to the local string, which ends with this function, while the manager
    // lives on.
    dm->setCommandStringHandler(nullptr);
}

TEST(SummaryInfo, CustomPropertiesAnswer26ForAMissingKeyAndSurvivePutBack)
{
    NcDbDatabase db;
    NcDbDatabaseSummaryInfo* info = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbGetSummaryInfo(&db, info));
    const wchar_t* value = nullptr;
    EXPECT_EQ(26, info->getCustomSummaryInfo(L"project", value));
    // Setting a missing key does not create it: the add that follows still succeeds, and only the
    // second add is a duplicate.
    EXPECT_EQ(26, info->setCustomSummaryInfo(L"project", L"Мост"));
    EXPECT_EQ(Nc::eOk, info->addCustomSummaryInfo(L"project", L"Мост"));
    EXPECT_EQ(Nc::eDuplicateKey, info->addCustomSummaryInfo(L"project", L"x"));
    EXPECT_EQ(Nc::eOk, info->addCustomSummaryInfo(L"position_id", L"12"));
    EXPECT_EQ(Nc::eOk, info->setCustomSummaryInfo(L"position_id", L"13"));
    // Nothing reaches the drawing before the info is put back.
    EXPECT_EQ(0, db.summaryInfo().numCustomInfo());
    ASSERT_EQ(Nc::eOk, ncdbPutSummaryInfo(info));
    info->release();
    std::wstring v;
    // Read from the database after the info was released, so the value must have been stored
    // there; 13 shows that the later set replaced the added 12.
    EXPECT_EQ(Nc::eOk, db.summaryInfo().getCustomSummaryInfo(L"position_id", v));
    EXPECT_EQ(L"13", v);
    EXPECT_EQ(Nc::eNoDatabase, ncdbGetSummaryInfo(nullptr, info));
}
