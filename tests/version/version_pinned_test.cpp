// The record of a build with every field pinned.
#include "version/version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionPinned, EveryFieldTakesThePinnedValue) {
  EXPECT_STREQ(version_get_githash(nullptr), "1a2b3c4d");
  EXPECT_STREQ(version_get_gitbranch(nullptr), "feature/\"quoted\"\\path");
  EXPECT_STREQ(version_get_builddate(nullptr), "2026-12-31");
  EXPECT_STREQ(version_get_version(nullptr), "r801");
  EXPECT_TRUE(version_get_dirty_flag(nullptr));
  EXPECT_STREQ(version_get_git_origin(nullptr), "git@example.org:vuno/firmware.git");
}

}  // namespace
