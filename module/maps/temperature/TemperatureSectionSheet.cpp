/*
 * Draws a temperature section in model space as plain texts and lines: a table below the origin, a
 * column per well above it and a vertical scale to its left. SheetWriter creates the entities and
 * collects their ids in one array, which is grouped at the end and returned. The checks come
 * first, so a sheet that fails them adds no entity and gives an empty array. By elevation the
 * table gets one more row, and a common shift moves the rows below it.
 */
#include "maps/temperature/TemperatureSectionSheet.h"

#include "NrxDbGate.h"
#include "core/MapDrawing.h"
#include "elements/SyncErrorMarks.h"
#include "maps/temperature/TemperatureTexts.h"
#include "nrxdbgate/NcDbGroupNames.h"

#include <cmath>

namespace {

// A quarter turn in radians, for texts that read upwards along a well line.
constexpr double halfPi = 1.57079632679489661923;
constexpr double captionHeight = 2.5;
constexpr double valueHeight = 1.8;

// Keeps a reference to the caller's id array, which has to outlive the writer.
class SheetWriter
{
public:
    explicit SheetWriter(NcDbObjectIdArray& ids) : m_ids(ids) {}

    void text(const QString& value, const NcGePoint3d& at, double height, NcDb::TextHorzMode horizontal,
              NcDb::TextVertMode vertical, double rotation = 0)
    {
        auto* t = new NcDbText;
        t->setHeight(height);
        t->setTextString(value.toStdWString().c_str());
        t->setHorizontalMode(horizontal);
        t->setVerticalMode(vertical);
        t->setRotation(rotation);
        t->setPosition(at);
        // Both points are set because a text that is not left and baseline aligned is placed by
        // its alignment point, and the texts of this sheet all use another vertical mode.
        t->setAlignmentPoint(at);
        append(t);
    }

    void line(const NcGePoint3d& from, const NcGePoint3d& to) { append(new NcDbLine(from, to)); }

private:
    // Takes over the new entity. If model space refuses it, it is deleted, its id is left out and
    // the drawing goes on.
    void append(NcDbEntity* entity)
    {
        NcDbObjectId id;
        if (appendToModelSpace(entity, id) != Nc::eOk) {
            delete entity;
            return;
        }
        m_ids.append(id);
    }

    NcDbObjectIdArray& m_ids;
};

NcGePoint3d at(double x, double y) { return NcGePoint3d(x, y, 0); }

// The first key of the series, 0 for an empty one.
double smallestKey(const TemperatureSeries& values) { return values.isEmpty() ? 0.0 : values.firstKey(); }

} // namespace

// Expects the wells by ascending distance: the last one sets the width of the table and the end of
// the pickets.
NcDbObjectIdArray drawSectionSheet(const SectionSheet& sheet)
{
    NcDbObjectIdArray ids;
    const SectionGeometry& g = sheet.geometry;
    // Without wells, or without one finite reading to span the keys, there is no section to draw.
    if (sheet.wells.isEmpty() || !std::isfinite(g.keyMin) || !std::isfinite(g.keyMax))
        return ids;
    if (sheet.lineLayer.isEmpty() || !unlockExistingLayer(sheet.lineLayer))
        return ids;

    const bool byElevation = g.byElevation;
    const double x0 = g.origin.x;
    const double y0 = g.origin.y;
    // By elevation the table has the elevation row second, and every row below it moves down by 10.
    const double shift = byElevation ? 10 : 0;
    // At 1:500 hs is 2, so a well at 150 m stands 300 units right of the origin.
    auto X = [&](double d) { return x0 + d * g.hs; };
    auto Y = [&](double v) { return g.toDrawingPoint(0, v, 0).y; };
    // The name, the well line and the ground line all start from this height, so they meet at the
    // well.
    auto top = [&](const SectionSheetWell& w) { return byElevation ? w.z - w.h : smallestKey(w.values); };

    SheetWriter out(ids);

    // Fixed texts.
    out.text(QStringLiteral("Масштаб"), at(x0 - 15, y0 + 6), captionHeight, NcDb::kTextRight, NcDb::kTextVertMid);
    out.text(QStringLiteral("Горизонтальный %1").arg(sheet.hScaleText), at(x0 - 15, y0 + 3), captionHeight,
             NcDb::kTextRight, NcDb::kTextVertMid);
    out.text(QStringLiteral("Вертикальный %1").arg(sheet.vScaleText), at(x0 - 15, y0), captionHeight, NcDb::kTextRight,
             NcDb::kTextVertMid);
    out.text(QStringLiteral("Расстояние, м."), at(x0 - 2, y0 - 15), captionHeight, NcDb::kTextRight, NcDb::kTextVertMid);
    if (byElevation)
        out.text(QStringLiteral("Абсолютная отметка, м."), at(x0 - 2, y0 - 25), captionHeight, NcDb::kTextRight,
                 NcDb::kTextVertMid);
    out.text(QStringLiteral("Пикет, м."), at(x0 - 2, y0 - 25 - shift), captionHeight, NcDb::kTextRight,
             NcDb::kTextVertMid);
    out.text(QStringLiteral("Пикет №"), at(x0 - 2, y0 - 35 - shift), captionHeight, NcDb::kTextRight, NcDb::kTextVertMid);
    out.text(sheet.positionName, at(x0, y0 - 45 - shift), captionHeight, NcDb::kTextLeft, NcDb::kTextVertMid);
    out.text(sheet.title, at(x0, y0 - 50 - shift), captionHeight, NcDb::kTextLeft, NcDb::kTextVertMid);

    // The well columns.
    const int n = sheet.wells.size();
    for (int i = 0; i < n; ++i) {
        const SectionSheetWell& w = sheet.wells[i];
        const double d = w.dist;
        const double t = top(w);
        const double x = X(d);
        out.text(w.name, g.toDrawingPoint(d, t, 3), captionHeight, NcDb::kTextLeft, NcDb::kTextVertMid, halfPi);
        // Turned a quarter, a top-aligned text lies right of its line and a bottom-aligned one
        // left of it, so the first and the last well keep their numbers inside the frame. For a
        // single well both tests hold and the second wins.
        NcDb::TextVertMode edgeMode = NcDb::kTextVertMid;
        if (i == 0)
            edgeMode = NcDb::kTextTop;
        if (i == n - 1)
            edgeMode = NcDb::kTextBottom;
        if (byElevation)
            out.text(sheetElevationText(w.z - w.h), at(x, y0 - 25), valueHeight, NcDb::kTextCenter, edgeMode, halfPi);
        out.line(g.toDrawingPoint(d, t, 0), at(x, y0 - 10));
        out.line(at(x, y0 - 10), at(x, y0 - 20));
        for (auto it = w.values.cbegin(); it != w.values.cend(); ++it) {
            if (!std::isfinite(it.value()))
                continue;
            const double y = Y(it.key());
            out.line(at(x - 0.5, y), at(x + 0.5, y));
            out.text(sheetValueText(it.value()), at(x - 0.8, y), valueHeight, NcDb::kTextRight, NcDb::kTextVertMid);
        }
        // Distance from the last picket before the well: 1250 with a step of 500 gives 1250 - 2 *
        // 500 = 250. The step must not be zero.
        const double offset = d - std::trunc(d / sheet.picketStep) * sheet.picketStep;
        out.text(sheetPicketOffsetText(offset), at(x, y0 - 25 - shift), valueHeight, NcDb::kTextCenter, edgeMode,
                 halfPi);
    }

    // Ground line and distance between neighbours.
    for (int i = 0; i + 1 < n; ++i) {
        const SectionSheetWell& a = sheet.wells[i];
        const SectionSheetWell& b = sheet.wells[i + 1];
        out.line(g.toDrawingPoint(a.dist, top(a), 0), g.toDrawingPoint(b.dist, top(b), 0));
        // The distance stands halfway between the wells: 100 and 160 give 60, placed at 130.
        out.text(sheetDistanceText(b.dist - a.dist), at(X(a.dist + (b.dist - a.dist) * 0.5), y0 - 15), valueHeight,
                 NcDb::kTextCenter, NcDb::kTextVertMid);
    }

    // Pickets.
    const double lastDist = sheet.wells.last().dist;
    // The test for a positive step keeps a step of 0 from looping without end. The end is
    // exclusive: with a step of 500 a last well at 1250 gives pickets 0, 1 and 2, one at 1000 only
    // 0 and 1.
    for (int j = 0; sheet.picketStep > 0 && j * sheet.picketStep < lastDist; ++j) {
        const double x = X(j * sheet.picketStep);
        out.text(QString::number(j), at(x, y0 - 35 - shift), captionHeight, NcDb::kTextLeft, NcDb::kTextVertMid);
        out.line(at(x, y0 - 20 - shift), at(x, y0 - 40 - shift));
    }

    // Table frame.
    const double xl = X(lastDist);
    const double bottom = y0 - 40 - shift;
    // Five lines end at y0 - 50 and four at y0 - 40, the same height as bottom, so this count and
    // shift have to change together.
    const int rowLines = byElevation ? 5 : 4;
    for (int k = 1; k <= rowLines; ++k)
        out.line(at(x0 - 50, y0 - 10 * k), at(xl, y0 - 10 * k));
    for (double x : {xl, x0, x0 - 50})
        out.line(at(x, y0 - 10), at(x, bottom));

    // Vertical scale.
    const double axis = x0 - 7;
    double lo = 0;
    int count = 0;
    if (byElevation) {
        // Positive elevations round to whole metres: 148.3 to 152.6 becomes 148 to 153, which
        // makes 10 half-metre steps.
        lo = std::trunc(g.keyMin + 0.5);
        const double hi = std::trunc(g.keyMax + 0.5);
        count = int(std::trunc((hi - lo) * 2));
        out.line(at(axis, Y(lo)), at(axis, Y(hi)));
    } else {
        lo = g.keyMin;
        // Depths start at the smallest key unrounded: 0 to 10.7 gives 20 half steps, so the last
        // mark is at 10 while the axis runs on to 10.7.
        count = int(std::trunc((std::trunc(g.keyMax) - std::trunc(g.keyMin)) * 2));
        out.line(at(axis, Y(g.keyMin)), at(axis, Y(g.keyMax)));
    }
    for (int j = 0; j <= count; ++j) {
        const double v = lo + 0.5 * j;
        const double y = Y(v);
        // Odd steps get a short tick without a label, so labels stand one metre apart.
        if (j % 2 != 0) {
            out.line(at(axis, y), at(axis - 1, y));
            continue;
        }
        out.line(at(axis, y), at(axis - 2, y));
        out.text(scaleLabelText(v), at(axis - 2, y), captionHeight, NcDb::kTextRight, NcDb::kTextVertMid);
    }

    // Stays last: the group takes the ids gathered so far, and an entity drawn later would be
    // missing from it.
    ncdbAddNamedGroup(ncdbHostApplicationServices()->workingDatabase(), L"VELKA_PROF_", false, ids);
    return ids;
}
