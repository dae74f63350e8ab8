/*
 * Checks the module's entry point, its command table and what a few commands open: two palettes,
 * the about box and a test widget. Most tests load the module with message 1, run commands through
 * the command stack or by direct call, and leave the unload with message 2 to the fixture. The
 * command stack, moduleSlots(), projectContext() and the dialog driver are shared by the whole
 * process, so what one test leaves there reaches the next. Answers to a dialog have to be queued
 * before the call that opens it, since they run inside that call.
 */
#include "contours/ColorMapWidget.h"
#include "app/BoundedCommands.h"
#include "app/CommandTable.h"
#include "app/ModuleEntry.h"
#include "app/TestDialog.h"
#include "core/AboutForm.h"
#include "core/CoreCommands.h"
#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "docx/ReportEnvironment.h"
#include "support/HostTranscript.h"
#include "support/TestDatabase.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NcDbDatabase.h"
#include "nrxhostgate/dynlinker.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/editorreactor.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace {

// The load test compares this list with the command table index by index, so it relies on the
// stack giving the group's commands in the order they were registered.
std::vector<const NcEdCommand*> velkaCommands()
{
    return GetCommandStack()->commandsOfGroup(L"VELKA");
}

// Loads the module for one test and always unloads it again.
class ModuleEntryTest : public ::testing::Test
{
protected:
    // Runs after tests that have already unloaded the module too, so a second unload in a row has
    // to be harmless. The host and database name are cleared so that the next load starts without
    // a database, as the silent load test expects.
    void TearDown() override
    {
        ncrxEntryPoint(2, nullptr);
        ProjectContext& ctx = projectContext();
        ctx.SQLHost.clear();
        ctx.SQLDatabase.clear();
        ctx.Connected = false;
        // An answer that a failed test left in the queue would otherwise be given to the first
        // dialog of a later test.
        HostDialogDriver::instance().clearAnswers();
    }
    // Only its address matters: it is passed as the application handle, and the load test compares
    // the pointers the linker received with it.
    int dummyHandle = 0;
};

// Notes at the moment of its deletion whether the editor still knew it. The flag belongs to the
// test and has to outlive the reactor, because the destructor writes through the pointer.
struct RecordingReactor : NcEditorReactor2
{
    bool* removedBeforeDelete;
    explicit RecordingReactor(bool* flag) : removedBeforeDelete(flag) {}
    ~RecordingReactor() override { *removedBeforeDelete = !NcEditor::instance()->hasReactor(this); }
};

} // namespace

TEST(CommandTable, EightyUniqueRowsWithTheirFlags)
{
    const auto& table = commandTable();
    // Asserted rather than expected, because front(), back() and row 50 are read straight after.
    ASSERT_EQ(table.size(), 80u);
    QSet<QString> names;
    for (const CommandEntry& e : table)
        names.insert(QString::fromLatin1(e.name));
    // The set drops repeated names, so 80 names left from 80 rows means no two rows share one.
    EXPECT_EQ(names.size(), 80);
    EXPECT_STREQ(table.front().name, "HELLOQTMODALDLG");
    EXPECT_STREQ(table[50].name, "VELKA_ABOUT");
    EXPECT_STREQ(table.back().name, "VELKA_AUDIT_LOG");
    // The commands that only add to the drawing are also taken back whole by U (8).
    const QSet<QString> onlyAdding{"VELKA_DEFORMATION_MAP",   "VELKA_TEMPERATURE_MAP",     "VELKA_TEMP_DIFF_MAP",
                                   "VELKA_TEMP_DIFF_PROFILE", "VELKA_TEMPERATURE_PROFILE", "VELKA_MAP_LEGEND",
                                   "VELKA_SETTLEMENTS",       "VELKA_DEF_LINES_PROFILE"};
    // The object inspector has 6 (2 and 4, without 1), the commands in the set have 9 (1 and 8),
    // and the other rows have 1. VELKA_MAP_LEGEND therefore expects 9 and VELKA_ABOUT expects 1.
    for (const CommandEntry& e : table)
        EXPECT_EQ(commandFlags(e), QString(e.name) == "VELKA_OBJECT_INSPECTOR" ? 6 : onlyAdding.contains(e.name) ? 9 : 1) << e.name;
}

TEST_F(ModuleEntryTest, LoadWithoutDatabaseRegistersEveryBuiltCommandSilently)
{
    // Calls recorded by earlier loads in the same process would otherwise count towards the two
    // expected below.
    GetDynamicLinker()->clearCalls();
    HostTranscript out;
    EXPECT_EQ(ncrxEntryPoint(1, &dummyHandle), 0);
    EXPECT_EQ(out.text(), QString());

    const auto& calls = GetDynamicLinker()->calls();
    // The order matters as well as the count: the application is unlocked first, then declared MDI
    // aware, both with the handle given to the entry point.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, NcRxDynamicLinker::Operation::UnlockApplication);
    EXPECT_EQ(calls[1].operation, NcRxDynamicLinker::Operation::RegisterAppMDIAware);
    EXPECT_EQ(calls[0].appHandle, &dummyHandle);
    EXPECT_EQ(calls[1].appHandle, &dummyHandle);

    // Rows without a handler are skipped by the load, so the expected list comes from the table
    // and not from its 80 rows. The rest must keep the table's order.
    std::vector<std::wstring> expected;
    for (const CommandEntry& e : commandTable())
        if (e.handler)
            expected.push_back(QString::fromLatin1(e.name).toStdWString());
    const auto registered = velkaCommands();
    ASSERT_EQ(registered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(registered[i]->localName(), expected[i]);
        // The global name is the local one with an underscore in front: VELKA_ABOUT is also
        // _VELKA_ABOUT, and both lookups below must find the same command object.
        EXPECT_EQ(registered[i]->globalName(), L"_" + expected[i]);
        EXPECT_EQ(registered[i]->UIContext(), nullptr);
        EXPECT_EQ(registered[i]->functionCode(), -1);
    }
    const NcEdCommand* byGlobal = GetCommandStack()->lookupCmd(L"_VELKA_ABOUT");
    const NcEdCommand* byLocal = GetCommandStack()->lookupCmd(L"VELKA_ABOUT");
    ASSERT_NE(byGlobal, nullptr);
    EXPECT_EQ(byGlobal, byLocal);
    // The host runs each row's handler within one bound for the command's waits.
    std::size_t aboutRow = 0;
    // The row is found by its handler, since boundedCommandHandler() takes a row index. Without
    // such a row the loop stops at the table's end and the assertion after it fails.
    while (aboutRow < commandTable().size() && commandTable()[aboutRow].handler != &cmdAbout)
        ++aboutRow;
    ASSERT_LT(aboutRow, commandTable().size());
    EXPECT_EQ(byGlobal->functionAddr(), boundedCommandHandler(aboutRow));
    EXPECT_EQ(ReportEnvironment::templateFolder(), projectContext().TemplateDir);
}

TEST_F(ModuleEntryTest, LoadWithDatabasePrintsOnceBeforeRegistering)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);

    // No real count is expected to be 99: if the listener never runs, the value stays and the
    // comparison with 0 fails, so 0 proves that the message came while no command was registered.
    size_t registeredWhenPrinted = 99;
    const int listener = HostOutput::instance().addListener(
        [&](const QString&) { registeredWhenPrinted = velkaCommands().size(); });
    HostTranscript out;
    ncrxEntryPoint(1, &dummyHandle);
    // The listener writes to a local variable by reference, so it must not outlive this test.
    HostOutput::instance().removeListener(listener);
    EXPECT_EQ(out.text(), QStringLiteral("\nСоединение с базой данных выполнено"));
    EXPECT_EQ(registeredWhenPrinted, 0u);
    EXPECT_TRUE(ctx.Connected);
    // Unloaded here, before the rest of the connection parameters is cleared; TearDown clears only
    // the host and the database name.
    ncrxEntryPoint(2, nullptr);
    ctx.SQLPort.clear();
    ctx.SQLUser.clear();
    ctx.SQLPass.clear();
}

TEST_F(ModuleEntryTest, OtherMessagesChangeNothing)
{
    ncrxEntryPoint(1, &dummyHandle);
    const size_t before = velkaCommands().size();
    // Messages other than load and unload must return 0 and leave the registered commands alone,
    // even with a null handle.
    EXPECT_EQ(ncrxEntryPoint(7, nullptr), 0);
    EXPECT_EQ(ncrxEntryPoint(0, nullptr), 0);
    EXPECT_EQ(velkaCommands().size(), before);
}

TEST_F(ModuleEntryTest, UnloadRemovesTheGroupPalettesAndReactor)
{
    ncrxEntryPoint(1, &dummyHandle);
    cmdHelloQtPalette();
    HelloUIDialogcmd();
    bool removedBeforeDelete = false;
    // The slot hands the reactor over to the module: the unload removes it from the editor and
    // deletes it, so the test must not delete it itself.
    auto* reactor = new RecordingReactor(&removedBeforeDelete);
    NcEditor::instance()->addReactor(reactor);
    moduleSlots().selectionReactor = reactor;
    // Without a palette set here, the null check after the unload would prove nothing.
    ASSERT_NE(moduleSlots().helloQtPaletteSet, nullptr);

    ncrxEntryPoint(2, nullptr);
    EXPECT_TRUE(velkaCommands().empty());
    EXPECT_EQ(GetCommandStack()->lookupCmd(L"VELKA_ABOUT"), nullptr);
    EXPECT_EQ(moduleSlots().helloQtPaletteSet, nullptr);
    EXPECT_EQ(moduleSlots().helloUiPaletteSet, nullptr);
    EXPECT_EQ(moduleSlots().selectionReactor, nullptr);
    EXPECT_TRUE(removedBeforeDelete);
    EXPECT_TRUE(NcEditor::instance()->reactors().empty());
}

TEST_F(ModuleEntryTest, DemoPaletteCreatesThenHidesThenShows)
{
    ncrxEntryPoint(1, &dummyHandle);
    // The document is added before the command runs, because the palette's project_name field is
    // expected to show its path.
    NcApDocument* doc = ncDocManagerPtr()->addDocument(std::make_unique<NcDbDatabase>(), L"/tmp/positionID7.dwg");
    const int guards = CNcModuleResourceOverride::totalCount();
    GetCommandStack()->invokeCommand(L"HELLOQTPALETTE");
    hostUiPaletteSet* set = moduleSlots().helloQtPaletteSet;
    ASSERT_NE(set, nullptr);
    // Creating the palette uses one resource override, and none is still active once the command
    // has returned. The same total after the two later calls shows that they reuse the set instead
    // of building another.
    EXPECT_EQ(CNcModuleResourceOverride::totalCount(), guards + 1);
    EXPECT_EQ(CNcModuleResourceOverride::activeCount(), 0);
    EXPECT_EQ(set->GetTitle(), L"Test Qt Palette Set");
    EXPECT_EQ(set->GetControlId(), 46u);
    EXPECT_EQ(set->GetPaletteCount(), 2);
    EXPECT_EQ(set->GetPalette(1)->GetName(), L"Another Qt Palette1");
    EXPECT_EQ(set->GetActivePalette(), set->GetPalette(0));
    EXPECT_TRUE(set->IsWindowVisible());
    auto* first = static_cast<hostQtPalette*>(set->GetPalette(0));
    EXPECT_EQ(first->paletteWidget()->findChild<QLineEdit*>("project_name")->text(), "/tmp/positionID7.dwg");

    // The second call comes through the global name and hides the same set; the third shows it
    // again.
    GetCommandStack()->invokeCommand(L"_HELLOQTPALETTE");
    EXPECT_EQ(moduleSlots().helloQtPaletteSet, set);
    EXPECT_FALSE(set->IsWindowVisible());
    GetCommandStack()->invokeCommand(L"HELLOQTPALETTE");
    EXPECT_TRUE(set->IsWindowVisible());
    EXPECT_EQ(CNcModuleResourceOverride::totalCount(), guards + 1);
    ncDocManagerPtr()->closeDocument(doc);
}

TEST_F(ModuleEntryTest, AboutBoxShowsTheVersionAndCloses)
{
    QString version;
    bool closed = false;
    // cmdAbout() is called directly, without loading the module. The lambda runs while the box is
    // open, so it copies the version text out before closing it.
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "AboutFormClass");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("О программе"));
        version = dialog->findChild<QLabel*>("version")->text();
        closed = HostDialogActions::click(dialog, QStringLiteral("Закрыть"));
    });
    cmdAbout();
    EXPECT_EQ(version, "1.0.425.0");
    EXPECT_TRUE(closed);
    // Nothing left in the queue confirms that the box did open and took the answer.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST_F(ModuleEntryTest, TestWidgetGreetsTwiceEvenWhenCancelled)
{
    ncrxEntryPoint(1, &dummyHandle);
    ASSERT_TRUE(HelloUIDialogcmd());
    auto* palette = static_cast<hostQtPalette*>(moduleSlots().helloUiPaletteSet->GetPalette(0));
    auto* widget = palette->paletteWidget()->findChild<testdialog*>();
    ASSERT_NE(widget, nullptr);
    QStringList seen;
    // Three answers are queued in the order the dialogs appear: MoveTo, which is cancelled, then
    // two message boxes. Cancelling the first must not stop the greetings.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        seen << d->windowTitle();
        HostDialogActions::click(d, QStringLiteral("Отмена"));
    });
    for (int i = 0; i < 2; ++i)
        HostDialogDriver::instance().answerNext([&](QWidget* d) {
            seen << d->windowTitle() + ": " + static_cast<QMessageBox*>(d)->text();
            HostDialogActions::accept(d);
        });
    // The click returns only after the three dialogs have been answered, so the list is complete
    // on the next line.
    widget->okButton()->click();
    EXPECT_EQ(seen, (QStringList{"MoveTo", "QMessageBox: Hello, signals and slots!",
                                 "QMessageBox: Hello, signals and slots!"}));
}

TEST_F(ModuleEntryTest, UiPaletteShowsThePaletteEditorBetweenTableAndButton)
{
    ncrxEntryPoint(1, &dummyHandle);
    ASSERT_TRUE(HelloUIDialogcmd());
    auto* palette = static_cast<hostQtPalette*>(moduleSlots().helloUiPaletteSet->GetPalette(0));
    auto* widget = palette->paletteWidget()->findChild<testdialog*>();
    ASSERT_NE(widget, nullptr);
    auto* colors = widget->findChild<ColorMapWidget*>(QStringLiteral("TestWidget"));
    ASSERT_NE(colors, nullptr);
    // Equal minimum and maximum heights fix the editor at 120 pixels whatever the layout offers.
    EXPECT_EQ(120, colors->minimumHeight());
    EXPECT_EQ(120, colors->maximumHeight());
    auto* combo = colors->findChild<QComboBox*>(QStringLiteral("LevelMapType"));
    ASSERT_NE(combo, nullptr);
    // More entries may follow; only the first three and their order are fixed.
    ASSERT_GE(combo->count(), 3);
    EXPECT_EQ(QStringLiteral("Карта деформаций"), combo->itemText(0));
    EXPECT_EQ(QStringLiteral("Карта температур"), combo->itemText(1));
    EXPECT_EQ(QStringLiteral("Пользовательская"), combo->itemText(2));
    // In the column: the table, the palette editor, the button.
    auto* column = qobject_cast<QBoxLayout*>(widget->layout()->itemAt(0)->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(QStringLiteral("tableWidget"), column->itemAt(0)->widget()->objectName());
    EXPECT_EQ(colors, column->itemAt(1)->widget());
    EXPECT_EQ(QStringLiteral("pushButton"), column->itemAt(2)->widget()->objectName());
}
