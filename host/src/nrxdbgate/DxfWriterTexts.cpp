// Texts, multi-line texts and attributes.

#include "DxfWriting.h"

namespace dxfwrite {

void Writer::textBody(const NcDbText* t)
{
    e.str(100, "AcDbText");
    e.point(10, toOcs(t->normal(), t->position()));
    e.real(40, t->height());
    e.str(1, t->NcDbText::textString());
    if (t->rotation() != 0)
        e.real(50, t->rotation() * kRadToDeg);
    if (t->widthFactor() != 1)
        e.real(41, t->widthFactor());
    if (t->oblique() != 0)
        e.real(51, t->oblique() * kRadToDeg);
    e.str(7, t->textStyleName());
    if (t->horizontalMode() != NcDb::kTextLeft)
        e.integer(72, t->horizontalMode());
    if (!t->isDefaultAlignment())
        e.point(11, toOcs(t->normal(), t->alignmentPoint()));
    if (!t->normal().isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, t->normal());
    others({L"AcDbText", L""});
}

void Writer::mtextBody(const NcDbMText* m)
{
    e.str(100, "AcDbMText");
    e.point(10, m->location());
    e.real(40, m->textHeight());
    e.real(41, m->width());
    e.integer(71, m->attachment() >= 1 && m->attachment() <= 9 ? m->attachment() : 1);
    integerUnlessKept(72, 1);
    QString contents = QString::fromStdWString(m->contents());
    contents.replace(QLatin1String("\r\n"), QLatin1String("\\P")).replace(QLatin1Char('\n'), QLatin1String("\\P"));
    std::wstring text = contents.toStdWString();
    while (text.size() > 250) {
        e.str(3, text.substr(0, 250));
        text.erase(0, 250);
    }
    e.str(1, text);
    e.str(7, m->textStyleName());
    // The extrusion as read while the text's is the one read (some programs write the default out).
    const NcDbForeignPair* read[] = {takeOther(210), takeOther(220), takeOther(230)};
    auto value = [](const NcDbForeignPair* p) { return QByteArray::fromStdString(p->value).trimmed().toDouble(); };
    if (read[0] && read[1] && read[2] && NcGeVector3d(value(read[0]), value(read[1]), value(read[2])).isEqualTo(m->normal()))
        keptPairs({*read[0], *read[1], *read[2]});
    else if (!m->normal().isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, m->normal());
    if (!keeps(11))   // a direction read gives the rotation
        e.real(50, m->rotation());
    // The fill's flags; the others (a text frame) as read.
    const bool framed = keeps(90);
    const int fill = keptFlags(90, m->backgroundFillOn() ? (m->useBackgroundColorOn() ? 3 : 1) : 0, 3);
    if (fill || framed) {
        e.integer(90, fill);
        e.real(45, m->backgroundScaleFactor());
    }
    if (m->backgroundFillOn()) {
        integerUnlessKept(63, 256);
        integerUnlessKept(441, 0);
    }
}

bool Writer::writesOwnData() const
{
    for (std::size_t i = 0; i < m_db.objectCount(); ++i) {
        const NcDbObject* o = m_db.objectAt(i);
        if (o->isErased())
            continue;
        if (auto* layer = NcDbLayerTableRecord::cast(o); layer && layer->isHidden())
            return true;
        if (auto* btr = NcDbBlockTableRecord::cast(o); btr && (btr->isDynamicBlock() || !btr->dynamicBlockDefinitionId().isNull()))
            return true;
        if (auto* ref = NcDbBlockReference::cast(o); ref && !ref->dynamicValues().empty())
            return true;
        if (auto* m = NcDbMText::cast(o); m && !standardAttachment(m))
            return true;
        if (auto* att = NcDbAttribute::cast(o); att && att->isMTextAttribute())
            return true;
    }
    return false;
}

void Writer::mtextExtras(const NcDbMText* m, bool asAttribute)
{
    e.str(1001, "CADHOST_DYN");
    e.str(1000, asAttribute ? "MTEXTATTRIBUTE" : "MTEXT");
    e.integer(1070, m->attachment());
    if (asAttribute) {
        e.real(1040, m->width());
        e.real(1041, m->textHeight());
        e.real(1042, m->rotation());
        e.real(1010, m->location().x);
        e.real(1020, m->location().y);
        e.real(1030, m->location().z);
    }
    e.integer(1070, m->backgroundFillOn() ? 1 : 0);
    e.real(1040, m->backgroundScaleFactor());
    e.integer(1070, m->useBackgroundColorOn() ? 1 : 0);
}

} // namespace dxfwrite
