/*
 * Keeps the registered commands and runs them by name. The vector owns the commands in
 * registration order, while a map leads from upper-case global and local names to the same
 * objects, so adding and removing must keep the two in step. A typed name goes through
 * lookupCmd(), which also tries it without its prefixes, and invokeCommand() then calls the
 * function found. The names of running commands form a stack, whose top is the active command.
 */
#include "edcommandstack.h"

#include <QString>

#include <algorithm>
#include <map>
#include <memory>

namespace {

QString key(const std::wstring& name)
{
    return QString::fromStdWString(name).toUpper();
}

} // namespace

struct NcEdCommandStack::Impl {
    std::vector<std::unique_ptr<NcEdCommand>> commands; // registration order
    std::map<QString, NcEdCommand*> byName;            // global and local names, upper case
    std::vector<std::wstring> running;

    void index(NcEdCommand* c)
    {
        byName[key(c->globalName())] = c;
        byName[key(c->localName())] = c;
    }
    // Must run while the command is still alive, since it reads its names. An entry goes only if
    // it points to this command; when both names are equal, the second pass finds nothing.
    void unindex(const NcEdCommand* c)
    {
        for (const QString& name : {key(c->globalName()), key(c->localName())}) {
            auto it = byName.find(name);
            if (it != byName.end() && it->second == c)
                byName.erase(it);
        }
    }
};

NcEdCommandStack::NcEdCommandStack() : d(new Impl) {}

NcEdCommandStack::~NcEdCommandStack()
{
    delete d;
}

// Both names are checked against global and local names of all groups, so a name leads to one
// command at most. On failure *returned is null; on success it points to an object the stack owns,
// valid until the command is removed.
int NcEdCommandStack::addCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName,
                                 int flags, NcRxFunctionPtr function, NcEdUIContext* uiContext,
                                 int functionCode, HINSTANCE resource, NcEdCommand** returned)
{
    if (returned)
        *returned = nullptr;
    if (!group || !*group || !globalName || !*globalName || !localName || !*localName || !function)
        return eInvalidInput;
    if (d->byName.count(key(globalName)) || d->byName.count(key(localName)))
        return eDuplicateName;
    auto command = std::make_unique<NcEdCommand>();
    command->m_group = group;
    command->m_global = globalName;
    command->m_local = localName;
    command->m_flags = flags;
    command->m_function = function;
    command->m_uiContext = uiContext;
    command->m_functionCode = functionCode;
    command->m_resource = resource;
    // The pointer must be taken before the move below empties `command`. It stays good afterwards,
    // as growth of the vector moves the owners and not the commands.
    d->index(command.get());
    if (returned)
        *returned = command.get();
    d->commands.push_back(std::move(command));
    return eOk;
}

// Matches the group and the global name, ignoring case; a local name is not accepted here.
int NcEdCommandStack::removeCmd(const wchar_t* group, const wchar_t* globalName)
{
    if (!group || !globalName)
        return eInvalidInput;
    const QString g = key(group), name = key(globalName);
    auto it = std::find_if(d->commands.begin(), d->commands.end(), [&](const auto& c) {
        return key(c->groupName()) == g && key(c->globalName()) == name;
    });
    if (it == d->commands.end())
        return eNotFound;
    d->unindex(it->get());
    d->commands.erase(it);
    return eOk;
}

int NcEdCommandStack::removeGroup(const wchar_t* group)
{
    if (!group)
        return eInvalidInput;
    const QString g = key(group);
    bool found = false;
    for (auto it = d->commands.begin(); it != d->commands.end();) {
        if (key((*it)->groupName()) == g) {
            d->unindex(it->get());
            // erase() returns the next element, so the iterator advances only in the other branch.
            it = d->commands.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? eOk : eNotFound;
}

// The whole name is tried first, then again after each prefix character removed: "._line" is
// looked up as "._LINE", "_LINE" and "LINE", and the first hit wins. Returns null if nothing
// matches.
const NcEdCommand* NcEdCommandStack::lookupCmd(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    QString typed = QString::fromWCharArray(name).trimmed().toUpper();
    auto it = d->byName.find(typed);
    if (it != d->byName.end())
        return it->second;
    // "." (the built-in form) and "_" (the global form) prefixes, in either order.
    while (!typed.isEmpty() && (typed.startsWith('.') || typed.startsWith('_'))) {
        if (typed.startsWith('_')) {
            it = d->byName.find(typed);
            if (it != d->byName.end() && key(it->second->globalName()) == typed)
                return it->second;
        }
        typed.remove(0, 1);
        it = d->byName.find(typed);
        if (it != d->byName.end())
            return it->second;
    }
    return nullptr;
}

std::vector<const NcEdCommand*> NcEdCommandStack::commandsOfGroup(const wchar_t* group) const
{
    std::vector<const NcEdCommand*> result;
    if (!group)
        return result;
    const QString g = key(group);
    for (const auto& c : d->commands)
        if (key(c->groupName()) == g)
            result.push_back(c.get());
    return result;
}

// Groups come in the order of their first command, and commands within a group in registration
// order: A1, B1, A2 gives A1, A2, B1.
std::vector<const NcEdCommand*> NcEdCommandStack::allCommands() const
{
    std::vector<QString> groups;
    for (const auto& c : d->commands)
        if (std::find(groups.begin(), groups.end(), key(c->groupName())) == groups.end())
            groups.push_back(key(c->groupName()));
    std::vector<const NcEdCommand*> result;
    for (const QString& g : groups)
        for (const auto& c : d->commands)
            if (key(c->groupName()) == g)
                result.push_back(c.get());
    return result;
}

bool NcEdCommandStack::invokeCommand(const wchar_t* name)
{
    const NcEdCommand* command = lookupCmd(name);
    if (!command)
        return false;
    // Copy what is needed: the handler may remove its own group.
    NcRxFunctionPtr function = command->functionAddr();
    d->running.push_back(command->localName());
    // The destructor takes the name off even if the handler throws. Handlers may invoke further
    // commands; each adds its name on top and removes it before the outer one resumes.
    struct Pop {
        std::vector<std::wstring>& v;
        ~Pop() { v.pop_back(); }
    } pop{d->running};
    function();
    return true;
}

std::wstring NcEdCommandStack::activeCommand() const
{
    return d->running.empty() ? std::wstring() : d->running.back();
}

// One stack for the whole process, created on the first call; callers must not delete it.
NcEdCommandStack* GetCommandStack()
{
    static NcEdCommandStack stack;
    return &stack;
}
