/*
 * Records each unlock and MDI-aware request with its handle, in call order, in one shared linker
 * and answers true.
 */
#include "dynlinker.h"

bool NcRxDynamicLinker::unlockApplication(void* appHandle)
{
    m_calls.push_back({Operation::UnlockApplication, appHandle});
    return true;
}

bool NcRxDynamicLinker::registerAppMDIAware(void* appHandle)
{
    m_calls.push_back({Operation::RegisterAppMDIAware, appHandle});
    return true;
}

NcRxDynamicLinker* GetDynamicLinker()
{
    static NcRxDynamicLinker linker;
    return &linker;
}
