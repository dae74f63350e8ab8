#pragma once

// The host's dynamic linker: the operations a module calls on load. Each call
// is recorded in order so that tests can check the sequence.

#include <vector>

class NcRxDynamicLinker {
public:
    enum class Operation { UnlockApplication, RegisterAppMDIAware };
    struct Call {
        Operation operation;
        void* appHandle;
    };

    bool unlockApplication(void* appHandle);
    bool registerAppMDIAware(void* appHandle);

    const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
};

NcRxDynamicLinker* GetDynamicLinker();
