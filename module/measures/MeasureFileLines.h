#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextCodec;

// The longest line a measurement file may give a row: far above a line of
// any logger's or program's file, far below one that costs the preview
// seconds to split and show. A longer line is refused as soon as it is read.
constexpr int kMeasureLineLimit = 10'000;

// A measurement file as the import reads it: its bytes kept once, as read,
// and where each line lies in them; a line is decoded only when it is asked
// for. A file of 300,000 lines thus costs its size and 4 bytes a line, not a
// string a line in UTF-16 besides.
class MeasureFileText
{
public:
    MeasureFileText() = default;
    // The lines given, as a file of them in UTF-8 would read.
    static MeasureFileText fromLines(const QStringList& lines);

    int lineCount() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    // Line `index` decoded as Windows-1251 or UTF-8, without its line end and
    // without a leading byte-order mark; decoded alone exactly as the whole
    // file decoded at once would give it.
    QString line(int index) const;
    // Every line, decoded.
    QStringList lines() const;

    // Why nothing of the file can be read ("" when it can): a file that
    // cannot be opened, or one in an encoding the import does not read
    // (UTF-16 or UTF-32, known by its byte-order mark), named as such.
    QString unreadable;

private:
    friend MeasureFileText readMeasureFile(const QString& path, bool windows1251);
    // Cuts the bytes at their line ends.
    void index();

    QByteArray m_bytes;
    // Each line's first byte; a line ends where the next starts (the last at the file's end).
    QVector<int> m_starts;
    bool m_windows1251 = false;
};

// The lines of a measurement file decoded as Windows-1251 or UTF-8, without
// their line ends and without a leading byte-order mark.
MeasureFileText readMeasureFile(const QString& path, bool windows1251);

// The fields of a line split at every occurrence of the separator, empty
// fields kept, a field quoted as the module's exports quote it read back to
// its text (core/CsvText.h); the whole line as one field without a separator.
QStringList splitMeasureLine(const QString& line, const QString& separator);
