#include "rxobject.h"

NcRxClass::NcRxClass(const wchar_t* name, const NcRxClass* parent) : m_name(name), m_parent(parent) {}

bool NcRxClass::isDerivedFrom(const NcRxClass* other) const
{
    for (const NcRxClass* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

NcRxObject::~NcRxObject() = default;

NcRxClass* NcRxObject::desc()
{
    static NcRxClass cls(L"NcRxObject", nullptr);
    return &cls;
}

NcRxClass* NcRxObject::isA() const
{
    return desc();
}
