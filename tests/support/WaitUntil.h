#pragma once

#include "support/OutsideProgramWait.h"

#include <functional>

// Asks `arrived` again and again, with short pauses, until it answers true;
// false when `limitMs` passes first. A test that waits for another session,
// thread or program to reach a point waits here for the point itself and
// fails when it never comes, however loaded the machine is.
[[nodiscard]] bool waitUntil(const std::function<bool()>& arrived, int limitMs = kOutsideProgramMs);
