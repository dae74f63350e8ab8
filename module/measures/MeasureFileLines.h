#pragma once

#include <QString>
#include <QStringList>

// The longest line a measurement file may give a row: far above a line of
// any logger's or program's file, far below one that costs the preview
// seconds to split and show. A longer line is refused as soon as it is read.
constexpr int kMeasureLineLimit = 10'000;

// A measurement file as the import reads it.
struct MeasureFileText
{
    QStringList lines;
    // Why nothing of the file can be read ("" when it can): a file that
    // cannot be opened, or one in an encoding the import does not read
    // (UTF-16 or UTF-32, known by its byte-order mark), named as such.
    QString unreadable;
};

// The lines of a measurement file decoded as Windows-1251 or UTF-8, without
// their line ends and without a leading byte-order mark.
MeasureFileText readMeasureFile(const QString& path, bool windows1251);

// The fields of a line split at every occurrence of the separator, empty
// fields kept, a field quoted as the module's exports quote it read back to
// its text (core/CsvText.h); the whole line as one field without a separator.
QStringList splitMeasureLine(const QString& line, const QString& separator);
