#pragma once

// Draws a drawing's current space with QPainter: lines, circles, arcs, points (as $PDMODE says),
// light polylines, texts, multi-line texts (their inline formats applied, wrapped at their width),
// hatches (solid, or the lines of their pattern), tables, block references (every copy of an
// array) with their definitions and attribute texts, and of what other programs' drawings hold
// splines, ellipses, dimensions (by their blocks), leaders, multileaders, rays, construction lines,
// traces, solids, 3D faces and polyface meshes, in the colours of their layers (a plan view: x to
// the right, y up). With TILEMODE 0 that is the paper-space sheet: each viewport is a frame
// showing model space inside it (a plan view, rectangular frames), the current viewport's frame
// drawn bold; the sheet's own viewport (number 1) is the paper and shows nothing.

#include "NcDbObject.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

class NcDbDatabase;
class QPainter;
struct DrawnSpace;

class DrawingRenderer {
public:
    // The most entities one rendering draws inside block references: twice the marks of the
    // largest position (100,000 marks of up to ten entities each), far below a drawing of blocks
    // inserting blocks many times over. Past it the rest is not drawn and the block that met the
    // bound is named on the command line, once per drawing.
    static constexpr qint64 ExpandLimit = 2'000'000;
    // The most characters of one text (or multi-line text) drawn: far above any label or note on
    // a drawing; the rest is left out and said once per drawing.
    static constexpr int TextLimit = 10'000;

    // A renderer kept from paint to paint finds where the entities of the space draw once an edit
    // and then draws only those that meet the view.
    explicit DrawingRenderer(NcDbDatabase* db) : m_db(db) {}
    NcDbDatabase* database() const { return m_db; }

    // The extents of everything visible in the current space; invalid for an empty drawing.
    NcDbExtents extents() const;
    // A transform from world to pixels that shows the extents in a window of this size, with a margin.
    static QTransform fitTransform(const NcDbExtents& extents, QSize size, double margin = 0.05);

    // Colour index 7 (and 0/256 that resolve to it) is drawn in the foreground colour.
    void setBackground(const QColor& background);
    QColor background() const { return m_background; }
    // Entities of the drawn space shown highlighted (the user's selection),
    // drawn in highlightColor() whatever their own colour.
    void setHighlighted(std::vector<NcDbObjectId> ids) { m_highlighted = std::move(ids); }
    static QColor highlightColor() { return QColor(255, 170, 0); }
    // A colour too close to the background to be read on it, moved towards the
    // other end (lines, marks and texts; fills keep theirs).
    static QColor readableOn(const QColor& background, const QColor& color);
    void render(QPainter& painter, const QTransform& worldToScreen) const;

private:
    NcDbDatabase* m_db;
    std::vector<NcDbObjectId> m_highlighted;
    QColor m_background = QColor(33, 40, 48);
    QColor m_foreground = Qt::white;
    mutable std::shared_ptr<const DrawnSpace> m_drawn;   // where the space's entities draw, at an edit count
};

// Writes the current space of a drawing as a PNG picture on white, zoomed to its extents.
bool renderDrawingToPng(NcDbDatabase* db, const QString& path, QSize size, QString* error = nullptr);
