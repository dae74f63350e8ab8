#pragma once

#include "kinds/geology/HatchPatterns.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

struct HatchPreviewEntry
{
    QString name;
    QString description;
    QPixmap preview;
};

// Work caps of one line family in one preview: beyond them the rest of the
// family is left out, so a preview returns promptly whatever a file holds.
constexpr int kHatchMaxLinesPerFamily = 20000;
constexpr int kHatchMaxDashStepsPerFamily = 1000000;

// Every library pattern with a 100 x 50 preview at scale 1.0, black on white,
// sorted by name; the folder is loaded first when the library is empty. An
// empty folder path gives an empty list.
QVector<HatchPreviewEntry> listHatchPatternPreviews(const QString& folder);

// The named library pattern drawn over the background (the library is loaded
// from the folder first when it is empty), or the "No pattern" placeholder.
QPixmap renderHatchPreview(const QString& name, const QString& folder, int width, int height, double scale,
                           const QColor& background, const QColor& lineColor);
QPixmap renderPatternPixmap(const HatchPattern& pattern, int width, int height, double scale,
                            const QColor& background, const QColor& lineColor);
QPixmap noPatternPixmap(int width, int height);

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
