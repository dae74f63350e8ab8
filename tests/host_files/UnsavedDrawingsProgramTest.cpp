#include "PositionProject.h"

#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"

#include <gtest/gtest.h>

// Marks inserted into the position's drawing and not saved: the end of the run
// (the window closing) and OPEN or NEW over the drawing ask whether to save it.
TEST(UnsavedDrawingsProgram, ChangedDrawingIsAskedAboutBeforeItIsLeft)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    struct Case {
        const char* name;
        QStringList tail;    // after the marks are inserted
        int questions;       // how many times the question is shown
        int savedMarks;      // marks in the drawing file afterwards
        bool notSavedNote;   // the run says the edits were not saved
    };
    const Case cases[] = {
        {"script ends unanswered", {}, 1, 0, true},
        {"saved on closing", {QStringLiteral("@dialog click Да")}, 1, 2, false},
        {"given up on closing", {QStringLiteral("@dialog click Нет")}, 1, 0, false},
        {"saved before, no question", {"QSAVE"}, 0, 2, false},
        {"OPEN cancelled, asked again at the end", {"OPEN", QStringLiteral("@dialog click Отмена")}, 2, 0, true},
        {"saved before NEW", {"NEW", QStringLiteral("@dialog click Да")}, 1, 2, false},
    };
    for (const Case& c : cases) {
        PositionProject p;
        ASSERT_TRUE(p.make());
        const HostRun r = runHostScript(p.dir.path(), p.loadAndInsertTwoMarks() + c.tail);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.out.toStdString();
        // The question names the position whose drawing it is, not its working file.
        const QString question = QStringLiteral("\n[cadhost]\nСохранить изменения в чертеже позиции «П-1»?");
        EXPECT_EQ(r.out.count(question), c.questions) << c.name << "\n" << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("Изменения в %1 не сохранены").arg(p.drawingPath())), c.notSavedNote)
            << c.name << "\n" << r.out.toStdString();
        EXPECT_EQ(referencesIn(p.drawingPath()), c.savedMarks) << c.name;
        EXPECT_EQ(p.db.scalar("select count(*) from dm_elements"), "2") << c.name;
    }
}
