/*
 * Checks that asking an empty platform for a service aborts, naming it.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformDeathTest, MissingServiceAbortsWithItsName) {
    LYInstallPlatform({});
    EXPECT_DEATH(LYPlatform().accessibility(), "Accessibility");
}

} // namespace
