/*
 * Checks how the home and data directories are worked out from the environment. Each variable is
 * set through a ScopedEnvironment, which puts it back when its scope ends, so the cases cannot
 * leak into one another.
 */
#include "core/support/Paths.hpp"

#include "support/ScopedEnvironment.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace quorvel;

using quorvel::testing::ScopedEnvironment;

TEST(Paths, ExpandsOnlyALeadingTilde) {
    ScopedEnvironment home("HOME", "/home/dev");
    EXPECT_EQ(paths::expandTilde("~"), "/home/dev");
    EXPECT_EQ(paths::expandTilde("~/code/shop"), "/home/dev/code/shop");
    EXPECT_EQ(paths::expandTilde("~other/x"), "~other/x");
    EXPECT_EQ(paths::expandTilde("/srv/~/x"), "/srv/~/x");
    EXPECT_EQ(paths::expandTilde(""), "");
}

// A relative HOME is not used; the result must still be absolute, so it is taken from the password
// database instead.
TEST(Paths, RelativeHomeFallsBackToPasswd) {
    ScopedEnvironment home("HOME", "relative/home");
    EXPECT_TRUE(paths::homeDirectory().is_absolute());
}

TEST(Paths, DataHomeFollowsXdgWhenAbsolute) {
    ScopedEnvironment home("HOME", "/home/dev");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(paths::dataHome(), "/data");
    }
    {
        ScopedEnvironment data("XDG_DATA_HOME", "data");
        // A relative XDG_DATA_HOME counts as unset, so the result falls back to HOME followed by
        // .local/share, the same as when the variable is removed below.
        EXPECT_EQ(paths::dataHome(), "/home/dev/.local/share");
    }
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(paths::dataHome(), "/home/dev/.local/share");
}
