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
