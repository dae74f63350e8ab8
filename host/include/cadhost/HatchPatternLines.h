#pragma once

// Hatch patterns as pattern files (".pat") define them, and the drawing of one family of their
// lines: what the drawing view draws of a pattern hatch and what a pattern's preview shows.

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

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

// The complete patterns of one file, in file order; none when it cannot be read.
QVector<HatchPattern> parsePatFile(const QString& path);
// The same from the file's bytes.
QVector<HatchPattern> parsePatText(const QByteArray& bytes);
// One trimmed line family: angle, origin x, origin y, delta x, delta y[, dash...].
bool parsePatLineFamily(const QString& line, HatchLineFamily* family);

// The text of a pattern file: a BOM decides its encoding; without one the bytes
// are UTF-8 when they are valid UTF-8, otherwise Windows-1251.
QString decodePatBytes(const QByteArray& bytes);

// Work caps of one line family in one preview: beyond them the rest of the
// family is left out, so a preview returns promptly whatever a file holds.
constexpr int kHatchMaxLinesPerFamily = 20000;
constexpr int kHatchMaxDashStepsPerFamily = 1000000;

// What one preview draws at most, whatever its pattern holds: the line
// length (pixels) that covers each of its pixels kHatchInkCoverage times
// over, and as many lines and dashes considered per pixel. Beyond that
// nothing drawn could change what the pixels show; the time a preview takes
// grows with its pixels, not with its pattern's families or density.
constexpr double kHatchInkCoverage = 16;
constexpr long kHatchStepsPerPixel = 64;
struct HatchPreviewBudget
{
    HatchPreviewBudget(int width, int height)
        : ink(kHatchInkCoverage * double(width) * double(height)), steps(kHatchStepsPerPixel * long(width) * long(height))
    {
    }
    double ink;   // line length left, pixels
    long steps;   // lines and dashes left to consider
    bool spent() const { return ink <= 0 || steps <= 0; }
};

// Draws one family into the rectangle's size (its position is not used);
// pattern space has y upwards from the bottom edge, one unit = 100 x scale px.
// Lines closer than a pixel are drawn a pixel apart, and dashes whose
// period is shorter than a pixel as a line toned by their share of ink: the
// pixels cannot show more. Without a budget the family has one of the
// target's size to itself.
void drawHatchLineFamily(QPainter& painter, const HatchLineFamily& family, const QRect& target, double scale,
                         const QColor& lineColor, HatchPreviewBudget* budget = nullptr);
