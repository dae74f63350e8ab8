// The menu bar built from the module's own menu file with every command of
// the module registered: each item speaks the user's language, none shows a
// command's raw name, and no command stands in two menus.

#include "app/ModuleEntry.h"
#include "core/ProjectContext.h"

#include "hostui/HostMenus.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every item of a menu and of its submenus, with its path.
void collectItems(QMenu* menu, const QString& path, QStringList* captions, QStringList* commands)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString here = path + QStringLiteral(" › ") + action->text();
        if (action->menu()) {
            collectItems(action->menu(), here, captions, commands);
            continue;
        }
        *captions << here;
        if (!action->objectName().isEmpty())
            *commands << action->objectName();
    }
}

} // namespace

TEST(ModuleMenus, ShowNoRawCommandNamesAndEachCommandOnce)
{
    int handle = 0;
    ASSERT_EQ(ncrxEntryPoint(1, &handle), 0);
    QMainWindow window;
    buildHostMenus(&window, nullptr, QStringLiteral(VELKA_SOURCE_DIR "/resources/velka.mnu"));

    QStringList titles, captions, commands;
    for (QAction* action : window.menuBar()->actions()) {
        titles << action->text();
        if (action->menu())
            collectItems(action->menu(), action->text(), &captions, &commands);
    }
    ncrxEntryPoint(2, nullptr);

    EXPECT_FALSE(titles.contains(QStringLiteral("Прочие команды"))) << titles.join(", ").toStdString();
    // A raw name: latin capitals, digits and underscores only.
    static const QRegularExpression raw(QStringLiteral("\\b[A-Z0-9]+_[A-Z0-9_]+\\b"));
    EXPECT_EQ(captions.filter(raw), QStringList());
    QStringList twice;
    for (const QString& command : commands)
        if (commands.count(command) > 1 && !twice.contains(command))
            twice << command;
    EXPECT_EQ(twice, QStringList());
    EXPECT_TRUE(commands.contains(QStringLiteral("VELKA_ABOUT")));
    EXPECT_TRUE(commands.contains(QStringLiteral("VELKA_HELP")));
}
