#pragma once

// The host's command stack: commands registered in groups under a global
// name ("_NAME") and a local name ("NAME"). Either name reaches the command,
// ignoring case, as on the host's command line.

#include "hostwindef.h"

#include <string>
#include <vector>

typedef void (*NcRxFunctionPtr)();
class NcEdUIContext;

// Command flags.
enum : int {
    NCRX_CMD_MODAL = 0,
    NCRX_CMD_TRANSPARENT = 1,
    NCRX_CMD_USEPICKSET = 2,
    NCRX_CMD_REDRAW = 4,
    // The command only adds entities to the drawing (it writes no rows or files of its own beside
    // them): what it added is one step that U takes back whole.
    NCRX_CMD_UNDO_ADDITIONS = 8,
};

class NcEdCommand {
public:
    const std::wstring& groupName() const { return m_group; }
    const std::wstring& globalName() const { return m_global; }
    const std::wstring& localName() const { return m_local; }
    int commandFlags() const { return m_flags; }
    NcRxFunctionPtr functionAddr() const { return m_function; }
    NcEdUIContext* UIContext() const { return m_uiContext; }
    int functionCode() const { return m_functionCode; }
    HINSTANCE resourceHandle() const { return m_resource; }

private:
    friend class NcEdCommandStack;
    std::wstring m_group, m_global, m_local;
    int m_flags = 0;
    NcRxFunctionPtr m_function = nullptr;
    NcEdUIContext* m_uiContext = nullptr;
    int m_functionCode = -1;
    HINSTANCE m_resource = nullptr;
};

class NcEdCommandStack {
public:
    // Results of the stack's operations (0 = done).
    enum Status : int { eOk = 0, eDuplicateName = 60, eInvalidInput = 61, eNotFound = 62 };

    NcEdCommandStack();
    ~NcEdCommandStack();
    NcEdCommandStack(const NcEdCommandStack&) = delete;
    NcEdCommandStack& operator=(const NcEdCommandStack&) = delete;

    // Refuses an empty group or name, a null function, or a name (global or
    // local) that any registered command already answers to.
    int addCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName,
                   int flags, NcRxFunctionPtr function, NcEdUIContext* uiContext = nullptr,
                   int functionCode = -1, HINSTANCE resource = nullptr,
                   NcEdCommand** returned = nullptr);
    int removeCmd(const wchar_t* group, const wchar_t* globalName);
    int removeGroup(const wchar_t* group);

    // The command answering to a global or local name (a leading "_" or "."
    // prefix as typed on the command line is understood), or null.
    const NcEdCommand* lookupCmd(const wchar_t* name) const;
    // The commands of a group in registration order.
    std::vector<const NcEdCommand*> commandsOfGroup(const wchar_t* group) const;
    // Every command, grouped by group in the order the groups were first used.
    std::vector<const NcEdCommand*> allCommands() const;

    // Runs the command's function synchronously; false when no command
    // answers to the name. The running command's name is kept meanwhile.
    bool invokeCommand(const wchar_t* name);
    // Local name of the command running now (innermost), or empty.
    std::wstring activeCommand() const;

private:
    struct Impl;
    Impl* d;
};

NcEdCommandStack* GetCommandStack();
