#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Fields of the delimited texts the module writes (CSV files, tables copied
// to the clipboard), quoted as RFC 4180 does: a field that holds the
// separator, a comma or a semicolon (the separators a spreadsheet may open
// the file with, whatever it was written with; numbers with a decimal comma
// excepted), a double quote or a line break is enclosed in double quotes with
// its quotes doubled; every other field is written as it is, so a text
// without such fields is the same byte for byte as one written without
// quoting.
//
// A text that a spreadsheet would take for a formula (it starts with "=",
// "+", "-", "@", a tab or a carriage return and is no number) is written
// with a leading apostrophe, so a spreadsheet shows it as text; so is each
// piece of a text after a comma or a semicolon, which a spreadsheet opening
// the file with that separator reads as a cell of its own. Reading the field
// back takes the apostrophes away again. Numbers, negative ones included,
// and dashes alone ("-", "--", the marks of a missing value) are written as
// they are.
namespace csvtext {

// The text as written into a cell: with the leading apostrophe where a
// spreadsheet would read a formula (and where the text itself starts with an
// apostrophe before such a character or another apostrophe, so that the
// reading back is exact).
QString spreadsheetText(const QString& text);
// The text of a cell written by spreadsheetText.
QString fromSpreadsheetText(const QString& cell);

QString field(const QString& text, const QString& separator);

// The fields through `field`, joined by the separator (no line end).
QString line(const QStringList& fields, const QString& separator);

// The fields of a line split at the separator, empty fields kept, a field
// quoted as `field` quotes it read back to its text. Only a well-formed quoted
// field (enclosed in quotes, every quote inside doubled) is read so; any
// other text keeps its quotes and is split at every separator. Each field is
// read back through fromSpreadsheetText.
QStringList split(const QString& line, const QString& separator);

// A record of a delimited text and the line (from 1) it starts on.
struct Record
{
    int line = 1;
    QStringList fields;
};

// The records of a whole text, read as `split` reads a line, a quoted field
// running over line breaks (a description of several lines); a line end is
// "\n" or "\r\n". An empty line is a record of one empty field; a text
// ending in a line end has no empty record after it.
QVector<Record> records(const QString& text, const QString& separator);

} // namespace csvtext
