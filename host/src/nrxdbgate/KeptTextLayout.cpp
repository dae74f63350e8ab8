// A text's layout kept as read: a multi-line attribute's embedded text, a multi-line text's line
// spacing and columns.

#include "NcDbKeptTextLayout.h"

#include "ForeignGroups.h"
#include "NcDbForeignOutline.h"
#include "NcDbObject.h"
#include "NcDbTexts.h"

#include <QString>

#include <algorithm>
#include <cmath>

using namespace foreigngroups;

namespace {

// The groups after the embedded object's "101" (up to the end of what the text keeps).
std::vector<NcDbForeignPair> embeddedGroups(const std::vector<NcDbForeignPair>& kept)
{
    // Only the first 101 counts. Without one the result is empty, which the callers take as no
    // embedded object, just as when nothing follows the 101.
    const auto start = std::find_if(kept.begin(), kept.end(), [](const NcDbForeignPair& p) { return p.code == 101; });
    if (start == kept.end())
        return {};
    return std::vector<NcDbForeignPair>(start + 1, kept.end());
}

bool isValue(const NcDbForeignPair& p, double* v)
{
    // A group of another kind leaves *v untouched, so callers set it beforehand. Numbers that are
    // infinite or NaN are refused here, which spares the callers that check.
    if (p.kind != NcDbForeignPair::Value)
        return false;
    bool ok = false;
    *v = valueOf(p, &ok);
    return ok && std::isfinite(*v);
}

} // namespace

std::unique_ptr<NcDbMText> ncdbEmbeddedMText(const NcDbText* text)
{
    return ncdbEmbeddedMText(text, ncdbKeptGroups(text));
}

std::unique_ptr<NcDbMText> ncdbEmbeddedMText(const NcDbText* text, const std::vector<NcDbForeignPair>& kept)
{
    // Only groups behind the 101 are read, since the same codes before it belong to the
    // single-line text itself.
    const std::vector<NcDbForeignPair> groups = embeddedGroups(kept);
    std::wstring contents;
    bool any = false;
    NcGePoint3d at;
    NcGeVector3d direction;
    double height = 0, width = 0;
    long long attachment = 1;
    for (const NcDbForeignPair& p : groups) {
        double v = 0;
        // Long contents come in several pieces; they are joined in the order they stand, whether
        // coded 1 or 3.
        if ((p.code == 1 || p.code == 3) && p.kind == NcDbForeignPair::Text) {
            contents += p.text;
            any = true;
        } else if (isValue(p, &v)) {
            switch (p.code) {
            case 10: at.x = v; break;
            case 20: at.y = v; break;
            case 30: at.z = v; break;
            case 11: direction.x = v; break;
            case 21: direction.y = v; break;
            case 40: height = v; break;
            case 41: width = v; break;
            case 71: attachment = (long long)v; break;
            default: break;
            }
        }
    }
    // Without a text group there is no embedded text to show. A group with an empty string still
    // counts and gives an empty multi-line text.
    if (!any)
        return nullptr;
    auto m = std::make_unique<NcDbMText>();
    // Only the paragraph mark \P becomes a line break; other formatting codes stay in the
    // contents.
    m->setContents(QString::fromStdWString(contents).replace(QLatin1String("\\P"), QLatin1String("\n")).toStdWString());
    m->setLocation(at);
    // A missing or non-positive height falls back to the attribute's own, while such a width
    // becomes 0.
    m->setTextHeight(height > 0 ? height : text->height());
    m->setWidth(width > 0 ? width : 0);
    // The nine attachment points are numbered 1 to 9; another number gives 1, so the cast stays
    // within them.
    m->setAttachment(NcDbMText::AttachmentPoint(attachment >= 1 && attachment <= 9 ? attachment : 1));
    // The angle comes from the direction vector, in radians: (0, 1) gives a quarter turn, about
    // 1.571. A zero vector has no angle, so the text's own rotation is used.
    m->setRotation(direction.x != 0 || direction.y != 0 ? std::atan2(direction.y, direction.x) : text->rotation());
    return m;
}

int ncdbTextMirror(const NcDbText* text)
{
    return ncdbTextMirror(ncdbKeptGroups(text));
}

int ncdbTextMirror(const std::vector<NcDbForeignPair>& kept)
{
    int mirror = 0;
    bool attributePart = false;
    for (const NcDbForeignPair& p : kept) {
        // Past the 101 a 71 is the embedded text's attachment, not a mirror flag, so reading must
        // stop here.
        if (p.code == 101)
            break;
        double v = 0;
        // Each 100 opens a new subclass part and decides anew whether a following 71 belongs to
        // the attribute, where it does not mean mirroring.
        if (p.code == 100 && p.kind == NcDbForeignPair::Text)
            attributePart = p.text == L"AcDbAttribute" || p.text == L"AcDbAttributeDefinition";
        else if (p.code == 71 && !attributePart && isValue(p, &v))
            mirror = int(v) & (2 | 4);
    }
    return mirror;
}

NcDbMTextSpacing ncdbMTextSpacing(const std::vector<NcDbForeignPair>& kept)
{
    NcDbMTextSpacing spacing;
    for (const NcDbForeignPair& p : kept) {
        // The embedded object uses 44 for its column width, which must not be read as a line
        // spacing factor.
        if (p.code == 101)
            break;
        double v = 0;
        // A factor outside 0.25 to 4 is ignored and the previous one stays.
        if (p.code == 44 && isValue(p, &v) && v >= 0.25 && v <= 4)
            spacing.factor = v;
        else if (p.code == 73 && isValue(p, &v))
            spacing.exact = v == 2;
    }
    return spacing;
}

namespace {

// The columns as files before R2018 give them, in the text's extended data of "ACAD": between
// "ACAD_MTEXT_COLUMN_INFO_BEGIN" and its end each property as its code (1070) then its value, the
// heights' count (50) followed by the heights; the height of all after
// "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" (46).
NcDbMTextColumns columnsOfExtendedData(const NcDbMText* mtext)
{
    NcDbMTextColumns columns;
    const NcDbObject::XDataList list = mtext->xDataItems();
    const std::vector<NcDbObject::XDataItem>& items = list.items();
    bool acad = false;
    std::wstring part;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NcDbObject::XDataItem& item = items[i];
        if (item.code == 1001) {
            // Each 1001 starts another application's items, so the part name is cleared lest it
            // carry over from the one before.
            acad = item.text == L"ACAD";
            part.clear();
            continue;
        }
        if (!acad)
            continue;
        if (item.code == 1000) {
            // The latest string names the part being read. An end mark therefore closes a part
            // simply by replacing its name, and needs no case of its own.
            part = item.text;
            continue;
        }
        if (item.code != 1070 || i + 1 >= items.size())
            continue;
        // Takes the value along with its code, so that a value such as 75 is not read as the next
        // property's code.
        const NcDbObject::XDataItem& value = items[++i];
        const double v = value.code == 1070 ? double(value.integer) : value.values[0];
        if (part == L"ACAD_MTEXT_COLUMN_INFO_BEGIN") {
            switch (item.integer) {
            case 75: columns.type = v == 1 || v == 2 ? int(v) : 0; break;
            case 76: columns.count = v >= 0 && v < 1000 ? int(v) : 0; break;
            case 48: columns.width = v; break;
            case 49: columns.gutter = v; break;
            case 50:
                // The count is only an upper limit: 3 followed by two reals reads two heights and
                // leaves the next item for the outer loop. Heights of zero or less are consumed
                // but not kept.
                for (long long k = 0; k < (long long)v && i + 1 < items.size() && items[i + 1].code == 1040; ++k)
                    if (items[++i].values[0] > 0)
                        columns.heights.push_back(items[i].values[0]);
                break;
            default: break;
            }
        } else if (part == L"ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" && item.integer == 46) {
            columns.height = v;
        }
    }
    return columns;
}

} // namespace

NcDbMTextColumns ncdbMTextColumns(const NcDbMText* mtext)
{
    return ncdbMTextColumns(mtext, ncdbKeptGroups(mtext));
}

NcDbMTextColumns ncdbMTextColumns(const NcDbMText* mtext, const std::vector<NcDbForeignPair>& kept)
{
    // Embedded groups take precedence: when there are some, the extended data is not looked at.
    const std::vector<NcDbForeignPair> embedded = embeddedGroups(kept);
    if (embedded.empty()) {
        NcDbMTextColumns columns = columnsOfExtendedData(mtext);
        // Written as a negation so that a NaN width also fails. The sum is finite only if all
        // three numbers are, a check the embedded groups get from isValue. Type 0 turns the
        // columns off but leaves the other fields as read.
        if (!(columns.width > 0) || columns.gutter < 0 || !std::isfinite(columns.width + columns.gutter + columns.height))
            columns.type = 0;
        return columns;
    }
    NcDbMTextColumns columns;
    double definedHeight = 0;
    for (const NcDbForeignPair& p : embedded) {
        double v = 0;
        if (!isValue(p, &v))
            continue;
        switch (p.code) {
        // Here 41 is the defined height, though ncdbEmbeddedMText reads the same code as a width.
        case 41: definedHeight = v; break;
        case 71: columns.type = v == 1 || v == 2 ? int(v) : 0; break;
        case 72: columns.count = v >= 0 && v < 1000 ? int(v) : 0; break;
        case 44: columns.width = v; break;
        case 45: columns.gutter = v; break;
        case 46: if (v > 0) columns.heights.push_back(v); break;
        default: break;
        }
    }
    columns.height = definedHeight;
    if (!(columns.width > 0) || columns.gutter < 0)
        columns.type = 0;
    return columns;
}
