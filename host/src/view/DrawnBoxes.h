#pragma once

// Where the entities of a space draw, as DrawingRenderer draws them: for each a box in world
// coordinates holding every pixel it paints, but for the few pixels of pen, point crosses and
// smoothing around them. Texts are bounded by the widest their characters can be in the font they
// are drawn in (their extents only estimate them), arcs by their circles, bulged segments by the
// circles of their chords, blocks by what their entities draw. An entity whose drawing has no bound
// known here (a table, whose texts may leave its cells; a block nested past the bound or into itself)
// has an infinite box: it is drawn in every view.

#include "NcDbObject.h"
#include "SpaceIndex.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

class NcDbMText;
class NcDbText;

// The font every text is laid out in: its capitals are scaled to the text's height.
QFont drawingTextFont();
// That font in the width of the font a text style names (its file, "OpenSansCondensed-Light.ttf"):
// the condensed face for a condensed or narrow one, as a text program falls back on a font it lacks
// (the family's face of the width asked); else as drawingTextFont().
QFont drawingTextFont(const std::wstring& styleFont);
// How far below the baseline that font's descenders reach (its letter p's), of its capitals' height.
double drawingTextDescender();

class DrawnBoxes {
public:
    DrawnBoxes();

    SpaceIndex::Box boxOf(const NcDbEntity* e);
    // Where a text or a multi-line text of the space draws, placed in the world as the view lays it
    // out in its font (its extents only estimate it): about its point as its alignment or
    // attachment, turn and mirror flags place it. Invalid for any other entity.
    NcDbExtents textBox(const NcDbEntity* e);

private:
    // What an entity draws, in the coordinates of the block holding it: within `box`, and within
    // `pad` world units beyond it (texts keep their size in a scaled block).
    struct Reach {
        NcDbExtents box;
        double pad = 0;
        bool bounded = true;
        void add(const Reach& other);
    };

    Reach reachOf(const NcDbEntity* e, bool inSpace);
    const Reach& blockReach(NcDbObjectId blockId);
    Reach textReach(const NcDbText* t, bool inSpace, const std::wstring* shownText = nullptr);
    // With `placed`, the box of its lines there too.
    Reach mtextReach(const NcDbMText* m, NcDbExtents* placed = nullptr);
    // A bound of the width of the text laid out, in units of the font's 100 pixels.
    double advanceBound(const QString& s);

    QFont m_font;
    QFontMetricsF m_metrics;
    double m_capHeight, m_ascent, m_descent, m_widest;
    std::vector<float> m_advances;   // by UTF-16 unit, negative until asked
    std::map<NcDbObjectId, Reach> m_blocks;
    std::vector<NcDbObjectId> m_walking;   // the blocks being measured, outermost first
};
