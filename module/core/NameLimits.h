#pragma once

#include <QString>

// The longest name an element, a device's serial or a performer may have: a
// block label still readable on the drawing, a report table's cell still one
// or two lines, and a file named after it ("Паспорт <name>.docx") still within
// the 255 bytes a file system gives a name, each Cyrillic letter taking two.
constexpr int kNameLimit = 100;

// "<what> длиннее <limit> символов": the refusal of a text too long.
inline QString tooLongText(const QString& what, int limit = kNameLimit)
{
    return QStringLiteral("%1 длиннее %2 символов").arg(what).arg(limit);
}
