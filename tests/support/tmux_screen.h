// A private tmux server for tests that play a person at a terminal: the
// test starts programs in its windows, types into them (send-keys) and
// reads their screens (capture-pane). Needs tmux (scripts/setup installs
// it). Not thread-safe: one test thread drives it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tmux_screen {

using namespace std::chrono_literals;

// The output of a shell command, its standard error included.
inline std::string run(const std::string &command) {
  std::string output;
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

inline bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class Tmux {
 public:
  // `name` names the server, with the process id after it.
  explicit Tmux(const std::string &name = "vuno_term_e2e") : server_(name + "_" + std::to_string(::getpid())) {}
  ~Tmux() { (void)run(tmux() + " kill-server"); }

  std::string tmux() const { return "tmux -L " + server_; }
  void command(const std::string &arguments) { (void)run(tmux() + " " + arguments); }
  std::string capture(const std::string &target) { return run(tmux() + " capture-pane -p -t " + target); }
  // The screen with the lines scrolled off it.
  std::string capture_all(const std::string &target) { return run(tmux() + " capture-pane -p -S - -t " + target); }
  void keys(const std::string &target, const std::string &keys) { command("send-keys -t " + target + " " + keys); }

  // The screen's last non-empty line.
  std::string last_line(const std::string &target) {
    const std::string screen = capture(target);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < screen.size()) {
      size_t end = screen.find('\n', start);
      if (end == std::string::npos) end = screen.size();
      std::string line = screen.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      start = end + 1;
    }
    return lines.empty() ? "" : lines.back();
  }

  // Polls the screen until `done` holds (false after `limit`).
  bool wait(const std::string &target, const std::function<bool(const std::string &)> &done,
            std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done(capture(target))) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool wait_for_text(const std::string &target, const std::string &text) {
    return wait(target, [&](const std::string &screen) { return screen.find(text) != std::string::npos; });
  }
  bool wait_for_last_line(const std::string &target, const std::string &line) {
    return wait(target, [&](const std::string &) { return last_line(target) == line; });
  }

 private:
  std::string server_;
};

}  // namespace tmux_screen
