/*
 * Pins moduleVersion() to one exact text, so a version bump must change it here too.
 */
#include "core/ModuleVersion.h"

#include <gtest/gtest.h>

TEST(ModuleVersion, ComesFromTheBuild)
{
    EXPECT_EQ(moduleVersion(), QStringLiteral("1.0.425.0"));
}
