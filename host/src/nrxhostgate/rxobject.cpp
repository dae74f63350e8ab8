// NcRxClass and NcRxObject for the editor reactors. The drawing database
// defines the same two classes; where both are present, this file goes and
// rxobject.h includes the drawing database's NcRxObject.h instead.

#include "rxobject.h"

bool NcRxClass::isDerivedFrom(const NcRxClass* other) const
{
    for (const NcRxClass* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

NcRxClass* NcRxObject::desc()
{
    static NcRxClass cls(L"NcRxObject", nullptr);
    return &cls;
}

NcRxClass* NcRxObject::isA() const
{
    return desc();
}
