/*
 * Drives the element list against a test database and checks the stored rows, the message boxes
 * and the host's transcript after renames, moves, state changes and deletes. Edits go through
 * cells of the source model, while selections and combo editors go through the proxy model that
 * the view shows. Dialog answers are queued in `HostDialogDriver` before the call that opens the
 * dialog, and are used up in that order. Two tests also open a drawing in a host window and
 * compare grabbed pictures. The chooser dialog and the SQL statement functions are tested without
 * a list.
 */
#include "PalettesFixture.h"

#include "ElementListCells.h"
#include "elements/ElementListProxyFilterModel.h"
#include "palettes/ElementList.h"
#include "palettes/ElementListChanger.h"
#include "palettes/ElementOperations.h"
#include "palettes/ProjectExplorer.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"
#include "support/OutsideProgramWait.h"
#include "support/PaintCount.h"

#include "app/ModuleEntry.h"
#include "cadhost/DrawingView.h"
#include "core/NameLimits.h"
#include "core/PositionDocuments.h"
#include "nrxdbgate/NcApDocManager.h"
#include "core/ProjectContext.h"
#include "elements/ElementKinds.h"
#include "elements/SyncDbToDrawing.h"
#include "hostui/HostMainWindow.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardItemModel>
#include <QTableView>
#include <QStyleOptionViewItem>

#include <QDir>
#include <QDockWidget>

#include <memory>

namespace {

// Google Test makes a new object of this class for each test, so `boxes` starts empty and no list
// is carried over from one test to the next.
class ElementEditTest : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        // A fatal failure or a skip inside the base `SetUp` returns from that function alone.
        // Without this check the list would be built on a database that never got ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        page = std::make_unique<ElementList>();
        // The scope "Все" shows the marks of more than one position: ДМ2 stands in position 1 and
        // ДМ1a in position 2, and tests look up both. It is chosen before `loadTable()` so that
        // the table is filled for that scope.
        ASSERT_TRUE(page->selectScopeByText(QStringLiteral("Все")));
        page->loadTable();
    }
    void TearDown() override
    {
        // The list goes before the base fixture takes its database down; left to the member's
        // destructor, it would outlive that. The dialog driver is a singleton, so an answer no
        // dialog used up must be cleared here or it would meet a dialog of the next test.
        page.reset();
        HostDialogDriver::instance().clearAnswers();
        PalettesDbTest::TearDown();
    }
    // Searches the source model afresh on each call, so a cell is found by the name it has now,
    // whatever row it moved to. If two rows share the name, the first one wins. A missing name is
    // recorded as a failure and gives an empty cell, but the test runs on.
    ListCell item(const QString& name, int column)
    {
        const ElementListModel* m = page->tableModel();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->text(row, ElementList::NameCol) == name)
                return listCell(m, row, column);
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }
    // Replaces the current selection with single cells of `column`, one for each name, not with
    // whole rows. The indexes are mapped to the proxy because the view's selection model belongs
    // to the proxy model and cannot take a source index.
    void select(const QStringList& names, int column)
    {
        auto* view = page->findChild<QTableView*>(QStringLiteral("ElementsModel"));
        view->selectionModel()->clearSelection();
        for (const QString& name : names)
            view->selectionModel()->select(page->proxyModel()->mapFromSource(item(name, column).index),
                                           QItemSelectionModel::Select);
    }
    // Answers the next message box with the button and records its text.
    void answerBox(QMessageBox::StandardButton button)
    {
        // The answer runs later, when the box opens, and holds `this`; `TearDown` drops unused
        // answers before the fixture dies. The text is recorded as "title|text" ahead of the
        // click, while the box is still open.
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A failed ASSERT here leaves just the lambda, not the test, so the checks on `boxes`
            // in the test still run and show that the text is missing.
            ASSERT_NE(box, nullptr);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }
    // Answers the next chooser with the item of that text.
    void answerChooser(const QString& text, QStringList* choices = nullptr)
    {
        // `choices` is captured as a plain pointer, so the list it points to must live until the
        // chooser has been answered.
        HostDialogDriver::instance().answerNext([text, choices](QWidget* w) {
            auto* chooser = qobject_cast<ElementListChanger*>(w);
            ASSERT_NE(chooser, nullptr);
            if (choices)
                for (int i = 0; i < chooser->combo()->count(); ++i)
                    *choices << chooser->combo()->itemText(i);
            chooser->combo()->setCurrentIndex(chooser->combo()->findText(text));
            chooser->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        });
    }

    std::unique_ptr<ElementList> page;
    // Grows by one "title|text" entry for each answered box, in the order shown. Tests that go
    // through several rounds clear it between them so that an index or a size refers to the
    // current round.
    QStringList boxes;
};

TEST_F(ElementEditTest, RenameKeepsStoredCoordinatesAndRefusesATakenName)
{
    // The quote would end an SQL literal, "%1" would be filled in by `QString::arg`, and the
    // backslash could be taken for an escape. The name survives unchanged only if it is passed on
    // as data.
    item(QStringLiteral("ДМ2"), ElementList::NameCol).setText(QStringLiteral("ДМ'2 %1\\"));
    // Columns are joined with bars, and the empty field before the 1 is z, which has no value. The
    // list shows coordinates rounded, so a rename that wrote the shown texts back would turn
    // 20.5678 into 20.57 and fail here.
    EXPECT_EQ(db().rows("select element_name, x, y, z, h from dm_elements where element_id = 11"),
              QStringList{QStringLiteral("ДМ'2 %1\\|10.1234|20.5678||1")});

    // ДМ10 stands in the same position: refused, the old name comes back.
    answerBox(QMessageBox::Ok);
    item(QStringLiteral("ДМ'2 %1\\"), ElementList::NameCol).setText(QStringLiteral("ДМ10"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Такое имя уже есть в базе данных")});
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 11"), QStringLiteral("ДМ'2 %1\\"));
    EXPECT_EQ(page->tableModel()->rowCount(), 5);
    EXPECT_TRUE(item(QStringLiteral("ДМ'2 %1\\"), ElementList::NameCol).isValid());
    // The same name in another position is accepted.
    item(QStringLiteral("ДМ1a"), ElementList::NameCol).setText(QStringLiteral("ДМ10"));
    // Element 13 belongs to position 2, so its new name does not clash with the ДМ10 of position
    // 1: names are unique within a position, not across the table.
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 13"), QStringLiteral("ДМ10"));
}

// A name up to the limit is taken; one a character longer is refused with the
// limit named, and the stored name stays.
TEST_F(ElementEditTest, RenameRefusesANameLongerThanTheLimit)
{
    // The letter is Cyrillic and takes two bytes in UTF-8. At the limit of 100 characters the name
    // is 200 bytes long, so a limit counted in bytes would refuse it.
    const QString longest(kNameLimit, QChar(0x0416));
    item(QStringLiteral("ДМ2"), ElementList::NameCol).setText(longest);
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 11"), longest);
    // One length just past the limit and one far past it. The box has to name the length that was
    // typed, 101 in the first round and 10000 in the second.
    for (const int length : {kNameLimit + 1, 10000}) {
        boxes.clear();
        answerBox(QMessageBox::Ok);
        // The row is looked up by the stored name, so the second round finds it only if the first
        // refusal put that name back in the cell.
        item(longest, ElementList::NameCol).setText(QString(length, QLatin1Char('x')));
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Имя не изменено: имя элемента длиннее 100 символов (в нем %1)")
                                         .arg(length)});
        EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 11"), longest);
        EXPECT_TRUE(item(longest, ElementList::NameCol).isValid());
    }
}

// A mark renamed in the element list while its position drawing is open in
// the window (1280 × 800) shows its new label at once: the view drawn after
// the rename is the view REGEN draws, and not the one before.
TEST_F(ElementEditTest, ARenameIsDrawnInTheWindowWithoutRegen)
{
    // Declared first and so destroyed last, after the guard below has closed the document whose
    // path lies in this folder.
    QTemporaryDir folder;
    // Qt applies the path to `QSettings` objects made after this call, so it is set before the
    // window is created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // The position's drawing, open under its own name.
    const QString path = folder.filePath(QStringLiteral("positionID1.dwg"));
    auto owned = std::make_unique<NcDbDatabase>();
    // The block definitions are added while `owned` still holds the database; the next statement
    // moves it into the document and leaves `owned` empty.
    addAllKindBlockDefs(owned.get());
    NcApDocument* drawing = ncDocManagerPtr()->addDocument(std::move(owned), path.toStdWString().c_str());
    ASSERT_NE(drawing, nullptr);
    ProjectContext& ctx = projectContext();
    const QString pathBefore = ctx.PositionDrawingPath;
    // Runs on every way out, a failed ASSERT included, so the shared context does not keep a path
    // to a closed drawing. It is made after the null check, so it has a document to close.
    const auto restore = qScopeGuard([&] {
        ctx.PositionDrawingPath = pathBefore;
        ncDocManagerPtr()->closeDocument(drawing);
    });
    ctx.PositionDrawingPath = currentDocumentFileName();
    ASSERT_EQ(ctx.PositionDrawingPath, path);
    // The marks are drawn before the window exists, which leaves the rename as the one change of
    // data between the pictures compared below.
    syncDbToDrawing(1, 3, SyncDM);

    auto window = std::make_unique<HostMainWindow>();
    window->resize(1280, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    DrawingView* view = window->drawingView();
    PaintCount counter(view);
    // Each picture is taken once the view has drawn what it shows (a grab
    // paints as well: the count starts anew before each change).
    const auto drawn = [&](const char* what) {
        // Waits until the view has painted at least once since the counter was made or last reset.
        // An `AssertionResult` is returned rather than a bool so that a timeout says which picture
        // never came.
        return QTest::qWaitFor([&] { return counter.paints() >= 1; }, kOutsideProgramMs)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the view never drew " << what;
    };
    // The centre is the stored x and y of ДМ2, so the label that is about to change lies in the
    // middle of the picture.
    view->zoomCenter(10.1234, 20.5678, 12);
    ASSERT_TRUE(drawn("the zoomed drawing"));
    const QImage before = view->grab().toImage();

    counter.reset();
    item(QStringLiteral("ДМ2"), ElementList::NameCol).setText(QStringLiteral("ДМ777"));
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 11"), QStringLiteral("ДМ777"));
    ASSERT_TRUE(drawn("the renamed mark"));
    const QImage renamed = view->grab().toImage();
    counter.reset();
    view->regen();
    ASSERT_TRUE(drawn("the regenerated drawing"));
    const QImage regenerated = view->grab().toImage();
    // The window is destroyed before the guard closes the document its view shows. On an early
    // return the same order holds, because `window` is declared after `restore`.
    window.reset();

    // Guards the next check against an empty pass: if the label were outside the view or never
    // redrawn, the renamed and regenerated pictures could be equal without showing anything of the
    // rename.
    EXPECT_NE(before, renamed);
    EXPECT_EQ(renamed, regenerated);
}

// Marks inserted across the view of a 1280 × 800 window with the project
// explorer docked on its left are all painted: the window shows the view as
// the view alone draws itself, not a part of it.
TEST_F(ElementEditTest, EveryMarkIsPaintedWhileTheExplorerIsDockedOnTheLeft)
{
    // `overriding system value` lets the insert give its own ids to an identity column. The marks
    // lie at x 200, 400 and 600, so a view cut off at one side would lose one of them.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
              "overriding system value values (14, 'dm', 'ДМ20', 'exist', 1, 200, 20, 1, 0), "
              "(15, 'dm', 'ДМ21', 'exist', 1, 400, 150, 1, 0), (16, 'dm', 'ДМ22', 'exist', 1, 600, 20, 1, 0)");
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    const QString path = folder.filePath(QStringLiteral("positionID1.dwg"));
    auto owned = std::make_unique<NcDbDatabase>();
    addAllKindBlockDefs(owned.get());
    NcApDocument* drawing = ncDocManagerPtr()->addDocument(std::move(owned), path.toStdWString().c_str());
    ASSERT_NE(drawing, nullptr);
    ProjectContext& ctx = projectContext();
    const QString pathBefore = ctx.PositionDrawingPath;
    const auto restore = qScopeGuard([&] {
        ctx.PositionDrawingPath = pathBefore;
        ncDocManagerPtr()->closeDocument(drawing);
    });
    ctx.PositionDrawingPath = currentDocumentFileName();
    syncDbToDrawing(1, 3, SyncDM);

    auto window = std::make_unique<HostMainWindow>();
    window->resize(1280, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    cmdProjectExplorer();
    // Tells whether a dock other than the command line sits on the left. The floating test is
    // needed as well, because Qt still reports an area for a dock that has been torn off.
    const auto docked = [&] {
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && dock != window->commandLineDock()
                && window->dockWidgetArea(dock) == Qt::LeftDockWidgetArea && !dock->isFloating())
                return true;
        return false;
    };
    DrawingView* view = window->drawingView();
    // Docked, and the window laid out anew with the view beside it.
    (void)QTest::qWaitFor([&] { return docked() && view->mapTo(window.get(), QPoint(0, 0)).x() > 200; },
                          kOutsideProgramMs);
    // The result of the wait is dropped, and its two halves are checked one by one here, so a
    // failure tells whether the explorer did not dock or the view was not moved aside.
    ASSERT_TRUE(docked()) << "the project explorer never docked on the left";
    ASSERT_GT(view->mapTo(window.get(), QPoint(0, 0)).x(), 200);
    PaintCount counter(view);
    // Zoomed after the docking, since the dock narrows the view and the extents have to be fitted
    // to its final size.
    view->zoomExtents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints() >= 1; }, kOutsideProgramMs))
        << "the view never drew the zoomed drawing";
    const QImage alone = view->grab().toImage();
    const QImage shot = window->grab().toImage();
    // Cuts the view's own rectangle out of the window picture. The view's top left corner is first
    // mapped to window coordinates, because the view may be nested several widgets deep.
    const QImage inWindow = shot.copy(QRect(view->mapTo(window.get(), QPoint(0, 0)), view->size()));
    // Name an existing folder in this variable to keep the window picture; unset or empty, nothing
    // is written. The picture is saved ahead of the comparison, so it is there to look at when the
    // test fails.
    const QString screenshots = qEnvironmentVariable("VELKA_SCREENSHOTS");
    if (!screenshots.isEmpty())
        shot.save(QDir(screenshots).filePath(QStringLiteral("explorer-docked-marks-1280x800.png")));
    // The module is unloaded while the window that holds its docked explorer still exists, and
    // both are gone before the guard closes the document.
    unloadModule();
    window.reset();
    // Comparing two `QImage` objects takes their format into account, so both grabs are brought to
    // the same format without alpha and only the colours decide.
    EXPECT_EQ(inWindow.convertToFormat(QImage::Format_RGB32), alone.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ElementEditTest, TypedCoordinatesAreReadOrRefused)
{
    // A decimal comma is read like a point, so "12,5" is stored as 12.5. The y next to it keeps
    // all its digits.
    item(QStringLiteral("ДМ2"), ElementList::XCol).setText(QStringLiteral("12,5"));
    EXPECT_EQ(db().rows("select x, y, z from dm_elements where element_id = 11"), QStringList{"12.5|20.5678|"});
    answerBox(QMessageBox::Ok);
    item(QStringLiteral("ДМ2"), ElementList::YCol).setText(QStringLiteral("север"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Неверное числовое значение: север")});
    // The refused text gives way to the old value, which the cell shows rounded to 20.57 while the
    // database still holds 20.5678.
    EXPECT_EQ(item(QStringLiteral("ДМ2"), ElementList::YCol).text(), QStringLiteral("20.57"));
    EXPECT_EQ(db().scalar("select y from dm_elements where element_id = 11"), QStringLiteral("20.5678"));
}

// A delete refused for want of rights or in a deadlock is not the element's
// data: the server's reason is said, nothing is purged.
TEST_F(ElementEditTest, DeleteRefusedByTheServerShowsItsReason)
{
    // The codes are PostgreSQL's own for missing privileges and for a deadlock. Raising them from
    // a trigger gives both refusals without a second user or a second connection.
    const struct {
        const char* errcode;
        const char* message;
        QString said;  // what the box says of the refusal
    } cases[] = {
        {"42501", "permission denied for table dm_meas", "нет прав на запись в проект"},
        {"40P01", "deadlock detected", "взаимная блокировка с изменениями другого пользователя: повторите действие"},
    };
    // Puts two counts in one row, the element first and its measurements second, so a single
    // comparison notices both a deleted mark and a purge.
    const char* kept = "select (select count(*) from dm_elements where element_id = 11), "
                       "(select count(*) from dm_meas where element_id = 11)";
    const QStringList before = db().rows(kept);
    // With "1|0" a purge would have nothing to remove and the comparison after the delete could
    // not notice it, so the test stops here.
    ASSERT_NE(before, QStringList{"1|0"}) << "the mark has measurements to lose";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errcode);
        // The function is replaced and the trigger dropped if present, which lets the second case
        // install its own error over that of the first.
        db().exec(QStringLiteral("create or replace function refuse_delete() returns trigger language plpgsql as $$ "
                                 "begin raise exception '%1' using errcode = '%2'; end $$;"
                                 "drop trigger if exists refuse_delete on dm_elements;"
                                 "create trigger refuse_delete before delete on dm_elements for each row execute "
                                 "function refuse_delete();")
                      .arg(c.message, c.errcode));
        boxes.clear();
        HostTranscript transcript;
        select({QStringLiteral("ДМ2")}, ElementList::NameCol);
        // Two answers for two boxes: Yes to the question before the delete, then Ok to the box
        // that gives the reason. The second box offers no purge in these cases.
        answerBox(QMessageBox::Yes);
        answerBox(QMessageBox::Ok);
        page->deleteSelected();
        // Fatal on purpose, since `boxes[1]` is read straight after and must exist.
        ASSERT_EQ(boxes.size(), 2);
        // Said in words, never the server's raw text.
        EXPECT_TRUE(boxes[1].startsWith("Внимание|Не удалось удалить ДМ2:\n" + c.said)) << boxes[1].toStdString();
        EXPECT_FALSE(boxes[1].contains("ERROR")) << boxes[1].toStdString();
        EXPECT_EQ(transcript.text(), QString());
        EXPECT_EQ(db().rows(kept), before);
    }
}

// The trigger refuses a mark as long as it has measurements, so the repeated delete passes once
// the purge has removed them. The second half swaps the function's body for one that refuses every
// delete while the trigger stays in place, so the purge has to be rolled back together with the
// failed delete.
TEST_F(ElementEditTest, DeletePurgesInOneTransactionWhenRefused)
{
    // The first delete of a measured mark is refused; the purge clears the way.
    db().exec("create function refuse_measured() returns trigger language plpgsql as $$ begin "
              " if exists (select 1 from dm_meas where element_id = old.element_id) then "
              "   raise exception 'measured'; end if; return old; end $$;"
              "create trigger refuse_measured before delete on dm_elements for each row execute function refuse_measured();");
    HostTranscript transcript;
    select({QStringLiteral("ДМ2")}, ElementList::NameCol);
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Yes);
    page->deleteSelected();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("Внимание|Будет выполнено удаление следующих элементов: \n ДМ2 \n Продолжить?"));
    EXPECT_EQ(boxes[1], QStringLiteral("Внимание|Не удалось удалить ДМ2\n  Возможно, элемент ДМ2 содержит файлы, "
                                       "измерения, и другие данные. \n Очистить их и повторить."));
    EXPECT_EQ(transcript.text(), QStringLiteral("Удален элемент ДМ2"));
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_id = 11"), QStringLiteral("0"));

    // A delete still refused after the purge leaves every row as it was.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values (12, 1, 1, '2023-03-05', 1, 1);"
              "insert into dm_files (element_id, file_type, content) values (12, 'photo', '');"
              "create or replace function refuse_measured() returns trigger language plpgsql as $$ begin "
              " raise exception 'never'; end $$;");
    // Measurements and a file were inserted behind the list's back, so it is read again.
    // Transcript and boxes are emptied to leave only what the second delete says.
    page->reload();
    transcript.clear();
    boxes.clear();
    select({QStringLiteral("ДМ10")}, ElementList::IdCol);
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::Yes);
    page->deleteSelected();
    EXPECT_EQ(transcript.text(), QStringLiteral("Ошибка удаления элемента ДМ10"));
    // Element, measurement and file are counted in that order. A purge committed on its own before
    // the refused delete would show 0 for the measurements.
    EXPECT_EQ(db().rows("select (select count(*) from dm_elements where element_id = 12), "
                        "(select count(*) from dm_meas where element_id = 12), "
                        "(select count(*) from dm_files where element_id = 12)"),
              QStringList{"1|1|1"});
    // Answered No: the element stays, no line.
    transcript.clear();
    answerBox(QMessageBox::Yes);
    answerBox(QMessageBox::No);
    select({QStringLiteral("ДМ10")}, ElementList::IdCol);
    page->deleteSelected();
    EXPECT_EQ(transcript.text(), QString());
}

TEST_F(ElementEditTest, StateAcrossKindsTypeOnlyWithinOne)
{
    HostTranscript transcript;
    // The two elements come from different tables, and one choice of state has to reach both of
    // them.
    select({QStringLiteral("ДМ2"), QStringLiteral("ИГС1")}, ElementList::StateCol);
    answerChooser(QStringLiteral("Утрачен"));
    page->changeSelectedState();
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Состояние элемента ДМ2 обновлено")));
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Состояние элемента ИГС1 обновлено")));
    // `union all` keeps both rows although they are equal; a plain `union` would merge them into a
    // single "lost".
    EXPECT_EQ(db().rows("select state_id from dm_elements where element_id = 11 union all "
                        "select state_id from igs_elements where element_id = 31"),
              (QStringList{"lost", "lost"}));

    select({QStringLiteral("ДМ2"), QStringLiteral("ИГС1")}, ElementList::TypeCol);
    // Only a message box answer is queued, no chooser answer: the mixed selection has to be
    // refused before any choice of type is offered.
    answerBox(QMessageBox::Ok);
    page->changeSelectedType();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Выбрано несколько основных типов элементов.\nНужно выбрать "
                                                "отдельно ДМ, ТС,TCC, или RP.")});
    EXPECT_EQ(db().scalar("select type_id from igs_elements where element_id = 31"), QStringLiteral("igs"));
}

TEST_F(ElementEditTest, MoveRefusesANonPositionAndSkipsTakenNames)
{
    HostTranscript transcript;
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* chooser = qobject_cast<ElementListChanger*>(w);
        ASSERT_NE(chooser, nullptr);
        // The first entry is the scope of all positions, not a position itself, so choosing it
        // must bring the refusal and leave the mark in position 2.
        chooser->combo()->setCurrentIndex(0);  // "Все"
        chooser->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    });
    answerBox(QMessageBox::Ok);
    select({QStringLiteral("ДМ1a")}, ElementList::PositionCol);
    page->moveSelectedToPosition();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Необходимо выбрать позицию")});
    EXPECT_EQ(db().scalar("select position_id from dm_elements where element_id = 13"), QStringLiteral("2"));
}

// A plain TEST, since the dialog needs neither a database nor a list. Keys are compared as text,
// so "10" comes before "9" and item 0 is "десять".
TEST(ElementListChanger, KeysInTextOrderAndNullUntilOk)
{
    ElementListChanger chooser;
    EXPECT_EQ(chooser.windowTitle(), QString());
    chooser.setChoices(StringMap{{QStringLiteral("9"), QStringLiteral("девять")}, {QStringLiteral("10"), QStringLiteral("десять")}});
    ASSERT_EQ(chooser.combo()->count(), 2);
    EXPECT_EQ(chooser.combo()->itemText(0), QStringLiteral("десять"));
    EXPECT_TRUE(chooser.value.isNull());
    // Cancel must leave `value` null, which is how a caller tells it from a choice. The dialog
    // object outlives the click, so the same one is used for the OK case.
    chooser.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    EXPECT_TRUE(chooser.value.isNull());
    chooser.combo()->setCurrentIndex(1);
    chooser.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    // The result is the key of the chosen entry, not the text shown: index 1 is "девять", and its
    // key "9" comes back.
    EXPECT_EQ(chooser.value.toString(), QStringLiteral("9"));
}

TEST_F(ElementEditTest, ColumnChooserNeverHidesTheName)
{
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* view = w->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        auto* model = qobject_cast<QStandardItemModel*>(view->model());
        // Row n of the chooser's model stands for column n of the list. The name's row is
        // disabled, so a user cannot clear its check box.
        EXPECT_FALSE(model->item(ElementList::NameCol)->isEnabled());
        // Setting the state from code works on a disabled item too, so the name is unchecked here
        // as well. That the column still shows afterwards proves that accepting the dialog keeps
        // it, not just the disabled box.
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row)->setCheckState(row == ElementList::XCol ? Qt::Checked : Qt::Unchecked);
        for (auto* button : w->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                button->click();
    });
    page->chooseColumns();
    auto* view = page->findChild<QTableView*>(QStringLiteral("ElementsModel"));
    EXPECT_FALSE(view->isColumnHidden(ElementList::NameCol));
    EXPECT_FALSE(view->isColumnHidden(ElementList::XCol));
    EXPECT_TRUE(view->isColumnHidden(ElementList::IdCol));
    // The chosen set of columns has to survive a reload of the table.
    page->reload();
    EXPECT_TRUE(view->isColumnHidden(ElementList::IdCol));
}

// Runs the cell's combo editor as the view does and picks the entry with that id.
QStringList editWithCombo(ElementList* page, const ListCell& cell, const QVariant& id)
{
    auto* view = page->findChild<QTableView*>(QStringLiteral("ElementsModel"));
    // The delegate belongs to the view and works with proxy indexes, so the source index held by
    // the cell is mapped first.
    const QModelIndex index = page->proxyModel()->mapFromSource(cell.index);
    QAbstractItemDelegate* delegate = view->itemDelegateForColumn(cell.column());
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), option, index));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    // Returned instead of a crash, so the caller's comparison fails with a readable text.
    if (!combo)
        return {QStringLiteral("no combo")};
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // The last entry of the result is the index that was current before the choice is made: "1"
    // means the second entry, "-1" that nothing was selected.
    shown << QString::number(combo->currentIndex());
    // An id that is not offered gives -1 from `findData`, which clears the choice. The following
    // `setModelData` then acts like leaving the editor with nothing picked.
    combo->setCurrentIndex(combo->findData(id));
    delegate->setModelData(combo, page->proxyModel(), index);
    return shown;
}

TEST_F(ElementEditTest, ComboEditorsWriteNameAndIdOfTheChoice)
{
    // States in id order, the missing state 'gone' offered with an empty name and current.
    EXPECT_EQ(editWithCombo(page.get(), item(QStringLiteral("ДМ10"), ElementList::StateCol), QStringLiteral("lost")),
              (QStringList{QStringLiteral("Существующий"), QString(), QStringLiteral("Утрачен"), QStringLiteral("1")}));
    EXPECT_EQ(item(QStringLiteral("ДМ10"), ElementList::StateCol).text(), QStringLiteral("Утрачен"));
    EXPECT_EQ(db().rows("select state_id from dm_elements where element_id = 12"), QStringList{"lost"});

    // Two moves without a reload: each compares with the position the previous one left.
    editWithCombo(page.get(), item(QStringLiteral("ДМ2"), ElementList::PositionCol), 2);
    EXPECT_EQ(db().rows("select position_id from dm_elements where element_id = 11"), QStringList{"2"});
    editWithCombo(page.get(), item(QStringLiteral("ДМ2"), ElementList::PositionCol), 1);
    EXPECT_EQ(db().rows("select position_id from dm_elements where element_id = 11"), QStringList{"1"});
    // The cell keeps the id under `Qt::UserRole` beside the text it shows, and both have to follow
    // the move.
    EXPECT_EQ(item(QStringLiteral("ДМ2"), ElementList::PositionCol).data(Qt::UserRole).toInt(), 1);
}

TEST_F(ElementEditTest, ComboEditorLeftWithoutChoiceKeepsTheStoredId)
{
    // 'rpgr' and 'igs' are not in their catalogues: the editor opens with no current item,
    // and leaving it (focus moved away) must neither blank the cell nor overwrite the id.
    struct Case { const char* name; const char* table; int id; const char* type; };
    for (const Case& c : {Case{"ИГС1", "igs_elements", 31, "igs"}, Case{"Р1", "rp_elements", 41, "rpgr"}}) {
        const ListCell cell = item(QString::fromUtf8(c.name), ElementList::TypeCol);
        ASSERT_TRUE(cell.isValid());
        // This id matches no entry, so the editor is left at index -1 and the cell is written back
        // from an empty choice.
        const QStringList shown = editWithCombo(page.get(), cell, QStringLiteral("no such type"));
        EXPECT_EQ(shown.last(), QStringLiteral("-1")) << c.name;
        EXPECT_EQ(cell.data(Qt::UserRole).toString(), QString::fromLatin1(c.type)) << c.name;
        EXPECT_EQ(db().rows(QStringLiteral("select type_id from %1 where element_id = %2").arg(c.table).arg(c.id)),
                  QStringList{QString::fromLatin1(c.type)})
            << c.name;
    }
}

// Built on the base fixture, because the statements need a connection but no element list.
TEST_F(PalettesDbTest, ElementStatementsTakeOnlyElementTables)
{
    PGconn* conn = projectContext().connection();
    // The table name comes in with the key, and a name that is not an element table is refused.
    EXPECT_FALSE(deleteElement(conn, {QStringLiteral("states"), 11}));
    EXPECT_TRUE(deleteElement(conn, {QStringLiteral("dm_elements"), 999}));  // no row: still ran
    // Unlike the delete above, an update that meets no row reports false: for element 999 nothing
    // has changed, while its deletion counts as done.
    EXPECT_FALSE(updateElementState(conn, {QStringLiteral("dm_elements"), 999}, QStringLiteral("lost")));
    EXPECT_TRUE(elementNameExistsInPosition(conn, QStringLiteral("ДМ2"), QStringLiteral("dm_elements"), 1));
    // The search stays within one table, so a name taken among the marks of position 1 is still
    // free for another kind in that position.
    EXPECT_FALSE(elementNameExistsInPosition(conn, QStringLiteral("ДМ2"), QStringLiteral("igs_elements"), 1));
    EXPECT_TRUE(updateElementPosition(conn, {QStringLiteral("dm_elements"), 11}, 2));
}

} // namespace
