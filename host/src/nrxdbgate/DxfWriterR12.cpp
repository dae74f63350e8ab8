// DXF R12: which drawings read from such a file are written as R12 again, and the R12 form of
// what the host makes in the later one.

#include "DxfWriting.h"

namespace dxfwrite {

bool Writer::staysR12() const
{
    // A version of R12 or before ("AC1009"), not any text that sorts before R13's.
    const std::string& read = m_db.foreignData().version;
    const bool versionless = read.empty() && m_db.foreignData().versionless;
    if (!versionless && !dxfkeys::ofAutoCad2(read) && (read.size() != 6 || read.compare(0, 4, "AC10") != 0 || read >= "AC1012"))
        return false;
    // Classes declared (R12 has none to hold them) make a file without a version a later one's.
    if (versionless && !m_db.foreignData().classes.empty())
        return false;
    const auto& tableRecords = m_db.foreignData().tableRecords;
    const std::set<NcDbObjectId> inTables(tableRecords.begin(), tableRecords.end());
    for (std::size_t i = 0; i < m_db.objectCount(); ++i) {
        const NcDbObject* o = m_db.objectAt(i);
        if (o->isErased())
            continue;
        // Kinds the version lacks, and objects: R12 has neither groups nor draw orders.
        if (NcDbMText::cast(o) || NcDbHatch::cast(o) || NcDbTable::cast(o) || NcDbGroup::cast(o) || NcDbSortentsTable::cast(o))
            return false;
        if (auto* vp = NcDbViewport::cast(o); vp && !hasR12View(vp))
            return false;
        if (auto* att = NcDbAttribute::cast(o); att && att->isMTextAttribute())
            return false;
        if (auto* btr = NcDbBlockTableRecord::cast(o); btr && (btr->isDynamicBlock() || !btr->dynamicBlockDefinitionId().isNull()))
            return false;
        // Objects (dictionaries, layouts) only an R12 file read with them holds: its writer wrote
        // them, and readers of that file read them (see objectsOfR12()).
        if (auto* f = NcDbForeignObject::cast(o); f && !inTables.count(f->objectId()) && versionless)
            return false;
    }
    return true;
}

bool Writer::objectsOfR12() const
{
    const auto& tableRecords = m_db.foreignData().tableRecords;
    const std::set<NcDbObjectId> inTables(tableRecords.begin(), tableRecords.end());
    for (std::size_t i = 0; i < m_db.objectCount(); ++i)
        if (auto* f = NcDbForeignObject::cast(m_db.objectAt(i)); f && !f->isErased() && !inTables.count(f->objectId()))
            return true;
    return false;
}

bool Writer::hasR12View(const NcDbViewport* vp)
{
    const auto& items = vp->xDataItems();
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].code == 1001 && items[i].text == L"ACAD" && items[i + 1].code == 1000 && items[i + 1].text == L"MVIEW")
            return true;
    return false;
}

void Writer::viewportOfR12(const NcDbViewport* vp, NcDbObjectId owner, bool paper)
{
    common(vp, "VIEWPORT", owner, paper);
    if (!m_r12)
        e.str(100, "AcDbViewport");
    pointAsRead(10, vp->centerPoint());
    e.real(40, vp->width());
    e.real(41, vp->height());
    integerUnlessKept(68, 1);
    integerUnlessKept(69, 2);
}

std::wstring Writer::blockName(const NcDbBlockTableRecord* btr) const
{
    if (m_r12 && btr->objectId() == m_db.modelSpaceId())
        return L"$MODEL_SPACE";
    if (m_r12 && btr->objectId() == m_db.paperSpaceId())
        return L"$PAPER_SPACE";
    return btr->getName();
}

void Writer::polylineOfR12(const NcDbPolyline* pl, NcDbObjectId owner, bool paper)
{
    common(pl, "POLYLINE", owner, paper);
    e.integer(66, 1);
    e.point(10, NcGePoint3d(0, 0, pl->elevation()));
    if (pl->thickness() != 0)
        e.real(39, pl->thickness());
    e.integer(70, keptFlags(70, pl->isClosed() ? 1 : 0, 1));
    double cw = 0;
    const bool constant = pl->getConstantWidth(cw) == Nc::eOk;
    if (constant && cw != 0) {
        e.real(40, cw);
        e.real(41, cw);
    }
    if (!pl->normal().isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, pl->normal());
    xdata(pl);
    const auto& vertices = pl->vertices();
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const auto& v = vertices[k];
        common(pl, "VERTEX", pl->objectId(), paper, sequenceHandle(dxfkeys::vertex(pl->objectId().handle(), k)));
        e.point(10, NcGePoint3d(v.point.x, v.point.y, pl->elevation()));
        if (!constant && (v.startWidth != 0 || v.endWidth != 0)) {
            e.real(40, v.startWidth);
            e.real(41, v.endWidth);
        }
        if (v.bulge != 0)
            e.real(42, v.bulge);
        e.integer(70, 0);
    }
    seqend(pl, paper, pl->objectId().handle());
}

} // namespace dxfwrite
