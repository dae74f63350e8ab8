// The dialogs that open on lists read from the project's database, while a
// colleague's session keeps the table of a list locked whole (ACCESS
// EXCLUSIVE, as VACUUM FULL or ALTER do) beyond a short bound: each says at
// once that the list was not read, naming who holds it, and shows no empty
// list as the database's (the dialog closes, or its opener asks nothing).
// With nobody holding anything the same dialogs open on their lists in silence.

#include "ElementDbFixture.h"

#include "core/LockWaitBound.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/StateForm.h"
#include "exchange/ImportElementsDialog.h"
#include "kinds/dm/DMPredictionForm.h"
#include "kinds/dm/DMPredictionListForm.h"
#include "kinds/dm/PredictionExportDevice.h"
#include "kinds/geology/EGECatalogForm.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGCatalogSelector.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"

#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kBoundMs = 300;

// What the user met on opening: whether the lists were there to choose
// from, and the refusal a caller was handed (a dialog that is no window of
// its own says nothing itself).
struct Opened
{
    bool listed = false;
    QString why;
};

// A dialog built as its command builds it, shown, and given the events that
// follow its showing: still open, or closed at once.
template <class Dialog>
Opened openDialog()
{
    Dialog dialog;
    dialog.show();
    QApplication::processEvents();
    return {dialog.isVisible(), QString()};
}

struct Case
{
    const char* dialog;
    const char* table;
    // The start of what the user is told.
    const char* said;
    std::function<Opened()> open;
};

const Case kCases[] = {
    {"ImportElementsDialog", "dm_types", "Списки типов элементов, позиций и каталога не прочитаны из базы данных: ",
     openDialog<ImportElementsDialog>},
    {"ImportElementsDialog", "tsg_catalog", "Списки типов элементов, позиций и каталога не прочитаны из базы данных: ",
     openDialog<ImportElementsDialog>},
    {"DMPredictionListForm", "dm_predictions", "Список прогнозов не прочитан из базы данных: ",
     openDialog<DMPredictionListForm>},
    {"DMPredictionForm", "dm_meas", "Марки и их измерения не прочитаны из базы данных: ", openDialog<DMPredictionForm>},
    {"EGECatalogForm", "geology_ege_catalog", "Каталог ИГЭ не прочитан из базы данных: ", openDialog<EGECatalogForm>},
    {"TSGCatalogForm", "tsg_catalog", "Каталог типовых элементов ТСГ не прочитан из базы данных: ",
     openDialog<TSGCatalogForm>},
    {"device of the prediction export", "devices", "",
     [] {
         // Cancelled when it opens: the serial of no choice.
         const RowsRead<QString> serial = askPredictionExportSerial(nullptr);
         return Opened{serial.ok(), serial.why()};
     }},
    {"TSG catalogue selector", "tsg_catalog", "",
     [] {
         TSGCatalogSelector selector;
         return Opened{selector.unreadWhy().isEmpty() && !selector.isEmpty(), selector.unreadWhy()};
     }},
    {"StateForm", "states", "",
     [] {
         StateForm form;
         const RowsRead<ReadDone> read = form.loadState(QStringLiteral("exist"));
         return Opened{read.ok(), read.why()};
     }},
};

class DialogListsUnderHeldTable : public ElementDbFixture
{
protected:
    void SetUp() override
    {
        sql::setLockWaitMs(kBoundMs);
        ElementDbFixture::SetUp();
        if (HasFatalFailure())
            return;
        db().exec("insert into tsg_catalog (name, note) values ('ТСГ-1', 'типовой')");
        db().exec("insert into geology_ege_catalog (code, name) values ('ИГЭ-1', 'Суглинок')");
        db().exec("insert into devices (name, serial, description) values ('Нивелир', '123', '')");
        const TestDatabase::Server s = TestDatabase::server();
        holder = sql::connect(s.host, s.port, db().name(), s.user, s.password);
        ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
        HostDialogDriver::instance().watch();
        // Every message box is read and closed; any other dialog left open is closed too.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            HostDialogActions::reject(modal);
            return true;
        });
    }

    void TearDown() override
    {
        HostDialogDriver::instance().setHandler(nullptr);
        if (holder)
            PQfinish(holder);
        ElementDbFixture::TearDown();
        sql::setLockWaitMs(0);
    }

    bool hold(const QString& statement)
    {
        const sql::Result r = sql::exec(holder, statement);
        return r.ok();
    }

    PGconn* holder = nullptr;
    QStringList boxes;
};

} // namespace

TEST_F(DialogListsUnderHeldTable, EachDialogSaysItsListWasNotReadNamingTheHolderAndShowsNoEmptyList)
{
    const QString holderWords = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.dialog), QLatin1String(c.table)).toStdString());

        // Nobody holds anything: the lists are there, nothing is said.
        boxes.clear();
        {
            const LockWaitBound bound;
            HostTranscript out;
            const Opened free = c.open();
            EXPECT_TRUE(free.listed) << free.why.toStdString();
            EXPECT_EQ(free.why, QString());
            EXPECT_EQ(boxes, QStringList());
            EXPECT_FALSE(out.text().contains(QStringLiteral("не прочитан"))) << out.text().toStdString();
        }

        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(c.table))));
        boxes.clear();
        HostTranscript out;
        Opened held;
        QString unsaid;
        {
            const LockWaitBound bound;
            held = c.open();
            unsaid = bound.unsaidWaitRefusal();
        }
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.listed);
        if (QLatin1String(c.said).size() == 0) {
            // Handed to the caller, which says it (and asks nothing).
            EXPECT_TRUE(held.why.contains(holderWords)) << held.why.toStdString();
            continue;
        }
        // Said at once in a message box and on the command line, naming the holder,
        // so that the command's door has nothing left to say.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(holderWords)) << boxes.first().toStdString();
        EXPECT_TRUE(out.text().contains(boxes.first())) << out.text().toStdString();
        EXPECT_EQ(unsaid, QString());
    }
}
