#pragma once

// Editor reactors: objects the host notifies of editor events. The only
// notification is a change of the active document's pick-first set.

#include "rxobject.h"

#include <vector>

class NcRxEventReactor : public NcRxObject {
public:
    NCRX_DECLARE_MEMBERS(NcRxEventReactor);
};

class NcEditorReactor : public NcRxEventReactor {
public:
    NCRX_DECLARE_MEMBERS(NcEditorReactor);
};

class NcEditorReactor2 : public NcEditorReactor {
public:
    NCRX_DECLARE_MEMBERS(NcEditorReactor2);
    // Called after the pick-first set of the active document changed.
    virtual void pickfirstModified() {}
};

class NcEditor {
public:
    static NcEditor* instance();

    // Adding a reactor twice keeps one entry; removing an unknown one does nothing.
    void addReactor(NcEditorReactor* reactor);
    void removeReactor(NcEditorReactor* reactor);

    const std::vector<NcEditorReactor*>& reactors() const { return m_reactors; }
    bool hasReactor(const NcEditorReactor* reactor) const;

    // For the drawing side of the host (and tests): calls pickfirstModified on
    // every added NcEditorReactor2, in the order they were added. A reactor
    // removed during the round is not called afterwards.
    void firePickfirstModified();

private:
    std::vector<NcEditorReactor*> m_reactors;
};
