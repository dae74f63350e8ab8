#pragma once

// Texts: single-line texts, multi-line texts, attribute definitions and attributes.

#include "NcDbCompactText.h"
#include "NcDbHeldApart.h"
#include "NcDbObject.h"
#include "NcDbSharedName.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

class NcDbText : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbText)
    NCDB_DECLARE_CLONE(NcDbText)
    NcDbText() = default;
    NcDbText(const NcGePoint3d& position, const wchar_t* text, double height = 2.5, double rotation = 0.0);

    NcGePoint3d position() const { return m_position; }
    // The alignment point stays where it is.
    Nc::ErrorStatus setPosition(const NcGePoint3d& p);
    // Where a text of any justification but left/baseline is placed.
    NcGePoint3d alignmentPoint() const { return m_rare && m_rare->alignmentApart ? m_rare->alignment : m_position; }
    Nc::ErrorStatus setAlignmentPoint(const NcGePoint3d& p);
    // Internal: the position and the alignment point at once, as a reader gives them (setPosition
    // first would hold the old alignment point apart).
    void placeInternal(const NcGePoint3d& position, const NcGePoint3d& alignment);
    bool isDefaultAlignment() const { return m_hmode == NcDb::kTextLeft && m_vmode == NcDb::kTextBase; }
    double height() const { return m_height; }
    Nc::ErrorStatus setHeight(double h);
    double rotation() const { return m_rotation; }
    Nc::ErrorStatus setRotation(double r) { m_rotation = r; return Nc::eOk; }
    double widthFactor() const { return m_rare ? m_rare->widthFactor : 1; }
    Nc::ErrorStatus setWidthFactor(double w) { setHeldApart(m_rare, &Rare::widthFactor, w); return Nc::eOk; }
    double oblique() const { return m_rare ? m_rare->oblique : 0; }
    Nc::ErrorStatus setOblique(double o) { setHeldApart(m_rare, &Rare::oblique, o); return Nc::eOk; }
    NcGeVector3d normal() const { return m_rare ? m_rare->normal : NcGeVector3d::kZAxis; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& n) { setHeldApart(m_rare, &Rare::normal, n); return Nc::eOk; }
    double thickness() const { return m_rare ? m_rare->thickness : 0; }
    Nc::ErrorStatus setThickness(double t) { setHeldApart(m_rare, &Rare::thickness, t); return Nc::eOk; }
    virtual std::wstring textString() const { return m_text.str(); }
    // NcDbText::textString() into out, whose room is used again (a writer going through many texts).
    void copyTextStringTo(std::wstring& out) const { m_text.copyTo(out); }
    // The text up to its first nul character, as a C string ends.
    Nc::ErrorStatus setTextString(const wchar_t* text) { return setTextString(text ? std::wstring_view(text) : std::wstring_view()); }
    // The whole text, nul characters inside it included (a file may hold them, and gets them back).
    virtual Nc::ErrorStatus setTextString(std::wstring_view text);
    NcDb::TextHorzMode horizontalMode() const { return NcDb::TextHorzMode(m_hmode); }
    Nc::ErrorStatus setHorizontalMode(NcDb::TextHorzMode mode) { m_hmode = std::uint8_t(mode); return Nc::eOk; }
    NcDb::TextVertMode verticalMode() const { return NcDb::TextVertMode(m_vmode); }
    Nc::ErrorStatus setVerticalMode(NcDb::TextVertMode mode) { m_vmode = std::uint8_t(mode); return Nc::eOk; }
    // The standard style is kept as an empty name: most texts use it.
    std::wstring textStyleName() const { return m_style.empty() ? std::wstring(L"Standard") : m_style.str(); }
    void setTextStyleName(const wchar_t* name) { m_style = name && std::wcscmp(name, L"Standard") != 0 ? name : L""; }
    // The style's name as held, without a copy: empty for the standard style.
    const std::wstring& textStyleHeld() const { return m_style.str(); }

    // The point the text hangs on: the alignment point for justified texts, else the position.
    NcGePoint3d anchorPoint() const { return isDefaultAlignment() ? m_position : alignmentPoint(); }
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

protected:
    NcDbText(const NcDbText& other);
    // setTextStyleName(other.textStyleName().c_str()) without looking the name up again.
    void takeTextStyle(const NcDbText& other) { m_style = other.m_style; }

private:
    // What most texts leave at its default (a drawing of a million marks has two attributes at
    // each): held apart, once set.
    struct Rare {
        double widthFactor = 1, oblique = 0, thickness = 0;
        NcGeVector3d normal = NcGeVector3d::kZAxis;
        // The alignment point where it is not the position to its last bit (most texts are aligned
        // at their position).
        NcGePoint3d alignment;
        bool alignmentApart = false;
    };
    void holdAlignmentApart(const NcGePoint3d& alignment);
    NcGePoint3d m_position;
    double m_height = 2.5, m_rotation = 0;
    std::unique_ptr<Rare> m_rare;
    NcDbCompactText m_text;
    // The style's name and the modes (a few values each) last: they leave two bytes of their word
    // free, where an attribute's flags go (see NcDbAttribute).
    NcDbSharedName m_style;
    std::uint8_t m_hmode = NcDb::kTextLeft;
    std::uint8_t m_vmode = NcDb::kTextBase;
};

class NcDbMText : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbMText)
    NCDB_DECLARE_CLONE(NcDbMText)
    NcDbMText() = default;

    enum AttachmentPoint {
        kTopLeft = 1, kTopCenter = 2, kTopRight = 3,
        kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
        kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9,
        kBaseLeft = 10, kBaseCenter = 11, kBaseRight = 12,
        kBaseAlign = 13, kBottomAlign = 14, kMiddleAlign = 15, kTopAlign = 16,
        kBaseFit = 17, kBottomFit = 18, kMiddleFit = 19, kTopFit = 20,
        kBaseMid = 21, kBottomMid = 22, kMiddleMid = 23, kTopMid = 24,
    };
    // The attachment of a single-line text of these modes.
    static AttachmentPoint attachmentOf(NcDb::TextHorzMode h, NcDb::TextVertMode v);

    NcGePoint3d location() const { return m_location; }
    Nc::ErrorStatus setLocation(const NcGePoint3d& p) { m_location = p; return Nc::eOk; }
    NcGeVector3d normal() const { return m_normal; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& n) { m_normal = n; return Nc::eOk; }
    double rotation() const { return m_rotation; }
    Nc::ErrorStatus setRotation(double r) { m_rotation = r; return Nc::eOk; }
    double width() const { return m_width; }
    Nc::ErrorStatus setWidth(double w) { m_width = w; return Nc::eOk; }
    double textHeight() const { return m_height; }
    Nc::ErrorStatus setTextHeight(double h);
    std::wstring contents() const { return m_contents; }
    // Up to the first nul character, or the whole text (nul characters included) where given as a view.
    int setContents(const wchar_t* text) { return setContents(text ? std::wstring_view(text) : std::wstring_view()); }
    int setContents(std::wstring_view text);
    AttachmentPoint attachment() const { return m_attachment; }
    Nc::ErrorStatus setAttachment(AttachmentPoint a) { m_attachment = a; return Nc::eOk; }
    bool backgroundFillOn() const { return m_bgFill; }
    Nc::ErrorStatus setBackgroundFill(bool on) { m_bgFill = on; return Nc::eOk; }
    double backgroundScaleFactor() const { return m_bgScale; }
    Nc::ErrorStatus setBackgroundScaleFactor(double s);
    bool useBackgroundColorOn() const { return m_bgUseDrawingColor; }
    Nc::ErrorStatus setUseBackgroundColor(bool on) { m_bgUseDrawingColor = on; return Nc::eOk; }
    // The standard style is kept as an empty name: most texts use it.
    std::wstring textStyleName() const { return m_style.empty() ? std::wstring(L"Standard") : m_style.str(); }
    void setTextStyleName(const wchar_t* name) { m_style = name && std::wcscmp(name, L"Standard") != 0 ? name : L""; }

    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    NcDbMText(const NcDbMText&) = default;
    NcGePoint3d m_location;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
    double m_rotation = 0, m_width = 0, m_height = 2.5, m_bgScale = 1.5;
    std::wstring m_contents;
    AttachmentPoint m_attachment = kTopLeft;
    bool m_bgFill = false, m_bgUseDrawingColor = false;
    NcDbSharedName m_style;
};

class NcDbAttributeDefinition : public NcDbText {
public:
    NCRX_DECLARE_MEMBERS(NcDbAttributeDefinition)
    NCDB_DECLARE_CLONE(NcDbAttributeDefinition)
    NcDbAttributeDefinition() = default;
    NcDbAttributeDefinition(const NcGePoint3d& position, const wchar_t* text, const wchar_t* tag,
                            const wchar_t* prompt, double height = 2.5);

    std::wstring tag() const { return m_tag; }
    Nc::ErrorStatus setTag(const wchar_t* tag);   // refuses empty tags and tags with blanks
    std::wstring prompt() const { return m_prompt; }
    Nc::ErrorStatus setPrompt(const wchar_t* prompt) { m_prompt = prompt ? prompt : L""; return Nc::eOk; }
    // The whole prompt, nul characters inside it included.
    Nc::ErrorStatus setPrompt(std::wstring_view prompt) { m_prompt = prompt; return Nc::eOk; }
    bool isConstant() const { return m_constant; }
    void setConstant(bool on) { m_constant = on; }
    bool isInvisible() const { return m_invisible; }
    void setInvisible(bool on) { m_invisible = on; }
    bool isVerifiable() const { return m_verify; }
    void setVerifiable(bool on) { m_verify = on; }
    bool isPreset() const { return m_preset; }
    void setPreset(bool on) { m_preset = on; }
    int fieldLength() const { return m_fieldLength; }
    void setFieldLength(int length) { m_fieldLength = length; }

private:
    NcDbAttributeDefinition(const NcDbAttributeDefinition&) = default;
    NcDbSharedName m_tag;
    std::wstring m_prompt;
    bool m_constant = false, m_invisible = false, m_verify = false, m_preset = false;
    int m_fieldLength = 0;
};

class NcDbAttribute : public NcDbText {
public:
    NCRX_DECLARE_MEMBERS(NcDbAttribute)
    NCDB_DECLARE_CLONE(NcDbAttribute)
    NcDbAttribute() : m_invisible(false), m_constant(false), m_mtextApart(false) {}
    NcDbAttribute(const NcGePoint3d& position, const wchar_t* text, const wchar_t* tag, double height = 2.5);
    ~NcDbAttribute() override;

    std::wstring tag() const { return m_tag; }
    Nc::ErrorStatus setTag(const wchar_t* tag);
    bool isInvisible() const { return m_invisible; }
    Nc::ErrorStatus setInvisible(bool on) { m_invisible = on; return Nc::eOk; }
    bool isConstant() const { return m_constant; }
    int fieldLength() const { return m_fieldLength; }
    Nc::ErrorStatus setFieldLength(int length) { m_fieldLength = length; return Nc::eOk; }

    // Text, placement and modes of the definition, placed by the reference's block transform.
    Nc::ErrorStatus setAttributeFromBlock(const NcDbAttributeDefinition* definition, const NcGeMatrix3d& blockTransform);

    std::wstring textString() const override;
    using NcDbText::setTextString;
    Nc::ErrorStatus setTextString(std::wstring_view text) override;

    // Multi-line attributes keep their text in a multi-line text object.
    bool isMTextAttribute() const { return m_mtextApart; }
    Nc::ErrorStatus convertIntoMTextAttribute(bool on = true);
    NcDbMText* getMTextAttribute() const;   // a copy that belongs to the caller
    Nc::ErrorStatus setMTextAttribute(const NcDbMText* mtext);
    Nc::ErrorStatus updateMTextAttribute() { return Nc::eOk; }

    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    NcDbAttribute(const NcDbAttribute& other);
    // The multi-line text, held apart (few attributes have one): null for none.
    NcDbMText* mtext() const { return m_mtextApart ? mtextApart() : nullptr; }
    NcDbMText* mtextApart() const;
    void holdMText(std::unique_ptr<NcDbMText> mtext);

    // The flags first: they take the two bytes after NcDbText's last field (a drawing of a million
    // marks holds two attributes at each).
    bool m_invisible : 1;
    bool m_constant : 1;
    bool m_mtextApart : 1;   // a multi-line text is held apart (see holdMText)
    int m_fieldLength = 0;
    NcDbSharedName m_tag;
};
