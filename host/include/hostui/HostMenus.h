#pragma once

// The window's menus, built from the registered commands:
// - "Чертеж": the host's own commands (files, drawing, undo, view) and "Выход", which closes the
//   window (asking about unsaved drawings);
// - the module's menus, from the menu file the module keeps beside itself (the module file's name
//   with the extension ".mnu": libvelka.so -> velka.mnu). A line "[Title]" starts a menu,
//   "COMMAND Caption" adds an item that runs the command, "-" a separator, "#" a comment.
//   Items of commands that are not registered are left out; a line "!COMMAND" keeps that command
//   out of every menu (a demo, typed at the command line only); the other registered commands of
//   the module that no menu names go to "Прочие команды".
// - "Справка" last: the module's menu of that title, if any, and "Список команд", which writes
//   every command with the menu path that runs it to the command line.
// An item runs its command as if typed at the command line (not while another command runs).

#include <QString>
#include <QStringList>
#include <QVector>

class HostCommandLine;
class QMainWindow;

struct HostMenuItem {
    QString command;   // empty: a separator
    QString caption;
};

struct HostMenu {
    QString title;  // empty: the commands kept out of the menus ("!COMMAND" lines)
    QVector<HostMenuItem> items;
};

// Reads a menu file's text; lines it cannot read are skipped and named in `problems`.
QVector<HostMenu> parseHostMenus(const QString& text, QStringList* problems = nullptr);
// The menu file of a module file ("" when there is none).
QString hostMenuFileOf(const QString& modulePath);

// Builds the window's menu bar from the registered commands and the module's menu file (may be
// "").
void buildHostMenus(QMainWindow* window, HostCommandLine* commandLine, const QString& menuFile);
// Every command the menu bar runs with its path ("PLINE\tЧертеж › Полилиния"), in menu order.
QStringList hostMenuPaths(QMainWindow* window);
