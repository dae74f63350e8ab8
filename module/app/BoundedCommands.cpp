#include "app/BoundedCommands.h"

#include "app/CommandTable.h"
#include "core/HostOutput.h"
#include "core/LockWaitBound.h"

#include <array>
#include <utility>

namespace {

// Room for the rows of the table and those added later; checked below.
constexpr std::size_t kRows = 128;

template <std::size_t Row>
void boundedCommand()
{
    const LockWaitBound bound;
    commandTable()[Row].handler();
    // A wait beyond the bound the command did not tell of: told here, naming who held it.
    const QString unsaid = bound.unsaidWaitRefusal();
    if (!unsaid.isEmpty())
        hostPrint(QStringLiteral("\nКоманда получила из базы данных не все данные: %1").arg(unsaid));
}

template <std::size_t... Rows>
constexpr std::array<CommandHandler, sizeof...(Rows)> handlers(std::index_sequence<Rows...>)
{
    return {&boundedCommand<Rows>...};
}

} // namespace

CommandHandler boundedCommandHandler(std::size_t row)
{
    static constexpr std::array<CommandHandler, kRows> all = handlers(std::make_index_sequence<kRows>());
    static_assert(all.size() == kRows);
    if (row >= commandTable().size() || !commandTable()[row].handler)
        return nullptr;
    // A table grown past the room above still runs every command, unbounded
    // as a whole (each statement keeps the connection's own bound).
    return row < kRows ? all[row] : commandTable()[row].handler;
}
