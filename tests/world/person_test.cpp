// A person at the launcher in real time: the default host model greets the
// device with a green light, and a button pressed through a board-control
// line arrives at the host. The test waits for each line it checks (bounded),
// never for a fixed span.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

extern char **environ;

namespace {

using namespace std::chrono_literals;

class Launcher {
 public:
  Launcher() {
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
    const char *argv[] = {VUNO_SIM_PATH, "--flash", "memory", "--console", "file:/dev/null", "--run-for", "60000",
                          nullptr};
    EXPECT_EQ(posix_spawn(&pid_, VUNO_SIM_PATH, &actions, nullptr, const_cast<char **>(argv), environ), 0);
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
  // `from` (at most 20 s).
  bool wait_for(const std::string &needle, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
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
#if defined(__SANITIZE_ADDRESS__)
  // In real time the device must keep pace with the host's clock. Under the
  // sanitizers its start-up (every service on, the key checks among them)
  // runs several times slower than the chip, so on a loaded machine the
  // tick falls behind and the host's heartbeat watch takes the device for
  // stopped. The same paths run under the sanitizers in virtual time in the
  // boot and service tests; here only the plain build meets the person.
  GTEST_SKIP() << "real-time launcher test: plain build only";
#endif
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

}  // namespace
