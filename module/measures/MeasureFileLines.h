#pragma once

#include <QString>
#include <QStringList>

// The lines of a measurement file decoded as Windows-1251 or UTF-8, without
// their line ends and without a leading byte-order mark; empty when the file
// cannot be opened.
QStringList readMeasureFileLines(const QString& path, bool windows1251);

// The fields of a line split at every occurrence of the separator, empty
// fields kept, a field quoted as the module's exports quote it read back to
// its text (core/CsvText.h); the whole line as one field without a separator.
QStringList splitMeasureLine(const QString& line, const QString& separator);
