/*
 * Gives classes a run-time type: a descriptor links to its parent's, and isKindOf tests the one
 * from the object's virtual isA against the class asked for. A class names NCRX_DECLARE_MEMBERS in
 * its body and NCRX_DEFINE_MEMBERS in one source file.
 */
#pragma once

// Run-time class descriptors: what isKindOf and the typed opens test against.

class NcRxClass {
public:
    NcRxClass(const wchar_t* name, const NcRxClass* parent) : m_name(name), m_parent(parent) {}
    const wchar_t* name() const { return m_name; }
    const NcRxClass* myParent() const { return m_parent; }
    bool isDerivedFrom(const NcRxClass* other) const;

private:
    // Kept as a pointer, not copied: the text must outlive the descriptor, as a literal does.
    const wchar_t* m_name;
    const NcRxClass* m_parent;
};

// cast gives null for a null or unrelated object, and drops const from the result.
#define NCRX_DECLARE_MEMBERS(CLASS)                                  \
    static NcRxClass* desc();                                        \
    NcRxClass* isA() const override;                                 \
    static CLASS* cast(const NcRxObject* object)                     \
    {                                                                \
        return object && object->isKindOf(desc()) ? static_cast<CLASS*>(const_cast<NcRxObject*>(object)) : nullptr; \
    }

// Built on the first desc() call, parent first, so the order in which source files initialise does
// not matter.
#define NCRX_DEFINE_MEMBERS(CLASS, PARENT)                           \
    NcRxClass* CLASS::desc()                                         \
    {                                                                \
        static NcRxClass cls(L## #CLASS, PARENT::desc());            \
        return &cls;                                                 \
    }                                                                \
    NcRxClass* CLASS::isA() const { return desc(); }

class NcRxObject {
public:
    virtual ~NcRxObject() = default;
    static NcRxClass* desc();
    virtual NcRxClass* isA() const;
    bool isKindOf(const NcRxClass* cls) const { return isA()->isDerivedFrom(cls); }
};
