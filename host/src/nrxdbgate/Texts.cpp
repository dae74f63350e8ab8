#include "NcDbTexts.h"
#include "MatrixMoves.h"
#include "NcDbKeptTextLayout.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <cwchar>

NCRX_DEFINE_MEMBERS(NcDbText, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbMText, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbAttributeDefinition, NcDbText)
NCRX_DEFINE_MEMBERS(NcDbAttribute, NcDbText)

// A drawing of a million marks holds two attributes at each: the attribute's fields fill the room
// after the text's.
static_assert(sizeof(void*) != 8 || sizeof(NcDbAttribute) == 120, "an attribute's layout grew");

namespace {

// The same point to the last bit of each coordinate (what a save writes).
bool samePoint(const NcGePoint3d& a, const NcGePoint3d& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0
        && std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

// Rotation of a text's X direction after a transformation, in the plane of the new normal.
double transformedRotation(double rotation, const NcGeVector3d& normal, const NcGeMatrix3d& m, NcGeVector3d& newNormal,
                           double& scale)
{
    // A text in the drawing's plane that is only moved (an attribute placed from its definition in
    // an unturned block): the plane's matrices are the identity and the general way below comes
    // to the same numbers.
    if (normal.x == 0 && normal.y == 0 && normal.z == 1 && onlyMoves(m)) {
        const NcGeVector3d dir(std::cos(rotation), std::sin(rotation), 0);
        scale = dir.length();
        newNormal = normal;
        return std::atan2(dir.y, dir.x);
    }
    const NcGeMatrix3d toWorld = NcGeMatrix3d::planeToWorld(normal);
    const NcGeVector3d dir = toWorld * NcGeVector3d(std::cos(rotation), std::sin(rotation), 0);
    const NcGeVector3d newDir = m * dir;
    scale = newDir.length();
    newNormal = (m * normal).normal();
    const NcGeVector3d local = NcGeMatrix3d::worldToPlane(newNormal) * newDir;
    return std::atan2(local.y, local.x);
}

} // namespace

NcDbText::NcDbText(const NcGePoint3d& position, const wchar_t* text, double height, double rotation)
    : m_position(position), m_height(height), m_rotation(rotation),
      m_text(text ? std::wstring_view(text) : std::wstring_view())
{
}

NcDbText::NcDbText(const NcDbText& other)
    : NcDbEntity(other), m_position(other.m_position), m_height(other.m_height), m_rotation(other.m_rotation),
      m_rare(other.m_rare ? std::make_unique<Rare>(*other.m_rare) : nullptr), m_text(other.m_text),
      m_style(other.m_style), m_hmode(other.m_hmode), m_vmode(other.m_vmode)
{
}

Nc::ErrorStatus NcDbText::setPosition(const NcGePoint3d& p)
{
    if (!(m_rare && m_rare->alignmentApart) && !samePoint(p, m_position))
        holdAlignmentApart(m_position);
    m_position = p;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbText::setAlignmentPoint(const NcGePoint3d& p)
{
    if (!samePoint(p, m_position)) {
        holdAlignmentApart(p);
    } else if (m_rare && m_rare->alignmentApart) {
        m_rare->alignmentApart = false;
        m_rare->alignment = NcGePoint3d::kOrigin;
        // What moving the position before the alignment point held apart goes again with it.
        static const Rare defaults;
        const auto same = [&](const auto field) {
            return std::memcmp(&(defaults.*field), &((*m_rare).*field), sizeof(defaults.*field)) == 0;
        };
        if (same(&Rare::widthFactor) && same(&Rare::oblique) && same(&Rare::thickness) && same(&Rare::normal))
            m_rare.reset();
    }
    return Nc::eOk;
}

void NcDbText::placeInternal(const NcGePoint3d& position, const NcGePoint3d& alignment)
{
    m_position = position;
    setAlignmentPoint(alignment);
}

void NcDbText::holdAlignmentApart(const NcGePoint3d& alignment)
{
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    m_rare->alignment = alignment;
    m_rare->alignmentApart = true;
}

Nc::ErrorStatus NcDbText::setHeight(double h)
{
    if (!(h > 0))
        return Nc::eInvalidInput;
    m_height = h;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbText::setTextString(std::wstring_view text)
{
    m_text.assign(text);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbText::transformBy(const NcGeMatrix3d& m)
{
    double scale = 1;
    NcGeVector3d n;
    m_rotation = transformedRotation(m_rotation, normal(), m, n, scale);
    setNormal(n);
    m_position.transformBy(m);
    if (m_rare && m_rare->alignmentApart)   // else moved alike with the position
        m_rare->alignment.transformBy(m);
    m_height *= scale;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbText::getGeomExtents(NcDbExtents& e) const
{
    // An estimate: average glyph width of 0.7 of the height, the box placed as the alignment
    // places the text about its anchor (an aligned or fitted text from its position on), and
    // mirrored about it as its mirror flags say (backward: before it; upside down: below it).
    e = NcDbExtents();
    const double w = m_height * 0.7 * widthFactor() * double(textString().size());
    const NcDb::TextHorzMode h = horizontalMode();
    const bool spanned = h == NcDb::kTextAlign || h == NcDb::kTextFit;
    double along = spanned || h == NcDb::kTextLeft ? 0 : h == NcDb::kTextRight ? -w : -w / 2;
    const NcDb::TextVertMode v = verticalMode();
    double up = spanned ? 0 : h == NcDb::kTextMid || v == NcDb::kTextVertMid ? -m_height / 2
              : v == NcDb::kTextTop ? -m_height : 0;
    const int mirror = ncdbTextMirror(this);
    if (mirror & 2)
        along = -along - w;
    if (mirror & 4)
        up = -up - m_height;
    const NcGeVector3d across(std::cos(m_rotation), std::sin(m_rotation), 0), upward(-std::sin(m_rotation), std::cos(m_rotation), 0);
    const NcGePoint3d p = (spanned ? m_position : anchorPoint()) + across * along + upward * up;
    const NcGeVector3d dx = across * w;
    const NcGeVector3d dy = upward * m_height;
    e.addPoint(p);
    e.addPoint(p + dx);
    e.addPoint(p + dy);
    e.addPoint(p + dx + dy);
    if (spanned && !mirror)
        e.addPoint(alignmentPoint() + dy);
    return Nc::eOk;
}

NcDbMText::AttachmentPoint NcDbMText::attachmentOf(NcDb::TextHorzMode h, NcDb::TextVertMode v)
{
    static const AttachmentPoint table[4][6] = {
        // left, center, right, aligned, middle, fit
        {kBaseLeft, kBaseCenter, kBaseRight, kBaseAlign, kBaseMid, kBaseFit},            // baseline
        {kBottomLeft, kBottomCenter, kBottomRight, kBottomAlign, kBottomMid, kBottomFit},  // bottom
        {kMiddleLeft, kMiddleCenter, kMiddleRight, kMiddleAlign, kMiddleMid, kMiddleFit},  // middle
        {kTopLeft, kTopCenter, kTopRight, kTopAlign, kTopMid, kTopFit},                    // top
    };
    const int hi = (h >= 0 && h <= 5) ? int(h) : 0;
    const int vi = (v >= 0 && v <= 3) ? int(v) : 0;
    return table[vi][hi];
}

Nc::ErrorStatus NcDbMText::setTextHeight(double h)
{
    if (!(h > 0))
        return Nc::eInvalidInput;
    m_height = h;
    return Nc::eOk;
}

int NcDbMText::setContents(std::wstring_view text)
{
    m_contents = text;
    return int(m_contents.size());
}

Nc::ErrorStatus NcDbMText::setBackgroundScaleFactor(double s)
{
    if (s < 1.0 || s > 5.0)
        return Nc::eInvalidInput;
    m_bgScale = s;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbMText::transformBy(const NcGeMatrix3d& m)
{
    double scale = 1;
    NcGeVector3d n;
    m_rotation = transformedRotation(m_rotation, m_normal, m, n, scale);
    m_normal = n;
    m_location.transformBy(m);
    m_height *= scale;
    m_width *= scale;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbMText::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    // Its lines as the view lays them out, estimated: each paragraph ("\n", "\N") wrapped at the
    // width, characters 0.7 of the height wide, lines 1.667 of it apart.
    std::size_t lines = 0, widest = 0;
    for (std::size_t from = 0; from <= m_contents.size();) {
        std::size_t end = from;
        while (end < m_contents.size() && m_contents[end] != L'\n'
               && !(m_contents[end] == L'\\' && end + 1 < m_contents.size() && m_contents[end + 1] == L'N'))
            ++end;
        const std::size_t length = end - from;
        widest = std::max(widest, length);
        lines += m_width > 0 ? std::max<std::size_t>(1, std::size_t(std::ceil(m_height * 0.7 * double(length) / m_width))) : 1;
        from = end + (end < m_contents.size() && m_contents[end] == L'\\' ? 2 : 1);
    }
    double w = m_width > 0 ? m_width : m_height * 0.7 * double(widest);
    // Columns side by side, as many as it says it has.
    const NcDbMTextColumns columns = ncdbMTextColumns(this);
    if (columns.type != 0 && columns.count > 1)
        w = columns.count * columns.width + (columns.count - 1) * columns.gutter;
    const double total = m_height + m_height * 1.667 * double(lines - 1);
    // The box placed about its location as the attachment says (left, centre or right by its
    // column; top, middle or bottom by its row; those beyond 9 as the view places them), turned
    // by its rotation.
    const int a = int(m_attachment);
    const int column = a >= 1 && a <= 9 ? (a - 1) % 3 : 0;
    const int row = a >= 1 && a <= 9 ? (a - 1) / 3 : (a == 16 || a == 20 || a == 24 ? 0 : a == 15 || a == 19 || a == 23 ? 1 : 2);
    const double left = column == 0 ? 0 : column == 1 ? -w / 2 : -w;
    const double top = row == 0 ? 0 : row == 1 ? total / 2 : total;
    const NcGeVector3d across(std::cos(m_rotation), std::sin(m_rotation), 0), up(-std::sin(m_rotation), std::cos(m_rotation), 0);
    for (const double x : {left, left + w})
        for (const double y : {top, top - total})
            e.addPoint(m_location + across * x + up * y);
    return Nc::eOk;
}

// ---------------------------------------------------------------- attribute definitions and attributes

NcDbAttributeDefinition::NcDbAttributeDefinition(const NcGePoint3d& position, const wchar_t* text, const wchar_t* tag,
                                                 const wchar_t* prompt, double height)
    : NcDbText(position, text, height), m_tag(tag ? tag : L""), m_prompt(prompt ? prompt : L"")
{
}

Nc::ErrorStatus NcDbAttributeDefinition::setTag(const wchar_t* tag)
{
    if (!tag || !*tag || std::wcschr(tag, L' '))
        return Nc::eInvalidInput;
    m_tag = tag;
    return Nc::eOk;
}

NcDbAttribute::NcDbAttribute(const NcGePoint3d& position, const wchar_t* text, const wchar_t* tag, double height)
    : NcDbText(position, text, height), m_invisible(false), m_constant(false), m_mtextApart(false),
      m_tag(tag ? tag : L"")
{
}

NcDbAttribute::NcDbAttribute(const NcDbAttribute& other)
    : NcDbText(other), m_invisible(other.m_invisible), m_constant(other.m_constant), m_mtextApart(false),
      m_fieldLength(other.m_fieldLength), m_tag(other.m_tag)
{
    if (const NcDbMText* mtext = other.mtext())
        holdMText(std::unique_ptr<NcDbMText>(static_cast<NcDbMText*>(mtext->clone())));
}

NcDbAttribute::~NcDbAttribute()
{
    if (m_mtextApart)
        holdMText(nullptr);
}

namespace {

// The multi-line texts of attributes, by attribute (see NcDbAttribute::holdMText). Never
// destroyed: attributes that live until the process ends may still go after it.
struct MTextsApart {
    std::mutex lock;
    std::unordered_map<const NcDbAttribute*, std::unique_ptr<NcDbMText>> held;
};

MTextsApart& mtextsApart()
{
    static auto* apart = new MTextsApart;
    return *apart;
}

} // namespace

NcDbMText* NcDbAttribute::mtextApart() const
{
    MTextsApart& a = mtextsApart();
    std::lock_guard<std::mutex> guard(a.lock);
    const auto it = a.held.find(this);
    return it == a.held.end() ? nullptr : it->second.get();
}

void NcDbAttribute::holdMText(std::unique_ptr<NcDbMText> mtext)
{
    const bool holding = mtext != nullptr;
    std::unique_ptr<NcDbMText> dropped;   // destroyed after the lock is given back
    {
        MTextsApart& a = mtextsApart();
        std::lock_guard<std::mutex> guard(a.lock);
        if (mtext) {
            std::unique_ptr<NcDbMText>& place = a.held[this];
            dropped = std::move(place);
            place = std::move(mtext);
        } else if (const auto it = a.held.find(this); it != a.held.end()) {
            dropped = std::move(it->second);
            a.held.erase(it);
        }
    }
    m_mtextApart = holding;
}

Nc::ErrorStatus NcDbAttribute::setTag(const wchar_t* tag)
{
    if (!tag || !*tag || std::wcschr(tag, L' '))
        return Nc::eInvalidInput;
    m_tag = tag;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbAttribute::setAttributeFromBlock(const NcDbAttributeDefinition* def, const NcGeMatrix3d& xform)
{
    if (!def)
        return Nc::eNullObjectPointer;
    placeInternal(def->position(), def->alignmentPoint());
    setHeight(def->height());
    setRotation(def->rotation());
    setWidthFactor(def->widthFactor());
    setOblique(def->oblique());
    setNormal(def->normal());
    setThickness(def->thickness());
    setHorizontalMode(def->horizontalMode());
    setVerticalMode(def->verticalMode());
    takeTextStyle(*def);
    NcDbText::setTextString(def->textString());
    m_tag = def->tag();
    m_invisible = def->isInvisible();
    m_constant = def->isConstant();
    m_fieldLength = def->fieldLength();
    if (m_mtextApart)
        holdMText(nullptr);
    return transformBy(xform);
}

std::wstring NcDbAttribute::textString() const
{
    const NcDbMText* held = mtext();
    return held ? held->contents() : NcDbText::textString();
}

Nc::ErrorStatus NcDbAttribute::setTextString(std::wstring_view text)
{
    if (NcDbMText* held = mtext())
        held->setContents(text);
    return NcDbText::setTextString(text);
}

Nc::ErrorStatus NcDbAttribute::convertIntoMTextAttribute(bool on)
{
    if (!on) {
        if (const NcDbMText* held = mtext()) {
            NcDbText::setTextString(held->contents());
            holdMText(nullptr);
        }
        return Nc::eOk;
    }
    if (m_mtextApart)
        return Nc::eOk;
    auto made = std::make_unique<NcDbMText>();
    made->setPropertiesFrom(this, false);
    made->setLocation(anchorPoint());
    made->setNormal(normal());
    made->setRotation(rotation());
    made->setTextHeight(height());
    made->setContents(NcDbText::textString());
    made->setAttachment(NcDbMText::attachmentOf(horizontalMode(), verticalMode()));
    made->setTextStyleName(textStyleName().c_str());
    holdMText(std::move(made));
    return Nc::eOk;
}

NcDbMText* NcDbAttribute::getMTextAttribute() const
{
    const NcDbMText* held = mtext();
    return held ? static_cast<NcDbMText*>(held->clone()) : nullptr;
}

Nc::ErrorStatus NcDbAttribute::setMTextAttribute(const NcDbMText* mtext)
{
    if (!mtext)
        return Nc::eNullObjectPointer;
    holdMText(std::unique_ptr<NcDbMText>(static_cast<NcDbMText*>(mtext->clone())));
    NcDbText::setTextString(mtext->contents());
    return Nc::eOk;
}

Nc::ErrorStatus NcDbAttribute::transformBy(const NcGeMatrix3d& m)
{
    if (NcDbMText* held = mtext())
        held->transformBy(m);
    return NcDbText::transformBy(m);
}

Nc::ErrorStatus NcDbAttribute::getGeomExtents(NcDbExtents& e) const
{
    if (const NcDbMText* held = mtext())
        return held->getGeomExtents(e);
    if (const std::unique_ptr<NcDbMText> embedded = ncdbEmbeddedMText(this))   // of several lines, as read
        return embedded->getGeomExtents(e);
    return NcDbText::getGeomExtents(e);
}
