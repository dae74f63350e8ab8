#pragma once

// Run-time class descriptors and the root object class of the host's SDK.
// A class declares its descriptor with NCRX_DECLARE_MEMBERS in its body and
// defines it with NCRX_DEFINE_MEMBERS(Class, Parent) in one source file.

class NcRxClass {
public:
    NcRxClass(const wchar_t* name, const NcRxClass* parent);
    NcRxClass(const NcRxClass&) = delete;
    NcRxClass& operator=(const NcRxClass&) = delete;

    const wchar_t* name() const { return m_name; }
    const NcRxClass* myParent() const { return m_parent; }
    // True for this class and every class derived from it.
    bool isDerivedFrom(const NcRxClass* other) const;

private:
    const wchar_t* m_name;
    const NcRxClass* m_parent;
};

class NcRxObject {
public:
    virtual ~NcRxObject();

    static NcRxClass* desc();
    virtual NcRxClass* isA() const;
    bool isKindOf(const NcRxClass* cls) const { return isA()->isDerivedFrom(cls); }

    // Null when obj is null or not of the class T (T must declare its members).
    template <class T>
    static T* cast(NcRxObject* obj) { return obj && obj->isKindOf(T::desc()) ? static_cast<T*>(obj) : nullptr; }
};

#define NCRX_DECLARE_MEMBERS(CLASS) \
    static NcRxClass* desc();       \
    NcRxClass* isA() const override

#define NCRX_DEFINE_MEMBERS(CLASS, PARENT)               \
    NcRxClass* CLASS::desc()                             \
    {                                                    \
        static NcRxClass cls(L## #CLASS, PARENT::desc()); \
        return &cls;                                     \
    }                                                    \
    NcRxClass* CLASS::isA() const { return CLASS::desc(); }
