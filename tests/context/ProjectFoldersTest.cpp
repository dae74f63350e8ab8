/*
 * Checks how folders are written into a project file and turned back into paths. storedForm
 * shortens a folder under the project file's own folder to a relative text and leaves others
 * whole; resolved joins a relative text to the folder where the file now lies, so a project moved
 * together with its folders still finds them. proposal gives default folders named after the file,
 * without its extension.
 */
#include "core/ProjectFolders.h"

#include <gtest/gtest.h>

using namespace projectfolders;

// How a project file names its folders, and which folders its texts name on
// the computer that reads it.
TEST(ProjectFolders, BesideTheFileRelativeElsewhereWhole)
{
    const QString file = QStringLiteral("/home/anna/Проекты/doroga.velka");
    // The base is the folder that holds the file, itself stored as ".". A ".." inside a path is
    // worked out first, so doroga/../doroga/templates becomes doroga/templates.
    const struct { const char* folder; const char* stored; } written[] = {
        {"/home/anna/Проекты/doroga", "doroga"},
        {"/home/anna/Проекты/doroga/temp", "doroga/temp"},
        {"/home/anna/Проекты", "."},
        {"/home/anna/Проекты/doroga/../doroga/templates", "doroga/templates"},
        {"/home/anna/Другие/templates", "/home/anna/Другие/templates"},  // outside: whole
        {"/home/anna/Проекты-2/x", "/home/anna/Проекты-2/x"},           // a name that only starts alike
        {"/tmp/velka-drawings", "/tmp/velka-drawings"},
        {"", ""},
    };
    for (const auto& c : written)
        EXPECT_EQ(storedForm(file, QString::fromUtf8(c.folder)), QString::fromUtf8(c.stored)) << c.folder;
    // No file yet (a project being created): as it is.
    EXPECT_EQ(storedForm(QString(), QStringLiteral("/home/anna/x")), "/home/anna/x");

    const QString moved = QStringLiteral("/home/boris/work/doroga.velka");
    // beside means relative, not inside: "../shared/templates" leaves the file's folder and still
    // counts. Drive-letter and backslash paths do not start with a slash, yet must not be joined
    // to the file's folder.
    const struct { const char* stored; const char* folder; bool beside; } read[] = {
        {"doroga", "/home/boris/work/doroga", true},
        {"doroga/temp", "/home/boris/work/doroga/temp", true},
        {".", "/home/boris/work", true},
        {"../shared/templates", "/home/boris/shared/templates", true},
        {"/home/anna/Другие/templates", "/home/anna/Другие/templates", false},
        {"C:\\Users\\anna\\doroga", "C:\\Users\\anna\\doroga", false},  // another system's path
        {"D:/doroga", "D:/doroga", false},
        {"\\\\server\\share\\doroga", "\\\\server\\share\\doroga", false},
        {"", "", false},
    };
    for (const auto& c : read) {
        EXPECT_EQ(resolved(moved, QString::fromUtf8(c.stored)), QString::fromUtf8(c.folder)) << c.stored;
        EXPECT_EQ(isBesideFile(QString::fromUtf8(c.stored)), c.beside) << c.stored;
    }

    EXPECT_EQ(proposal(moved, Role::Work), "/home/boris/work/doroga");
    EXPECT_EQ(proposal(moved, Role::Temp), "/home/boris/work/doroga/temp");
    EXPECT_EQ(proposal(moved, Role::Templates), "/home/boris/work/doroga/templates");
}
