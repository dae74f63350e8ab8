#pragma once

#include <vector>

// One row of the module's command table. The global name is the local name with
// a leading underscore. A row whose handler is not built yet is not registered.
struct CommandEntry
{
    const char* name;
    void (*handler)();
};

// The 80 commands of the group "VELKA", in registration order.
const std::vector<CommandEntry>& commandTable();

// The host flags a command is registered with.
int commandFlags(const CommandEntry& entry);

constexpr const char* kCommandGroup = "VELKA";
