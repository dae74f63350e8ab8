// Texts, multi-line texts and attributes.

#include "DxfReading.h"

namespace dxfread {

// Fills text objects from the groups of a record already read. textBody serves single-line texts
// and mtextBody multi-line ones, with mtextRotation choosing where the turn comes from, while
// mtextExtras applies extended-data items to a multi-line text or to an attribute's. Absent or
// out-of-range groups mostly fall back to a default or the nearest allowed value, but an
// unexpected extended-data item goes to fail().
void Reader::textBody(const Record& r, NcDbText* t)
{
    const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
    t->setNormal(n);
    // Groups 10 and 11 are in the plane of the normal, so the normal must be known first. Without
    // an 11 the position serves for both points.
    const NcGePoint3d position = ocsToWorld(n, point(r, 10));
    t->placeInternal(position, r.find(11) ? ocsToWorld(n, point(r, 11)) : position);
    const double h = real(r, 40, 2.5);
    t->setHeight(h > 0 ? h : 2.5);
    // Whole: a nul character inside a text is kept, and written back as read.
    const std::wstring* value = scratchText(r, 1);
    // The view points into scratchText's buffer, so it must be used before the style is asked for
    // below. The qualified call runs NcDbText's own setter even for an object of a derived class.
    t->NcDbText::setTextString(value ? std::wstring_view(*value) : std::wstring_view());
    t->setRotation(real(r, 50) * kDegToRad);
    const double wf = real(r, 41, 1);
    t->setWidthFactor(wf > 0 ? wf : 1);
    t->setOblique(real(r, 51) * kDegToRad);
    const std::wstring* style = scratchText(r, 7);   // none: the standard style
    t->setTextStyleName(style ? style->c_str() : nullptr);
    t->setHorizontalMode(NcDb::TextHorzMode(std::clamp<long long>(integer(r, 72), 0, 5)));
}

void Reader::mtextBody(const Record& r, NcDbMText* m)
{
    // Taken as a world point, without the ocsToWorld turn of textBody.
    m->setLocation(point(r, 10));
    const double h = real(r, 40, 2.5);
    m->setTextHeight(h > 0 ? h : 2.5);
    m->setWidth(real(r, 41));
    m->setAttachment(NcDbMText::AttachmentPoint(std::clamp<long long>(integer(r, 71, 1), 1, 9)));
    // The chunks are one text: an escape may go on from one chunk to the next.
    std::string bytes;
    // Chunks are joined in record order and group 1 closes them: 3 "ab", 3 "cd", 1 "ef" give
    // "abcdef".
    for (std::size_t i = 0; i < r.xdataStart; ++i)
        if (r.pairs[i].code == 3)
            bytes.append(r.pairs[i].value);
    if (const Pair* last = r.find(1))
        bytes.append(last->value);
    QString q = QString::fromStdWString(text(Pair{1, bytes, r.line}));
    q.replace(QLatin1String("\\P"), QLatin1String("\n"));
    m->setContents(q.toStdWString());
    m->setTextStyleName(scratch(r, 7, L"Standard"));
    const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
    m->setNormal(n);
    m->setRotation(mtextRotation(r, n));
    // Two independent bits: 3 sets both properties, 2 only the second.
    const long long fill = integer(r, 90);
    m->setBackgroundFill(fill & 1);
    m->setUseBackgroundColor(fill & 2);
    const double scale = real(r, 45, 1.5);
    if (scale >= 1 && scale <= 5)
        m->setBackgroundScaleFactor(scale);
}

double Reader::mtextRotation(const Record& r, const NcGeVector3d& normal)
{
    // A direction (in the world) given beside the angle is what programs follow.
    NcGeVector3d along;
    // In radians, like the converted angle below: a direction of (0, 1, 0) under the world normal
    // gives pi/2, whatever group 50 says.
    if (mtextTurnedByDirection(r, normal, &along))
        return std::atan2(along.y, along.x);
    return real(r, 50) * kDegToRad;
}

bool Reader::mtextTurnedByDirection(const Record& r, const NcGeVector3d& normal, NcGeVector3d* direction)
{
    if (!r.find(11))
        return false;
    NcGeVector3d along = point(r, 11) - NcGePoint3d::kOrigin;
    // Brought into the plane's own axes, so that x and y alone give the turn.
    if (!normal.isEqualTo(NcGeVector3d::kZAxis))
        along = NcGeMatrix3d::planeToWorld(normal).inverse() * along;
    if (direction)
        *direction = along;
    // A direction along the normal has no x or y here, and the caller falls back to group 50.
    return along.x != 0 || along.y != 0;
}

// Each item() call checks the code and moves i on, so the reads must keep this order, and a value
// is read even when it is then rejected.
void Reader::mtextExtras(const XItems& own, NcDbMText* m, NcDbAttribute* attribute, int line)
{
    std::size_t i = 0;
    while (i < own.size()) {
        const std::wstring key = item(own, i, 1000, line).text;
        if (key != L"MTEXT" && key != L"MTEXTATTRIBUTE")
            fail(line, QStringLiteral("неверные данные многострочного текста"));
        // An attribute's multi-line text is a copy that lives for this item only.
        std::unique_ptr<NcDbMText> made;
        NcDbMText* target = m;
        if (key == L"MTEXTATTRIBUTE") {
            if (!attribute)
                fail(line, QStringLiteral("неверные данные многострочного текста"));
            attribute->convertIntoMTextAttribute(true);
            made.reset(attribute->getMTextAttribute());
            target = made.get();
        } else if (!m) {
            fail(line, QStringLiteral("неверные данные многострочного текста"));
        }
        const long long attachment = item(own, i, 1070, line).integer;
        // Other values leave the attachment as it was, where mtextBody clamps.
        if (attachment >= 1 && attachment <= 24)
            target->setAttachment(NcDbMText::AttachmentPoint(attachment));
        if (key == L"MTEXTATTRIBUTE") {
            target->setWidth(item(own, i, 1040, line).values[0]);
            const double h = item(own, i, 1041, line).values[0];
            if (h > 0)
                target->setTextHeight(h);
            // Used as radians already, unlike group 50.
            target->setRotation(item(own, i, 1042, line).values[0]);
            const XItem& loc = item(own, i, 1010, line);
            target->setLocation(NcGePoint3d(loc.values[0], loc.values[1], loc.values[2]));
        }
        target->setBackgroundFill(item(own, i, 1070, line).integer != 0);
        const double scale = item(own, i, 1040, line).values[0];
        if (scale >= 1 && scale <= 5)
            target->setBackgroundScaleFactor(scale);
        target->setUseBackgroundColor(item(own, i, 1070, line).integer != 0);
        // Hands the changed copy back to the attribute; without this the changes would go with
        // `made`.
        if (attribute)
            attribute->setMTextAttribute(target);
    }
}

} // namespace dxfread
