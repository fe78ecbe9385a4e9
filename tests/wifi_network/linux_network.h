// The device on a real Linux network, for tests and benchmarks run as
// root: two network namespaces that this process makes and removes, the
// air's (the access points' network, on a TAP device the launcher attaches
// to) and the host computer's (the host model's channel 2, on a second TAP
// device). The launcher runs in real time in the air's namespace; the
// host's TAP device is moved into the host's namespace once the launcher
// has attached to it. Nothing outside the two namespaces is touched.
//
// Addresses: the air's side 169.254.77.1/24 and IPv6 link-local, the
// host's side 169.254.77.2/24 with the device's station MAC and no IPv6
// (the device's own stack is the IPv6 host behind that MAC). MTU 1500 on
// both.
//
// Not thread-safe: one test thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wifi_network {

inline constexpr char kAirAddress[] = "169.254.77.1";
inline constexpr char kHostAddress[] = "169.254.77.2";

// Why this process cannot make namespaces and TAP devices; empty when it
// can.
std::string unavailable();

// Runs a shell command line; its exit status (-1 when it did not exit).
int shell(const std::string &command);
// The same, with its standard output.
int shell_output(const std::string &command, std::string *output);

// The exit status of a child from spawn_in(), waiting at most `limit`;
// -1 when it did not exit by itself (a child still running then is
// killed and reaped).
int wait_child(pid_t child, std::chrono::milliseconds limit);

class LinuxNetwork {
 public:
  // Makes the two namespaces and their TAP devices, named after this
  // process's id (namespaces of that name left by an earlier run that
  // crashed with the same id are removed first); `launcher` is the path of
  // vuno-sim. ok() tells whether it worked (error() says why not).
  explicit LinuxNetwork(std::string launcher);
  // Stops the launcher (killing it if it does not end within 5 s) and
  // removes both namespaces, whatever state the test left them in.
  ~LinuxNetwork();
  LinuxNetwork(const LinuxNetwork &) = delete;
  LinuxNetwork &operator=(const LinuxNetwork &) = delete;

  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  // Starts the launcher (real time, flash in memory) with `extra` options;
  // board lines can go to it with send_line(). Once it has attached, the
  // host's TAP device moves to the host's namespace and gets its address.
  bool start(const std::vector<std::string> &extra = {});
  void send_line(const std::string &line);

  // Waits, up to `limit`, until the launcher's notes (the host model's
  // "host: " lines) or its debug console hold `text`.
  bool wait_note(const std::string &text, std::chrono::milliseconds limit);
  bool wait_console(const std::string &text, std::chrono::milliseconds limit);
  std::string notes() const;
  std::string console() const;

  // A command line run in the air's or the host's namespace.
  std::string in_air(const std::string &command) const;
  std::string in_host(const std::string &command) const;

  // Runs `body` in a child process that has entered the air's (`air`) or
  // the host's namespace; wait_child() gives its exit status (0 when
  // `body` returned true). The child dies with this process.
  pid_t spawn_in(bool air, const std::function<bool()> &body) const;

  const std::string &air_tap() const { return air_tap_; }
  const std::string &host_tap() const { return host_tap_; }
  // The device's link-local address as its console reported it (empty
  // before).
  std::string device_link_local() const;

 private:
  bool place_host_tap();

  std::string launcher_path_;
  std::string air_ns_, host_ns_, air_tap_, host_tap_;
  std::string console_path_, notes_path_;
  pid_t launcher_ = -1;
  int launcher_stdin_ = -1;
  std::string error_;
};

}  // namespace wifi_network

namespace wifi_network {

// TCP on the test network (in a child made by spawn_in). The server takes
// one connection on `address`:`port`, reads until the peer has finished
// sending and sends back what it read; the client connects (retrying for
// up to 10 s while nothing listens yet), sends `data`, ends its side and
// reads the answer into `echoed`. Each sends at most `pace` bytes a second
// (0: as fast as TCP goes) and returns false on a failed call or when the
// peer is silent for 20 s.
bool tcp_echo_server(const char *address, uint16_t port, uint32_t pace);
bool tcp_echo_client(const char *address, uint16_t port, const std::vector<uint8_t> &data, uint32_t pace,
                     std::vector<uint8_t> *echoed);

}  // namespace wifi_network
