#pragma once

#include <cstddef>

// The handler the host runs for the command of row `row` of the command
// table: that row's handler, with one bound for all the waits of the run
// (core/LockWaitBound.h).
using CommandHandler = void (*)();
CommandHandler boundedCommandHandler(std::size_t row);
