#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

// A test that needs an outside program or file (LibreCAD, LibreOffice, the block
// drawings beside the module) is skipped on a developer's machine without it; under
// the test script, which installs and builds all of them (VELKA_TEST_REQUIRE_TOOLS),
// a missing one fails the test, so it can never pass without checking anything.
#define VELKA_SKIP_OR_FAIL(reason)                                           \
    do {                                                                     \
        if (!qEnvironmentVariableIsEmpty("VELKA_TEST_REQUIRE_TOOLS"))        \
            FAIL() << (reason) << " (required under the test script)";       \
        GTEST_SKIP() << (reason);                                            \
    } while (0)
