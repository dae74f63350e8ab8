/*
 * Shows a deformation profile as a table and as a drawing, coloured by the settlement limits of
 * its position. profileLimits takes the limits from the position passed or reads them from the
 * database; colourNote, fillTable and draw each call it, with infinity standing for no limit.
 * fillTable computes the settlements and leaves the smallest and largest difference between
 * neighbouring points in minSettlementDiff and maxSettlementDiff. draw scales its wedges by these
 * two, so fillTable has to run first. Settlements are compared in metres and turned into
 * millimetres for the texts.
 */
#include "projects/DeformationProfile.h"

#include "NrxDbGate.h"
#include "core/MapDrawing.h"
#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "elements/SyncErrorMarks.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <cmath>
#include <memory>

namespace {

// Infinity means that no limit is set: colourAgainstLimit then leaves the colour alone, and in
// draw a finite settlement never reaches it.
struct ProfileLimits
{
    double settlement = DeformationProfileClass::inf;  // m
    double relative = DeformationProfileClass::inf;
    // Why the norms were not read (none then colours a value); empty when read.
    QString unread;
};

ProfileLimits limitsOf(const PositionAttributes& a)
{
    // averagediff is divided by 100 to give metres: 8 becomes 0.08, which colourNote prints as
    // 80.00 мм. An infinite value stays infinite.
    return {a.averagediff / 100.0, a.relativediff, QString()};
}

// The norms of the position passed, or of the profile's own position when none is.
ProfileLimits profileLimits(Position* position, int positionId)
{
    // A position without attributes gives infinite limits and an empty unread, so colourNote
    // reports them as not set rather than not read.
    if (position)
        return position->attributes ? limitsOf(*position->attributes) : ProfileLimits{};
    // Only the norms are needed: the attributes row alone, not the position's lists.
    const RowsRead<PositionAttributes> own = PositionAttributes::readOfPosition(positionId);
    // A failed read keeps its reason for colourNote; the limits stay infinite, so the table is
    // left uncoloured.
    if (!own) {
        ProfileLimits none;
        none.unread = own.why();
        return none;
    }
    if (own->loaded)
        return limitsOf(*own);
    // Nothing was loaded although the read succeeded: the norms count as not set.
    return {};
}

QStandardItem* readOnlyItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// An elevation as measured, with at least `decimals` places.
QString elevationOrDashes(double v, int decimals)
{
    return std::isinf(v) ? QStringLiteral("--") : decimal::entered(v, decimals);
}

// Gives "--" both for a point without a value and for an empty text from the conversion, so
// neither the cell nor the drawn label is blank.
QString settlementText(const DeformationProfilePoint& p)
{
    const QString text = p.hasValue ? measured::settlementMillimetres(p.meas_base, p.meas_current, 2) : QString();
    return text.isEmpty() ? QStringLiteral("--") : text;
}

// Red beyond the position's limit, green within it; a value without a limit
// to compare with keeps the table's colour: green would say it is within one.
void colourAgainstLimit(QStandardItem* item, double value, double limit)
{
    if (std::isinf(limit))
        return;
    item->setForeground(QBrush(value > limit ? QColor(255, 0, 0) : QColor(0, 255, 0), Qt::SolidPattern));
}

QString cycleHeader(const QMap<int, QStringList>& cycles, int cycleId)
{
    // An id of -1, an unknown cycle and a cycle without strings give an empty title; otherwise the
    // first string is used, so "3" gives "Цикл 3".
    if (cycleId == -1 || !cycles.contains(cycleId) || cycles.value(cycleId).isEmpty())
        return QString();
    return QStringLiteral("Цикл %1").arg(cycles.value(cycleId).first());
}

// Appends a text; one the drawing refuses is deleted.
void appendText(NcDbText* text, NcDbObjectIdArray& ids)
{
    NcDbObjectId id;
    if (appendToModelSpace(text, id) != Nc::eOk) {
        delete text;
        return;
    }
    if (id.isValid())
        ids.append(id);
}

// Appends a shape; ids of shapes the drawing refuses are simply not collected.
NcDbObjectId appendShape(NcDbEntity* entity, NcDbObjectIdArray& ids)
{
    NcDbObjectId id;
    if (appendToModelSpace(entity, id) == Nc::eOk && id.isValid())
        ids.append(id);
    // The id goes back to the caller so that a hatch can take the shape as its boundary.
    return id;
}

NcDbText* centredText(const QString& value, const NcGePoint3d& at, const std::wstring& layer)
{
    auto* text = new NcDbText;
    text->setPosition(at);
    // With centred modes the text is placed by its alignment point, so that point must be set as
    // well as the position.
    text->setAlignmentPoint(at);
    text->setHeight(1.0);
    text->setVerticalMode(NcDb::kTextVertMid);
    text->setHorizontalMode(NcDb::kTextCenter);
    text->setTextString(value.toStdWString().c_str());
    text->setLayer(layer.c_str());
    return text;
}

} // namespace

QString DeformationProfileClass::colourNote(Position* position) const
{
    const ProfileLimits limits = profileLimits(position, position_id);
    // A failed read is told first: its limits are infinite too and would otherwise pass for limits
    // that are not set.
    if (!limits.unread.isEmpty())
        return QStringLiteral("Допустимые осадка и относительная разность осадок не прочитаны из базы данных: %1. "
                              "Значения не окрашены.")
            .arg(limits.unread);
    if (std::isinf(limits.settlement) && std::isinf(limits.relative))
        return QStringLiteral("Допустимые осадка и относительная разность осадок для позиции не заданы: значения не "
                              "окрашены.");
    // One limit can be set without the other, so each gets its own wording.
    const QString settlement = std::isinf(limits.settlement)
                                   ? QStringLiteral("не задана — не окрашиваются")
                                   : QStringLiteral("%1 мм").arg(QString::number(limits.settlement * 1000, 'f', 2));
    const QString relative = std::isinf(limits.relative) ? QStringLiteral("не задана — не окрашивается")
                                                         : QString::number(limits.relative, 'g', 6);
    // The two-argument arg fills both places in one pass, so a percent sign in the first text
    // cannot be taken for a place.
    return QStringLiteral("Красный — больше допустимого для позиции, зеленый — в пределах: осадка и разность осадок "
                          "сравниваются с допустимой осадкой (%1), относительная разность — с допустимой (%2).")
        .arg(settlement, relative);
}

void DeformationProfileClass::fillTable(QStandardItemModel* model, QTableView* view, Position* position)
{
    const int n = points.size();
    model->clear();
    model->setColumnCount(7);
    // One row per point and two summary rows: 10 points take rows 0 to 9, the maximum row 10 and
    // the mean row 11.
    model->setRowCount(n + 2);

    QString currentHeader;
    // The third column shows either a prediction or the current cycle; a prediction that is not
    // listed falls back to the bare title.
    if (usePrediction) {
        const QMap<int, QStringList>& predictions = projectContext().Predictions;
        currentHeader = predictions.contains(predictionId) && !predictions.value(predictionId).isEmpty()
                            ? QStringLiteral("Прогноз \n %1").arg(predictions.value(predictionId).first())
                            : QStringLiteral("Прогноз");
    } else {
        currentHeader = cycleHeader(cycles, currentCycleId);
    }
    model->setHorizontalHeaderLabels({QStringLiteral("Имя"), cycleHeader(cycles, baseCycleId), currentHeader,
                                      QStringLiteral("Осадка, мм"), QStringLiteral("Разность \n осадок, мм"),
                                      QStringLiteral("Расстояние, м"), QStringLiteral("Отн. разн. \n осадки")});

    // Must come before the rows are filled, as they read delta, and before the summary, which
    // reads maxSettlement and meanSettlement.
    computeSettlements();
    const ProfileLimits limits = profileLimits(position, position_id);

    for (int i = 0; i < n; ++i) {
        const DeformationProfilePoint& p = points[i];
        QStandardItem* nameItem = readOnlyItem(p.name);
        // The element id travels with the name cell, so a row can be traced to its mark without
        // relying on the text.
        nameItem->setData(p.element_id, Qt::UserRole);
        model->setItem(i, 0, nameItem);
        model->setItem(i, 1, readOnlyItem(elevationOrDashes(p.meas_base, 4)));
        model->setItem(i, 2, readOnlyItem(elevationOrDashes(p.meas_current, 4)));
        QStandardItem* settlement = readOnlyItem(settlementText(p));
        // An infinite delta means there is no settlement; compared with a finite limit it would
        // colour the "--" red.
        if (!std::isinf(p.delta))
            colourAgainstLimit(settlement, std::fabs(p.delta), limits.settlement);
        model->setItem(i, 3, settlement);
    }

    // The summary values are of the settlements' absolute values: said in
    // their labels, which span the columns left of the value so as to be read whole.
    const QString summaryLabels[] = {QStringLiteral("Максимальная осадка по модулю, мм"),
                                     QStringLiteral("Средняя осадка по модулю, мм")};
    const double summaryValues[] = {maxSettlement, meanSettlement};
    const SettlementSummaryTexts summary = settlementSummaryMillimetres(points);
    const QString summaryTexts[] = {summary.maximum, summary.mean};
    // Spans belong to the view, not the model, so the old ones are dropped before the two for this
    // row count are set.
    if (view)
        view->clearSpans();
    for (int k = 0; k < 2; ++k) {
        QStandardItem* label = readOnlyItem(summaryLabels[k]);
        label->setTextAlignment(Qt::AlignCenter);
        model->setItem(n + k, 0, label);
        if (view)
            view->setSpan(n + k, 0, 1, 3);
        QStandardItem* value = readOnlyItem(summaryTexts[k]);
        colourAgainstLimit(value, summaryValues[k], limits.settlement);
        model->setItem(n + k, 3, value);
        // The summary rows are made half as high again: 20 pixels become 30.
        if (view)
            view->setRowHeight(n + k, int(view->verticalHeader()->sectionSize(n + k) * 1.5));
    }

    // Started afresh so that a drawing after the table scales its wedges to the values shown.
    minSettlementDiff = inf;
    maxSettlementDiff = -inf;
    // A difference stands in the row of the first point of its pair, so the last point's row has
    // none. Where either point has no value, the three cells stay unset and the pair does not
    // affect the extremes.
    for (int i = 0; i + 1 < n; ++i) {
        const DeformationProfilePoint& a = points[i];
        const DeformationProfilePoint& b = points[i + 1];
        if (!a.hasValue || !b.hasValue)
            continue;
        // Signed, second minus first: deltas of 0.010 and 0.014 give 0.004. The extremes keep the
        // sign, while the colour goes by the absolute value.
        const double d = b.delta - a.delta;
        const double distance = planeDistance(a, b);
        const double r = relativeSettlementDiff(a, b);
        QStandardItem* diff = readOnlyItem(settlementDiffMillimetres(a, b));
        colourAgainstLimit(diff, std::fabs(d), limits.settlement);
        model->setItem(i, 4, diff);
        model->setItem(i, 5, readOnlyItem(QString::number(distance, 'f', 2)));
        QStandardItem* relative = readOnlyItem(QString::number(r, 'f', 6));
        colourAgainstLimit(relative, r, limits.relative);
        model->setItem(i, 6, relative);
        maxSettlementDiff = std::max(maxSettlementDiff, d);
        minSettlementDiff = std::min(minSettlementDiff, d);
        maxRelativeDiff = std::max(maxRelativeDiff, r);
        minRelativeDiff = std::min(minRelativeDiff, r);
    }
}

void DeformationProfileClass::draw(const QString& layer, Position* position)
{
    // fillTable leaves both infinite when no two neighbouring points have values; there is then
    // nothing to scale the wedges by.
    if (std::isinf(maxSettlementDiff) || std::isinf(minSettlementDiff))
        return;
    if (!unlockExistingLayer(layer))
        return;
    const ProfileLimits limits = profileLimits(position, position_id);
    const std::wstring layerName = layer.toStdWString();
    const double ucsAngle = currentUcsAngle();
    NcDbObjectIdArray shapes;
    NcDbObjectIdArray texts;

    for (const DeformationProfilePoint& p : points) {
        if (!p.hasValue)
            continue;
        const NcGePoint3d at(p.x, p.y, 0);
        // A mark that reaches the settlement limit gets a filled red circle of radius 0.5. The
        // circle is appended before the hatch is built because the hatch names its boundary by
        // object id.
        if (std::fabs(p.delta) >= limits.settlement) {
            auto* circle = new NcDbCircle(at, NcGeVector3d(0, 0, 1), 0.5);
            circle->setLayer(layerName.c_str());
            circle->setColorIndex(1);
            const NcDbObjectId circleId = appendShape(circle, shapes);
            auto* hatch = new NcDbHatch;
            hatch->setLayer(layerName.c_str());
            hatch->setColorIndex(1);
            hatch->setPattern(NcDbHatch::kPreDefined, L"SOLID");
            hatch->setHatchStyle(NcDbHatch::kNormal);
            NcDbObjectIdArray loop;
            loop.append(circleId);
            hatch->appendLoop(0, loop);
            hatch->evaluateHatch();
            appendShape(hatch, shapes);
        }
        if (showValues) {
            NcDbText* text = centredText(settlementText(p), at, layerName);
            text->setColorIndex(5);
            // Turned about its own point by the angle of the current UCS, so the value reads along
            // that system's X axis.
            text->transformBy(NcGeMatrix3d::rotation(ucsAngle, NcGeVector3d::kZAxis, at));
            appendText(text, texts);
        }
    }

    // The largest absolute difference gets width 2 and the others a proportional one: with 0.010
    // and -0.004 the scale is 200 and the widths are 2.0 and 0.8.
    const double widest = std::max(std::fabs(maxSettlementDiff), std::fabs(minSettlementDiff));
    // All differences 0: every wedge has width 0 rather than an infinite scale.
    const double scale = widest > 0 ? 2.0 / widest : 0.0;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const DeformationProfilePoint& a = points[i];
        const DeformationProfilePoint& b = points[i + 1];
        if (!a.hasValue || !b.hasValue)
            continue;
        // First minus second, the reverse of the sign in fillTable. A positive value means the
        // first point has the larger delta, and the wedge is then wide at that point and narrows
        // to the second.
        const double d = a.delta - b.delta;
        const double width = std::fabs(d) * scale;
        const double r = relativeSettlementDiff(a, b);
        auto* wedge = new NcDbPolyline(2);
        // The segment's start width sits at point i, its end width at point i + 1.
        wedge->addVertexAt(0, NcGePoint2d(a.x, a.y), 0.0, d > 0 ? width : 0.0, d > 0 ? 0.0 : width);
        wedge->addVertexAt(1, NcGePoint2d(b.x, b.y), 0.0, 0.0, 0.0);
        wedge->setLayer(layerName.c_str());
        wedge->setColorIndex(r > limits.relative ? 1 : 3);
        appendShape(wedge, shapes);
        if (showValues) {
            const NcGePoint3d middle((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
            // Drawn in thousandths: 0.002 appears as 2.000.
            NcDbText* text = centredText(QString::number(r * 1000, 'f', 3), middle, layerName);
            // atan2 also copes with a segment parallel to the Y axis, where a plain quotient would
            // divide by zero.
            text->setRotation(std::atan2(b.y - a.y, b.x - a.x));
            appendText(text, texts);
        }
    }

    // The shapes go beneath so that filled circles and wedges do not cover the values; the group
    // then takes shapes and texts together.
    moveToBottomOfDrawOrder(shapes);
    NcDbObjectIdArray all = shapes;
    for (const NcDbObjectId& id : texts)
        all.append(id);
    ncdbAddNamedGroup(ncdbHostApplicationServices()->workingDatabase(), L"VELKA_DEF_", true, all);
}
