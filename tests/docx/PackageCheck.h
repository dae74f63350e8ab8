#pragma once

#include <QString>
#include <QStringList>

// Structural checks of a written DOCX package, standing in for a strict
// reader: unique entries, a content type for every part, XML parts that
// parse with namespaces, internal relationship targets that exist, ids used
// by the main document that its relationships define, unique drawing ids and
// properties elements first in their parents. Returns the problems found.
QStringList packageProblems(const QString& path);
