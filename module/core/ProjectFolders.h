#pragma once

#include <QString>

// Where a project's folders are, given its project file. A project file names
// the folders that lie beside it or below its own folder relative to itself,
// so that a project copied to another computer with its folders finds them
// there; a folder elsewhere is named by its whole path.
namespace projectfolders {

enum class Role { Work, Temp, Templates };

// The text a project file at projectFile keeps for folder: relative to the
// file's folder when folder is that folder or lies below it, otherwise the
// folder as it is (an empty folder stays empty).
QString storedForm(const QString& projectFile, const QString& folder);

// The folder that text of the project file at projectFile names: a relative
// text is taken from the file's folder, a whole path as it is. A path of
// another system ("C:\…", "\\server\…") stays as written: it names nothing
// here.
QString resolved(const QString& projectFile, const QString& stored);

// True when the text is relative (a folder beside the project file).
bool isBesideFile(const QString& stored);

// The folder proposed for a role when the one the file names is missing
// here: the project's own layout beside its file, as project creation makes
// it ("<folder of the file>/<file name without extension>", with "temp" and
// "templates" in it).
QString proposal(const QString& projectFile, Role role);

} // namespace projectfolders
