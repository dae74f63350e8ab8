/*
 * Builds the menu bar from the registered commands and an optional text file that belongs to a
 * module. The file is parsed into titled lists of items, and items whose command is not registered
 * are dropped. A set of used names runs through the building, so that module commands the file
 * does not mention still turn up in a menu of their own. Choosing an item submits its command to
 * the command line. The finished menus can be read back as a list of commands with their paths.
 */
#include "hostui/HostMenus.h"

#include "hostui/HostCommandLine.h"
#include "hostui/HostCommandRunner.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/hostoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// Also the title that marks a section of the menu file as help: its items join the host's help
// menu instead of making a second one.
const QString kHelpTitle = QStringLiteral("Справка");

// The host's own commands, by the groups they are registered in.
const QVector<HostMenuItem> kDrawingMenu = {
    {QStringLiteral("NEW"), QStringLiteral("Новый чертеж")},
    {QStringLiteral("OPEN"), QStringLiteral("Открыть чертеж...")},
    {QStringLiteral("QSAVE"), QStringLiteral("Сохранить")},
    {QStringLiteral("SAVEAS"), QStringLiteral("Сохранить как...")},
    {QString(), QString()},
    {QStringLiteral("PLINE"), QStringLiteral("Полилиния")},
    {QStringLiteral("LINE"), QStringLiteral("Отрезок")},
    {QStringLiteral("MOVE"), QStringLiteral("Перенести")},
    {QStringLiteral("ERASE"), QStringLiteral("Стереть")},
    {QStringLiteral("U"), QStringLiteral("Отменить")},
    {QString(), QString()},
    {QStringLiteral("ZOOM"), QStringLiteral("Показать")},
    {QStringLiteral("REGEN"), QStringLiteral("Регенерировать")},
    {QStringLiteral("MODEL"), QStringLiteral("Модель")},
    {QStringLiteral("PSPACE"), QStringLiteral("Лист")},
};

// A prefix test: rfind from position 0 can match only at the start, so "CADHOST_EDIT" is a host
// group and "MY_CADHOST" is not.
bool isHostGroup(const std::wstring& group)
{
    return group.rfind(L"CADHOST", 0) == 0;
}

// Adds the registered items to the menu and notes their names in `used`. It does not look at
// `used` itself, so a command listed in two menus appears in both.
void addItems(QMenu* menu, const QVector<HostMenuItem>& items, const QSet<QString>& registered,
              HostCommandLine* commandLine, QSet<QString>* used)
{
    QPointer<HostCommandLine> line(commandLine);
    for (const HostMenuItem& item : items) {
        if (item.command.isEmpty()) {
            // Dropped items could leave a separator first or two in a row, so one is added only
            // after a real item. The one that may remain at the end is removed after the loop.
            if (!menu->isEmpty() && !menu->actions().constLast()->isSeparator())
                menu->addSeparator();
            continue;
        }
        // Names are compared in upper case, as the registered set holds them.
        if (!registered.contains(item.command.toUpper()))
            continue;
        used->insert(item.command.toUpper());
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.command);
        // hostMenuPaths reads the command name back from the status tip; an item without one is
        // missing from its list.
        action->setStatusTip(item.command);
        const QString command = item.command;
        QObject::connect(action, &QAction::triggered, menu, [line, command] {
            // After the menu has closed, as if typed; a running command is left alone.
            QTimer::singleShot(0, [line, command] {
                // Checked when the timer fires, not when the item is chosen: the command line may
                // be gone by then, or a command may have started.
                if (line && !HostCommandRunner::isRunning() && !line->isWaiting())
                    line->submit(command);
            });
        });
    }
    if (!menu->isEmpty() && menu->actions().constLast()->isSeparator())
        menu->removeAction(menu->actions().constLast());
}

} // namespace

// Reads the menu file line by line: "[Title]" opens a menu, "-" is a separator, "#" starts a
// comment and "!NAME" marks a command to be kept out of the menus. Bad lines are skipped and, if
// `problems` is given, reported with numbers counted from 1.
QVector<HostMenu> parseHostMenus(const QString& text, QStringList* problems)
{
    QVector<HostMenu> menus;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('!') && line.size() > 1) {
            // The "!" commands are gathered in a single menu with an empty title, which
            // buildHostMenus recognises by that.
            auto kept = std::find_if(menus.begin(), menus.end(), [](const HostMenu& m) { return m.title.isEmpty(); });
            if (kept == menus.end())
                kept = menus.insert(menus.end(), HostMenu{QString(), {}});
            kept->items.append({line.mid(1).trimmed(), QString()});
            continue;
        }
        if (line.startsWith('[') && line.endsWith(']') && line.size() > 2) {
            menus.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        if (menus.isEmpty()) {
            if (problems)
                *problems << QStringLiteral("line %1: an item before the first menu").arg(i + 1);
            continue;
        }
        if (line == QLatin1String("-")) {
            menus.last().items.append({QString(), QString()});
            continue;
        }
        // The first word is the command and all after the blanks is the caption: "ERASE  Delete
        // all" gives "ERASE" and "Delete all".
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\S+)\\s+(.+)$")).match(line);
        if (!m.hasMatch()) {
            if (problems)
                *problems << QStringLiteral("line %1: a command without a caption").arg(i + 1);
            continue;
        }
        menus.last().items.append({m.captured(1), m.captured(2).trimmed()});
    }
    return menus;
}

// The menu file lies beside the module, without the "lib" prefix: "/m/libroads.so" gives
// "/m/roads.mnu". An empty result means there is no such file.
QString hostMenuFileOf(const QString& modulePath)
{
    if (modulePath.isEmpty())
        return QString();
    const QFileInfo module(modulePath);
    // Only the last suffix is cut, so "libroads.2.so" looks for "roads.2.mnu".
    QString name = module.completeBaseName();
    if (name.startsWith(QLatin1String("lib")))
        name.remove(0, 3);
    const QString path = module.absoluteDir().filePath(name + QStringLiteral(".mnu"));
    return QFileInfo::exists(path) ? path : QString();
}

// Replaces the whole bar. The order of steps matters: the host menu, the file's menus, the names
// kept out or meant for help, then the leftovers, which are right only once `used` is complete.
void buildHostMenus(QMainWindow* window, HostCommandLine* commandLine, const QString& menuFile)
{
    QMenuBar* bar = window->menuBar();
    bar->clear();
    QSet<QString> registered;
    QStringList moduleCommands;
    for (const NcEdCommand* c : GetCommandStack()->allCommands()) {
        const QString name = QString::fromStdWString(c->localName()).toUpper();
        registered.insert(name);
        if (!isHostGroup(c->groupName()))
            moduleCommands << name;
    }
    QSet<QString> used;
    QMenu* drawing = bar->addMenu(QStringLiteral("Чертеж"));
    drawing->setObjectName(QStringLiteral("menuDrawing"));
    addItems(drawing, kDrawingMenu, registered, commandLine, &used);
    drawing->addSeparator();
    QAction* quit = drawing->addAction(QStringLiteral("Выход"));
    quit->setObjectName(QStringLiteral("menuExit"));
    quit->setShortcut(QKeySequence::Quit);
    QPointer<QMainWindow> shown(window);
    QObject::connect(quit, &QAction::triggered, drawing, [shown] {
        // Closing waits until the menu has finished with the click, and is ignored while a command
        // runs.
        QTimer::singleShot(0, [shown] {
            if (shown && !HostCommandRunner::isRunning())
                shown->close();
        });
    });

    QVector<HostMenuItem> helpItems;
    QFile file(menuFile);
    if (!menuFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        for (const HostMenu& m : parseHostMenus(QString::fromUtf8(file.readAll()))) {
            if (m.title == kHelpTitle) {
                helpItems += m.items;
                continue;
            }
            if (m.title.isEmpty()) {
                // Counting them as used without adding them is what keeps them out of the menu of
                // remaining commands.
                for (const HostMenuItem& item : m.items)
                    used.insert(item.command.toUpper());
                continue;
            }
            QMenu* menu = bar->addMenu(m.title);
            addItems(menu, m.items, registered, commandLine, &used);
            // None of its commands is registered; deleting the menu takes its title off the bar
            // too.
            if (menu->isEmpty())
                delete menu;
        }
    }
    // The help menu's commands are in the help menu: not among the others.
    for (const HostMenuItem& item : helpItems)
        used.insert(item.command.toUpper());
    // Module commands that no menu took are shown under their own names, so each stays reachable
    // by mouse.
    QVector<HostMenuItem> rest;
    for (const QString& name : moduleCommands)
        if (!used.contains(name))
            rest.append({name, name});
    if (!rest.isEmpty())
        addItems(bar->addMenu(QStringLiteral("Прочие команды")), rest, registered, commandLine, &used);

    QMenu* help = bar->addMenu(kHelpTitle);
    help->setObjectName(QStringLiteral("menuHelp"));
    addItems(help, helpItems, registered, commandLine, &used);
    if (!help->isEmpty())
        help->addSeparator();
    QAction* list = help->addAction(QStringLiteral("Список команд"));
    list->setObjectName(QStringLiteral("menuCommandList"));
    QObject::connect(list, &QAction::triggered, help, [shown] {
        if (!shown)
            return;
        // Put together when chosen, from the menus as they stand then.
        QString text = QStringLiteral("\nКоманды (имя для командной строки, путь в меню):\n");
        for (const QString& line : hostMenuPaths(shown))
            text += QStringLiteral("  ") + QString(line).replace('\t', QStringLiteral(" — ")) + '\n';
        HostOutput::instance().print(text);
    });
}

// Gives one line per command item, name and path parted by a tab, such as "PLINE\tЧертеж ›
// Полилиния". Only the direct items of the top menus are walked.
QStringList hostMenuPaths(QMainWindow* window)
{
    QStringList paths;
    for (QAction* top : window->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator() && !item->statusTip().isEmpty())
                paths << QStringLiteral("%1\t%2 › %3").arg(item->statusTip(), top->text(), item->text());
    }
    return paths;
}
