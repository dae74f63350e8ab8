/*
 * Draws hatch patterns into pixmaps, for one named pattern or for the whole library. Both ways
 * fill the shared library from the folder if it is empty, then draw through renderPatternPixmap,
 * which falls back to the placeholder when there is nothing to draw.
 */
#include "kinds/geology/HatchPreview.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

QPixmap noPatternPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QStringLiteral("#C0C0C0")), 1, Qt::SolidLine));
    // A one-pixel outline reaches one pixel beyond the given size, hence the - 1 that keeps the
    // right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, width - 1, height - 1);
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#A0A0A4")));
    const QString text = QStringLiteral("No pattern");
    const QRect box = QFontMetrics(font).boundingRect(text);
    // drawText takes the baseline, not the top: in a height of 50, a text box 10 high gives 30, so
    // the letters stand around the middle.
    painter.drawText((width - box.width()) / 2, (height + box.height()) / 2, text);
    return pixmap;
}

QPixmap renderPatternPixmap(const HatchPattern& pattern, int width, int height, double scale,
                            const QColor& background, const QColor& lineColor)
{
    if (!pattern.valid)
        return noPatternPixmap(width, height);
    QPixmap pixmap(width, height);
    pixmap.fill(background);
    if (pattern.families.isEmpty())
        return noPatternPixmap(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One budget serves all line families of the pattern; once it is spent, the remaining families
    // are left out and the pixmap is returned as drawn so far.
    HatchPreviewBudget budget(width, height);
    for (const HatchLineFamily& family : pattern.families) {
        if (budget.spent())
            break;
        drawHatchLineFamily(painter, family, QRect(0, 0, width, height), scale, lineColor, &budget);
    }
    return pixmap;
}

QPixmap renderHatchPreview(const QString& name, const QString& folder, int width, int height, double scale,
                           const QColor& background, const QColor& lineColor)
{
    HatchPattern pattern;
    if (!name.isEmpty()) {
        HatchPatternMap& library = hatchPatternLibrary();
        // The folder counts only while the library is empty; to read another one, the library must
        // be cleared or loaded again first.
        if (library.isEmpty() && !folder.isEmpty())
            loadHatchPatterns(folder);
        const auto it = library.constFind(name);
        if (it != library.constEnd())
            pattern = it.value();
    }
    return renderPatternPixmap(pattern, width, height, scale, background, lineColor);
}

QVector<HatchPreviewEntry> listHatchPatternPreviews(const QString& folder)
{
    QVector<HatchPreviewEntry> entries;
    if (folder.isEmpty())
        return entries;
    if (hatchPatternLibrary().isEmpty())
        loadHatchPatterns(folder);
    for (const HatchPattern& p : hatchPatternLibrary())
        if (p.valid && !p.name.isEmpty())
            entries.append({p.name, p.description, renderPatternPixmap(p, 100, 50, 1.0, Qt::white, Qt::black)});
    std::sort(entries.begin(), entries.end(),
              [](const HatchPreviewEntry& a, const HatchPreviewEntry& b) { return a.name < b.name; });
    return entries;
}
