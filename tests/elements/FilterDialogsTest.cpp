/*
 * Checks two modal checkbox dialogs from the outside, through their object names, grid cells and
 * result getters. Each form is first inspected as constructed, then driven by tables of scripts
 * that click or trigger its widgets while exec() is running. The script is handed to the host
 * dialog driver beforehand, and the flags are read from the form after exec() has returned. Each
 * table case gets a form of its own, so no checks carry over from the case before.
 */
#include "elements/ElementSyncFilter.h"
#include "elements/FilterDialogMenu.h"
#include "elements/GeometryDrawFilterForm.h"

#include "nrxhostgate/hostdialogdriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs a dialog modally, lets the script act on it, and returns exec()'s result.
int run(QDialog& dialog, const std::function<void(QWidget*)>& script)
{
    // Queued before exec(), because exec() does not return until the dialog has ended; a script
    // handed over afterwards would come too late to end it.
    HostDialogDriver::instance().answerNext(script);
    return dialog.exec();
}

} // namespace

TEST(ElementSyncFilter, Form)
{
    ElementSyncFilter f;
    EXPECT_EQ(f.objectName(), "ElementSyncFilterClass");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Выбор элементов"));
    EXPECT_EQ(f.size(), QSize(572, 112));
    // Zero although three boxes start checked: the mask does not follow the boxes while the form
    // is open. The Masks test gets 0x7 from the same defaults once ApplyBtn is clicked.
    EXPECT_EQ(f.mask(), 0u);
    struct Box { const char* name; QString text; int row, column; bool checked, enabled; };
    const Box boxes[] = {
        {"RPSelect", QStringLiteral("Реперы"), 0, 0, true, true},
        {"GGSSelect", QStringLiteral("Гидрогеологические скважины"), 0, 1, false, true},
        {"TSGSelect", QStringLiteral("Термостабилизационные эл-ты"), 0, 2, false, true},
        {"TSSelect", QStringLiteral("Термоскважины"), 1, 0, true, true},
        {"IGSSelect", QStringLiteral("Инженерно-геологические скважины"), 1, 1, false, true},
        {"SVSelect", QStringLiteral("Сваи"), 1, 2, false, false},
        {"DMSelect", QStringLiteral("Деформационные марки"), 2, 0, true, true},
        {"SPSelect", QStringLiteral("Снегомерные посты"), 2, 1, false, true},
        {"PKSelect", QStringLiteral("ПК"), 2, 2, false, false},
    };
    auto* grid = f.findChild<QGridLayout*>("gridLayout");
    // Stops here on a missing grid, since the checks below dereference it.
    ASSERT_TRUE(grid);
    for (const Box& b : boxes) {
        auto* box = f.findChild<QCheckBox*>(b.name);
        ASSERT_TRUE(box) << b.name;
        EXPECT_EQ(box->text(), b.text);
        EXPECT_EQ(box->isChecked(), b.checked) << b.name;
        EXPECT_EQ(box->isEnabled(), b.enabled) << b.name;
        // Comparing widget pointers ties the object name to its cell, so two boxes that swapped
        // places would be noticed even with their texts intact.
        EXPECT_EQ(grid->itemAtPosition(b.row, b.column)->widget(), box) << b.name;
    }
    auto* ok = f.findChild<QPushButton*>("ApplyBtn");
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->maximumSize(), QSize(100, 25));
    EXPECT_EQ(grid->itemAtPosition(3, 1)->widget(), ok);
    EXPECT_EQ(grid->itemAtPosition(3, 2)->widget(), f.findChild<QPushButton*>("CancelBtn"));
    // With this policy Qt emits customContextMenuRequested on a right click, the signal the
    // context menu test emits by hand.
    EXPECT_EQ(f.contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(ElementSyncFilter, Masks)
{
    struct Case { const char* what; std::function<void(QWidget*)> script; int result; ElementSyncFlags mask; };
    // The masks follow from the form's defaults. Three checked boxes give 0x7; select all gives
    // 0x7F, seven bits for the seven enabled boxes, so the two disabled ones add nothing.
    const Case cases[] = {
        {"unchanged", [](QWidget* d) { HostDialogActions::click(d, "ApplyBtn"); }, 1, 0x7},
        {"select all", [](QWidget* d) {
             // The action is found by object name and triggered directly, so no popup has to be
             // opened inside the running dialog.
             d->findChild<QAction*>("selectAllAction")->trigger();
             HostDialogActions::click(d, "ApplyBtn");
         }, 1, 0x7F},
        {"clear all", [](QWidget* d) {
             d->findChild<QAction*>("clearAllAction")->trigger();
             HostDialogActions::click(d, "ApplyBtn");
         }, 1, 0},
        {"two boxes", [](QWidget* d) {
             // Starting from 0x7, unchecking DMSelect removes 0x1 and leaves 0x2 and 0x4; the two
             // boxes checked next add 0x20 and 0x40, which makes 0x66.
             HostDialogActions::setChecked(d, "DMSelect", false);
             HostDialogActions::setChecked(d, "SPSelect", true);
             HostDialogActions::setChecked(d, "TSGSelect", true);
             HostDialogActions::click(d, "ApplyBtn");
         }, 1, 0x2 | 0x4 | 0x20 | 0x40},
        {"cancel", [](QWidget* d) {
             // A box is changed before cancelling, so a mask of 0 shows that both this change and
             // the default checks are left out.
             HostDialogActions::setChecked(d, "GGSSelect", true);
             HostDialogActions::click(d, "CancelBtn");
         }, 0, 0},
        {"closed", [](QWidget* d) { static_cast<QDialog*>(d)->reject(); }, 0, 0},
    };
    for (const Case& c : cases) {
        ElementSyncFilter f;
        EXPECT_EQ(run(f, c.script), c.result) << c.what;
        EXPECT_EQ(f.mask(), c.mask) << c.what;
    }
}

TEST(ElementSyncFilter, ContextMenuOffersTheTwoActions)
{
    ElementSyncFilter f;
    // Filled by the timer's lambda through a reference, while the emit below has not returned yet.
    QStringList shown;
    // The popup runs its own loop; look at it and close it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
                for (QAction* a : menu->actions())
                    shown << a->text();
                // Closing the menu ends its loop and lets the emit return; left open, the test
                // would hang here.
                menu->close();
            }
    });
    // The slot runs inside this call, so the zero timer set above fires from the menu's own loop
    // and the texts are complete on the next line.
    emit f.customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Выбрать все"), QStringLiteral("Снять все")}));
}

TEST(GeometryDrawFilterForm, FormAndFlags)
{
    GeometryDrawFilterForm f;
    EXPECT_EQ(f.objectName(), "GeometryDrawFilterFormClass");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Вывести элементы геомертии"));
    EXPECT_EQ(f.size(), QSize(376, 139));
    auto* grid = f.findChild<QGridLayout*>("gridLayout");
    ASSERT_TRUE(grid);
    struct Box { const char* name; QString text; int row; };
    for (const Box& b : {Box{"DrawContours", QStringLiteral("Контуры позиции"), 0},
                         Box{"DrawTermal", QStringLiteral("Термометрические профили"), 1},
                         Box{"DrawDeform", QStringLiteral("Деформационные профили"), 2}}) {
        auto* box = f.findChild<QCheckBox*>(b.name);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), b.text);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(grid->itemAtPosition(b.row, 3)->widget(), box);
    }
    EXPECT_EQ(grid->itemAtPosition(3, 2)->widget(), f.findChild<QPushButton*>("OkBtn"));
    EXPECT_EQ(f.findChild<QPushButton*>("OkBtn")->text(), QStringLiteral("OK"));
    EXPECT_EQ(grid->itemAtPosition(3, 3)->widget(), f.findChild<QPushButton*>("CancelBtn"));

    // The expected flags are ordered termal, deform, contours, which differs from the top to
    // bottom order of the boxes; keep to this order when adding a case.
    struct Case { std::function<void(QWidget*)> script; int result; bool termal, deform, contours; };
    const Case cases[] = {
        {[](QWidget* d) { HostDialogActions::click(d, "OkBtn"); }, 1, false, false, false},
        {[](QWidget* d) {
             HostDialogActions::setChecked(d, "DrawDeform", true);
             HostDialogActions::click(d, "OkBtn");
         }, 1, false, true, false},
        {[](QWidget* d) {
             d->findChild<QAction*>("selectAllAction")->trigger();
             HostDialogActions::click(d, "OkBtn");
         }, 1, true, true, true},
        {[](QWidget* d) {
             d->findChild<QAction*>("selectAllAction")->trigger();
             // All three boxes are checked at this moment, yet the getters must report false,
             // since the flags count only for an accepted form.
             HostDialogActions::click(d, "CancelBtn");
         }, 0, false, false, false},
    };
    for (const Case& c : cases) {
        GeometryDrawFilterForm g;
        EXPECT_EQ(run(g, c.script), c.result);
        EXPECT_EQ(g.drawTermalProfiles(), c.termal);
        EXPECT_EQ(g.drawDeformationProfiles(), c.deform);
        EXPECT_EQ(g.drawContours(), c.contours);
    }
}
