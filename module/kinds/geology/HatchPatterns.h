#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// One set of parallel, equally spaced, optionally dashed lines of a pattern.
// Lengths are in pattern units; a positive dash is drawn, a negative one is a
// gap, zero is a dot; no dashes means solid lines.
struct HatchLineFamily
{
    double angle = 0;    // degrees, counter-clockwise from the x axis; never negative when stored
    double originX = 0;
    double originY = 0;
    double deltaX = 0;   // shift along the lines from one line to the next
    double deltaY = 0;   // distance between successive lines
    QVector<double> dashes;
};

struct HatchPattern
{
    QString name;
    QString description;
    QVector<HatchLineFamily> families;
    bool valid = false;
};

// The patterns read from the pattern files, by name (case-sensitive, code-unit
// order). Empty at module load and cleared at unload; filled only by
// loadHatchPatterns.
using HatchPatternMap = QMap<QString, HatchPattern>;
HatchPatternMap& hatchPatternLibrary();

// Empties the library, then stores every pattern of the "*.pat" files directly
// in the folder (a later pattern of the same name replaces an earlier one).
void loadHatchPatterns(const QString& folder);
void clearHatchPatterns();

// The complete patterns of one file, in file order; none when it cannot be read.
QVector<HatchPattern> parsePatFile(const QString& path);
// The same from the file's bytes.
QVector<HatchPattern> parsePatText(const QByteArray& bytes);
// One trimmed line family: angle, origin x, origin y, delta x, delta y[, dash...].
bool parsePatLineFamily(const QString& line, HatchLineFamily* family);

// The text of a pattern file: a BOM decides its encoding; without one the bytes
// are UTF-8 when they are valid UTF-8, otherwise Windows-1251.
QString decodePatBytes(const QByteArray& bytes);
