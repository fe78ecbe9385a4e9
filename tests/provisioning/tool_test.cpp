// The vuno-provision command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Result {
  int status;
  std::string output;
};

// The line goes through a shell, so callers quote their arguments for it, and 2>&1 puts both
// streams into `output`. A status of -1 means that no exit code was obtained.
Result run(const std::string &arguments) {
  Result result{-1, {}};
  FILE *pipe = popen((std::string(VUNO_PROVISION) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  // A line longer than 255 characters arrives in pieces, which append joins again.
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) result.output.append(buffer);
  // pclose waits for the process and returns a wait status, not the exit code, which WEXITSTATUS
  // has to take out of it.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A folder of this run's own: other builds of the suite may run at the
// same time on this machine.
class ToolFolder {
 public:
  ToolFolder() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = ::testing::TempDir() + "provision-tool-XXXXXX";
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  // Runs also when a fatal assertion returns early from a test, so the 4 MiB images do not pile
  // up.
  ~ToolFolder() { std::filesystem::remove_all(path_); }
  std::string file(const char *name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(ProvisionTool, WritesAFullSizeImageAndSaysWhere) {
  ToolFolder folder;
  const std::string image = folder.file("provision-tool.bin");
  const Result result = run("--image " + image + " --serial SN-42");
  EXPECT_EQ(result.status, 0) << result.output;
  // The whole output is compared, and it holds stderr too, so a stray warning would fail here.
  EXPECT_EQ(result.output, "Provisioned SN-42 into " + image + "\n");
  EXPECT_EQ(std::filesystem::file_size(image), 4u * 1024u * 1024u);
}

// The longest serial whose certificates openssl still makes: the DAC's
// common name "Vuno Test Matter DAC " plus 43 characters is X.520's 64.
TEST(ProvisionTool, TakesTheLongestSerialTheCertificatesHold) {
  ToolFolder folder;
  const std::string image = folder.file("longest.bin");
  // 2 + 41 is 43 characters, and the prefix named above has 21, which gives exactly 64.
  const std::string serial = "A-" + std::string(41, '7');
  const Result result = run("--image " + image + " --serial " + serial);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "Provisioned " + serial + " into " + image + "\n");
}

TEST(ProvisionTool, HelpGoesToStdoutAndExitsZero) {
  for (const char *arguments : {"--help", "-h", "--serial SN-1 --help"}) {
    const Result result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(result.output.rfind("usage: vuno-provision", 0), 0u) << arguments << ": " << result.output;
  }
}

// Serials that would change the certificate subject or break openssl's
// limits are refused before anything is made, with the rule in the message.
TEST(ProvisionTool, RefusesSerialsOutsideLettersDigitsAndHyphens) {
  ToolFolder folder;
  const std::string image = folder.file("refused.bin");
  const std::string kSerials[] = {"SN+1", "CN=evil", "SN/2", "SN 3", "SN\"4", "SN_5", "S\\N6",
                                  std::string(44, 'A'), std::string(64, 'A')};
  for (const std::string &serial : kSerials) {
    // Single quotes carry the space, the double quote and the backslash through the shell
    // unchanged.
    const Result result = run("--image " + image + " --serial '" + serial + "'");
    EXPECT_EQ(result.status, 2) << serial << ": " << result.output;
    EXPECT_NE(result.output.find("1 to 43 letters, digits or hyphens"), std::string::npos) << serial << ": "
                                                                                             << result.output;
    EXPECT_FALSE(std::filesystem::exists(image)) << serial;
  }
}

TEST(ProvisionTool, AnImageInAMissingFolderIsRefusedAndNoFolderIsMade) {
  ToolFolder folder;
  const Result result = run("--image " + folder.file("missing/flash.bin"));
  EXPECT_EQ(result.status, 2) << result.output;
  // The message names the parent folder, not the image.
  EXPECT_NE(result.output.find("missing does not exist"), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

TEST(ProvisionTool, RefusesBadArguments) {
  // The shell strips the outer quotes: the tool gets a'b, and '' reaches it as an empty argument
  // rather than none.
  const char *const kArguments[] = {"--image", "--colour red", "--serial \"a'b\"", "--serial ''",
                                    "--keep-pki \"/tmp/x'y\""};
  for (const char *arguments : kArguments) {
    const Result result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments << ": " << result.output;
  }
}

}  // namespace
