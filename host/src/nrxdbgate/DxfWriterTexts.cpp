// Texts, multi-line texts and attributes.

#include "DxfWriting.h"

namespace dxfwrite {

void Writer::textBody(const NcDbText* t)
{
    e.str(100, "AcDbText");
    planePoint(10, t->normal(), t->position());
    e.real(40, t->height());
    t->copyTextStringTo(m_textOwn);
    textAsWritten(m_textOwn, false);
    const double rotation = t->rotation(), width = t->widthFactor(), oblique = t->oblique();
    realAsRead(50, rotation, 0, [&](double read) { return read * kDegToRad == rotation; }, rotation * kRadToDeg);
    realAsRead(41, width, 1, [&](double read) { return (read > 0 ? read : 1) == width; }, width);
    realAsRead(51, oblique, 0, [&](double read) { return read * kDegToRad == oblique; }, oblique * kRadToDeg);
    styleAsRead(t->textStyleHeld().empty() ? names().standard : t->textStyleHeld());
    const NcDbForeignPair* left = takeOther(72, {L"AcDbText"});   // written out as read
    if (t->horizontalMode() != NcDb::kTextLeft)
        e.integer(72, t->horizontalMode());
    else if (left)
        keptPair(*left);
    // A text of the default alignment has an alignment point where its file gave one (the
    // insertion point again, or a point programs pass over), moved with the text. One read
    // without it has none while it is aligned at its insertion point, as the reader took it.
    if ((!t->isDefaultAlignment() && !(leftOut(11) && t->alignmentPoint() == t->position())) || keeps(11))
        planePoint(11, t->normal(), t->alignmentPoint());
    extrusion(t->normal());
    others({L"AcDbText", L""});
}

void Writer::textAsWritten(const std::wstring& text, bool multiLine, int code, const wchar_t* marker)
{
    if (!marker)
        marker = multiLine ? L"AcDbMText" : L"AcDbText";
    // Whether the bytes read are the text held.
    const auto textRead = [&](std::string_view bytes) {
        std::wstring& readText = m_textRead;
        if (!e.decodedAlike(bytes, readText)) {
            QString decoded = dxfcodepage::decoded(e.codec, bytes);
            if (multiLine)
                decoded.replace(QLatin1String("\\P"), QLatin1String("\n"));
            readText = decoded.toStdWString();
        }
        return readText == text;
    };
    if (!multiLine) {   // of one group, taken as it is (a text of each attribute of a drawing)
        const NcDbForeignPair* read = takeOther(code, {marker});
        if (read && read->kind == NcDbForeignPair::Value && textRead(read->value))
            keptPair(*read);
        else
            e.str(code, text);
        return;
    }
    std::vector<const NcDbForeignPair*> read = takeOthers(3, {marker});
    if (const NcDbForeignPair* last = takeOther(code, {marker}))
        read.push_back(last);
    std::string bytes;
    for (const NcDbForeignPair* p : read)
        bytes += p->value;
    if (!read.empty() && read.back()->code == code && read.back()->kind == NcDbForeignPair::Value && textRead(bytes)) {
        for (const NcDbForeignPair* p : read)
            keptPair(*p);
        return;
    }
    QString contents = QString::fromStdWString(text);
    contents.replace(QLatin1String("\r\n"), QLatin1String("\\P")).replace(QLatin1Char('\n'), QLatin1String("\\P"));
    const std::wstring own = contents.toStdWString();
    std::size_t at = 0;
    for (; own.size() - at > 250; at += 250)
        e.str(3, own.substr(at, 250));
    e.str(1, own.substr(at));
}

void Writer::extrusion(const NcGeVector3d& normal, bool always)
{
    const NcDbForeignPair* read[] = {takeOther(210), takeOther(220), takeOther(230)};
    auto value = [](const NcDbForeignPair* p) { return keptNumber(p->value); };
    if (read[0] && read[1] && read[2] && NcGeVector3d(value(read[0]), value(read[1]), value(read[2])).isEqualTo(normal))
        for (const NcDbForeignPair* p : read)
            keptPair(*p);
    else if (always || !normal.isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, normal);
}

void Writer::mtextBody(const NcDbMText* m)
{
    e.str(100, "AcDbMText");
    pointAsRead(10, m->location());
    e.real(40, m->textHeight());
    if (!(leftOut(41) && m->width() == 0))
        e.real(41, m->width());
    e.integer(71, m->attachment() >= 1 && m->attachment() <= 9 ? m->attachment() : 1);
    if (!leftOut(72))
        integerUnlessKept(72, 1);
    textAsWritten(m->contents(), true);
    styleAsRead(m->textStyleName());
    extrusion(m->normal());
    // A direction read gives the rotation while the text keeps it; turned since, the angle does.
    // Its angle read beside the direction stays with it (see mtextTurnedByDirection).
    const MTextDirection direction = mtextDirection(m);
    if (direction != MTextDirection::GivesRotation) {
        if (direction == MTextDirection::Turned)
            for (int code : {11, 21, 31, 50})
                takeOther(code);
        if (!(leftOut(50) && m->rotation() == 0))
            e.degrees(50, m->rotation());
    }
    // The fill's flags; the others (a text frame) as read.
    const bool framed = keeps(90);
    const int fill = keptFlags(90, m->backgroundFillOn() ? (m->useBackgroundColorOn() ? 3 : 1) : 0, 3);
    if (fill || framed) {
        e.integer(90, fill);
        if (!(leftOut(45) && m->backgroundScaleFactor() == 1.5))   // the reader's for none
            e.real(45, m->backgroundScaleFactor());
    }
    if (m->backgroundFillOn()) {
        integerUnlessKept(63, 256);
        if (!leftOut(441))
            integerUnlessKept(441, 0);
    }
}

Writer::MTextDirection Writer::mtextDirection(const NcDbMText* m) const
{
    const NcDbForeignPair* read[] = {keptOther(11), keptOther(21), keptOther(31)};
    if (!read[0] || !read[1])
        return MTextDirection::None;
    NcGeVector3d along(keptNumber(read[0]->value), keptNumber(read[1]->value), read[2] ? keptNumber(read[2]->value) : 0);
    if (!m->normal().isEqualTo(NcGeVector3d::kZAxis))
        along = NcGeMatrix3d::planeToWorld(m->normal()).inverse() * along;
    if (along.x == 0 && along.y == 0)   // no direction in the text's plane: the reader took the angle
        return MTextDirection::None;
    return std::atan2(along.y, along.x) == m->rotation() ? MTextDirection::GivesRotation : MTextDirection::Turned;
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
