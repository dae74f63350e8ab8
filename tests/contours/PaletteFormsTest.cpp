// The palette editor, the palette selector and the map legend, driven in-process.

#include "contours/ColorMapWidget.h"
#include "contours/LeveMapSelectorForm.h"
#include "contours/MapLegendForm.h"
#include "context/ContextFixture.h"
#include "core/Sql.h"
#include "maps/deformation/DialogAnswers.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exercises the palette widget, its selector form and the legend command by queueing answers for
// the modal dialogs, calling a slot or command, and reading back the child widgets, the palette,
// the database or the drawn table. An answer has to be queued before the call that opens its
// dialog, because that call returns only after the dialog has closed. Built-in palettes carry the
// ids -1 (custom), -2 (deformation) and -3 (temperature); a palette stored in the project carries
// its database id. The widget tests share the project context, pointed either at no server or at a
// test database, and the legend tests also need an open drawing.
template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Takes the items in display order. A separator is an item too and gives an empty string, so it
// counts in the expected lists and indexes.
QStringList comboTexts(ColorMapWidget& w)
{
    QStringList texts;
    auto* combo = child<QComboBox>(&w, "LevelMapType");
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Answers the next message box with a button and keeps its title and text.
struct Box {
    // Written by the queued answer when the box opens, so the Box has to outlive the call that
    // shows it.
    QString title, text;
    bool seen = false;
};
// Only queues the answer, and nothing in the Box is filled until a dialog appears. The button must
// be one the box really has, because QMessageBox::button() returns null for the others.
void answerBox(Box& box, QMessageBox::StandardButton button)
{
    HostDialogDriver::instance().answerNext([&box, button](QWidget* dialog) {
        auto* b = qobject_cast<QMessageBox*>(dialog);
        ASSERT_TRUE(b);
        box.seen = true;
        box.title = b->windowTitle();
        box.text = b->text();
        // The click closes the box, so the title and text are copied before it.
        b->button(button)->click();
    });
}

// A context that cannot reach any server.
struct Offline {
    ModuleContextGuard guard;
    Offline()
    {
        // Dropping the connection is not enough: a context without one can connect again from its
        // host and port, so these are replaced as well.
        guard.ctx.Connection = nullptr;
        guard.ctx.Connected = false;
        guard.ctx.SQLHost = QStringLiteral("127.0.0.1");
        guard.ctx.SQLPort = QStringLiteral("1");
    }
};

// QLineEdit::setText() does not emit editingFinished, which otherwise comes from Enter or loss of
// focus, so the helper emits it to make the widget take the new text.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->editingFinished();
}

TEST(ColorMapWidget, ANewWidgetShowsTheDeformationPreset)
{
    // Declared before the widget, so the constructor already sees the unreachable context and the
    // widget is gone before the context guard is.
    Offline offline;
    ColorMapWidget w;
    EXPECT_EQ((QStringList{QStringLiteral("Карта деформаций"), QStringLiteral("Карта температур"), QStringLiteral("Пользовательская")}),
              comboTexts(w));
    ASSERT_TRUE(w.currentMap);
    EXPECT_EQ(-2, w.currentId);
    auto* table = child<QTableView>(&w, "ColorTable");
    // One column for each level: row 0 holds the lower bounds, row 1 the upper bounds and row 2
    // the colours. The cell (1, 15) below is therefore the upper bound of the sixteenth level.
    EXPECT_EQ(3, table->model()->rowCount());
    EXPECT_EQ(16, table->model()->columnCount());
    EXPECT_EQ(QStringLiteral("-100.00"), table->model()->index(0, 0).data().toString());
    EXPECT_EQ(QStringLiteral("100.00"), table->model()->index(1, 15).data().toString());
    EXPECT_EQ(QStringLiteral("-100.00"), child<QLineEdit>(&w, "LevelMin")->text());
    EXPECT_EQ(QStringLiteral("100.00"), child<QLineEdit>(&w, "LevelMax")->text());
    EXPECT_EQ(16, child<QSpinBox>(&w, "LevelCountSpin")->value());
    // The bounds and the level count can be edited for the custom palette but not for a preset;
    // the next test finds LevelMin enabled after switching.
    EXPECT_FALSE(child<QLineEdit>(&w, "LevelMin")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(&w, "LevelCountSpin")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "DeleteDb_btn")->isEnabled());
    // It is the missing connection that disables writing: with a database the same button is
    // enabled on a new widget.
    EXPECT_FALSE(child<QPushButton>(&w, "WriteDB_btn")->isEnabled());
    EXPECT_EQ(QStringLiteral("ColorMapWidgetClass"), w.objectName());
}

// The steps build on each other: the cell edits set the modified flag, the flag brings up the
// discard question, and regenerating clears it again for the last changes.
TEST(ColorMapWidget, CustomPaletteEditsAndTheDiscardQuestion)
{
    Offline offline;
    ColorMapWidget w;
    auto* combo = child<QComboBox>(&w, "LevelMapType");
    combo->setCurrentIndex(2);
    ASSERT_EQ(-1, w.currentId);
    // Ten equal levels over -100 to 100 are 20 wide each, so the first one ends at the -80.00 that
    // the refused cell goes back to below.
    EXPECT_EQ(10, w.currentMap->entries.size());
    EXPECT_TRUE(child<QLineEdit>(&w, "LevelMin")->isEnabled());
    // This pointer is used to the end of the test, after the palette has been regenerated, so the
    // widget has to refill its model and not replace it.
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&w, "ColorTable")->model());

    // A bound cell: a number is taken (decimal comma too), other text reverts and is said.
    model->item(0, 0)->setText(QStringLiteral("-95,5"));
    // setText() on the item is the edit itself: the widget handles the change before the call
    // returns, stores the number and writes the cell back with a point and two decimals.
    EXPECT_EQ(-95.5, w.currentMap->entries[0].min);
    EXPECT_EQ(QStringLiteral("-95.50"), model->item(0, 0)->text());
    // The refusal box opens inside the setText() call, so its answer is queued first.
    Box cellRefused;
    answerBox(cellRefused, QMessageBox::Ok);
    model->item(1, 0)->setText(QStringLiteral("abc"));
    EXPECT_EQ(QStringLiteral("-80.00"), model->item(1, 0)->text());
    EXPECT_EQ(QStringLiteral("Неверное числовое значение: abc"), cellRefused.text);
    EXPECT_TRUE(w.modified);
    // The palette's range follows the edited bounds, which the map's hatching
    // tests every band against.
    EXPECT_EQ(-95.5, w.currentMap->min);
    // Column 9 is the last of the ten levels, so its upper bound is the top of the whole palette.
    model->item(1, 9)->setText(QStringLiteral("150"));
    EXPECT_EQ(150, w.currentMap->max);
    // The minimum has risen from -100 to -95.5 and now falls to -120: the range is taken anew from
    // the bounds, not merely widened. The value is put back afterwards because the discard checks
    // expect -95.5.
    model->item(0, 0)->setText(QStringLiteral("-120"));
    EXPECT_EQ(-120, w.currentMap->min);
    model->item(0, 0)->setText(QStringLiteral("-95.5"));

    // A cancelled colour dialog counts as an edit and changes no colour; a chosen one recolours.
    HostColorAnswers::instance().pushCancel();
    // Row 2 is the colour row and column 1 the second level, hence entries[1] in the checks.
    w.onColorTableDoubleClicked(model->index(2, 1));
    EXPECT_EQ(0, w.currentMap->entries[1].color.red());
    HostColorAnswers::instance().pushRgb(12, 34, 56);
    w.onColorTableDoubleClicked(model->index(2, 1));
    EXPECT_EQ(34, w.currentMap->entries[1].color.green());

    // No keeps the edits and restores the field; Yes regenerates.
    Box no;
    answerBox(no, QMessageBox::No);
    typeInto(child<QLineEdit>(&w, "LevelMin"), QStringLiteral("0"));
    EXPECT_TRUE(no.seen);
    EXPECT_EQ(QStringLiteral("Внимание"), no.title);
    EXPECT_EQ(QStringLiteral("Будут потеряны именения в настройке палитры.\n Продолжить?"), no.text);
    // The field goes back to the -100 the levels were generated from, not to the edited -95.5 of
    // the first cell.
    EXPECT_EQ(QStringLiteral("-100.00"), child<QLineEdit>(&w, "LevelMin")->text());
    EXPECT_EQ(-95.5, w.currentMap->entries[0].min);
    Box yes;
    answerBox(yes, QMessageBox::Yes);
    // setValue() emits valueChanged at once, so the discard question is asked and answered within
    // this call.
    child<QSpinBox>(&w, "LevelCountSpin")->setValue(4);
    EXPECT_TRUE(yes.seen);
    EXPECT_FALSE(w.modified);
    EXPECT_EQ(4, w.currentMap->entries.size());
    // Regenerated from the fields, not from the edited cells: (100 - (-100)) / 4 = 50, so the
    // first level is -100 to -50 and the edits -95.5 and 150 are gone.
    EXPECT_EQ(-50, w.currentMap->entries[0].max);

    // Text without a number is refused and the field shows the bound again.
    Box refused;
    answerBox(refused, QMessageBox::Ok);
    typeInto(child<QLineEdit>(&w, "LevelMax"), QStringLiteral("много"));
    EXPECT_EQ(QStringLiteral("Неверное числовое значение: много"), refused.text);
    EXPECT_EQ(QStringLiteral("100.00"), child<QLineEdit>(&w, "LevelMax")->text());
    // The refused text leaves the four levels standing; the palette is rebuilt only for a number
    // that differs from the current bound.
    EXPECT_EQ(4, w.currentMap->entries.size());

    // Unchanged Enter does nothing; then a real change takes effect at once (not modified now).
    typeInto(child<QLineEdit>(&w, "LevelMin"), QStringLiteral("-100.00"));
    // The lower bound now equals the upper bound of 100, which leaves no range to divide. No
    // answer is queued, since an unmodified palette is replaced without a question.
    typeInto(child<QLineEdit>(&w, "LevelMin"), QStringLiteral("100"));
    EXPECT_TRUE(w.currentMap->entries.isEmpty());   // lower bound not below the upper one
    EXPECT_EQ(0, model->columnCount());
    EXPECT_EQ(0, child<QSpinBox>(&w, "LevelCountSpin")->value());
    // An answer left in the queue would mean that an expected box never opened, and would be given
    // to a dialog of a later test.
    EXPECT_EQ(0, HostDialogDriver::instance().pendingAnswers());
}

// Saves the sixteen levels of the deformation preset and loads them back, then checks that neither
// a failed nor a cancelled load touches the palette.
TEST(ColorMapWidget, CmpFilesThroughTheHostDialogs)
{
    Offline offline;
    QTemporaryDir dir;
    ColorMapWidget w;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("def.cmp"));
    HostFileAnswers::instance().push(path);
    w.onSaveClicked();
    ASSERT_TRUE(QFile::exists(path));
    HostFileAnswers::instance().push(path);
    w.onLoadClicked();
    // A file brings back levels but not the preset's identity: the loaded palette becomes the
    // custom one, under the custom name.
    EXPECT_EQ(-1, w.currentId);
    EXPECT_EQ(16, w.currentMap->entries.size());
    EXPECT_EQ(QStringLiteral("Пользовательская"), w.currentMap->name());
    // A loaded palette counts as edited, so changing its bounds or level count asks before it is
    // thrown away.
    EXPECT_TRUE(w.modified);

    const QString bad = QDir(dir.path()).filePath(QStringLiteral("bad.cmp"));
    QFile f(bad);
    f.open(QIODevice::WriteOnly);
    f.write("1, 2, 3\n");
    f.close();
    Box warning;
    answerBox(warning, QMessageBox::Ok);
    HostFileAnswers::instance().push(bad);
    w.onLoadClicked();
    EXPECT_EQ(QStringLiteral("Ошибка загрузки палитры %1").arg(bad), warning.text);
    EXPECT_EQ(16, w.currentMap->entries.size());

    Box unwritable;
    answerBox(unwritable, QMessageBox::Ok);
    // The folder "missing" is never created, so the file cannot be opened for writing.
    HostFileAnswers::instance().push(QDir(dir.path()).filePath(QStringLiteral("missing/x.cmp")));
    w.onSaveClicked();
    EXPECT_TRUE(unwritable.text.startsWith(QStringLiteral("Не удалось записать файл:\n"))) << unwritable.text.toStdString();
    HostFileAnswers::instance().pushCancel();
    w.onLoadClicked();   // a cancelled dialog changes nothing
    EXPECT_EQ(16, w.currentMap->entries.size());
}

// Follows one palette through its life: a preset written under a new name, renamed in place,
// assigned to both kinds of map, and deleted.
TEST(ColorMapWidget, StoredPalettesAreWrittenAndDeletedWithTheProjectIds)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ModuleContextGuard guard;
    ProjectContext& ctx = guard.ctx;
    db.pointAt(ctx);
    // With the old connection dropped, checkConnection() has to open one from the settings
    // pointAt() has just given, which lead to the test database.
    ctx.Connection = nullptr;
    ASSERT_TRUE(ctx.checkConnection());
    ColorMapWidget w;
    EXPECT_TRUE(child<QPushButton>(&w, "WriteDB_btn")->isEnabled());
    w.selectLevelMap(LevelMap::Temperature);

    // Cancel and an empty name write nothing.
    HostDialogDriver::instance().answerNext([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    w.onWriteDbClicked();
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_TRUE(input);
        // Accepting with no name is a different path from cancelling, and it too must leave the
        // table empty.
        input->setTextValue(QString());
        input->accept();
    });
    w.onWriteDbClicked();
    EXPECT_EQ(QStringLiteral("0"), db.scalar(QStringLiteral("select count(*) from levelmaps")));

    // A preset is written as a new palette under the name typed, and selected.
    QString title, label;
    QSize size;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_TRUE(input);
        title = input->windowTitle();
        label = input->labelText();
        size = input->size();
        // The apostrophe checks that the name reaches the SQL statement properly quoted; bare, it
        // would end the string literal early.
        input->setTextValue(QStringLiteral("Осадки O'Brien"));
        input->accept();
    });
    w.onWriteDbClicked();
    EXPECT_EQ(QStringLiteral("Сохранить палитру"), title);
    EXPECT_EQ(QStringLiteral("Имя"), label);
    EXPECT_EQ(400, size.width());   // the height grows to what the form needs
    const int stored = db.scalar(QStringLiteral("select levelmap_id from levelmaps")).toInt();
    EXPECT_EQ(stored, w.currentId);
    EXPECT_EQ(QStringLiteral("Осадки O'Brien"), w.currentMap->name());
    // The three built-in palettes take the indexes 0 to 2 and the separator 3, so the first stored
    // palette is at 4.
    EXPECT_EQ(4, child<QComboBox>(&w, "LevelMapType")->findData(stored));   // after the separator
    // The preset was copied, not renamed: the entry with id -3 keeps its own name beside the
    // stored one.
    EXPECT_EQ(QStringLiteral("Карта температур"), w.levelMaps.value(-3)->name());
    EXPECT_EQ(QStringLiteral("Осадки O'Brien"), ctx.LevelMapNames.value(stored));
    EXPECT_TRUE(child<QPushButton>(&w, "DeleteDb_btn")->isEnabled());

    // Written again: the stored palette is updated.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        input->setTextValue(QStringLiteral("Осадки 2"));
        input->accept();
    });
    w.onWriteDbClicked();
    // Still a single row: writing while a stored palette is selected updates it under the new
    // name, where a preset gave a new row.
    EXPECT_EQ(QStringLiteral("1"), db.scalar(QStringLiteral("select count(*) from levelmaps")));
    EXPECT_EQ(QStringLiteral("Осадки 2"), db.scalar(QStringLiteral("select levelmap_name from levelmaps")));

    // Used for deformation and temperature maps: both questions; No to the second keeps it.
    ctx.DeformationColormapID = stored;
    // With both kinds of map using the palette, deleting it takes three confirmations: the general
    // one, then one for each use.
    ctx.TemperatureColormapID = stored;
    Box first, second, third;
    // Answers are used in the order they are queued, so this order has to match that of the
    // questions.
    answerBox(first, QMessageBox::Yes);
    answerBox(second, QMessageBox::Yes);
    answerBox(third, QMessageBox::No);
    w.onDeleteClicked();
    EXPECT_EQ(QStringLiteral("Удалить палитру 'Осадки 2' ?"), first.text);
    EXPECT_EQ(QStringLiteral("Палитра 'Осадки 2' установлена для карт деформаций. \n Удалить в любом случае?"), second.text);
    EXPECT_EQ(QStringLiteral("Палитра 'Осадки 2' установлена для карт температур. \n Удалить в любом случае?"), third.text);
    // Two agreements followed by a refusal delete nothing, and the id checked next has not been
    // reset either: both wait for the last answer.
    EXPECT_EQ(QStringLiteral("1"), db.scalar(QStringLiteral("select count(*) from levelmaps")));
    EXPECT_EQ(stored, ctx.DeformationColormapID);
    // Yes to all: deleted, both ids reset, the deformation preset selected.
    for (int i = 0; i < 3; ++i)
        answerBox(first, QMessageBox::Yes);
    w.onDeleteClicked();
    EXPECT_EQ(QStringLiteral("0"), db.scalar(QStringLiteral("select count(*) from levelmaps")));
    // Each kind of map falls back to its own preset, so neither id is left pointing at a deleted
    // row.
    EXPECT_EQ(-2, ctx.DeformationColormapID);
    EXPECT_EQ(-3, ctx.TemperatureColormapID);
    EXPECT_EQ(-2, w.currentId);
    EXPECT_FALSE(ctx.LevelMapNames.contains(stored));
}

// The project's palettes kept by another session beyond the bound: the widget
// says at once that they were not read and who keeps them, and offers the
// built-in palettes only, not as if the project had none of its own.
TEST(ColorMapWidget, ProjectPalettesKeptByAnotherSessionAreSaidNotTakenForNone)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ModuleContextGuard guard;
    ProjectContext& ctx = guard.ctx;
    db.pointAt(ctx);
    ctx.Connection = nullptr;
    ASSERT_TRUE(ctx.checkConnection());
    // Limits the wait for a lock to 200 ms on the widget's connection. Without it the widget would
    // wait for a lock that this same thread releases only later, and the test would hang.
    ASSERT_TRUE(sql::exec(ctx.connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    // PostgreSQL holds a table lock until its transaction ends, so the lock needs an open
    // transaction to outlast its own statement.
    ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
    // ACCESS EXCLUSIVE is the mode that blocks even a plain SELECT, which is what reading the
    // palettes needs.
    ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("LOCK TABLE levelmaps IN ACCESS EXCLUSIVE MODE")).commandOk());
    QStringList boxes;
    QStringList offered;
    {
        // Set up before the widget, because the warning appears while the widget is being
        // constructed.
        MessageBoxAnswer answer(QMessageBox::Ok);
        ColorMapWidget w;
        boxes = answer.texts;
        offered = comboTexts(w);
    }
    // Released before the checks: a failing ASSERT leaves the test at once and would skip the
    // rollback.
    sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Внимание|Шкалы цветов проекта не прочитаны из базы данных: ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("таблицу levelmaps держит пользователь %1").arg(TestDatabase::server().user)))
        << boxes[0].toStdString();
    // The empty last text is the separator with nothing after it: no stored palette is offered.
    EXPECT_EQ((QStringList{QStringLiteral("Карта деформаций"), QStringLiteral("Карта температур"),
                           QStringLiteral("Пользовательская"), QString()}),
              offered);
}

TEST(LeveMapSelectorForm, ChooseReturnsTheSelectedPaletteAndClosingCancels)
{
    Offline offline;
    {
        LeveMapSelectorForm form;
        EXPECT_EQ(QStringLiteral("Выбор цветовой схемы"), form.windowTitle());
        EXPECT_EQ(QStringLiteral("LeveMapSelectorFormClass"), form.objectName());
        form.colorMapWidget->selectLevelMap(-3);
        // exec() blocks until the form closes, so the click on OK is queued beforehand and runs
        // once the form is shown.
        HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click(); });
        EXPECT_EQ(QDialog::Accepted, form.exec());
        EXPECT_EQ(-3, form.colorMapWidget->currentMap->id());
    }
    {
        LeveMapSelectorForm form;
        form.colorMapWidget->selectLevelMap(77);   // not listed: the deformation preset stays
        child<QComboBox>(form.colorMapWidget, "LevelMapType")->setCurrentIndex(2);
        HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click(); });
        EXPECT_EQ(QDialog::Accepted, form.exec());
        EXPECT_EQ(-1, form.colorMapWidget->currentMap->id());
    }
    {
        LeveMapSelectorForm form;
        // Closing the window without a button has to count as a cancel, which QDialog reports as
        // Rejected.
        HostDialogDriver::instance().answerNext([](QWidget* d) { d->close(); });
        EXPECT_EQ(QDialog::Rejected, form.exec());
    }
}

// Gives each test a new drawing in an offline context. The legend is checked through the tables
// found in that drawing's model space.
class Legend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Documents are opened from the application context, not from a command's. The template
        // name matches no file, so the drawing does not depend on an installed template.
        ncDocManagerPtr()->executeInApplicationContext(
            [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
        doc = ncDocManagerPtr()->curDocument();
        ASSERT_NE(nullptr, doc);
    }
    void TearDown() override
    {
        // Goes back to the world system while the drawing is still open, so that a UCS turned by
        // one test does not carry over into the next.
        ncedSetCurrentUCS(NcGeMatrix3d());
        ncDocManagerPtr()->closeDocument(doc);
    }
    // Goes through model space in the order of its entity ids and keeps the tables only. The
    // pointers belong to the drawing and must not be used after TearDown closes it.
    std::vector<NcDbTable*> tables()
    {
        std::vector<NcDbTable*> found;
        NcDbObjectPointer<NcDbBlockTableRecord> ms(doc->database()->modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : ms->entityIds())
            if (auto* t = NcDbTable::cast(ncdbregistry_find(id)))
                found.push_back(t);
        return found;
    }
    // Opens the object just to get its pointer and closes it again before returning; gives null
    // when the id cannot be opened.
    static NcDbObject* ncdbregistry_find(NcDbObjectId id)
    {
        NcDbObject* o = nullptr;
        if (ncdbOpenObject(o, id, NcDb::kForRead) != Nc::eOk)
            return nullptr;
        o->close();
        return o;
    }
    NcApDocument* doc = nullptr;
    // As a member it is in place before SetUp opens the drawing and lasts until after TearDown.
    Offline offline;
};

// Eighteen rows are a title, a header and the sixteen levels of the preset. Row r therefore shows
// the level numbered r - 1: row 2 is level 1, row 10 level 9 and row 17 level 16.
TEST_F(Legend, TheDeformationPresetGivesEighteenRowsTurnedWithTheUcs)
{
    // A UCS turned by 30 degrees.
    const double a = M_PI / 6;
    NcGeMatrix3d ucs;
    ucs.setCoordSystem(NcGePoint3d(0, 0, 0), NcGeVector3d(std::cos(a), std::sin(a), 0), NcGeVector3d(-std::sin(a), std::cos(a), 0),
                       NcGeVector3d::kZAxis);
    ASSERT_EQ(Nc::eOk, ncedSetCurrentUCS(ucs));
    HostQueueInput input;
    // The command asks for the point before it shows its dialog; both answers are prepared here
    // because it runs through in one call.
    input.point(100, 200);
    HostInputScope scope(&input);
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        d->findChild<QRadioButton*>(QStringLiteral("DeformationOut"))->setChecked(true);
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    cmdMapLegend();
    EXPECT_EQ((QStringList{QStringLiteral("Точка вставки легенды:")}), input.prompts());
    const auto found = tables();
    ASSERT_EQ(1u, found.size());
    const NcDbTable* t = found[0];
    EXPECT_EQ(18, t->numRows());
    EXPECT_EQ(4, t->numColumns());
    const double widths[4] = {15, 20, 20, 20};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(widths[c], t->columnWidth(c));
    EXPECT_EQ(10, t->rowHeight(0));
    EXPECT_EQ(10, t->rowHeight(17));
    // Row 0 is the title, merged across all four columns.
    EXPECT_TRUE(t->isMergedCell(0, 3));
    EXPECT_EQ(L"Величина вертикальных перемещений, мм", t->textString(0, 0));
    EXPECT_EQ(L"Номер", t->textString(1, 0));
    EXPECT_EQ(L"Цвет", t->textString(1, 3));
    EXPECT_EQ(L"-100.0", t->textString(2, 1));
    EXPECT_EQ(L"-50.0", t->textString(2, 2));
    EXPECT_EQ(L"9", t->textString(10, 0));
    // Bounds are written with one decimal and a plus sign for positive values; zero has no sign.
    EXPECT_EQ(L"0.0", t->textString(10, 1));
    EXPECT_EQ(L"+0.5", t->textString(10, 2));
    EXPECT_EQ(L"+50.0", t->textString(17, 1));
    EXPECT_EQ(L"+100.0", t->textString(17, 2));
    EXPECT_EQ(0x8264B4u, t->backgroundColor(2, 3).rgb());
    EXPECT_EQ(0xFA32FAu, t->backgroundColor(17, 3).rgb());
    EXPECT_EQ(2.0, t->textHeight(5, 1));
    EXPECT_EQ(NcDbTable::kMiddleCenter, t->alignment(5, 1));
    // The point was given in the turned UCS; the table is turned by 30 degrees about it.
    NcGePoint3d expected = ucs * NcGePoint3d(100, 200, 0);
    // By hand: x = 100 cos 30° - 200 sin 30° = -13.40 and y = 100 sin 30° + 200 cos 30° = 223.21.
    // A command that took the point as world coordinates would leave the table at 100, 200.
    EXPECT_NEAR(expected.x, t->position().x, 1e-9);
    EXPECT_NEAR(expected.y, t->position().y, 1e-9);
    EXPECT_NEAR(a, std::atan2(t->direction().y, t->direction().x), 1e-12);
}

TEST_F(Legend, PromptCancelDialogCancelAndAnEmptyPalette)
{
    HostTranscript transcript;
    // The driver is shared by all tests and remembers earlier dialogs, so its list is emptied
    // before the check that none has appeared.
    HostDialogDriver::instance().clearSeen();
    {
        HostQueueInput input;
        input.escape();
        HostInputScope scope(&input);
        cmdMapLegend();
    }
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Необходимо указать точку вставки легенды")));
    // Escape at the point prompt ends the command before the dialog is opened.
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());
    {
        HostQueueInput input;
        input.point(0, 0);
        HostInputScope scope(&input);
        HostDialogDriver::instance().answerNext([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click(); });
        cmdMapLegend();
    }
    EXPECT_TRUE(tables().empty());
    // An edited, unsaved custom palette without levels: title and header only; the title is the one
    // the form's first palette (the deformation one) chose, a custom palette naming no kind.
    MapLegendForm form;
    EXPECT_EQ(QStringLiteral("Вставка легенды"), form.windowTitle());
    form.colorMap()->selectLevelMap(-1);
    form.colorMap()->currentMap->entries.clear();
    // The form is used here without the command, which normally asks for the point, so the point
    // is set directly.
    form.insertionPoint = NcGePoint3d(5, 5, 0);
    form.drawLegend();
    const auto found = tables();
    ASSERT_EQ(1u, found.size());
    // No levels leave just the two fixed rows, where the preset gives 2 + 16.
    EXPECT_EQ(2, found[0]->numRows());
    EXPECT_EQ(L"Величина вертикальных перемещений, мм", found[0]->textString(0, 0));
}

// One form draws all three cases, and the deformation palette comes twice: the title has to change
// back, not only away from the one first chosen.
TEST_F(Legend, TheTitleFollowsThePaletteDrawn)
{
    const struct {
        int palette;
        // The %%d in the temperature title is the CAD text code for a degree sign, so the cell
        // holds the code and not the sign.
        const wchar_t* title;
    } cases[] = {{LevelMap::Deformation, L"Величина вертикальных перемещений, мм"},
                 {LevelMap::Temperature, L"Температура, %%dС"},
                 {LevelMap::Deformation, L"Величина вертикальных перемещений, мм"}};
    MapLegendForm form;
    for (const auto& c : cases) {
        form.colorMap()->selectLevelMap(c.palette);
        form.drawLegend();
        const auto found = tables();
        ASSERT_FALSE(found.empty());
        // Each drawLegend() adds another table to the same drawing, so the one just drawn is the
        // last found.
        EXPECT_EQ(std::wstring(c.title), found.back()->textString(0, 0)) << c.palette;
    }
    // With the dialog's defaults the legend is of the deformation palette, titled for it.
    MapLegendForm defaults;
    EXPECT_EQ(LevelMap::Deformation, defaults.colorMap()->currentId);
    EXPECT_TRUE(defaults.findChild<QRadioButton*>(QStringLiteral("DeformationOut"))->isChecked());
}

// Uses no fixture, since the Legend one would open a drawing. The command has to stop before its
// point prompt.
TEST(MapLegendCommand, WithoutADrawingItSaysSoAndAsksNothing)
{
    // The precondition of the test: a drawing left open by an earlier test would send the command
    // down its normal path.
    ASSERT_EQ(nullptr, ncdbHostApplicationServices()->workingDatabase());
    HostTranscript transcript;
    HostQueueInput input;
    HostInputScope scope(&input);
    cmdMapLegend();
    EXPECT_EQ(QStringLiteral("\n Отсутствует открытый чертеж."), transcript.text());
    EXPECT_TRUE(input.prompts().isEmpty());
}

} // namespace
