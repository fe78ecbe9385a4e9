/*
 * Runs a launcher process between two network namespaces through shell commands, files and
 * signals. The constructor builds the namespaces and both TAP devices, start() forks the launcher
 * into the air's namespace, and the host's device moves across once the console shows that the
 * launcher is up. From then on, input goes down a pipe, while the launcher's stderr and console
 * land in two files that the wait functions poll. Setup failures end up in error_, and the
 * destructor undoes everything in reverse, process before namespaces.
 */
#include "linux_network.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace wifi_network {
namespace {

// place_host_tap() gives this address to the host's TAP device. By the EUI-64 rule (flip bit 1 of
// the first byte, put ff:fe in the middle) it yields FE80::17:91FF:FE7A:1, the link-local address
// the tests expect of the device.
constexpr char kStationMac[] = "02:17:91:7a:00:01";  // the simulated network processor's

// A file that does not exist yet reads as an empty string, so callers can poll before the launcher
// has created it.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Rereads the whole file every 20 ms, so text written before the call matches at once. The file is
// checked before the clock, which gives even a zero limit one look.
bool wait_file(const std::string &path, const std::string &text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (read_file(path).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string unavailable() {
  if (geteuid() != 0) return "needs root to make network namespaces and TAP devices";
  if (access("/dev/net/tun", R_OK | W_OK) != 0) return "needs /dev/net/tun";
  // This runs through shell(), and the conditions are tested in order, so the first one that is
  // missing is the one named.
  if (shell("command -v ip >/dev/null 2>&1 && command -v ping >/dev/null 2>&1") != 0) {
    return "needs ip (iproute2) and ping (iputils-ping)";
  }
  return "";
}

int shell(const std::string &command) {
  const int status = std::system(command.c_str());
  // A failed std::system() returns -1, which does not count as an exit either, so it also comes
  // out as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int shell_output(const std::string &command, std::string *output) {
  output->clear();
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  // fread() returns 0 at the end of the output; appending by count keeps any NUL bytes.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) != 0;) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The constructor does not throw on a failed step: it records error_ and returns, so the
// destructor still runs and removes whatever was made.
LinuxNetwork::LinuxNetwork(std::string launcher) : launcher_path_(std::move(launcher)) {
  const std::string id = std::to_string(getpid());
  air_ns_ = "vuno-air-" + id;
  host_ns_ = "vuno-host-" + id;
  // Linux limits interface names to 15 characters, so the prefix is kept to three: a seven-digit
  // process id gives ten.
  air_tap_ = "vwa" + id;
  host_tap_ = "vwh" + id;
  const std::string temp = "/tmp/vuno-wifi-network-" + id;
  console_path_ = temp + "-console.txt";
  notes_path_ = temp + "-notes.txt";
  // An earlier run with this process id may have crashed before removing
  // its namespaces (and the TAP devices in them).
  (void)shell("ip netns del " + air_ns_ + " 2>/dev/null; ip netns del " + host_ns_ + " 2>/dev/null");
  if (shell("ip netns add " + air_ns_) != 0) {
    error_ = "cannot make the namespace " + air_ns_;
    return;
  }
  if (shell("ip netns add " + host_ns_) != 0) {
    error_ = "cannot make the namespace " + host_ns_;
    return;
  }
  // Both TAP devices start in the air's namespace because the launcher runs there and attaches to
  // both. The && chain stops at the first failing command.
  const std::string air = "ip -n " + air_ns_ + " ";
  const std::string setup = air + "link set lo up && " + air + "tuntap add dev " + air_tap_ + " mode tap && " + air +
                            "addr add " + kAirAddress + "/24 dev " + air_tap_ + " && " + air + "link set " + air_tap_ +
                            " up && " + air + "tuntap add dev " + host_tap_ + " mode tap && ip -n " + host_ns_ +
                            " link set lo up";
  if (shell(setup) != 0) error_ = "cannot set up the TAP devices";
}

LinuxNetwork::~LinuxNetwork() {
  if (launcher_stdin_ >= 0) close(launcher_stdin_);
  // The test matters: launcher_ is -1 until start() has forked, and kill(-1, ...) would signal
  // every process this one may signal.
  if (launcher_ > 0) {
    kill(launcher_, SIGTERM);
    (void)wait_child(launcher_, std::chrono::seconds(5));
  }
  // Removing a namespace removes the TAP devices in it.
  if (!air_ns_.empty()) (void)shell("ip netns del " + air_ns_ + " 2>/dev/null");
  if (!host_ns_.empty()) (void)shell("ip netns del " + host_ns_ + " 2>/dev/null");
  std::remove(console_path_.c_str());
  std::remove(notes_path_.c_str());
}

bool LinuxNetwork::start(const std::vector<std::string> &extra) {
  int in[2];
  // Close-on-exec keeps the write end out of the launcher and of later shell commands. Otherwise
  // closing launcher_stdin_ would not give the launcher an end of file.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  std::vector<std::string> args = {"ip",          "netns",          "exec",     air_ns_,   launcher_path_,
                                   "--time",      "real",           "--flash",  "memory",  "--console",
                                   "file:" + console_path_, "--air-tap", air_tap_, "--host-tap", host_tap_};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char *> argv;
  // These pointers lead into the strings of args, so args must not change from here until the
  // exec.
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The launcher ends with this process, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The copy made by dup2() does not carry the close-on-exec flag, so it survives as the
    // launcher's stdin.
    dup2(in[0], STDIN_FILENO);
    const int notes = open(notes_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (notes >= 0) dup2(notes, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    // ip netns exec replaces itself with the launcher, so the child's process id stays the
    // launcher's and the destructor's SIGTERM reaches it.
    execvp("ip", argv.data());
    // Reached when the exec failed; _exit() skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(in[0]);
  // Stored before the wait below, so that the destructor stops the launcher even when start()
  // returns false.
  launcher_ = child;
  launcher_stdin_ = in[1];
  // The TAP devices are attached before the first line of the console.
  if (!wait_file(console_path_, "Tavorin", std::chrono::seconds(30))) {
    error_ = "the launcher did not start: " + notes();
    return false;
  }
  return place_host_tap();
}

// Order counts here. IPv6 is turned off before the link comes up; otherwise Linux would derive a
// link-local address from the station MAC, the very one the device uses. The sysctl goes through
// ip netns exec because net settings are per namespace.
bool LinuxNetwork::place_host_tap() {
  const std::string host = "ip -n " + host_ns_ + " ";
  const std::string move = "ip -n " + air_ns_ + " link set " + host_tap_ + " netns " + host_ns_ + " && " + host +
                           "link set " + host_tap_ + " address " + kStationMac + " && ip netns exec " + host_ns_ +
                           " sysctl -qw net.ipv6.conf." + host_tap_ + ".disable_ipv6=1 && " + host + "addr add " +
                           kHostAddress + "/24 dev " + host_tap_ + " && " + host + "link set " + host_tap_ + " up";
  if (shell(move) != 0) {
    error_ = "cannot move the host's TAP device";
    return false;
  }
  return true;
}

void LinuxNetwork::send_line(const std::string &line) {
  const std::string text = line + "\n";
  // Without a running launcher there is no pipe and the line is dropped.
  if (launcher_stdin_ >= 0) (void)!write(launcher_stdin_, text.data(), text.size());
}

bool LinuxNetwork::wait_note(const std::string &text, std::chrono::milliseconds limit) {
  return wait_file(notes_path_, text, limit);
}

bool LinuxNetwork::wait_console(const std::string &text, std::chrono::milliseconds limit) {
  return wait_file(console_path_, text, limit);
}

std::string LinuxNetwork::notes() const { return read_file(notes_path_); }
std::string LinuxNetwork::console() const { return read_file(console_path_); }

// The prefix covers one command: in a line with a pipe or &&, what follows runs outside the
// namespace, and redirections are made by the outer shell.
std::string LinuxNetwork::in_air(const std::string &command) const {
  return "ip netns exec " + air_ns_ + " " + command;
}

std::string LinuxNetwork::in_host(const std::string &command) const {
  return "ip netns exec " + host_ns_ + " " + command;
}

std::string LinuxNetwork::device_link_local() const {
  const std::string text = console();
  const std::string key = "IPv6 link-local addr: ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  // The address ends at the line end: "...addr: FE80::1\r\n" gives "FE80::1". With no line end
  // yet, the rest of the text is returned.
  const size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The body works on a copy of this process's memory, so what it writes to captured variables is
// lost to the parent; checks on them belong inside the body. A failed fork returns -1, which
// wait_child() also reports as -1.
pid_t LinuxNetwork::spawn_in(bool air, const std::function<bool()> &body) const {
  const std::string path = "/run/netns/" + (air ? air_ns_ : host_ns_);
  const pid_t child = fork();
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Status 2 tells a failed entry into the namespace from a body that returned false (1).
  if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(2);
  _exit(body() ? 0 : 1);
}

int wait_child(pid_t child, std::chrono::milliseconds limit) {
  // waitpid() and kill() read 0 and negative ids as groups of processes, so a failed fork must
  // stop here.
  if (child <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    // WNOHANG makes this return 0 while the child still runs, which leads on to the deadline
    // check.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  (void)waitpid(child, &status, 0);
  return -1;
}

}  // namespace wifi_network
