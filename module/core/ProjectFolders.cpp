/*
 * Converts a project folder between the text a project file keeps and the path used here, by work
 * on path strings alone; nothing tells whether a folder exists. storedForm and resolved undo each
 * other for folders at or below the file's own, and text that fails their tests passes through
 * unchanged.
 */
#include "core/ProjectFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace projectfolders {

namespace {

// A whole path of Windows (drive or network share): never relative here.
bool isForeignPath(const QString& text)
{
    static const QRegularExpression windows(QStringLiteral("^([A-Za-z]:[\\\\/]|\\\\\\\\)"));
    return windows.match(text).hasMatch();
}

QString fileFolder(const QString& projectFile)
{
    return QFileInfo(projectFile).absolutePath();
}

} // namespace

QString storedForm(const QString& projectFile, const QString& folder)
{
    if (folder.isEmpty() || projectFile.isEmpty() || !QDir::isAbsolutePath(folder))
        return folder;
    // For /p/a.prj, the folder /p/a/temp becomes a/temp, /p itself becomes a dot, and /q becomes
    // ../q, which the test below turns down.
    const QString relative = QDir(fileFolder(projectFile)).relativeFilePath(QDir::cleanPath(folder));
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return folder;
    return relative;
}

bool isBesideFile(const QString& stored)
{
    // Without the foreign test a system that has no drive letters would take "C:\x" for a relative
    // path.
    return !stored.isEmpty() && !isForeignPath(stored) && QDir::isRelativePath(stored);
}

QString resolved(const QString& projectFile, const QString& stored)
{
    if (!isBesideFile(stored) || projectFile.isEmpty())
        return stored;
    return QDir::cleanPath(fileFolder(projectFile) + QLatin1Char('/') + stored);
}

QString proposal(const QString& projectFile, Role role)
{
    // Only the last suffix is cut: /p/a.b.prj gives /p/a.b.
    const QString own = fileFolder(projectFile) + QLatin1Char('/') + QFileInfo(projectFile).completeBaseName();
    switch (role) {
    case Role::Work:
        return own;
    case Role::Temp:
        return own + QStringLiteral("/temp");
    case Role::Templates:
        return own + QStringLiteral("/templates");
    }
    return own;
}

} // namespace projectfolders
