// Drawing the deformation diagram of the form and the command around it.

#include "maps/deformation/DeformationLinesForm.h"

#include "NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "core/MapDrawing.h"
#include "projects/DeformationProfile.h"

#include <QComboBox>

#include <cmath>
#include <limits>

namespace {

// The cycle's colour index: 10 + 2·C, kept within the index range for large ids.
int cycleColour(int cycleId)
{
    // Both terms are even, so ids from 0 up give even indices from 10 to 254. Id 5 gives 20, id
    // 122 gives 254 and id 123 starts again at 10.
    return 10 + (2 * cycleId) % 246;
}

// Collects the ids of what it appends, so that the whole diagram can be grouped and rotated as
// one; space must be open for writing while it is used.
struct DiagramWriter
{
    NcDbBlockTableRecord* space = nullptr;
    NcDbObjectIdArray ids;

    void append(NcDbEntity* entity) { appendToSpace(space, entity, ids); }

    void text(const QString& value, const NcGePoint3d& at, NcDb::TextHorzMode horizontal, double rotation, int colour)
    {
        auto* t = new NcDbText;
        t->setDatabaseDefaults();
        t->setPosition(at);
        // Text justified other than left on the baseline is placed by its alignment point, so both
        // points are set.
        t->setAlignmentPoint(at);
        t->setHeight(2.0);
        t->setHorizontalMode(horizontal);
        t->setVerticalMode(NcDb::kTextVertMid);
        t->setRotation(rotation);
        t->setTextString(value.toStdWString().c_str());
        // A negative colour leaves the default one from setDatabaseDefaults.
        if (colour >= 0)
            t->setColorIndex(colour);
        append(t);
    }

    void line(const NcGePoint3d& from, const NcGePoint3d& to)
    {
        auto* l = new NcDbLine(from, to);
        l->setDatabaseDefaults();
        append(l);
    }
};

} // namespace

NcDbObjectIdArray DeformationLinesForm::drawDiagram()
{
    // The range stays infinite when no listed mark has a value, and then there is nothing to scale
    // the diagram by.
    if (std::isinf(maxValue) || std::isinf(minValue) || m_listedCycles.isEmpty())
        return {};
    if (!unlockExistingLayer(layerName))
        return {};
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    DiagramWriter out;
    if (ncdbOpenNcDbObject(out.space, db->modelSpaceId(), NcDb::kForWrite) != Nc::eOk)
        return {};

    // The marks of the first listed cycle give the names, the ordinates and the extent of the
    // horizontal lines.
    const DeformationProfileClass* firstProfile = m_profiles.value(m_listedCycles.first());
    const QVector<DeformationProfilePoint> p0 = firstProfile ? firstProfile->points : QVector<DeformationProfilePoint>();
    QMap<int, double> lowest;
    for (const DeformationProfilePoint& p : p0) {
        out.text(p.name, diagramPoint(p.dist, 0, -2, 1000), NcDb::kTextRight, M_PI / 2, -1);
        // Infinity stands for a mark with no value so far; the loop over the cycles lowers it to
        // the smallest delta found.
        lowest[p.element_id] = std::numeric_limits<double>::infinity();
    }
    // Height of the zero line above the origin. Values are plotted at m - delta, so the largest
    // settlement lies at the bottom: with m = 0.012, a delta of 0.012 lands at 0 and one of -0.003
    // at 0.015. If no delta is positive, m is 0.
    const double m = std::max(maxValue, 0.0);

    for (int cycle : m_listedCycles) {
        const DeformationProfileClass* profile = m_profiles.value(cycle);
        if (!profile)
            continue;
        const int colour = cycleColour(cycle);
        QList<QVector<NcGePoint3d>> runs;
        QVector<NcGePoint3d> run;
        bool plotted = false;
        NcGePoint3d lastPlotted;
        for (const DeformationProfilePoint& p : profile->points) {
            if (p.hasValue) {
                const NcGePoint3d at = diagramPoint(p.dist, m - p.delta, 0, 1000);
                out.text(measured::settlementMillimetres(p.meas_base, p.meas_current, 1), at, NcDb::kTextCenter, 0, colour);
                run.append(at);
                lastPlotted = at;
                plotted = true;
                if (lowest.contains(p.element_id))
                    lowest[p.element_id] = std::min(lowest[p.element_id], p.delta);
                else
                    lowest[p.element_id] = p.delta;
            } else if (!run.isEmpty()) {
                // A mark without a value ends the run, so the polyline is broken there instead of
                // bridging the gap.
                runs.append(run);
                run.clear();
            }
        }
        if (!run.isEmpty())
            runs.append(run);
        bool hasLine = false;
        NcGePoint3d end;
        for (const QVector<NcGePoint3d>& points : runs) {
            // One point makes no polyline; its value text is already drawn.
            if (points.size() < 2)
                continue;
            auto* polyline = new NcDbPolyline(unsigned(points.size()));
            for (int i = 0; i < points.size(); ++i)
                polyline->addVertexAt(unsigned(i), NcGePoint2d(points[i].x, points[i].y));
            polyline->setDatabaseDefaults();
            polyline->setColorIndex(colour);
            out.append(polyline);
            // After the loop this is the end of the last polyline drawn, where the cycle label
            // goes.
            end = NcGePoint3d(points.last().x, points.last().y, 0);
            hasLine = true;
        }
        // Without a line the label follows the last plotted point; a cycle with no point has none.
        if (!hasLine && plotted)
            end = lastPlotted;
        if (hasLine || plotted)
            out.text(QStringLiteral(" Цикл %1").arg(m_projectCycles.value(cycle).value(0)),
                     NcGePoint3d(end.x + 4, end.y, 0), NcDb::kTextLeft, 0, colour);
    }

    for (const DeformationProfilePoint& p : p0) {
        const double low = lowest.value(p.element_id, std::numeric_limits<double>::infinity());
        // The ordinate reaches the highest point plotted at the mark: with m = 0.012 and a
        // smallest delta of 0.004 it ends at 0.008. A mark without values gets one up to the zero
        // line.
        const double h = std::isinf(low) ? m : m - low;
        out.line(diagramPoint(p.dist, 0, -2, 1000), diagramPoint(p.dist, h, 0, 1000));
    }
    if (!p0.isEmpty()) {
        const double firstDist = p0.first().dist;
        const double lastDist = p0.last().dist;
        // The lower line passes through the origin, the upper one marks zero settlement and gets
        // the "0.0" label.
        out.line(diagramPoint(firstDist, 0, 0, 1000), diagramPoint(lastDist, 0, 0, 1000));
        out.line(diagramPoint(firstDist, m, 0, 1000), diagramPoint(lastDist, m, 0, 1000));
        const NcGePoint3d z = diagramPoint(lastDist, m, 0, 1000);
        out.text(QStringLiteral("0.0"), NcGePoint3d(z.x + 4, z.y, 0), NcDb::kTextLeft, 0, -1);
    }
    // Model space is closed before the group is made from the collected ids.
    out.space->close();
    ncdbAddNamedGroup(db, L"VELKA_DEF_", true, out.ids);
    return out.ids;
}

void defLinesProfileCommand()
{
    if (!drawingOpen() || !projectContext().checkConnectionAndPosition())
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    DeformationLinesForm form(&wrapper);
    NcDbPolyline* polyline = nullptr;
    const bool picked =
        pickPolyline(L"Укажите линию профиля (ESC Список по позиции)", &polyline) == EntityPick::Picked && polyline;
    NcGePoint3d origin;
    if (picked) {
        // The form takes the line's data while the polyline is open; it is closed right after,
        // ahead of the exits below.
        form.setProfileLine(polyline);
        polyline->close();
        if (!askProfileInsertionPoint(origin))
            return;
        form.setOrigin(origin);
    } else {
        // No line means no line layer either, so this also switches the form to the current layer.
        form.useStoredProfile(true);
    }
    wrapper.showCentered();
    if (form.exec() != QDialog::Accepted)
        return;
    // Esc at the line shows the list the prompt promises at once; the point
    // is asked once a stored profile was chosen (Esc there ends the command).
    if (!picked) {
        if (!askProfileInsertionPoint(origin))
            return;
        form.setOrigin(origin);
    }
    // Asked after the dialog, because accepting it narrows the cycles to the ticked ones.
    const QString shortage = form.marksShortage();
    if (!shortage.isEmpty()) {
        hostPrint(shortage);
        return;
    }
    // The diagram is drawn along the world axes from the origin, then turned about that same
    // point. If nothing was drawn, the id array is empty.
    rotateEntitiesToUcs(form.drawDiagram(), form.origin);
}
