#include "version/version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "fake_log.h"

namespace {

std::map<std::string, std::string> read_build_info() {
  std::map<std::string, std::string> fields;
  std::ifstream file(VERSION_BUILD_INFO_TXT);
  for (std::string line; std::getline(file, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

TEST(Version, RunningRecordHasTheFixedFields) {
  const Version* v = version_get();
  EXPECT_EQ(v->magic, 0xBE40);
  EXPECT_EQ(v->major, 1);
  EXPECT_EQ(v->minor, 1);
  EXPECT_EQ(version_get_target(nullptr), 64);
  EXPECT_STREQ(version_get_firmware_origin(nullptr), "Official");
  EXPECT_STREQ(version_get_gitbranchnum(v), "0");
}

TEST(Version, BuildFilledFieldsHaveTheirForms) {
  EXPECT_TRUE(std::regex_match(version_get_githash(nullptr), std::regex("[0-9a-f]{8}")));
  EXPECT_TRUE(std::regex_match(version_get_builddate(nullptr),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
  EXPECT_TRUE(std::regex_match(version_get_version(nullptr), std::regex("r[0-9]+")));
  EXPECT_STRNE(version_get_gitbranch(nullptr), "");
}

TEST(Version, NullMeansTheRunningImage) {
  const Version* v = version_get();
  EXPECT_EQ(version_get_githash(nullptr), v->git_hash);
  EXPECT_EQ(version_get_gitbranch(nullptr), v->git_branch);
  EXPECT_EQ(version_get_builddate(nullptr), v->build_date);
  EXPECT_EQ(version_get_version(nullptr), v->version);
  EXPECT_EQ(version_get_dirty_flag(nullptr), v->build_is_dirty);
  EXPECT_EQ(version_get_git_origin(nullptr), v->git_origin);
}

TEST(Version, HostToolsReadTheSameValues) {
  const auto info = read_build_info();
  ASSERT_FALSE(info.empty()) << "cannot read " << VERSION_BUILD_INFO_TXT;
  EXPECT_EQ(info.at("git_hash"), version_get_githash(nullptr));
  EXPECT_EQ(info.at("git_branch"), version_get_gitbranch(nullptr));
  EXPECT_EQ(info.at("build_date"), version_get_builddate(nullptr));
  EXPECT_EQ(info.at("version"), version_get_version(nullptr));
  EXPECT_EQ(info.at("build_is_dirty"), version_get_dirty_flag(nullptr) ? "true" : "false");
  EXPECT_EQ(info.at("git_origin"), version_get_git_origin(nullptr));
}

class Banner : public testing::Test {
 protected:
  void SetUp() override { fake::last_log = {}; }
  Version record{VERSION_MAGIC, 1, 1, "1a2b3c4d", "main", "2026-12-31", "r801",
                 64, false, "Official", "git@example.org:vuno/firmware.git"};
};

TEST_F(Banner, CleanBuild) {
  tavorin_print_version("Firmware", &record);
  EXPECT_EQ(fake::last_log.level, 4);
  EXPECT_EQ(fake::last_log.tag, "Tavorin");
  EXPECT_EQ(fake::last_log.message,
            "\r\n\tFirmware version:\tr801"
            "\r\n\tBuild date:\t\t2026-12-31"
            "\r\n\tGit Commit:\t\t1a2b3c4d (0)"
            "\r\n\tGit Branch:\t\tmain");
}

TEST_F(Banner, DirtyBuildMarksTheCommitLine) {
  record.build_is_dirty = true;
  tavorin_print_version("Firmware", &record);
  EXPECT_NE(fake::last_log.message.find("\tGit Commit:\t\t1a2b3c4d (0) (dirty)\r\n"),
            std::string::npos)
      << fake::last_log.message;
}

TEST_F(Banner, NoRecord) {
  tavorin_print_version("Bootloader", nullptr);
  EXPECT_EQ(fake::last_log.level, 4);
  EXPECT_EQ(fake::last_log.tag, "Tavorin");
  EXPECT_EQ(fake::last_log.message, "No build info for Bootloader");
  EXPECT_EQ(fake::last_log.count, 1);
}

}  // namespace
