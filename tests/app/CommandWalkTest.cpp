// Every command of the module's command table, run on a loaded project with
// its position drawing open, answered with Esc at each of its prompts and
// Cancel in each of its dialogs (message boxes, file and colour dialogs
// included): the project's tables and the drawing's bytes stay as they were,
// nothing of the server's own text is printed and no line claims a success; a
// prompt that says Esc gives a list shows it, and the list's Cancel ends the command.
// And every command whose last line claims a count of what it changed, run
// on its happy path, changed that many rows or blocks.

#include "CommandWalk.h"

#include "app/CommandTable.h"
#include "app/ModuleEntry.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "support/ContextConnection.h"
#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/HostTranscript.h"
#include "support/PositionDrawing.h"
#include "support/QtPrinting.h"
#include "support/ScopedPassFile.h"
#include "support/ServerText.h"
#include "support/TestDatabase.h"
#include "support/WindowFit.h"

#include "../../host/src/nrxdbgate/DxfWriter.h"

#include "hostui/HostApplicationSetup.h"
#include "hostui/HostMainWindow.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"
#include "palettes/KindPages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Commands that change the drawing or the database without asking anything:
// there is no Esc or Cancel to give them. Each must indeed ask nothing.
const QSet<QString> kActWithoutAsking = {
    "VELKA_SYNC_DB_DWG",      // draws the database's elements into the drawing
    "VELKA_MASK_ATTRIBUTES",  // gives the attributes their background mask
};

// Words of a success: a cancelled command says none of them.
const QRegularExpression kSuccess(QStringLiteral("успешно|Перенумеровано|повернуты по|выровнены по|записан[аы]? в|"
                                                 "сохранен[аы]? с ID|завершен"));

// What a command asked and was refused.
struct Asked
{
    int prompts = 0;
    int dialogs = 0;
    int files = 0;
    int colours = 0;
    int total() const { return prompts + dialogs + files + colours; }
};

} // namespace

TEST_F(CommandWalk, EscAndCancelEverywhereChangeNothingAndSayNoSuccess)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    loadProject();
    if (HasFatalFailure())
        return;

    Asked asked;
    HostDialogDriver::instance().setHandler([&asked](QWidget* modal) {
        ++asked.dialogs;
        HostDialogActions::reject(modal);
        return true;
    });
    HostFileAnswers::instance().setProvider([&asked](const HostFileAnswers::Request&, QString* path) {
        ++asked.files;
        path->clear();
        return true;
    });
    HostColorAnswers::instance().setProvider([&asked](HostColorAnswers::Answer* answer) {
        ++asked.colours;
        answer->ok = false;
        return true;
    });

    QStringList actedWithoutAsking;
    for (const CommandEntry& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        SCOPED_TRACE(name.toStdString());
        const QString tablesBefore = dumpTables(*db);
        const QByteArray drawingBefore = drawingBytes();
        asked = Asked();
        HostQueueInput input;  // empty: every prompt is answered with Esc
        HostTranscript out;
        {
            HostInputScope scope(&input);
            command.handler();
        }
        asked.prompts = input.prompts().size();
        // A prompt that says Esc gives a list ("ESC Список по позиции") shows that list on Esc,
        // and that list's Cancel ends the command: nothing more is asked.
        static const QRegularExpression escList(QStringLiteral("ESC[^)]*список"), QRegularExpression::CaseInsensitiveOption);
        if (!input.prompts().isEmpty() && input.prompts().first().contains(escList)) {
            EXPECT_EQ(asked.prompts, 1) << input.prompts().join(" | ").toStdString();
            EXPECT_EQ(asked.dialogs, 1) << input.prompts().first().toStdString();
        }
        const bool tablesUnchanged = dumpTables(*db) == tablesBefore;
        const bool drawingUnchanged = drawingBytes() == drawingBefore;
        const bool unchanged = tablesUnchanged && drawingUnchanged;
        EXPECT_FALSE(hasRawServerText(out.text())) << out.text().toStdString();
        if (kActWithoutAsking.contains(name)) {
            EXPECT_EQ(asked.total(), 0) << "listed as acting without asking, but asked";
            // The last line's count of blocks changed is true of the drawing,
            // and the database is only read.
            static const QRegularExpression counts(QStringLiteral(
                "блоков вставлено (\\d+), обновлено (\\d+), заменено (\\d+), удалено (\\d+)"));
            const QRegularExpressionMatch m = counts.match(out.text());
            if (m.hasMatch()) {
                int claimed = 0;
                for (int i = 1; i <= 4; ++i)
                    claimed += m.captured(i).toInt();
                EXPECT_EQ(claimed > 0, !drawingUnchanged) << out.text().toStdString();
                EXPECT_TRUE(tablesUnchanged);
            }
            continue;
        }
        if (!unchanged && asked.total() == 0)
            actedWithoutAsking << name;
        EXPECT_TRUE(unchanged) << "asked " << asked.prompts << " prompts, " << asked.dialogs << " dialogs, "
                               << asked.files << " files, " << asked.colours << " colours\n"
                               << out.text().toStdString();
        if (unchanged) {
            EXPECT_FALSE(out.text().contains(kSuccess)) << out.text().toStdString();
        }
        HostDialogDriver::instance().resetUnanswered();
    }
    EXPECT_EQ(actedWithoutAsking, QStringList());
}

namespace {

// A command whose last line says how many things it changed, run on the
// happy path: the answers to its prompts (dialogs are accepted, questions
// answered yes), the count its line claims (the sum of the captures), and
// where the things it counts are: rows of the tables named, or the blocks of
// the drawing.
struct CountClaim
{
    const char* command;
    std::function<void(HostQueueInput&)> answers;
    const char* claim;
    QStringList tables;
    bool blocks = false;
};

// The commands of the table whose last line claims no count of what they
// changed: they say what they did in words, open a window or a file, or
// only read.
const QSet<QString> kNoCountClaim = {
    "VELKA_PROJECT_SETTINGS", "VELKA_LOADPROJECT", "VELKA_NEW_PROJECT", "VELKA_SAVEPROJECT",
    "VELKA_SAVEPROJECT_AS", "VELKA_PROJECT_EXPLORER", "VELKA_ELEMENT_LIST", "VELKA_INSERT_DM", "VELKA_INSERT_DMT",
    "VELKA_INSERT_DMGL", "VELKA_INSERT_DMPV", "VELKA_INSERT_DM_ENUMERATOR", "VELKA_INSERT_TS", "VELKA_INSERT_TT",
    "VELKA_INSERT_TS_ENUMERATOR", "VELKA_INSERT_TSS", "VELKA_INSERT_TSS_ENUMERATOR", "VELKA_ADMIN",
    "VELKA_INSERT_GGS", "VELKA_INSERT_GGS_ENUMERATOR", "VELKA_INSERT_RPGL", "VELKA_INSERT_RPGR", "VELKA_INSERT_RPST",
    "VELKA_INSERT_RPVR", "VELKA_INSERT_RP_ENUMERATOR", "VELKA_INSERT_IGS", "VELKA_INSERT_IGS_ENUMERATOR",
    "VELKA_DEFORMATION_MAP", "VELKA_TEMPERATURE_MAP", "VELKA_TEMP_DIFF_MAP", "VELKA_TEMP_DIFF_PROFILE",
    "VELKA_TEMPERATURE_PROFILE", "VELKA_MAP_LEGEND", "VELKA_OBJECT_INSPECTOR", "VELKA_ALIGN_BY_VP", "VELKA_REPORTS",
    "VELKA_MASK_ATTRIBUTES", "VELKA_ABOUT", "VELKA_POSITION_PROPS", "VELKA_SETTLEMENTS",
    "VELKA_POSITION_ADD_DM_PROFILE", "VELKA_POSITION_ADD_TS_PROFILE", "VELKA_POSITION_ADD_CONTOUR",
    "VELKA_POSITION_DRAW", "VELKA_TAKE_DRAWING", "VELKA_POSITION_SUMMARY", "VELKA_GET_UCS", "VELKA_SET_UCS",
    "VELKA_DWG_BACKGROUND", "VELKA_DEF_LINES_PROFILE", "VELKA_ELEMENT_INSPECTIONS", "VELKA_ELEMENT_MEASURES",
    "VELKA_TSG_CATALOG", "VELKA_INSERT_TSGV", "VELKA_INSERT_TSGN", "VELKA_INSERT_TSGVN", "VELKA_INSERT_TSG_ENUMERATOR",
    "VELKA_HELP", "VELKA_DB_BACKUP", "VELKA_EXPORT_INSPECTIONS", "VELKA_AUDIT_LOG", "HELLOQTMODALDLG", "HELLOQTPALETTE",
};

// Commands whose last line claims a count but whose happy path runs through
// files and forms of their own (the measurement, element, geology and
// inspection imports, the catalogue of soils, the forecasts' list): not run
// here.
const QSet<QString> kCountCheckedElsewhere = {
    "VELKA_IMPORT_DM_MEASURE", "VELKA_IMPORT_TS_MEASURE", "VELKA_IMPORT_RP_MEASURE", "VELKA_IMPORT_TSS_MEASURE",
    "VELKA_IMPORT_GGS_MEASURE", "VELKA_IMPORT_TSG_MEASURE", "VELKA_IMPORT_ELEMENTS", "VELKA_IMPORT_GEOLOGY",
    "VELKA_IMPORT_INSPECTIONS", "VELKA_EGE", "VELKA_DEFORMATION_PREDICTION",
};


} // namespace

// Every command of the table stands in one list: no count claimed, counted
// elsewhere, or run here on its happy path (twice:
// the second run finds the work done), where the count it claims is
// the number of rows of its tables, or of blocks of the drawing, that then
// differ.
TEST_F(CommandWalk, EveryCountClaimedIsTheCountChanged)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    loadProject();
    if (HasFatalFailure())
        return;
    HostDialogDriver::instance().setHandler([](QWidget* modal) {
        if (qobject_cast<QMessageBox*>(modal) && HostDialogActions::canClick(modal, QStringLiteral("Yes")))
            HostDialogActions::click(modal, QStringLiteral("Yes"));
        else
            HostDialogActions::accept(modal);
        return true;
    });
    HostFileAnswers::instance().setProvider([](const HostFileAnswers::Request&, QString* path) {
        path->clear();
        return true;
    });

    // ДМ.003 renumbered to 1: the three names change; again, it has number 1.
    const QString third = db->scalar("select element_id from dm_elements where element_name = 'ДМ.003'");
    const QList<CountClaim> claims = {
        {"VELKA_ALIGN_LABELS_BY_UCS", [](HostQueueInput& in) { in.enter(); },
         "Подписи элементов повернуты по текущей ПСК: (\\d+)", {}, true},
        {"VELKA_ALIGN_BY_UCS", [](HostQueueInput& in) { in.enter(); }, "Элементы повернуты по текущей ПСК: (\\d+)", {},
         true},
        {"VELKA_RENUM", [&third](HostQueueInput& in) { in.entity(elementBlockHandle(third)).integer(1); },
         "Новые имена элементов \\((\\d+)\\)", {"dm_elements"}, true},
        {"VELKA_SYNC_DB_DWG", [](HostQueueInput&) {},
         "блоков вставлено (\\d+), обновлено (\\d+), заменено (\\d+), удалено (\\d+)", {}, true},
        {"VELKA_SYNC_DWG_DB", [](HostQueueInput& in) { in.keyword(QStringLiteral("Position")); },
         "Записано в базу данных блоков: (\\d+)", {"dm_elements", "dm_dynprops"}},
        {"VELKA_DWG_TO_PG", [](HostQueueInput&) {}, "Записано в таблицу geometries: (\\d+)", {"geometries"}},
    };

    QSet<QString> claiming;
    for (const CountClaim& c : claims)
        claiming.insert(QString::fromLatin1(c.command));
    QStringList unlisted;
    for (const CommandEntry& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        const int lists = int(claiming.contains(name)) + int(kNoCountClaim.contains(name))
                          + int(kCountCheckedElsewhere.contains(name));
        if (lists != 1)
            unlisted << name;
    }
    EXPECT_EQ(unlisted, QStringList()) << "each command belongs to exactly one list";

    for (const CountClaim& c : claims) {
        const CommandEntry* command = nullptr;
        for (const CommandEntry& entry : commandTable())
            if (QLatin1String(entry.name) == QLatin1String(c.command))
                command = &entry;
        ASSERT_NE(command, nullptr) << c.command;
        // Run again, the command finds its work done: it claims nothing, or a
        // count of what it then changed.
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(std::string(c.command) + " run " + std::to_string(run));
            const QMap<QString, QStringList> rowsBefore = tableRows(*db);
            const QStringList blocksBefore = drawnBlocks();
            HostQueueInput input;
            c.answers(input);
            HostTranscript out;
            {
                HostInputScope scope(&input);
                command->handler();
            }
            const QRegularExpressionMatch m = QRegularExpression(QString::fromUtf8(c.claim)).match(out.text());
            if (run == 1) {
                ASSERT_TRUE(m.hasMatch()) << out.text().toStdString();
            }
            // No count claimed: nothing changed.
            int claimed = 0;
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                claimed += m.captured(i).toInt();
            const QMap<QString, QStringList> rowsAfter = tableRows(*db);
            int rows = 0;
            for (const QString& table : c.tables)
                rows = std::max(rows, itemsChanged(rowsBefore.value(table), rowsAfter.value(table)));
            if (!c.tables.isEmpty()) {
                EXPECT_EQ(rows, claimed) << out.text().toStdString();
            }
            if (c.blocks) {
                EXPECT_EQ(itemsChanged(blocksBefore, drawnBlocks()), claimed) << out.text().toStdString();
            }
            EXPECT_FALSE(hasRawServerText(out.text())) << out.text().toStdString();
        }
    }
}

namespace {

// The smallest screen the program is used on.
constexpr int kSmallWidth = 1366;
constexpr int kSmallHeight = 768;

// Whether this process draws on a screen of that size (an X screen the test
// started for itself).
bool onSmallScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->size() == QSize(kSmallWidth, kSmallHeight);
}

// Runs this one test again in an X screen of the small size.
void runOnSmallScreen(const char* test)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
        ADD_FAILURE() << "xvfb-run (package xvfb) is not installed";
        return;
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"),
               QStringLiteral("-screen 0 %1x%2x24").arg(kSmallWidth).arg(kSmallHeight), QStringLiteral("env"),
               QStringLiteral("QT_QPA_PLATFORM=xcb"), QCoreApplication::applicationFilePath(),
               QStringLiteral("--gtest_filter=%1").arg(QLatin1String(test))});
    ASSERT_TRUE(run.waitForFinished(15 * 60 * 1000));
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

} // namespace

// On a 1366 × 768 screen, the main window at its first start, every dialog
// and palette a command of the table opens (up to the point where Esc or
// Cancel ends it) and every kind's passport (from the kinds' registry of
// pages) fit the screen with their frames: their buttons, tabs and column
// titles whole, no designer's placeholder left.
TEST_F(CommandWalk, EveryWindowFitsASmallScreen)
{
    if (!onSmallScreen()) {
        runOnSmallScreen("CommandWalk.EveryWindowFitsASmallScreen");
        return;
    }
    std::unique_ptr<QObject> fitting(installWindowFitting(*qApp));
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    auto window = std::make_unique<HostMainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QStringList problems = windowFitProblems(window.get());
    EXPECT_LE(window->statusBar()->geometry().bottom(), window->height());

    const ScopedPassFile passFile(dir.filePath("pgpass"));
    loadProject();
    if (HasFatalFailure())
        return;

    QString command;
    QSet<QWidget*> checked;
    const auto check = [&](QWidget* shown) {
        checked.insert(shown);
        for (const QString& problem : windowFitProblems(shown))
            problems << command + QStringLiteral(": ") + problem;
    };
    HostDialogDriver::instance().setHandler([&](QWidget* modal) {
        if (!qobject_cast<QMenu*>(modal))
            check(modal);
        HostDialogActions::reject(modal);
        return true;
    });
    HostFileAnswers::instance().setProvider([](const HostFileAnswers::Request&, QString* path) {
        path->clear();
        return true;
    });
    HostColorAnswers::instance().setProvider([](HostColorAnswers::Answer* answer) {
        answer->ok = false;
        return true;
    });
    // The windows a command leaves open (palettes, windows that do not wait).
    const auto checkLeftOpen = [&] {
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !checked.contains(top) && !qobject_cast<QMenu*>(top))
                check(top);
    };
    checkLeftOpen();

    for (const CommandEntry& entry : commandTable()) {
        command = QString::fromLatin1(entry.name);
        HostQueueInput input;
        HostTranscript out;
        {
            HostInputScope scope(&input);
            entry.handler();
        }
        checkLeftOpen();
        HostDialogDriver::instance().resetUnanswered();
    }

    // Each kind's passport, opened on a new element of its table.
    for (const QString& table : kindpages::passportTables()) {
        command = table;
        std::unique_ptr<QDialog> passport(kindpages::makePassport({table, -1}, window.get()));
        ASSERT_TRUE(passport) << table.toStdString();
        passport->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(passport.get()));
        check(passport.get());
    }
    EXPECT_EQ(problems, QStringList());
    // The window outlives the module's unloading, as in the program: this
    // process ends with this test.
    window.release();
}
