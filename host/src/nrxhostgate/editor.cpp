/*
 * Keeps the editor's reactors and tells them when the pickfirst selection is modified. One shared
 * NcEditor holds bare pointers in order of adding, each at most once.
 */
#include "editorreactor.h"

#include <algorithm>

NCRX_DEFINE_MEMBERS(NcRxEventReactor, NcRxObject)
NCRX_DEFINE_MEMBERS(NcEditorReactor, NcRxEventReactor)
NCRX_DEFINE_MEMBERS(NcEditorReactor2, NcEditorReactor)

NcEditor* NcEditor::instance()
{
    static NcEditor editor;
    return &editor;
}

void NcEditor::addReactor(NcEditorReactor* reactor)
{
    if (reactor && !hasReactor(reactor))
        m_reactors.push_back(reactor);
}

void NcEditor::removeReactor(NcEditorReactor* reactor)
{
    m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}

bool NcEditor::hasReactor(const NcEditorReactor* reactor) const
{
    return std::find(m_reactors.begin(), m_reactors.end(), reactor) != m_reactors.end();
}

void NcEditor::firePickfirstModified()
{
    // A callback may change the list, so the loop runs over a copy: a reactor removed meanwhile is
    // skipped, one added waits for the next round.
    const std::vector<NcEditorReactor*> round = m_reactors;
    for (NcEditorReactor* reactor : round) {
        if (!hasReactor(reactor))
            continue;
        if (auto* r2 = NcEditorReactor2::cast(reactor))
            r2->pickfirstModified();
    }
}
