/*
 * Writes the entities of one block as plain text, an entry per entity, followed by the draw order
 * and the groups. ncdbDumpEntities picks the block, resolves each id through ncdbregistry and
 * passes live entities to line(), which tries one class after another and builds the entry;
 * hatches, tables and text fields have helpers of their own. drawOrderAndGroups then refers to
 * entities by their place in that listing, so both must walk the block with the same filter.
 */
#include "NcDbDump.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbDynBlock.h"
#include "NcDbGroup.h"
#include "NcDbHatch.h"
#include "NcDbSortentsTable.h"
#include "NcDbTable.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "ObjectRegistry.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Six significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3, and 1234567 as 1.23457e+06.
// Values closer to zero than 5e-13 become a plain 0, so neither "-0" nor "1e-16" gets into the
// listing.
QString num(double v)
{
    if (std::fabs(v) < 5e-13)
        v = 0;
    return QString::asprintf("%.6g", v);
}

QString pt(const NcGePoint3d& p) { return QStringLiteral("(%1,%2,%3)").arg(num(p.x), num(p.y), num(p.z)); }

// Quotes keep a text apart from a number: the text 1 prints as "1" in quotes, the integer as a
// bare 1. What is neither text nor real is read as an integer.
QString value(const NcDbEvalVariant& v)
{
    if (v.isText())
        return QLatin1Char('"') + QString::fromStdWString(v.text()) + QLatin1Char('"');
    if (v.isReal())
        return num(v.realValue());
    return QString::number(v.intValue());
}

// The part shared by TEXT, ATTDEF and ATTRIB entries. The alignment modes are printed as their
// numeric enum values.
QString text(const NcDbText* t)
{
    return QStringLiteral("\"%1\" at=%2 h=%3 rot=%4 hmode=%5 vmode=%6")
        .arg(QString::fromStdWString(t->textString()), pt(t->anchorPoint()), num(t->height()), num(t->rotation()))
        .arg(int(t->horizontalMode()))
        .arg(int(t->verticalMode()));
}

QString hatch(const QString& head, const NcDbHatch* h)
{
    QString s = QStringLiteral("HATCH %1 pattern=%2 style=%3 elev=%4 loops=%5")
                    .arg(head, QString::fromStdWString(h->patternName()))
                    .arg(int(h->hatchStyle()))
                    .arg(num(h->elevation()))
                    .arg(h->numLoops());
    // Each loop gets an indented line of its own. bulges runs parallel to vertices and is read
    // with the same index, so it needs an entry for each vertex; a zero bulge is left out, as in
    // "(0,0)b0.5 (10,0)".
    for (const auto& loop : h->loops()) {
        s += QStringLiteral("\n  loop type=%1").arg(loop.type);
        for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
            s += QStringLiteral(" (%1,%2)").arg(num(loop.vertices[i].x), num(loop.vertices[i].y));
            if (loop.bulges[i] != 0)
                s += QStringLiteral("b%1").arg(num(loop.bulges[i]));
        }
    }
    return s;
}

QString table(const QString& head, const NcDbTable* t)
{
    // The direction is a vector; adding it to the origin makes it a point that pt() can print.
    QString s = QStringLiteral("TABLE %1 at=%2 dir=%3 rows=%4 cols=%5")
                    .arg(head, pt(t->position()), pt(NcGePoint3d::kOrigin + t->direction()))
                    .arg(t->numRows())
                    .arg(t->numColumns());
    s += QStringLiteral("\n  widths");
    for (int c = 0; c < t->numColumns(); ++c)
        s += QLatin1Char(' ') + num(t->columnWidth(c));
    s += QStringLiteral("\n  heights");
    for (int r = 0; r < t->numRows(); ++r)
        s += QLatin1Char(' ') + num(t->rowHeight(r));
    // Rows come first, then columns: "merged 0-0,0-2" joins columns 0 to 2 of row 0.
    for (const auto& m : t->mergedRanges())
        s += QStringLiteral("\n  merged %1-%2,%3-%4").arg(m.minRow).arg(m.maxRow).arg(m.minColumn).arg(m.maxColumn);
    for (int r = 0; r < t->numRows(); ++r)
        for (int c = 0; c < t->numColumns(); ++c) {
            // A cell is listed when it has text or a fill, so an empty cell with a background
            // still shows up. Row and column numbers count from 0.
            const bool fill = !t->isBackgroundColorNone(r, c);
            if (t->textString(r, c).empty() && !fill)
                continue;
            s += QStringLiteral("\n  [%1,%2] \"%3\" h=%4 align=%5").arg(r).arg(c)
                     .arg(QString::fromStdWString(t->textString(r, c)), num(t->textHeight(r, c)))
                     .arg(int(t->alignment(r, c)));
            // Six hex digits padded with zeros: 0xff prints as 0000ff.
            if (fill)
                s += QStringLiteral(" fill=%1").arg(t->backgroundColor(r, c).rgb(), 6, 16, QLatin1Char('0'));
        }
    return s;
}

QString line(const NcDbEntity* e)
{
    // Every entry carries the layer and the colour index; rgb follows only for a colour given by
    // its components.
    QString head = QStringLiteral("layer=%1 color=%2").arg(QString::fromStdWString(e->layer())).arg(e->colorIndex());
    if (e->color().isByColor())
        head += QStringLiteral(" rgb=%1").arg(e->color().rgb(), 6, 16, QLatin1Char('0'));
    if (auto* l = NcDbLine::cast(e))
        return QStringLiteral("LINE %1 %2-%3").arg(head, pt(l->startPoint()), pt(l->endPoint()));
    if (auto* c = NcDbCircle::cast(e))
        return QStringLiteral("CIRCLE %1 center=%2 r=%3").arg(head, pt(c->center()), num(c->radius()));
    if (auto* a = NcDbArc::cast(e))
        return QStringLiteral("ARC %1 center=%2 r=%3 start=%4 end=%5")
            .arg(head, pt(a->center()), num(a->radius()), num(a->startAngle()), num(a->endAngle()));
    if (auto* p = NcDbPoint::cast(e))
        return QStringLiteral("POINT %1 at=%2").arg(head, pt(p->position()));
    if (auto* pl = NcDbPolyline::cast(e)) {
        QString s = QStringLiteral("LWPOLYLINE %1 closed=%2 elev=%3").arg(head).arg(pl->isClosed() ? 1 : 0).arg(num(pl->elevation()));
        for (const auto& v : pl->vertices()) {
            s += QStringLiteral(" (%1,%2)").arg(num(v.point.x), num(v.point.y));
            // Bulge and widths are added only when not zero, so a plain vertex stays "(x,y)". A
            // vertex with start width 2 and end width 0 gets "w2/0".
            if (v.bulge != 0)
                s += QStringLiteral("b%1").arg(num(v.bulge));
            if (v.startWidth != 0 || v.endWidth != 0)
                s += QStringLiteral("w%1/%2").arg(num(v.startWidth), num(v.endWidth));
        }
        return s;
    }
    if (auto* h = NcDb2dPolyline::cast(e)) {
        QString s = QStringLiteral("POLYLINE %1 closed=%2").arg(head).arg(h->isClosed() ? 1 : 0);
        for (unsigned i = 0; i < h->numVerts(); ++i) {
            NcGePoint3d p;
            h->getPointAt(i, p);
            s += QLatin1Char(' ') + pt(p);
        }
        return s;
    }
    // Attribute definitions and attributes are also NcDbText, as the calls to text() show, so they
    // are tested before the plain TEXT branch, which would otherwise take them and lose tag and
    // flags.
    if (auto* d = NcDbAttributeDefinition::cast(e))
        return QStringLiteral("ATTDEF %1 tag=%2 %3%4").arg(head, QString::fromStdWString(d->tag()), text(d),
                                                           d->isInvisible() ? QStringLiteral(" invisible") : QString());
    if (auto* a = NcDbAttribute::cast(e))
        return QStringLiteral("ATTRIB %1 tag=%2 %3%4%5").arg(head, QString::fromStdWString(a->tag()), text(a),
                                                             a->isInvisible() ? QStringLiteral(" invisible") : QString(),
                                                             a->isMTextAttribute() ? QStringLiteral(" multiline") : QString());
    if (auto* t = NcDbText::cast(e))
        return QStringLiteral("TEXT %1 %2").arg(head, text(t));
    // Line breaks in the contents are written as a backslash and n, so the entry stays on one
    // line.
    if (auto* m = NcDbMText::cast(e))
        return QStringLiteral("MTEXT %1 \"%2\" at=%3 h=%4 attachment=%5")
            .arg(head, QString::fromStdWString(m->contents()).replace(QLatin1Char('\n'), QLatin1String("\\n")),
                 pt(m->location()), num(m->textHeight()))
            .arg(int(m->attachment()));
    if (auto* r = NcDbBlockReference::cast(e)) {
        // btr is the record the insert points to, def the dynamic block behind it, if one is
        // found. The name of def is preferred, since the record of a changed dynamic block usually
        // has an anonymous name such as *U5. When btr cannot be found the entry shows "?".
        auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(r->blockTableRecord().handle()));
        auto* def = NcDbBlockTableRecord::cast(ncdbregistry::find(NcDbDynBlockReference(r->objectId()).dynamicBlockTableRecord().handle()));
        QString s = QStringLiteral("INSERT %1 block=%2 at=%3 rot=%4 scale=%5")
                        .arg(head, btr ? QString::fromStdWString(def ? def->getName() : btr->getName()) : QStringLiteral("?"),
                             pt(r->position()), num(r->rotation()), num(r->scaleFactors().sx));
        // Attributes that are not erased follow as indented lines. The recursion ends after one
        // step, because line() returns from its ATTRIB branch.
        for (const NcDbObjectId& id : r->attributeIds())
            if (auto* a = NcDbAttribute::cast(ncdbregistry::find(id.handle())); a && !a->isErased())
                s += QStringLiteral("\n  ") + line(a);
        NcDbDynBlockReferencePropertyArray props;
        NcDbDynBlockReference(r->objectId()).getBlockProperties(props);
        for (const auto& p : props)
            s += QStringLiteral("\n  %1=%2").arg(QString::fromStdWString(p.propertyName()), value(p.value()));
        return s;
    }
    if (auto* h = NcDbHatch::cast(e))
        return hatch(head, h);
    if (auto* t = NcDbTable::cast(e))
        return table(head, t);
    if (auto* v = NcDbViewport::cast(e))
        return QStringLiteral("VIEWPORT %1 center=%2 w=%3 h=%4").arg(head, pt(v->centerPoint()), num(v->width()), num(v->height()));
    // Classes without a branch above still get an entry, with the class name, layer and colour but
    // no geometry.
    return QStringLiteral("%1 %2").arg(QString::fromWCharArray(e->isA()->name()), head);
}

// The draw order (when the block has one) and the groups, by the entities' places in the listing.
QString drawOrderAndGroups(NcDbDatabase* db, const NcDbBlockTableRecord* btr)
{
    // Filtered just as in ncdbDumpEntities, so position n here is the nth entity of the listing.
    // Entities are counted, not lines, since a table or an insert may take several.
    std::vector<NcDbObjectId> listed;
    for (const NcDbObjectId& id : btr->entityIds())
        if (auto* e = NcDbEntity::cast(ncdbregistry::find(id.handle())); e && !e->isErased())
            listed.push_back(id);
    auto place = [&](NcDbObjectId id) {
        auto it = std::find(listed.begin(), listed.end(), id);
        // Places count from 1; an id that is not listed, such as an erased entity, gives "?". With
        // A, B, C listed and the draw order C, A, B the line reads "DRAWORDER 3 1 2".
        return it == listed.end() ? QStringLiteral("?") : QString::number(it - listed.begin() + 1);
    };
    QString out;
    if (!btr->sortentsTableId().isNull()) {
        out += QStringLiteral("DRAWORDER");
        for (const NcDbObjectId& id : ncdbDrawOrder(btr->objectId()))
            out += QLatin1Char(' ') + place(id);
        out += QLatin1Char('\n');
    }
    auto* groups = NcDbDictionary::cast(ncdbregistry::find(db->groupDictionaryId().handle()));
    if (groups)
        for (const auto& [name, id] : groups->entries())
            if (auto* g = NcDbGroup::cast(ncdbregistry::find(id.handle()))) {
                QString members;
                // Groups belong to the whole drawing, so members outside this block are passed
                // over.
                for (const NcDbObjectId& m : g->ids())
                    if (std::find(listed.begin(), listed.end(), m) != listed.end())
                        members += QLatin1Char(' ') + place(m);
                // A group whose members all lie elsewhere is left out, while one with no members
                // at all is still printed with nothing after the colon.
                if (!members.isEmpty() || g->ids().empty())
                    out += QStringLiteral("GROUP %1:%2\n").arg(QString::fromStdWString(name), members);
            }
    return out;
}

} // namespace

// A null block id means model space. A null database, or an id that does not lead to a block table
// record, gives an empty string, the same as a block with nothing to list.
std::wstring ncdbDumpEntities(NcDbDatabase* db, NcDbObjectId block)
{
    if (!db)
        return {};
    if (block.isNull())
        block = db->modelSpaceId();
    auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(block.handle()));
    if (!btr)
        return {};
    QString out;
    for (const NcDbObjectId& id : btr->entityIds()) {
        auto* e = NcDbEntity::cast(ncdbregistry::find(id.handle()));
        if (e && !e->isErased())
            out += line(e) + QLatin1Char('\n');
    }
    out += drawOrderAndGroups(db, btr);
    return out.toStdWString();
}
