/*
 * Runs the project settings and element list commands and checks what their palettes show and
 * store. Each command builds its palette set on the first run and keeps it in moduleSlots(); later
 * runs refresh the pages and flip visibility. The tests change projectContext() or type into
 * widgets found by object name, click, and then compare the context, the database rows, the saved
 * project file or the recorded file dialogs. A command has to run before its pages can be reached,
 * and the fixture destroys both sets after each test so that the next one starts with empty slots.
 */
#include "PalettesFixture.h"

#include "core/ModuleSlots.h"
#include "core/SQLForm.h"
#include "palettes/ElementList.h"
#include "palettes/ElementListPalette.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectPathForm.h"
#include "palettes/ProjectPropsForm.h"
#include "palettes/ProjectSettingsPalette.h"
#include "support/HostTranscript.h"

#include "docbar/hostuipaletteset.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class ProjectSettingsTest : public PalettesDbTest
{
protected:
    void TearDown() override
    {
        // The slots are walked by address so that the pointer in moduleSlots() itself is cleared.
        // Left set, it would dangle, and the next command would refresh a deleted set instead of
        // creating one. A slot is null when the test never ran its command.
        for (hostUiPaletteSet** slot : {&moduleSlots().settingsPaletteSet, &moduleSlots().elementListPaletteSet}) {
            if (*slot) {
                (*slot)->DestroyWindow();
                delete *slot;
                *slot = nullptr;
            }
        }
        // The base teardown comes last, so the palettes and their widgets are gone before the
        // fixture beneath them is taken down.
        PalettesDbTest::TearDown();
    }
    // Reads the slot on every call, so the result is null until cmdProjectSettings() has run.
    hostUiPaletteSet* settings() { return moduleSlots().settingsPaletteSet; }
    // Finds a widget by its object name anywhere below the page's widget. Neither the set nor the
    // palette is checked for null, so cmdProjectSettings() must have run and the page index must
    // exist. A wrong name or widget type gives null, which the callers dereference directly.
    template <class W>
    W* field(int page, const char* name)
    {
        auto* palette = dynamic_cast<hostQtPalette*>(settings()->GetPalette(page));
        return palette->paletteWidget()->findChild<W*>(QString::fromLatin1(name));
    }
};

// The first run creates and shows the set, the second hides it and the third shows it again. The
// name differs before each run, so the field text proves that the pages are refreshed every time,
// even on the run that hides the set.
TEST_F(ProjectSettingsTest, RunsCreateThenRefreshAndFlip)
{
    projectContext().ProjectName = QStringLiteral("Первый");
    projectContext().WorkDir = QStringLiteral("/data/work");
    cmdProjectSettings();
    ASSERT_NE(settings(), nullptr);
    ASSERT_EQ(settings()->GetPaletteCount(), 4);
    QStringList tabs;
    for (int i = 0; i < 4; ++i)
        tabs << QString::fromStdWString(settings()->GetPalette(i)->GetName());
    // The order matters to the other tests as well: they address the pages by index, 0 for the
    // project properties and 2 for the paths.
    EXPECT_EQ(tabs, QStringList({"Проект", "SQL", "Пути", "Расстановка"}));
    EXPECT_TRUE(settings()->IsWindowVisible());
    EXPECT_NE(pageForm<ProjectPropsForm>(settings(), 0), nullptr);
    EXPECT_NE(pageForm<SQLForm>(settings(), 1), nullptr);
    EXPECT_NE(pageForm<ProjectPathForm>(settings(), 2), nullptr);
    EXPECT_EQ(field<QLineEdit>(0, "ProjectName")->text(), QStringLiteral("Первый"));
    EXPECT_EQ(field<QLineEdit>(2, "WorkingDir")->text(), QStringLiteral("/data/work"));

    projectContext().ProjectName = QStringLiteral("Второй");
    cmdProjectSettings();
    EXPECT_FALSE(settings()->IsWindowVisible());
    EXPECT_EQ(field<QLineEdit>(0, "ProjectName")->text(), QStringLiteral("Второй"));
    projectContext().ProjectName = QStringLiteral("Третий");
    cmdProjectSettings();
    EXPECT_TRUE(settings()->IsWindowVisible());
    EXPECT_EQ(field<QLineEdit>(0, "ProjectName")->text(), QStringLiteral("Третий"));
}

TEST_F(ProjectSettingsTest, ApplyStoresPropertiesAndKeepsFoldersOfEmptyFields)
{
    QTemporaryDir dir;
    ProjectContext& ctx = projectContext();
    ctx.ProjectFilePath = dir.filePath(QStringLiteral("p.velka"));
    ctx.WorkDir = QStringLiteral("/data/work");
    // Put into the context before the apply, so that the file written by it has a password it
    // could leak.
    ctx.SQLPass = QStringLiteral("secret-pass");
    cmdProjectSettings();
    // The quotes check that the name reaches the database as data and does not end an SQL string
    // early.
    field<QLineEdit>(0, "ProjectName")->setText(QStringLiteral("Объект 'Север'"));
    field<QLineEdit>(0, "ProjectCode")->clear();
    field<QPlainTextEdit>(0, "ProjectDescriprion")->setPlainText(QStringLiteral("у реки"));
    field<QPushButton>(0, "pushButton")->click();
    // The columns of a row come back joined by "|", so the cleared code leaves two bars side by
    // side. The coalesce makes a null code and an empty one look alike. The description field ends
    // up in the location column.
    EXPECT_EQ(db().rows("select name, coalesce(code, ''), location from projects"),
              QStringList{QStringLiteral("Объект 'Север'||у реки")});
    QFile file(ctx.ProjectFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    // Finding part of the name first shows that the file has content; otherwise the missing
    // password below would prove nothing.
    EXPECT_TRUE(saved.contains(QStringLiteral("Объект")));
    EXPECT_FALSE(saved.contains(QStringLiteral("secret-pass")));

    // On the paths page an empty field leaves the folder in the context as it was, while a filled
    // one replaces it.
    field<QLineEdit>(2, "WorkingDir")->clear();
    field<QLineEdit>(2, "TempDir")->setText(QStringLiteral("/data/temp"));
    field<QPushButton>(2, "pushButton")->click();
    EXPECT_EQ(ctx.WorkDir, QStringLiteral("/data/work"));
    EXPECT_EQ(ctx.TempDir, QStringLiteral("/data/temp"));
}

// A change the server refuses (a user allowed only to read the project) is
// kept neither in the project nor in its file: the file would otherwise name
// the project differently from the database on every later load.
TEST_F(ProjectSettingsTest, ARefusedApplyKeepsTheProjectAndItsFileAsTheyWere)
{
    // The function raises before any row is changed, so every update of projects fails with this
    // text while selects still work.
    db().exec("create function refuse_project() returns trigger language plpgsql as $$ begin "
              " raise exception 'permission denied for table projects'; end $$;"
              "create trigger refuse_project before update on projects for each row execute function refuse_project()");
    // Ordered by id, so the comparison after the refused apply does not depend on how the server
    // happens to return the rows.
    const QStringList before = db().rows("select project_id, name, code from projects order by project_id");
    QTemporaryDir dir;
    ProjectContext& ctx = projectContext();
    ctx.ProjectFilePath = dir.filePath(QStringLiteral("p.velka"));
    ctx.ProjectName = QStringLiteral("Северный");
    ctx.ProjectCode = QStringLiteral("С-1");
    cmdProjectSettings();
    field<QLineEdit>(0, "ProjectName")->setText(QStringLiteral("Южный"));
    field<QLineEdit>(0, "ProjectCode")->setText(QStringLiteral("Ю-2"));
    // Must exist before the click, as the refusal is printed while the click is handled.
    HostTranscript out;
    field<QPushButton>(0, "pushButton")->click();
    EXPECT_TRUE(out.text().contains(QStringLiteral("permission denied for table projects"))) << out.text().toStdString();
    EXPECT_EQ(ctx.ProjectName, QStringLiteral("Северный"));
    EXPECT_EQ(ctx.ProjectCode, QStringLiteral("С-1"));
    // The temporary folder started empty, so a file here could only come from the refused apply.
    EXPECT_FALSE(QFile::exists(ctx.ProjectFilePath));
    EXPECT_EQ(db().rows("select project_id, name, code from projects order by project_id"), before);
    // The typed text stays in the field: a refusal does not reload the page from the project.
    EXPECT_EQ(field<QLineEdit>(0, "ProjectName")->text(), QStringLiteral("Южный"));
}

TEST_F(ProjectSettingsTest, RefreshReachesOnlyTheSetsThatExist)
{
    // Only the element list: only its reload.
    cmdElementList();
    ASSERT_EQ(settings(), nullptr);
    auto* page = pageForm<ElementList>(moduleSlots().elementListPaletteSet, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tableModel()->rowCount(), 3);  // every kind in the current position "Поз.1"
    // Written past the palette, so only a refresh can bring the row into the table. The overriding
    // clause lets the insert name its own element_id in an identity column.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
              "overriding system value values (14, 'dm', 'ДМ3', 'exist', 1)");
    refreshAllPalettes();
    // A refresh must not create the settings set as a side effect.
    EXPECT_EQ(settings(), nullptr);
    EXPECT_EQ(page->tableModel()->rowCount(), 4);
    // Second and third runs of the list command: reload and flip.
    EXPECT_TRUE(moduleSlots().elementListPaletteSet->IsWindowVisible());
    cmdElementList();
    EXPECT_FALSE(moduleSlots().elementListPaletteSet->IsWindowVisible());
    cmdElementList();
    EXPECT_TRUE(moduleSlots().elementListPaletteSet->IsWindowVisible());
}

TEST_F(ProjectSettingsTest, FolderPickersUseTheirCaptionsAndStartFolders)
{
    cmdProjectSettings();
    auto* paths = pageForm<ProjectPathForm>(settings(), 2);
    field<QLineEdit>(2, "WorkingDir")->setText(QStringLiteral("/data/work"));
    field<QLineEdit>(2, "TemplateDir")->setText(QStringLiteral("/data/templates"));
    field<QLineEdit>(2, "TempDir")->clear();
    HostFileAnswers::instance().clearRequests();
    // Answers are consumed in the order they are queued, so each is pushed just before the click
    // that uses it: the cancel goes to the temporary folder, the path to the template folder.
    HostFileAnswers::instance().pushCancel();
    paths->findChild<QToolButton*>(QStringLiteral("btn_SelectTempPath"))->click();
    HostFileAnswers::instance().push(QStringLiteral("/chosen/templates"));
    paths->findChild<QToolButton*>(QStringLiteral("btn_SelectTemplatePath"))->click();
    EXPECT_EQ(field<QLineEdit>(2, "TempDir")->text(), QString());
    EXPECT_EQ(field<QLineEdit>(2, "TemplateDir")->text(), QStringLiteral("/chosen/templates"));
    const auto& asked = HostFileAnswers::instance().requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Временные файлы проекта"));
    // With the temporary folder field empty the dialog starts in "/temp", although a working
    // folder is entered.
    EXPECT_EQ(asked[0].dir, QStringLiteral("/temp"));
    EXPECT_EQ(asked[1].caption, QStringLiteral("Папка шаблонов проекта"));
    EXPECT_EQ(asked[1].dir, QStringLiteral("/data/work"));  // a template folder entered: the working folder
}

TEST_F(ProjectSettingsTest, ProjectFilePickerShowsAChosenFileAndKeepsItOnCancel)
{
    projectContext().ProjectFilePath = QStringLiteral("/data/site.velka");
    cmdProjectSettings();
    auto* paths = pageForm<ProjectPathForm>(settings(), 2);
    ASSERT_NE(paths, nullptr);
    auto* shown = paths->findChild<QLabel*>(QStringLiteral("FileName"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("/data/site.velka"));
    // Drops earlier requests, so that asked[0] and asked[1] below are the two dialogs of this
    // test.
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().pushCancel();
    paths->btn_OpenProjectClick();
    EXPECT_EQ(shown->text(), QStringLiteral("/data/site.velka"));
    HostFileAnswers::instance().push(QStringLiteral("/data/other.velka"));
    paths->btn_OpenProjectClick();
    EXPECT_EQ(shown->text(), QStringLiteral("/data/other.velka"));
    EXPECT_EQ(projectContext().ProjectFilePath, QStringLiteral("/data/site.velka"));  // only shown
    const auto& asked = HostFileAnswers::instance().requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Файл проекта"));
    EXPECT_EQ(asked[0].dir, QStringLiteral("/data/site.velka"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("*.velka"));
}

} // namespace
