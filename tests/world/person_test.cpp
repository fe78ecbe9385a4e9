// A person at the launcher in real time: the default host model greets the
// device with a green light, and a button pressed through a board-control
// line arrives at the host; the host brings Matter up, shows the pairing
// codes a board-control line asks for, and the simulated controller on the
// launcher's socket commissions the light with them and switches it; a
// phone driven by "ble ..." lines finds the device the host brought up,
// pairs and writes, and the host hears the write. The test waits for each
// line it checks (bounded), never for a fixed span.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

extern char **environ;

namespace {

using namespace std::chrono_literals;

class Launcher {
 public:
  // The launcher with `arguments` after the common ones (by default a
  // flash in memory).
  explicit Launcher(std::vector<std::string> arguments = {"--flash", "memory"}) {
    int in[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> words = {VUNO_SIM_PATH, "--console", "file:/dev/null", "--run-for", "120000"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, VUNO_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(err[1]);
    to_ = in[1];
    from_ = err[0];
  }
  ~Launcher() {
    close(to_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(from_);
  }

  void say(const std::string &line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Reads the launcher's notes until `needle` has appeared at or after
  // `from` (at most `limit`).
  bool wait_for(const std::string &needle, size_t from = 0, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (notes_.find(needle, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd fd = {from_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(from_, buffer, sizeof buffer);
      if (n <= 0) return false;
      notes_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  const std::string &notes() const { return notes_; }
  // Where the notes read so far end.
  size_t mark() const { return notes_.size(); }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string notes_;
};

TEST(PersonAtTheLauncher, SeesTheHostsGreenLightAndTheButtonTheyPress) {
  Launcher launcher;
  ASSERT_TRUE(launcher.wait_for("host: device ready: StatusLights")) << launcher.notes();
  ASSERT_TRUE(launcher.wait_for("light r=0 g=255 b=0")) << launcher.notes();
  ASSERT_TRUE(launcher.wait_for("host: device ready: Input")) << launcher.notes();
  for (const auto &[line, seen] : {std::pair<const char *, const char *>{"press ok", "host: input: button Ok press"},
                                   {"release ok", "host: input: button Ok release"},
                                   {"knob 2", "host: input: knob +"},
                                   {"switch status", "host: input: switch Status"}}) {
    const size_t from = launcher.mark();
    launcher.say(line);
    ASSERT_TRUE(launcher.wait_for(seen, from)) << line << "\n" << launcher.notes();
  }
}

// A client of the launcher's controller socket: one line out, its answer
// line back (each wait bounded).
class ControllerClient {
 public:
  explicit ControllerClient(const std::string &path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
  }
  ~ControllerClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }

  std::string ask(const std::string &line, std::chrono::seconds limit = 30s) {
    const std::string text = line + "\n";
    if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "(not sent)";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t end;
    while ((end = input_.find('\n')) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd = {fd_, POLLIN, 0};
      if (left <= 0ms || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return "(no answer)";
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return "(closed)";
      input_.append(buffer, static_cast<size_t>(n));
    }
    const std::string answer = input_.substr(0, end);
    input_.erase(0, end + 1);
    return answer;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string input_;
};

// The passcode in an 11-digit manual pairing code ("dddd-ddd-dddd"): its
// low 14 bits in digits 2 to 6, the rest in digits 7 to 10.
uint32_t passcode_of_manual_code(std::string code) {
  code.erase(std::remove(code.begin(), code.end(), '-'), code.end());
  if (code.size() != 11) return 0;
  const uint32_t low = static_cast<uint32_t>(std::stoul(code.substr(1, 5))) & 0x3FFFu;
  const uint32_t high = static_cast<uint32_t>(std::stoul(code.substr(6, 4)));
  return high << 14 | low;
}

TEST(PersonAtTheLauncher, CommissionsTheLightWithTheCodesTheHostShowsAndSwitchesIt) {
  std::string folder = ::testing::TempDir() + "vuno_person_matter_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string socket_path = folder + "/controller.sock";
  {
    // A new image file: the launcher provisions the device as a factory would.
    Launcher launcher({"--flash", folder + "/flash.bin", "--matter-controller", socket_path});
    ASSERT_TRUE(launcher.wait_for("vuno-sim: Matter controller on " + socket_path, 0, 60s)) << launcher.notes();
    ASSERT_TRUE(launcher.wait_for("host: matter: Matter backend ready", 0, 60s)) << launcher.notes();
    EXPECT_NE(launcher.notes().find("host: matter: fabrics: 0"), std::string::npos) << launcher.notes();

    size_t from = launcher.mark();
    launcher.say("matter commission");
    ASSERT_TRUE(launcher.wait_for("host: matter: manual pairing code ", from)) << launcher.notes();
    ASSERT_TRUE(launcher.wait_for("\n", launcher.notes().find("host: matter: manual pairing code ", from)));
    const size_t at = launcher.notes().find("host: matter: manual pairing code ", from) + 34;
    const std::string manual = launcher.notes().substr(at, launcher.notes().find(',', at) - at);
    EXPECT_EQ(manual.size(), 13u) << manual;
    EXPECT_NE(launcher.notes().find(", QR MT:", at), std::string::npos) << launcher.notes();
    const uint32_t passcode = passcode_of_manual_code(manual);
    EXPECT_EQ(passcode, 20202021u) << manual;  // the factory's passcode

    ControllerClient controller(socket_path);
    ASSERT_TRUE(controller.connected());
    EXPECT_EQ(controller.ask("state"), "ok not commissioned");
    from = launcher.mark();
    EXPECT_EQ(controller.ask("commission " + std::to_string(passcode)), "ok commissioned, fabric index 1");
    EXPECT_TRUE(launcher.wait_for("host: matter: commissioning complete", from)) << launcher.notes();
    EXPECT_TRUE(launcher.wait_for("host: matter: fabrics: 1", from)) << launcher.notes();

    struct Step {
      const char *line, *answer, *host;  // host: the host model's line it brings, if any
    };
    static const Step kSteps[] = {
        {"on", "ok", "host: matter: light on"},
        {"read 1 6 0", "ok true", nullptr},
        {"toggle", "ok", "host: matter: light off"},
        {"read 1 0x0006 0x0000", "ok false", nullptr},
        {"write 1 6 0x4003 1", "ok", nullptr},
        {"read 1 6 0x4003", "ok 1", nullptr},
        {"write 1 6 0x4003 3", "error: status 0x87", nullptr},  // StartUpOnOff 3 is refused
        {"write 1 6 0x4003 null", "ok", nullptr},
        {"read 1 6 0x4003", "ok null", nullptr},
        {"read 0 0x28 0xFFFD", "ok 4", nullptr},  // Basic Information, revision 4
        {"write 0 0x28 5 \"hall light\"", "ok", nullptr},
        {"read 0 0x28 5", "ok \"hall light\"", nullptr},
        {"read 1 0x1234 0", "error: status 0xC3", nullptr},
        {"dim", "error: unknown command; commands: commission PASSCODE | on | off | toggle | read EP CLUSTER "
                "ATTRIBUTE | write EP CLUSTER ATTRIBUTE true|false|null|NUMBER|\"TEXT\" | remove-fabric | state | "
                "help", nullptr},
        {"state", "ok commissioned, fabric index 1", nullptr},
        {"remove-fabric", "ok", "host: matter: fabrics: 0"},
        {"state", "ok not commissioned", nullptr},
    };
    for (const Step &step : kSteps) {
      SCOPED_TRACE(step.line);
      from = launcher.mark();
      EXPECT_EQ(controller.ask(step.line), step.answer);
      if (step.host != nullptr) {
        EXPECT_TRUE(launcher.wait_for(step.host, from)) << launcher.notes();
      }
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(PersonAtTheLauncher, PairsAPhoneWhoseWriteTheHostHears) {
  Launcher launcher;
  ASSERT_TRUE(launcher.wait_for("host: ble: Enable answered: Advertising")) << launcher.notes();
  const std::pair<const char *, const char *> steps[] = {
      {"ble scan", "ble: \""},
      {"ble connect", "ble: connected as"},
      {"ble pair", "ble: paired and bonded"},
      {"ble discover", "ble: discovered"},
      {"ble write uart-rx hello", "host: ble: central wrote"},
  };
  for (const auto &[line, seen] : steps) {
    const size_t from = launcher.mark();
    launcher.say(line);
    ASSERT_TRUE(launcher.wait_for(seen, from)) << line << "\n" << launcher.notes();
  }
  ASSERT_TRUE(launcher.wait_for("hello", launcher.notes().rfind("host: ble: central wrote"))) << launcher.notes();
}

}  // namespace
