/*
 * Checks the numbering dialog by itself and through the commands that open it. The form tests set
 * the widgets by object name and read back the example label, the OK button and the resulting
 * settings. The command tests first leave an answer with HostDialogDriver, then run the command,
 * and look at the enumerator in projectContext() afterwards. That context outlives a test, so the
 * tests that change it save the settings and put them back.
 */
#include "core/ProjectContext.h"
#include "elements/EnumeratorCommands.h"
#include "elements/EnumeratorForm.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

QString exampleOf(QWidget* dialog) { return dialog->findChild<QLabel*>("example")->text(); }

// Restores the DM enumerator of the module's context after a test.
struct KeepDmEnumerator
{
    // Copied when the guard is made, so the guard has to be declared before the test's first
    // change to the context. The destructor then restores the copy however the test ends.
    EnumeratorSettings saved = projectContext().enumerator(ProjectContext::DM);
    ~KeepDmEnumerator() { projectContext().enumerator(ProjectContext::DM) = saved; }
};

} // namespace

TEST(EnumeratorForm, ExampleFollowsTheWidgets)
{
    EnumeratorForm form;
    EXPECT_EQ(form.objectName(), "EnumeratorFormClass");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка нумерации"));
    form.setEnumerator(EnumeratorSettings(QStringLiteral("ДМ."), 5, 3));
    EXPECT_EQ(exampleOf(&form), QStringLiteral("ДМ.005"));

    // A counter that is no whole number is read as none, said in words, and
    // the dialog cannot be accepted with it: never a silent 0.
    const QString refused = QStringLiteral("Счетчик должен быть целым числом");
    struct Case { QString prefix, counter, trailing, example; };
    const Case cases[] = {
        {"ДМ.", "1000", "3", "ДМ.1000"},
        {"ДМ.", "7", "0", "ДМ.7"},
        {"ДМ.", "-5", "3", "ДМ.0-5"},
        {"ДМ.", " 12 ", "3", "ДМ.012"},
        {"ДМ.", "1e3", "3", "ДМ.1000"},
        {"ДМ.", "1,0", "3", "ДМ.001"},
        {"", "12", "4", "0012"},
        {"ДМ.", "abc", "3", refused},
        {"ДМ.", "", "3", refused},
        {"ДМ.", "1.5", "3", refused},
        {"ДМ.", "12a", "3", refused},
        {"ДМ.", "5 мм", "3", refused},
        {"ДМ.", "3000000000", "3", refused},
        {"ДМ.", "-3000000000", "3", refused},
    };
    // The digit count is a least width filled with zeros on the left: 5 at width 3 gives 005, 1000
    // stays whole, and -5 becomes 0-5 because the sign counts as a character. Outer spaces are
    // dropped, and 1e3 and 1,0 pass as the whole numbers 1000 and 1, while 1.5 does not.
    // 3000000000 is refused as too large for a 32-bit int. All three fields are set each time, so
    // nothing carries over from the case before.
    for (const Case& c : cases) {
        HostDialogActions::setText(&form, "constpart", c.prefix);
        HostDialogActions::setText(&form, "counter", c.counter);
        HostDialogActions::setText(&form, "trailing", c.trailing);
        EXPECT_EQ(exampleOf(&form), c.example) << c.counter.toStdString();
        EXPECT_EQ(form.counterIsWhole(), c.example != refused) << c.counter.toStdString();
        EXPECT_EQ(form.findChild<QPushButton*>("ok_btn")->isEnabled(), c.example != refused)
            << c.counter.toStdString();
    }
}

TEST(EnumeratorForm, DigitCountOutsideTheRangeShowsTheNearestBound)
{
    EnumeratorForm form;
    form.setEnumerator(EnumeratorSettings(QStringLiteral("X"), 1, 150));
    EXPECT_EQ(form.enumerator().trailing, 99);
    form.setEnumerator(EnumeratorSettings(QStringLiteral("X"), 1, -4));
    EXPECT_EQ(form.enumerator().trailing, 0);
}

TEST(EnumeratorCommands, OkStoresTheDialogValues)
{
    KeepDmEnumerator keep;
    projectContext().enumerator(ProjectContext::DM) = EnumeratorSettings(QStringLiteral("ДМ."), 5, 3);
    QString shown;
    // The answer is registered before the command that opens the dialog. The refused click must
    // leave the dialog open, or the later counter 17 could not be entered and stored.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        shown = exampleOf(d);
        HostDialogActions::setText(d, "constpart", QStringLiteral("Марка-"));
        HostDialogActions::setText(d, "counter", "letters");
        HostDialogActions::setText(d, "trailing", "2");
        HostDialogActions::click(d, "ok_btn");  // refused: the button is off
        HostDialogActions::setText(d, "counter", "17");
        HostDialogActions::click(d, "ok_btn");
    });
    cmdInsertDmEnumerator();
    EXPECT_EQ(shown, QStringLiteral("ДМ.005"));
    EXPECT_EQ(projectContext().enumerator(ProjectContext::DM), EnumeratorSettings(QStringLiteral("Марка-"), 17, 2));
}

TEST(EnumeratorCommands, CancelLeavesTheEnumerator)
{
    KeepDmEnumerator keep;
    const EnumeratorSettings before(QStringLiteral("ДМ."), 42, 3);
    projectContext().enumerator(ProjectContext::DM) = before;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        HostDialogActions::setText(d, "counter", "77");
        HostDialogActions::click(d, "cancel_btn");
    });
    cmdInsertDmEnumerator();
    EXPECT_EQ(projectContext().enumerator(ProjectContext::DM), before);
}

TEST(EnumeratorCommands, EachCommandEditsItsOwnFamily)
{
    struct Case { void (*command)(); ProjectContext::Family family; };
    const Case cases[] = {
        {&cmdInsertDmEnumerator, ProjectContext::DM},   {&cmdInsertTsEnumerator, ProjectContext::TS},
        {&cmdInsertTssEnumerator, ProjectContext::TSS}, {&cmdInsertGgsEnumerator, ProjectContext::GGS},
        {&cmdInsertRpEnumerator, ProjectContext::RP},   {&cmdInsertIgsEnumerator, ProjectContext::IGS},
        {&cmdInsertTsgEnumerator, ProjectContext::TSG},
    };
    ProjectContext& ctx = projectContext();
    // No counter may be 500 beforehand, or a command that changed nothing would pass the check
    // below.
    for (int i = 0; i < ProjectContext::FamilyCount; ++i)
        ASSERT_NE(ctx.Enumerators[size_t(i)]->counter, 500);
    std::array<EnumeratorSettings, ProjectContext::FamilyCount> saved;
    for (int i = 0; i < ProjectContext::FamilyCount; ++i)
        saved[size_t(i)] = *ctx.Enumerators[size_t(i)];
    for (const Case& c : cases) {
        HostDialogDriver::instance().answerNext([](QWidget* d) {
            HostDialogActions::setText(d, "counter", "500");
            HostDialogActions::click(d, "ok_btn");
        });
        c.command();
        EXPECT_EQ(ctx.enumerator(c.family).counter, 500);
        EXPECT_EQ(ctx.enumerator(c.family).prefix, saved[size_t(c.family)].prefix);
        // The families whose command has not run yet are untouched.
        for (const Case* later = &c + 1; later != std::end(cases); ++later)
            EXPECT_EQ(ctx.enumerator(later->family), saved[size_t(later->family)]);
    }
    // Only EXPECT checks stand between the first command and this loop, so a failed one does not
    // keep the settings from being put back. The values are copied through the pointers, which
    // stay as they are.
    for (int i = 0; i < ProjectContext::FamilyCount; ++i)
        *ctx.Enumerators[size_t(i)] = saved[size_t(i)];
}
