// The vuno-provision command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Result {
  int status;
  std::string output;
};

Result run(const std::string &arguments) {
  Result result{-1, {}};
  FILE *pipe = popen((std::string(VUNO_PROVISION) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) result.output.append(buffer);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ProvisionTool, WritesAFullSizeImageAndSaysWhere) {
  const std::string image = ::testing::TempDir() + "provision-tool-" + std::to_string(::getpid()) + ".bin";
  std::filesystem::remove(image);
  const Result result = run("--image " + image + " --serial SN-42");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "Provisioned SN-42 into " + image + "\n");
  EXPECT_EQ(std::filesystem::file_size(image), 4u * 1024u * 1024u);
  std::filesystem::remove(image);
}

TEST(ProvisionTool, RefusesBadArguments) {
  const char *const kArguments[] = {"--image", "--colour red", "--serial \"a'b\"", "--serial ''",
                                    "--keep-pki \"/tmp/x'y\""};
  for (const char *arguments : kArguments) {
    const Result result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments << ": " << result.output;
  }
}

}  // namespace
