#pragma once

#include "kinds/ts/DepthProfile.h"

#include <QList>
#include <QString>

class DocxTable;
class LevelMap;

// What the temperature reports share: the texts and shading of their cells,
// the depth columns, the rows of plain and by-position tables, the mean
// between two depths and the progress lines.
namespace TemperatureReportTables {

// A temperature or its change at `decimals` places (those of the readings it
// comes from, measured::temperatureDecimals), rounded once half away from
// zero; "+" before a positive value, none before zero.
QString signedValueText(double value, int decimals);

// The depth-weighted mean of the series between two depths; an interval
// inside one reading step is the mean of its two interpolated ends. False
// when there is no mean (empty series, an interval the readings do not
// cover — its start above the first reading or its end below the last —,
// ends that meet, nothing to weigh): the well's mean is printed "--".
bool weightedMeanDepthRange(const DepthProfile& series, double fromDepth, double toDepth, double& mean);
// The same mean computed exactly on the readings' decimals, to be rounded
// once where it is printed (a mean of -1.715 prints -1.72 at 2 places).
bool weightedMeanDepthRange(const DepthProfile& series, double fromDepth, double toDepth, ExactRatio& mean);

// A position's norm temperature as entered, with at least one place
// ("-1.72", "-2.0").
QString normText(double value);

// Wells / 10 when that is more than 10, else 10.
int progressStep(int wells);
// "\n Обработка измерений: элемент %d из %d" for well i (from 0) at every step.
void printProgress(int well, int wells);

// A sensor's depth as a column or row caption: as read, with at least one
// place ("1.0", "0.25": two depths never share a caption).
QString depthText(double depth);

// One column per depth from the prototype column `fixed` (copies inserted
// after it while the grid is too narrow), labelled in row 1 by depthText(); a
// prototype column left without a depth (no well has readings) gets no label.
void writeDepthColumns(DocxTable& table, int fixed, int trailing, const QList<double>& depths);

// The text with the scale's colour of the value; white when no level holds it.
void writeScaledCell(DocxTable& table, int row, int column, const QString& text, const LevelMap& scale, double value);
// A temperature or its change as signedValueText() prints it, in the colour
// of the value printed: a reading of -0.0001 printed "0.000" has the colour
// of 0, not that of the levels below it.
void writeTemperatureCell(DocxTable& table, int row, int column, double value, int decimals, const LevelMap& scale);
// "-" on white.
void writeMissingCell(DocxTable& table, int row, int column);
// "--" on white.
void writeNoMeanCell(DocxTable& table, int row, int column);

// The body rows of a well table. A plain table has header rows 0 and 1 and
// well i in row i + 2; a table by position has a numbering row 2, then per
// run of wells of one position a centred group row and the wells' rows.
class WellRows
{
public:
    WellRows(DocxTable& table, bool byPosition);
    // The well's row, with its number (from 1) in column 0 and from column 1
    // its position (plain tables only) and its name.
    int write(int well, const QString& position, const QString& name);
    // The first column after the name.
    int nextColumn() const { return m_byPosition ? 2 : 3; }
    bool byPosition() const { return m_byPosition; }

private:
    int rowOf(int well, const QString& position);

    DocxTable& m_table;
    bool m_byPosition;
    int m_count;
    int m_row = 3;
    QString m_position;
};

} // namespace TemperatureReportTables
