#include "elements/ElementAlignment.h"

#include "core/HostOutput.h"
#include "core/KeywordPrompt.h"
#include "core/ProjectContext.h"
#include "core/TextNumbers.h"
#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/ModelSpaceElements.h"
#include "core/PointInPolygon.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/edprompts.h"

#include <cmath>

namespace {

const QString kAngle = QStringLiteral("Угол1");

// Turns the offset pair "<prefix> X", "<prefix> Y" counter-clockwise by angle
// and scales it; a pair with a member missing stays as it is.
void turnPair(ElementRecord& record, const QString& prefix, double angle, double scale)
{
    const QString xName = prefix + QStringLiteral(" X"), yName = prefix + QStringLiteral(" Y");
    if (!record.hasDynProperty(xName) || !record.hasDynProperty(yName))
        return;
    const double x = realOrZero(record.dynProperties.value(xName));
    const double y = realOrZero(record.dynProperties.value(yName));
    const double c = std::cos(angle), s = std::sin(angle);
    record.setDynProperty(xName, QString::number((x * c - y * s) * scale, 'f', 4));
    record.setDynProperty(yName, QString::number((x * s + y * c) * scale, 'f', 4));
}

const char* const kPositionTables[] = {"dm_elements", "ts_elements", "rp_elements",
                                       "tss_elements", "ggs_elements", "tsg_elements"};

// The set of a kind's table; -1 for kinds that position mode never aligns.
int positionSetOfKind(int kind)
{
    switch (kindFamily(kind)) {
    case ElementFamily::DM: return 0;
    case ElementFamily::TS: return 1;
    case ElementFamily::RP: return 2;
    case ElementFamily::TSS: return 3;
    case ElementFamily::GGS: return 4;
    case ElementFamily::TSG: return 5;
    default: return -1;
    }
}

enum class Scope { Stop, Position, Drawing };

// The answer as the prompt shows it: an empty answer takes the default it
// names, <Позиции>; Esc (or an input error) ends the command, turning nothing.
Scope askScope()
{
    bool empty = false;
    const QString answer = askKeyword(QStringLiteral(" Позиции Чертежу _ Position Drawing"),
                                      QStringLiteral("Обрабатывать элементы по [Позиции/Чертежу]  <Позиции>"), &empty);
    if (answer.isEmpty() && !empty)
        return Scope::Stop;
    if (answer == QLatin1String("Drawing"))
        return Scope::Drawing;
    if (projectContext().currentPositionId() == -1) {
        hostPrint(QStringLiteral("Не выбрана текущая позиция"));
        return Scope::Stop;
    }
    for (int i = 0; i < 6; ++i) {
        RowsRead<QSet<int>> ids = elementIdsOfPosition(QString::fromLatin1(kPositionTables[i]));
        // Elements that cannot be told from others' are not turned: the command ends.
        if (!ids) {
            hostPrint(QStringLiteral("\nЭлементы позиции не прочитаны из базы данных: %1.\nНи один блок не повернут.\n")
                          .arg(ids.why()));
            return Scope::Stop;
        }
        positionElementIds()[size_t(i)] = std::move(*ids);
    }
    return Scope::Position;
}

// Whether the turn changes the record: its rotation by more than a trace, or a property beyond
// the digits the turn writes it with (a value typed as "0" is the "0.000000" the turn writes).
bool changesRecord(const ElementRecord& before, const ElementRecord& after)
{
    if (std::abs(std::remainder(after.blockRotation - before.blockRotation, 2 * M_PI)) > 1e-9)
        return true;
    for (auto it = after.dynProperties.cbegin(); it != after.dynProperties.cend(); ++it) {
        const QString old = before.dynProperties.value(it.key());
        if (old == it.value())
            continue;
        bool wasNumber = false, isNumber = false;
        const double was = old.toDouble(&wasNumber), is = it.value().toDouble(&isNumber);
        if (!wasNumber || !isNumber || std::abs(was - is) > 1e-4)
            return true;
    }
    return false;
}

// Turns the labels of a block reference, its attributes, to the direction a about the block's
// insertion point, each by what it lacks of a: they stand around the symbol as the block turned
// to a would place them. Whether any label turned.
bool turnLabels(const NcDbObjectId& referenceId, double a)
{
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForRead);
    if (!ref)
        return false;
    const NcGePoint3d pivot = ref->position();
    const NcGeVector3d normal = ref->normal();
    bool turned = false;
    for (const NcDbObjectId& attributeId : ref->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForWrite);
        if (!attribute)
            continue;
        const double by = std::remainder(a - attribute->rotation(), 2 * M_PI);
        if (std::abs(by) <= 1e-9)
            continue;
        attribute->transformBy(NcGeMatrix3d::rotation(by, normal, pivot));
        turned = true;
    }
    return turned;
}

// Turns the element blocks among the ids; returns how many changed.
int alignElements(const std::vector<NcDbObjectId>& ids, Scope scope, double a, AlignMode mode, double scale,
                  const NcGePoint3dArray* boundary)
{
    int turned = 0;
    for (const NcDbObjectId& id : ids) {
        if (id.isErased())
            continue;
        // Only the block's place, angle and properties change: its colour stays, no state is told.
        ElementRecord record = ElementRecord::fromBlockReference(id, {});
        if (record.kind == NoElementKind)
            continue;
        if (boundary && !isPointInBoundary(record.insertionPoint(), *boundary))
            continue;
        if (scope == Scope::Position && !isElementOfCurrentPosition(record))
            continue;
        const ElementRecord before = record;
        alignRecord(record, a, mode, scale);
        const bool changed = changesRecord(before, record) && updateElementBlock(id, record);
        if (turnLabels(id, a) || changed)
            ++turned;
    }
    return turned;
}

// The command's last line: what it turned.
void reportAligned(AlignMode mode, int turned)
{
    const QString what = mode == AlignMode::LabelsOnly ? QStringLiteral("Подписи элементов повернуты по текущей ПСК")
                         : mode == AlignMode::Viewport ? QStringLiteral("Элементы выровнены по видовому экрану")
                                                       : QStringLiteral("Элементы повернуты по текущей ПСК");
    hostPrint(QStringLiteral("\n%1: %2.\n").arg(what).arg(turned));
}

double angleOfAxis(const NcGeVector3d& axis) { return std::atan2(axis.y, axis.x); }

void alignByCurrentUcs(AlignMode mode)
{
    if (!projectContext().checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных")))
        return;
    const Scope scope = askScope();
    if (scope == Scope::Stop)
        return;
    NcGeMatrix3d ucs;
    if (ncedGetCurrentUCS(ucs) != Nc::eOk)
        return;
    NcGePoint3d origin;
    NcGeVector3d xAxis, yAxis, zAxis;
    ucs.getCoordSystem(origin, xAxis, yAxis, zAxis);
    std::vector<NcDbObjectId> ids;
    if (!modelSpaceEntities(ids)) {
        hostPrint(QStringLiteral("\nerror opening model_space"));
        return;
    }
    reportAligned(mode, alignElements(ids, scope, angleOfAxis(xAxis), mode, 1.0, nullptr));
}

int systemVariable(const wchar_t* name)
{
    resbuf value;
    value.rbnext = nullptr;
    value.restype = RTSHORT;
    value.resval.rint = 0;
    if (ncedGetVar(name, &value) != RTNORM)
        return -1;
    return value.restype == RTLONG ? int(value.resval.rlong) : int(value.resval.rint);
}

} // namespace

void alignRecord(ElementRecord& record, double a, AlignMode mode, double scale)
{
    if (mode != AlignMode::WholeBlock) {
        // The block keeps its rotation and the symbol its direction; the labels turn by
        // themselves (turnLabels), the offsets stay in block coordinates.
        if (mode == AlignMode::Viewport) {
            turnPair(record, QStringLiteral("Положение2"), 0, scale);
            turnPair(record, QStringLiteral("Заглубление"), 0, scale);
        }
        return;
    }
    const double r = record.blockRotation;
    if (record.hasDynProperty(kAngle))
        record.setDynProperty(kAngle, QString::number(0.0, 'f', 6));
    turnPair(record, QStringLiteral("Положение2"), r - a, 1.0);
    turnPair(record, QStringLiteral("Заглубление"), r - a, 1.0);
    record.blockRotation = a;
}

std::array<QSet<int>, 6>& positionElementIds()
{
    static std::array<QSet<int>, 6> sets;
    return sets;
}

RowsRead<QSet<int>> elementIdsOfPosition(const QString& table)
{
    QSet<int> ids;
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select element_id from %1 where position_id=%2")
                                        .arg(sql::identifier(projectContext().connection(), table),
                                             QString::number(projectContext().currentPositionId())));
    if (!r.tuplesOk())
        return RowsRead<QSet<int>>::refusedBy(projectContext().connection(), r);
    for (int i = 0; i < r.rows(); ++i)
        ids.insert(r.toInt(i, 0, 0));
    return ids;
}

bool isElementOfCurrentPosition(const ElementRecord& record)
{
    const int set = positionSetOfKind(record.kind);
    int id = 0;
    if (set < 0 || !record.elementId(&id))
        return false;
    return positionElementIds()[size_t(set)].contains(id);
}

int getViewportBoundary(const NcDbObjectId& viewportId, NcGePoint3dArray& boundary)
{
    boundary.setLogicalLength(0);
    NcDbObjectPointer<NcDbViewport> viewport(viewportId, NcDb::kForRead);
    if (!viewport)
        return viewport.openStatus();
    const NcGePoint3d c = viewport->centerPoint();
    std::vector<NcGePoint3d> sheet;
    if (!viewport->isNonRectClipOn() || viewport->nonRectClipEntityId().isNull()) {
        const double w = viewport->width() / 2, h = viewport->height() / 2;
        sheet = {{c.x - w, c.y - h, c.z}, {c.x + w, c.y - h, c.z}, {c.x + w, c.y + h, c.z}, {c.x - w, c.y + h, c.z}};
    } else {
        NcDbObjectPointer<NcDbEntity> clip(viewport->nonRectClipEntityId(), NcDb::kForRead);
        if (!clip)
            return clip.openStatus();
        const NcDbPolyline* outline = NcDbPolyline::cast(clip.object());
        if (!outline)
            return 3;
        for (unsigned i = 0; i < outline->numVerts(); ++i) {
            NcGePoint3d p;
            outline->getPointAt(i, p);
            sheet.push_back(p);
        }
    }
    if (sheet.empty())
        return 5;
    // A viewport without height shows nothing: there is no scale to map with.
    if (viewport->height() == 0)
        return Nc::eDegenerateGeometry;
    const double k = viewport->viewHeight() / viewport->height();
    const NcGePoint2d v = viewport->viewCenter();
    const NcGeMatrix3d untwist = NcGeMatrix3d::rotation(-viewport->twistAngle(), NcGeVector3d::kZAxis);
    const NcGeMatrix3d toWorld = NcGeMatrix3d::worldToPlane(viewport->viewDirection()).inverse();
    const NcGeVector3d target = viewport->viewTarget().asVector();
    for (const NcGePoint3d& p : sheet) {
        NcGePoint3d q((p.x - c.x) * k + v.x, (p.y - c.y) * k + v.y, 0);
        q.transformBy(untwist);
        q.transformBy(toWorld);
        boundary.append(q + target);
    }
    return 0;
}

// The same test as the maps' outlines: a point within the stored precision of
// an edge is inside; a ray through a vertex crosses the boundary there once,
// not once per edge.
bool isPointInBoundary(const NcGePoint3d& point, const NcGePoint3dArray& boundary)
{
    return isPointInPolygon(point, boundary);
}

void alignByUcs() { alignByCurrentUcs(AlignMode::WholeBlock); }

void alignLabelsByUcs() { alignByCurrentUcs(AlignMode::LabelsOnly); }

void alignByViewport()
{
    if (!projectContext().checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных")))
        return;
    const int tilemode = systemVariable(L"TILEMODE");
    if (tilemode == 1) {
        hostPrint(QStringLiteral("\n Необходимо переключиться в пространство листа."));
        return;
    }
    NcDbObjectId viewportId;
    if (tilemode == 0 && systemVariable(L"CVPORT") == 1) {
        ads_name picked = {0, 0};
        ads_point pickPoint = {0, 0, 0};
        if (ncedEntSel(L"\nУкажите видовой экран", picked, pickPoint) != RTNORM) {
            hostPrint(QStringLiteral("\nОшибка быбора"));
            return;
        }
        if (ncdbGetObjectId(viewportId, picked) != Nc::eOk)
            return;
    } else {
        viewportId = ncedGetCurViewportObjectId();
        if (viewportId.isNull())
            return;
    }

    NcGePoint3dArray boundary;
    const int status = getViewportBoundary(viewportId, boundary);
    if (status == 3) {
        hostPrint(QStringLiteral("\n Данный тип граници не поддерживается."));
        return;
    }
    if (status != 0) {
        hostPrint(QStringLiteral("\nОшибка при вычислении координат границы."));
        return;
    }

    double scale = 1.0, a = 0.0;
    {
        NcDbObjectPointer<NcDbViewport> viewport(viewportId, NcDb::kForRead);
        if (viewport) {
            scale = viewport->customScale();
            NcGePoint3d origin;
            NcGeVector3d xAxis, yAxis;
            viewport->getUcs(origin, xAxis, yAxis);
            a = angleOfAxis(xAxis);
        }
    }
    const Scope scope = askScope();
    if (scope == Scope::Stop)
        return;
    std::vector<NcDbObjectId> ids;
    if (!modelSpaceEntities(ids)) {
        hostPrint(QStringLiteral("\nОшибка открытия пространства модели"));
        return;
    }
    reportAligned(AlignMode::Viewport, alignElements(ids, scope, a, AlignMode::Viewport, scale, &boundary));
}
