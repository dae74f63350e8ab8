#pragma once

#include "core/MeasureNumber.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <limits>
#include <vector>

// The rows of an element list file: delimited text, one element per line,
// columns given meaning by roles.

// Column roles, in the order the project context remembers their columns.
enum ImportRole { RoleName, RoleX, RoleY, RoleElevation, RoleGround, RoleBurial, RoleHeight, RolePosition, RoleRotation, RoleCount };
using ImportColumns = std::array<int, RoleCount>;  // column index of each role, -1 none

constexpr double kNoImportNumber = std::numeric_limits<double>::infinity();

// One parsed line.
struct ImportRow {
    QString name;
    double x = 0, y = 0;
    double z = 0;       // absolute elevation
    double ground = 0;  // ground level
    double height = 0;  // height above the ground
    double e = 0;       // burial depth (thermal stabilisers)
    QString positionName;
    int positionId = -1;
    double rotation = kNoImportNumber;  // radians; infinity: none given
    bool valid = false;
    int catalogId = -1;
    QString fault;  // why the line is refused, when the preview and the run name it
};

// The text's one whole number by the measurement files' rule
// (core/MeasureNumber.h): "7e3" gives 7000, "1,5" 1.5; infinity when it
// holds none or is refused ("1 234,5", "1.234.5"). A column of metres takes
// "м", "см", "мм" after the number (converted), never "°C"; a bare column
// (an angle) no unit.
double parseImportNumber(const QString& text, measurenumber::Unit unit = measurenumber::Unit::AsWritten);
// Whether the text holds a digit yet no one whole number: its line is refused.
bool refusedImportNumber(const QString& text, measurenumber::Unit unit = measurenumber::Unit::AsWritten);

// The separator a custom field gives: its trimmed text, or the text as typed
// when it holds only blanks.
QString customSeparator(const QString& typed);

// The cells of a line; an empty separator splits nothing.
QStringList splitImportLine(const QString& line, const QString& separator);
// The same cells as parts of the line's text, into a vector kept from line to
// line: a preview of many lines makes no list of texts for each.
void splitImportLine(const QString& line, const QString& separator, std::vector<QStringRef>& cells);

struct ImportLine {
    QString text;            // without its line end
    bool decodable = true;   // false: bytes the chosen encoding cannot read
};

// The status of a line the chosen encoding cannot read, in the previews.
QString undecodableLineStatus();

// The lines of a file, decoded as Windows-1251 or UTF-8, without line ends and
// without a UTF-8 byte order mark; none when the file cannot be read.
QVector<ImportLine> readImportLines(const QString& path, bool windows1251);

// What the line gives for the cells of the roles that have columns. A line of
// `cellCount` cells is well-formed when every assigned column exists.
bool isWellFormed(int cellCount, const ImportColumns& columns);
