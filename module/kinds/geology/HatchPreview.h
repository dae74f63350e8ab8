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

// Draws one family into the rectangle's size (its position is not used);
// pattern space has y upwards from the bottom edge, one unit = 100 x scale px.
void drawHatchLineFamily(QPainter& painter, const HatchLineFamily& family, const QRect& target, double scale,
                         const QColor& lineColor);
