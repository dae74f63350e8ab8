/*
 * Drives the get and set commands for named coordinate systems, and the form that lists the stored
 * ones, against a drawing in memory and a project database. A system travels from the drawing's
 * UCS table through a dialog into a ucs_data row, and back from a row through the form into the
 * drawing and its active viewport. UcsDrawing is the drawing side: it installs itself as the
 * host's working database, so it must exist before a command runs that needs a drawing. The
 * dialogs are answered by callbacks that must be queued before the command that opens them. What
 * the commands print is read through HostTranscript and compared with the exact text.
 */
#include "ProjectFixture.h"

#include "NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "projects/ProjectCommands.h"
#include "projects/UCSSelectionForm.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>

namespace act = HostDialogActions;

namespace {

struct UcsDrawing
{
    // A default drawing is built, so the symbol tables and the *Active viewport record opened
    // below exist from the start; the second flag leaves it without a document.
    NcDbDatabase* db = new NcDbDatabase(true, true);
    // The commands take no arguments, so the working database is how this drawing is put before
    // them.
    UcsDrawing() { ncdbHostApplicationServices()->setWorkingDatabase(db); }
    ~UcsDrawing()
    {
        // Cleared before the delete, or the host services would go on holding a pointer to a
        // destroyed database.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    // Returns void because the ASSERT macros need it. A failure in here leaves this helper but not
    // the test that called it.
    void addUcs(const wchar_t* name, NcGePoint3d origin, NcGeVector3d x, NcGeVector3d y)
    {
        NcDbUCSTable* table = nullptr;
        ASSERT_EQ(Nc::eOk, db->getUCSTable(table, NcDb::kForWrite));
        auto* r = new NcDbUCSTableRecord;
        ASSERT_EQ(Nc::eOk, r->setName(name));
        r->setOrigin(origin);
        r->setXAxis(x);
        r->setYAxis(y);
        // From here the database owns the record, so it is closed and not deleted. Its name must
        // be set before it is added.
        ASSERT_EQ(Nc::eOk, table->add(r));
        r->close();
        table->close();
    }
    // The id starts null and the lookup's status is not looked at, so callers tell a missing name
    // by isNull().
    NcDbObjectId ucsId(const wchar_t* name)
    {
        NcDbUCSTable* table = nullptr;
        db->getUCSTable(table, NcDb::kForRead);
        NcDbObjectId id;
        table->getAt(name, id);
        table->close();
        return id;
    }
    // The id of the system applied to the *Active viewport, or a null id when that record cannot
    // be opened. The id is copied out while the record is still open.
    NcDbObjectId activeViewportUcs()
    {
        NcDbViewportTable* table = nullptr;
        db->getViewportTable(table, NcDb::kForRead);
        NcDbViewportTableRecord* active = nullptr;
        table->getAt(L"*Active", active, NcDb::kForRead);
        table->close();
        if (!active)
            return NcDbObjectId();
        const NcDbObjectId id = active->ucsName();
        active->close();
        return id;
    }
    int ucsCount()
    {
        NcDbUCSTable* table = nullptr;
        db->getUCSTable(table, NcDb::kForRead);
        NcDbUCSTableIterator* it = nullptr;
        table->newIterator(it);
        int n = 0;
        for (; !it->done(); it->step())
            ++n;
        // The iterator belongs to the caller and goes before the table it walks is closed.
        delete it;
        table->close();
        return n;
    }
};

} // namespace

// No project fixture is made here, so there is no connection. The same line is expected twice, one
// from each command, and no dialog answer is queued.
TEST(UcsCommands, WithoutConnectionNothingHappens)
{
    HostTranscript out;
    cmdGetUcs();
    cmdSetUcs();
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("Не установлено соединение с базой данных\nНе установлено соединение с базой данных\n"));
}

TEST(UcsCommands, GetStoresTheChosenKeyWithItsText)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.ctx.PositionName = "A/B";
    UcsDrawing drawing;
    {
        // The block ends this transcript, so that the one opened further down starts with the
        // second run of the command.
        HostTranscript out;
        cmdGetUcs();
        EXPECT_TRUE(out.text().endsWith(QStringLiteral("Таблица UCS пуста. В чертеже нет ни одной именованной ПСК!\n")))
            << out.text().toStdString();
        // With no named system in the drawing the command must stop before its dialog, not show an
        // empty list.
        EXPECT_EQ(HostDialogDriver::instance().seenTitles().count(QStringLiteral("Сохранить ПСК")), 0);
    }
    // The slash of "A/B" and the apostrophe of "C'1" are dropped, which gives the key "AB-C1", the
    // same as for "C1" below. The axes are turned by 90 degrees, so that swapped or mixed axes
    // would show.
    drawing.addUcs(L"C'1", NcGePoint3d(100, 200, 0), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
    drawing.addUcs(L"C1", NcGePoint3d(5, 5, 5), NcGeVector3d(1, 0, 0), NcGeVector3d(0, 1, 0));  // same key: the later wins
    drawing.addUcs(L"Север", NcGePoint3d(0, 0, 0), NcGeVector3d(1, 0, 0), NcGeVector3d(0, 1, 0));

    QStringList offered;
    // Queued first because the command returns after its dialog is closed. The ASSERT inside
    // leaves the callback alone, not the test.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Сохранить ПСК"));
        EXPECT_EQ(input->labelText(), QStringLiteral("Имя"));
        offered = input->comboBoxItems();
        act::setText(d, "*", "AB-C1");
        act::accept(d);
    });
    HostTranscript out;
    cmdGetUcs();
    // Three systems give two choices, since two of them share a key.
    EXPECT_EQ(offered, (QStringList{"AB-C1", QStringLiteral("AB-Север")}));
    // The printed line keeps the drawing's own name and parts its fields by semicolons, and it is
    // there even for the system whose key was taken over by a later one.
    EXPECT_TRUE(out.text().contains("C'1;100.000000;200.000000;0.000000;0.000000;1.000000;0.000000;-1.000000;0.000000;0.000000\n"))
        << out.text().toStdString();
    // Origin 5,5,5 is that of "C1"; had "C'1" been kept, the text would begin with 100 and 200.
    const QString stored = "AB-C1&5.000000&5.000000&5.000000&1.000000&0.000000&0.000000&0.000000&1.000000&0.000000";
    EXPECT_EQ(f.db.rows("select ucs_name, ucs_data from ucs_data"), QStringList{"AB-C1|" + stored});
    // The database assigns the id, so it is read back for the expected message, which quotes the
    // whole stored text and not just the key.
    const QString id = f.db.scalar("select ucs_id from ucs_data");
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("ПСК %1 сохранена с ID:%2").arg(stored, id))) << out.text().toStdString();

    // Cancelling stores nothing.
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::reject(d); });
    cmdGetUcs();
    EXPECT_EQ(f.db.scalar("select count(*) from ucs_data"), "1");
}

TEST(UcsCommands, SelectionFormShowsRenamesAndDeletes)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // The ids are forced so that later queries can name a row. The rows go in as b, a, c while the
    // form lists a, b, c, so row 0 is id 2 and row 1 is id 1.
    f.db.exec("insert into ucs_data (ucs_id, ucs_name, ucs_data) overriding system value values "
              "(1, 'b', 'b&1&2&3&0&1&0&-1&0&0'), (2, 'a', 'a&10.5&0&0&1&0&0&0&1&0'), (3, 'c', 'c&1')");
    UCSSelectionForm form;
    QStandardItemModel* m = form.model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->item(0)->text(), "a");
    auto* origX = form.findChild<QLabel*>("OrigX");
    auto* yAxisX = form.findChild<QLabel*>("yAxisX");
    // Nothing is chosen yet, and the labels read zero: four decimals for an origin, six for an
    // axis.
    EXPECT_EQ(origX->text(), "0.0000");
    EXPECT_EQ(yAxisX->text(), "0.000000");

    auto* list = form.findChild<QListView*>("UCSList");
    list->setCurrentIndex(m->index(1, 0));
    EXPECT_EQ(form.name(), "b");
    EXPECT_EQ(origX->text(), "1.0000");
    EXPECT_EQ(yAxisX->text(), "-1.000000");
    {
        // A short text is no system: nothing to set, and the line says why.
        HostTranscript out;
        list->setCurrentIndex(m->index(2, 0));
        // The origin of b, 1 and 2, must not linger, nor may the single number of "c&1" be shown.
        EXPECT_EQ(origX->text(), "0.0000");
        EXPECT_EQ(form.findChild<QLabel*>("OrigY")->text(), "0.0000");
        EXPECT_EQ(form.name(), "");
        EXPECT_EQ(out.text(), QStringLiteral("\nПСК c хранится в проекте не числами: ее нельзя установить"));
    }

    list->setCurrentIndex(m->index(1, 0));
    // Renaming happens by editing the list item. The comma becomes a space, and the cleaned name
    // must reach the item, the form, the name column and the first field of the text, while the
    // numbers stay as they were written.
    m->item(1)->setText("x,y");
    EXPECT_EQ(m->item(1)->text(), "x y");
    EXPECT_EQ(form.name(), "x y");
    EXPECT_EQ(f.db.rows("select ucs_name, ucs_data from ucs_data where ucs_id=1"), QStringList{"x y|x y&1&2&3&0&1&0&-1&0&0"});

    list->setCurrentIndex(m->index(0, 0));
    form.deleteCurrent();
    EXPECT_EQ(f.db.scalar("select count(*) from ucs_data where ucs_id=2"), "0");
    EXPECT_EQ(m->rowCount(), 2);
}

TEST(UcsCommands, SetAddsTheChosenSystemAndAppliesItToTheActiveViewport)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    UcsDrawing drawing;
    drawing.addUcs(L"Существующая", NcGePoint3d(7, 7, 7), NcGeVector3d(1, 0, 0), NcGeVector3d(0, 1, 0));
    // The stored "Существующая" lies at 1,1,1 and the drawing's at 7,7,7, so the origin tells
    // which one was applied.
    f.db.exec("insert into ucs_data (ucs_name, ucs_data) values "
              "('Новая', 'Новая&100&200&0&0&1&0&-1&0&0'), ('Существующая', 'Существующая&1&1&1&1&0&0&0&1&0')");

    auto choose = [](int row) {
        // The row is captured by value, because the callback runs after choose() has returned.
        HostDialogDriver::instance().answerNext([row](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбор ПСК"));
            auto* list = d->findChild<QListView*>("UCSList");
            list->setCurrentIndex(list->model()->index(row, 0));
            act::click(d, "OkBtn");
        });
    };
    HostTranscript out;
    choose(0);  // "Новая" sorts first
    cmdSetUcs();
    EXPECT_EQ(out.text(), QStringLiteral("\nПСК 'Новая' успешно добавлен и применен"));
    const NcDbObjectId added = drawing.ucsId(L"Новая");
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(drawing.activeViewportUcs(), added);
    NcDbUCSTableRecord* r = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(r, added, NcDb::kForRead));
    EXPECT_EQ(r->origin(), NcGePoint3d(100, 200, 0));
    EXPECT_EQ(r->yAxis(), NcGeVector3d(-1, 0, 0));
    r->close();

    // A name the drawing already has: its own system is applied, unchanged,
    // and the line says so rather than claiming the stored one was added.
    choose(1);
    out.clear();
    cmdSetUcs();
    EXPECT_EQ(out.text(), QStringLiteral("\nПСК 'Существующая' уже есть в чертеже и отличается от сохраненной в базе "
                                         "данных: применена ПСК чертежа с этим именем"));
    // One from the start and one added: the second run must not make a duplicate.
    EXPECT_EQ(drawing.ucsCount(), 2);
    const NcDbObjectId existing = drawing.ucsId(L"Существующая");
    EXPECT_EQ(drawing.activeViewportUcs(), existing);
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(r, existing, NcDb::kForRead));
    EXPECT_EQ(r->origin(), NcGePoint3d(7, 7, 7));
    r->close();

    // Cancel changes nothing.
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "CancelBtn"); });
    out.clear();
    cmdSetUcs();
    EXPECT_EQ(out.text(), QString());
    EXPECT_EQ(drawing.ucsCount(), 2);
}

// A position name holding characters the drawing's names refuse: the system
// stored from it can be added to a drawing again.
TEST(UcsCommands, SystemStoredFromAnOddPositionNameAppliesAgain)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // The semicolon and the backquote are dropped, leaving "Блок1" before the hyphen.
    f.ctx.PositionName = QStringLiteral("Блок;1`");
    UcsDrawing drawing;
    drawing.addUcs(L"Север", NcGePoint3d(1, 2, 0), NcGeVector3d(1, 0, 0), NcGeVector3d(0, 1, 0));
    QStringList offered;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        offered = qobject_cast<QInputDialog*>(d)->comboBoxItems();
        // Accepted without typing, so the offered key itself is what gets stored.
        act::accept(d);
    });
    cmdGetUcs();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Блок1-Север")});
    EXPECT_EQ(f.db.scalar("select ucs_name from ucs_data"), QStringLiteral("Блок1-Север"));

    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* list = d->findChild<QListView*>("UCSList");
        list->setCurrentIndex(list->model()->index(0, 0));
        act::click(d, "OkBtn");
    });
    HostTranscript out;
    cmdSetUcs();
    // The drawing holds "Север" but not "Блок1-Север", so this takes the path that adds a system,
    // not the one for a name already there.
    EXPECT_EQ(out.text(), QStringLiteral("\nПСК 'Блок1-Север' успешно добавлен и применен"));
    EXPECT_FALSE(drawing.ucsId(L"Блок1-Север").isNull());
}
