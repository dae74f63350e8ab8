#pragma once

// Block references (inserts) with their attributes, and paper-space viewports.

#include "NcDbEvalVariant.h"
#include "NcDbObject.h"
#include "NcDbObjectIdList.h"

class NcDbAttribute;

class NcDbBlockReference : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbBlockReference)
    NCDB_DECLARE_CLONE(NcDbBlockReference)
    NcDbBlockReference() = default;
    NcDbBlockReference(const NcGePoint3d& position, NcDbObjectId blockTableRecord);

    NcDbObjectId blockTableRecord() const { return NcDbObjectId(m_block); }
    Nc::ErrorStatus setBlockTableRecord(NcDbObjectId id);
    NcGePoint3d position() const { return m_position; }
    Nc::ErrorStatus setPosition(const NcGePoint3d& p);
    double rotation() const { return m_turned ? m_turned->rotation : 0; }
    Nc::ErrorStatus setRotation(double angle);
    NcGeScale3d scaleFactors() const { return m_turned ? m_turned->scale : NcGeScale3d(); }
    Nc::ErrorStatus setScaleFactors(const NcGeScale3d& scale);
    NcGeVector3d normal() const { return m_turned ? m_turned->normal : NcGeVector3d::kZAxis; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& n);
    // Block coordinates to world: base point to position, then scale, rotation and normal.
    NcGeMatrix3d blockTransform() const;

    // Needs the reference in a database and open for write; the attribute is then open for write.
    Nc::ErrorStatus appendAttribute(NcDbObjectId& id, NcDbAttribute* attribute);
    Nc::ErrorStatus appendAttribute(NcDbAttribute* attribute);
    NcDbObjectIterator* attributeIterator() const;   // the caller deletes it
    const NcDbObjectIdList& attributeIds() const { return m_attributes; }

    // Moves, scales and turns the reference and its attributes.
    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

    // Dynamic property values that differ from the definition's defaults (NcDbDynBlockReference).
    struct DynValue {
        NcDbSharedName name;
        NcDbCompactVariant value;
    };
    // A reference's values, in one block with their count that copies of the reference (and
    // references read with the same values) share until one of them is changed: a drawing of a
    // million marks holds six at each.
    class DynValues {
    public:
        DynValues() = default;
        // A block of its own holding copies of these, with room for as many as given.
        DynValues(const DynValue* first, std::size_t count, std::size_t room = 0);
        DynValues(const DynValues& other) noexcept;
        DynValues& operator=(const DynValues& other) noexcept;
        ~DynValues() { release(); }

        const DynValue* data() const;
        const DynValue* begin() const { return data(); }
        const DynValue* end() const { return data() + size(); }
        std::size_t size() const;
        bool empty() const { return size() == 0; }
        // Sets the value of the property of this name in place: false where the block is shared
        // with others, or has no room for one more.
        bool set(const NcDbSharedName& name, const NcDbCompactVariant& value);

    private:
        struct Block;
        void release();
        Block* m_block = nullptr;
    };
    const DynValues& dynamicValues() const { return m_dynValues; }
    // Sets the value of the property of this name, in a block of the reference's own, made with
    // room for as many values as given (a reference usually gets a value for each property).
    void setDynamicValue(const NcDbSharedName& name, const NcDbCompactVariant& value, std::size_t room = 0);
    void clearDynamicValues() { m_dynValues = DynValues(); }
    // Internal: holds these values, in one block with `last` when it holds the same (a drawing's
    // references of one block mostly hold the same), else in one of their own that becomes `last`:
    // a reader fills one list for reference after reference, copied only where it differs, and
    // keeps `last` while it reads, so that nothing is shared past its drawing.
    void shareDynamicValues(const std::vector<DynValue>& values, DynValues& last);
    // Internal: room for as many attributes, as a reader expects them.
    void reserveAttributes(std::size_t count) { m_attributes.reserve(count); }

protected:
    void applyToSubents(int properties) override;
    void onErase(bool erasing) override;

private:
    NcDbBlockReference(const NcDbBlockReference& other);
    // What most references leave at its default (a drawing of a million marks has one at each):
    // held apart, once set.
    struct Turned {
        double rotation = 0;
        NcGeScale3d scale;
        NcGeVector3d normal = NcGeVector3d::kZAxis;
    };

    std::int64_t m_block = 0;
    NcGePoint3d m_position;
    std::unique_ptr<Turned> m_turned;
    NcDbObjectIdList m_attributes;
    DynValues m_dynValues;
};

// The copies a reference draws its block at: one, at its own place, for a plain reference; for an
// array of references (MINSERT) its columns and rows, as read with it, each copy moved by
// column * columnStep + row * rowStep in the world (the spacings along the reference's turned
// axes). An array of more than kNcDbMostArrayCopies copies is drawn as one.
struct NcDbArrayOfCopies {
    long long columns = 1, rows = 1;
    NcGeVector3d columnStep, rowStep;
    NcGeVector3d offset(long long column, long long row) const { return columnStep * double(column) + rowStep * double(row); }
    // The copies at the four corners, which hold the others between them.
    std::vector<NcGeVector3d> corners() const
    {
        return {offset(0, 0), offset(columns - 1, 0), offset(0, rows - 1), offset(columns - 1, rows - 1)};
    }
};
constexpr long long kNcDbMostArrayCopies = 100000;
NcDbArrayOfCopies ncdbArrayOf(const NcDbBlockReference* ref);

// Host-internal: while one lives on a thread, the entities of each block are measured once for
// all the references measured there, each reference then placing the same boxes; nothing may be
// changed meanwhile. The extents of a whole drawing take one, so that thousands of references to
// one block cost what their placements do.
class NcDbBlockExtentsPass {
public:
    NcDbBlockExtentsPass();
    ~NcDbBlockExtentsPass();
    NcDbBlockExtentsPass(const NcDbBlockExtentsPass&) = delete;
    NcDbBlockExtentsPass& operator=(const NcDbBlockExtentsPass&) = delete;
};

// A window of paper space onto model space.
class NcDbViewport : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbViewport)
    NCDB_DECLARE_CLONE(NcDbViewport)
    NcDbViewport() = default;

    NcGePoint3d centerPoint() const { return m_center; }
    void setCenterPoint(const NcGePoint3d& p) { m_center = p; }
    double width() const { return m_width; }
    void setWidth(double w) { m_width = w; }
    double height() const { return m_height; }
    void setHeight(double h) { m_height = h; }
    double viewHeight() const { return m_viewHeight; }
    void setViewHeight(double h) { m_viewHeight = h; }
    NcGePoint2d viewCenter() const { return m_viewCenter; }
    void setViewCenter(const NcGePoint2d& p) { m_viewCenter = p; }
    double twistAngle() const { return m_twist; }
    void setTwistAngle(double a) { m_twist = a; }
    NcGeVector3d viewDirection() const { return m_viewDirection; }
    void setViewDirection(const NcGeVector3d& v) { m_viewDirection = v; }
    NcGePoint3d viewTarget() const { return m_viewTarget; }
    void setViewTarget(const NcGePoint3d& p) { m_viewTarget = p; }
    // Paper units per model unit: height / view height.
    double customScale() const;
    Nc::ErrorStatus setCustomScale(double scale);
    bool isNonRectClipOn() const { return m_nonRectClip; }
    void setNonRectClipOn() { m_nonRectClip = true; }
    void setNonRectClipOff() { m_nonRectClip = false; }
    NcDbObjectId nonRectClipEntityId() const { return NcDbObjectId(m_clipEntity); }
    Nc::ErrorStatus setNonRectClipEntityId(NcDbObjectId id) { m_clipEntity = id.handle(); return Nc::eOk; }
    // The coordinate system saved with the viewport.
    void getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const;
    Nc::ErrorStatus setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis, const NcGeVector3d& yAxis);

    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

private:
    NcDbViewport(const NcDbViewport&) = default;
    NcGePoint3d m_center;
    double m_width = 0, m_height = 0, m_viewHeight = 0, m_twist = 0;
    NcGePoint2d m_viewCenter;
    NcGeVector3d m_viewDirection = NcGeVector3d::kZAxis;
    NcGePoint3d m_viewTarget;
    bool m_nonRectClip = false;
    std::int64_t m_clipEntity = 0;
    NcGePoint3d m_ucsOrigin;
    NcGeVector3d m_ucsX = NcGeVector3d::kXAxis, m_ucsY = NcGeVector3d::kYAxis;
};
