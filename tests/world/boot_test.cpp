// End to end: the launcher boots the image in fast mode and the debug
// console shows the start-up sequence, without the lines logged before
// serial control started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the launcher as a child process and judges it from the outside: by its exit code, by the
// text of its console and, where a test asks, by what it wrote to stderr. Each run goes through
// launch(), which puts default options before the test's own and collects the results in this
// struct. Small helpers then cut the console text into lines, take off the ticks and rebuild the
// coloured log prefixes to compare with. Runs share the temp folder, so the names used there are
// made unique to the process. exit_code stays -1 when no normal exit was seen.
struct LauncherRun {
  int exit_code = -1;
  std::string console;
};

// A file that cannot be opened reads as an empty string, not as an error. launch() counts on this
// for a run that ends before it has made its console.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A file name of this process's own: test cases and other builds of the
// suite may run at the same time.
std::string temp_name(const std::string &stem, const char *suffix) {
  // The pid is the same for a whole process, so the counter is what keeps two names of one stem
  // apart: the first call in process 4242 ends in _4242_1, the next in _4242_2.
  static int names = 0;
  return ::testing::TempDir() + stem + "_" + std::to_string(getpid()) + "_" + std::to_string(++names) + suffix;
}

// Passing `errors` is what keeps the launcher's stderr; without it that output goes to /dev/null
// and the notes file is not made.
LauncherRun launch(const std::string &arguments, std::string *errors = nullptr) {
  const std::string console = temp_name("vuno_boot_console", ".txt");
  const std::string notes = temp_name("vuno_boot_stderr", ".txt");
  // A pid can come round again, so a console left by an earlier process could carry this very name
  // and be read as this run's output.
  std::remove(console.c_str());
  // The test's arguments follow the defaults, so a test can give its own --flash or --console; the
  // flash image test needs its later --flash to replace `memory`. The shell splits this line, so
  // the arguments must be plain words divided by spaces.
  const std::string command = std::string(VUNO_SIM_PATH) + " --no-control --flash memory --console file:" + console +
                              " " + arguments + " </dev/null 2>" + (errors != nullptr ? notes : "/dev/null");
  LauncherRun run;
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code, so a launcher that ends with 2 has to be
  // decoded before it compares equal to 2. A shell that could not be started, or that a signal
  // ended, gives -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.console = read_file(console);
  std::remove(console.c_str());
  if (errors != nullptr) *errors = read_file(notes);
  std::remove(notes.c_str());
  return run;
}

// Reads key=value lines, split at the first '=', so "a=b=c" gives a the value "b=c". Lines without
// '=' are skipped and a repeated key keeps its last value.
std::map<std::string, std::string> build_info() {
  std::map<std::string, std::string> info;
  std::istringstream in(read_file(std::string(VERSION_BUILD_INFO_DIR) + "/build_info.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return info;
}

// A log line's text after its tick; the tick itself is checked apart.
std::vector<std::string> lines_without_ticks(const std::string &console, std::vector<unsigned long> *ticks) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find("\r\n", start);
    // A run may stop in the middle of a line. The rest of the text then counts as the last line,
    // and `start` lands past the end, which stops the loop.
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(start, end - start);
    start = end + 2;
    const size_t space = line.find(' ');
    // A tick is taken off only where the line starts with a digit and has a space: "12 text" gives
    // tick 12 and "text". The version lines start with a tab and stay whole.
    if (!line.empty() && line[0] >= '0' && line[0] <= '9' && space != std::string::npos) {
      ticks->push_back(std::stoul(line.substr(0, space)));
      line = line.substr(space + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

// The escape sequences are part of the expected text because the console carries them as bytes:
// green for an info prefix, then a reset before the message.
std::string info_line(const char *tag, const char *text) {
  return std::string("\033[0;32m[I][") + tag + "] \033[0m" + text;
}

// Same layout as info_line(), with the level letter D and blue in place of green.
std::string debug_line(const char *tag, const char *text) {
  return std::string("\033[0;34m[D][") + tag + "] \033[0m" + text;
}

// The console's lines up to and including the first that is `last`.
std::vector<std::string> lines_through(std::vector<std::string> lines, const std::string &last) {
  // When `last` is not found the list comes back uncut, so the failed comparison prints the whole
  // console.
  for (size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] == last) {
      lines.resize(n + 1);
      break;
    }
  }
  return lines;
}

// The start-up is compared as one list, so a missing, added or reordered line fails the test. The
// ticks are checked separately and need not have exact values.
TEST(LauncherBoot, ConsoleShowsTheStartUpSequence) {
  const LauncherRun run = launch("--time fast --run-for 500");
  EXPECT_EQ(run.exit_code, 0);
  // Not const, since operator[] adds a key that is not there; such a key gives an empty string in
  // the expected lines.
  auto info = build_info();
  const std::string git = info["git_hash"] + " (0)" + (info["build_is_dirty"] == "true" ? " (dirty)" : "");
  const std::vector<std::string> expected = {
      info_line("VunoHalInterrupt", "Init OK"),
      info_line("VunoHalResources", "Init OK"),
      info_line("Tavorin", ""),
      "\tFirmware version:\t" + info["version"],
      "\tBuild date:\t\t" + info["build_date"],
      "\tGit Commit:\t\t" + git,
      "\tGit Branch:\t\t" + info["git_branch"],
      info_line("Tavorin", "Boot mode 0"),
      info_line("SvcStartup", "Starting 9 services"),
      debug_line("SvcStartup", "Starting service CliIntercomSrv"),
      debug_line("SvcStartup", "Starting service IntercomSrv"),
      debug_line("SvcStartup", "Starting service InputSrv"),
      debug_line("SvcStartup", "Starting service TlsCryptoSrv"),
      debug_line("SvcStartup", "Starting service Supervisor"),
      debug_line("SvcStartup", "Starting service WifiSrv"),
      debug_line("SvcStartup", "Starting service StatusLightsSrv"),
      debug_line("SvcStartup", "Starting service MatterSrv"),
      debug_line("SvcStartup", "Starting service BleSrv"),
      info_line("SvcStartup", "Running 6 startup hooks"),
      info_line("Tavorin", "Startup complete"),
  };
  std::vector<unsigned long> ticks;
  // `ticks` is filled from the whole console, but the lines are cut at "Startup complete": what is
  // logged in the rest of the 500 ms is not part of the sequence.
  const std::vector<std::string> start_up =
      lines_through(lines_without_ticks(run.console, &ticks), expected.back());
  EXPECT_EQ(start_up, expected);
  // min() keeps resize() from padding a short list with zeros: five ticks stay five, and the size
  // check then fails.
  ticks.resize(std::min<size_t>(ticks.size(), 8u));
  ASSERT_EQ(ticks.size(), 8u);
  // Neighbours may be equal, since several lines can be logged within one tick.
  for (size_t n = 1; n < ticks.size(); ++n) EXPECT_LE(ticks[n - 1], ticks[n]);
  // Logged before serial control started: lost, as on the chip.
  for (const char *lost : {"VunoHalOs", "VunoHalClock", "Initializing RNG"}) {
    EXPECT_EQ(run.console.find(lost), std::string::npos) << lost;
  }
}

TEST(LauncherBoot, TheDefaultHostModelSynchronisesAndAnnouncesItsChannels) {
  const LauncherRun run = launch("--time fast --run-for 500");
  EXPECT_EQ(run.exit_code, 0);
  std::vector<unsigned long> ticks;
  const std::vector<std::string> lines = lines_without_ticks(run.console, &ticks);
  for (const char *channel : {"Input", "Wifi", "WifiData", "StatusLights", "Cli", "Ble", "CryptoBackup", "TlsCrypto",
                              "Matter", "SlInfo"}) {
    const std::string ready = debug_line("IntercomMeta", (std::string("OTHER side ready: ") + channel).c_str());
    // Looks for the whole line anywhere in the console, so the order in which the channels become
    // ready is left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(), ready), lines.end()) << channel;
  }
}

// The default world: one WPA2 access point, which the host model finds and
// joins; the device's own interface gets its link-local address.
TEST(LauncherBoot, TheDefaultHostJoinsTheDefaultNetworkAndTheDeviceGetsItsLinkLocalAddress) {
  std::string notes;
  const LauncherRun run = launch("--time fast --run-for 20000", &notes);
  EXPECT_EQ(run.exit_code, 0);
  for (const char *line : {"host: wifi init: ok, mac 02:17:91:7A:00:01\n",
                           "host: wifi scan: ok, 1 networks: \"vuno-home\" wpa2 -45 dBm\n",
                           "host: wifi connect: ok\n",
                           "host: wifi state: connected, 02:A1:00:00:00:01 channel 6, -45 dBm\n"}) {
    // Each search starts at the beginning of the notes, so this shows that the lines are there,
    // not their order.
    EXPECT_NE(notes.find(line), std::string::npos) << line << notes;
  }
  // The address follows from the MAC in the host's init line by the EUI-64 rule: bit 0x02 of the
  // first byte is flipped, so 02 becomes 00, and FF FE goes in between the third and fourth bytes.
  // Leading zeros are dropped in print, so 0017 shows as 17 and 0001 as 1.
  EXPECT_NE(run.console.find("IPv6 link-local addr: FE80::17:91FF:FE7A:1\r\n"), std::string::npos) << run.console;
}

// The default host brings Matter up once the device has opened its channel:
// the light's state, the fabric count and the backend's readiness come in
// that order, and the service does not fail to start.
TEST(LauncherBoot, TheDefaultHostStartsMatter) {
  std::string notes;
  const LauncherRun run = launch("--time fast --run-for 3000", &notes);
  EXPECT_EQ(run.exit_code, 0);
  size_t at = 0;
  for (const char *line : {"host: matter: light off\n", "host: matter: fabrics: 0\n",
                           "host: matter: Matter backend ready\n"}) {
    // The search goes on from the previous hit, which is what checks the order. The ASSERT below
    // ends the test at a miss, as npos is no place to search on from.
    at = notes.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << notes;
  }
  EXPECT_NE(run.console.find(debug_line("MatterSrv", "Initialization frame")), std::string::npos) << run.console;
  EXPECT_EQ(run.console.find("Failed to start"), std::string::npos) << run.console;
}

TEST(LauncherBoot, ANewFlashImageIsProvisionedAndKept) {
  const std::string image = ::testing::TempDir() + "vuno_boot_flash_" + std::to_string(getpid()) + ".bin";
  std::remove(image.c_str());
  EXPECT_EQ(launch("--time fast --run-for 50 --flash " + image).exit_code, 0);
  // The key store's first slot header in the NWP's user-data area.
  const std::string flash = read_file(image);
  // Has to hold before the substr() below, which throws when its start lies past the end. The
  // header sits at 0x3F0000, which is 64 KiB before the end of the 4 MiB image.
  ASSERT_EQ(flash.size(), 4u * 1024 * 1024);
  EXPECT_EQ(flash.substr(0x3F0000, 4), "OVAT");
  // A second run keeps the image as it is.
  EXPECT_EQ(launch("--time fast --run-for 50 --flash " + image).exit_code, 0);
  // Compares the first 64 bytes of the store, so other parts of the image may change between runs.
  EXPECT_EQ(read_file(image).substr(0x3F0000, 64), flash.substr(0x3F0000, 64));
  std::remove(image.c_str());
}

// The consoles are compared byte for byte, ticks included, so the timing has to repeat as well as
// the text.
TEST(LauncherBoot, FastRunsOfOneSeedAreIdentical) {
  const LauncherRun first = launch("--time fast --run-for 200 --seed 7");
  const LauncherRun second = launch("--time fast --run-for 200 --seed 7");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.console, second.console);
}

TEST(LauncherBoot, BadOptionsFailTheLauncher) {
  // "--seed" can stand for a missing value because launch() puts the arguments last; the
  // redirections after them are taken by the shell.
  for (const char *arguments : {"--time slow", "--run-for 0", "--console nowhere", "--bogus", "--seed"}) {
    EXPECT_EQ(launch(arguments).exit_code, 2) << arguments;
  }
}

// Every path is checked before the run starts, with a message that names
// the path; nothing runs and no folder is made.
struct BadPathCase {
  const char *name;
  // A function and not a text, because the folder gets its name only when the test runs. The
  // lambdas below capture nothing and so convert to this pointer.
  std::string (*arguments)(const std::string &folder);
  const char *message;
};
// GoogleTest finds this by its argument's type and prints the case's name in place of the struct's
// bytes.
void PrintTo(const BadPathCase &c, std::ostream *os) { *os << c.name; }

class LauncherBadPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(LauncherBadPath, IsReportedBeforeTheRun) {
  // mkdtemp() overwrites the six X's in place with the name it chose, so it needs a writable
  // buffer, and `pattern` holds the real path afterwards.
  std::string pattern = ::testing::TempDir() + "vuno_boot_paths_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  { std::ofstream(folder + "/empty.bin"); }
  std::string errors;
  const LauncherRun run = launch("--time fast --run-for 50 " + GetParam().arguments(folder), &errors);
  EXPECT_EQ(run.exit_code, 2);
  // `message` is a fragment, because the full text also holds the folder's name, which differs
  // from run to run.
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  EXPECT_EQ(run.console, "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LauncherBadPath,
    ::testing::Values(
        BadPathCase{"TraceInAMissingFolder",
                    [](const std::string &folder) { return "--trace " + folder + "/missing/trace.txt"; },
                    "cannot write the trace to "},
        BadPathCase{"FlashInAMissingFolder",
                    [](const std::string &folder) { return "--flash " + folder + "/missing/flash.bin"; },
                    "/missing does not exist"},
        BadPathCase{"FlashOnDevNull", [](const std::string &) { return std::string("--flash /dev/null"); },
                    "is not a regular file"},
        BadPathCase{"AnEmptyFlashFile", [](const std::string &folder) { return "--flash " + folder + "/empty.bin"; },
                    "holds 0 bytes"},
        BadPathCase{"HostSocketInAMissingFolder",
                    [](const std::string &folder) { return "--host socket:" + folder + "/missing/host.sock"; },
                    "cannot open the host socket"},
        BadPathCase{"MatterControllerInAMissingFolder",
                    [](const std::string &folder) { return "--matter-controller " + folder + "/missing/ctl.sock"; },
                    "cannot open the Matter controller's socket"},
        BadPathCase{"MatterControllerOnAFile",
                    [](const std::string &folder) { return "--matter-controller " + folder + "/empty.bin"; },
                    "empty.bin exists and is not a socket"},
        BadPathCase{"ConsoleInAMissingFolder",
                    [](const std::string &folder) { return "--console file:" + folder + "/missing/console.txt"; },
                    "cannot open the console"}),
    [](const ::testing::TestParamInfo<BadPathCase> &info) { return std::string(info.param.name); });

}  // namespace
