// vuno-term: a terminal for a person on the device's command line. It is
// the host of the host link (over the launcher's Unix socket or a real
// serial port), opens a shell on channel 4 and bridges it to this
// terminal: raw mode, every key (Ctrl+C included) goes to the device as
// typed, Ctrl+] leaves.
//
//   vuno-term --socket PATH [--hash GITHASH] [--announce LIST] [--wait SECONDS]
//   vuno-term --serial DEVICE [--baud N] [--hash GITHASH] [--announce LIST]
//
// GITHASH defaults to the revision this tool was built from (the device's
// firmware must be built from the same); LIST (channels the host announces,
// "0-9" by default) lets the device's other services send without waiting.
// Exits 0 when the user leaves or the device closes the shell, 1 when the
// link fails, 2 on bad usage.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "channel_list.h"
#include "host_intercom/engine.h"
#include "host_intercom/unix_socket_link.h"
#include "serial_port.h"
#include "version/build_info.h"

namespace {

using host_intercom::Engine;
using host_intercom::Event;
using host_intercom::Time;
namespace event = host_intercom::event;

constexpr uint8_t kCliChannel = 4;
constexpr uint8_t kSpawn = 0x00;
constexpr uint8_t kDisconnect = 0x40;
constexpr uint8_t kData = 0x80;
constexpr size_t kMaxPayload = 63;
constexpr uint8_t kLeaveKey = 0x1D;  // Ctrl+]
constexpr int kListColumns = 90;     // the device's help and completion lists
constexpr uint32_t kLinkBaud = 11250000;

[[noreturn]] void usage() {
  std::fputs(
      "usage: vuno-term --socket PATH [--hash GITHASH] [--announce LIST] [--wait SECONDS]\n"
      "       vuno-term --serial DEVICE [--baud N] [--hash GITHASH] [--announce LIST]\n"
      "Opens a shell on the device's command line; Ctrl+] leaves.\n",
      stderr);
  std::exit(2);
}

unsigned long parse_number(const std::string &text, unsigned long max) {
  char *end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > max) usage();
  return value;
}

std::vector<uint8_t> parse_channels(const std::string &list) {
  const std::optional<std::vector<uint8_t>> channels = host_tools::parse_channel_list(list);
  if (!channels) usage();
  return *channels;
}

Time steady_now() {
  return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

void write_all(int fd, const void *data, size_t size) {
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      (void)::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void say(const std::string &text) {
  const std::string line = "\r\n[vuno-term] " + text + "\r\n";
  write_all(STDOUT_FILENO, line.data(), line.size());
}

// The two ways to the device.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual int fd() const = 0;
  virtual void send(std::span<const uint8_t> bytes) = 0;
  virtual void host_rts(bool asserted) = 0;
  // Feeds what can be read now into the engine; false once the far end
  // has gone.
  virtual bool receive(Engine &engine) = 0;
};

class SocketTransport final : public Transport {
 public:
  explicit SocketTransport(const std::string &path) : link_(path) {}
  int fd() const override { return link_.fd(); }
  void send(std::span<const uint8_t> bytes) override { link_.send_data(bytes); }
  void host_rts(bool asserted) override { link_.send_lines(asserted); }
  bool receive(Engine &engine) override {
    for (host_intercom::wire::Message &m : link_.receive(std::chrono::milliseconds(0))) {
      if (m.type == host_intercom::wire::MessageType::Data) {
        engine.feed(m.data, steady_now());
      } else {
        engine.set_device_rts(m.rts_asserted, steady_now());
      }
    }
    return !link_.closed();
  }

 private:
  host_intercom::UnixSocketLink link_;
};

// The UART's own flow control paces a real port: the engine does not.
class SerialTransport final : public Transport {
 public:
  explicit SerialTransport(int fd) : fd_(fd) {}
  ~SerialTransport() override { ::close(fd_); }
  int fd() const override { return fd_; }
  void send(std::span<const uint8_t> bytes) override { write_all(fd_, bytes.data(), bytes.size()); }
  void host_rts(bool) override {}
  bool receive(Engine &engine) override {
    std::array<uint8_t, 4096> buffer;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n > 0) {
        engine.feed(std::span(buffer.data(), static_cast<size_t>(n)), steady_now());
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
  }

 private:
  int fd_;
};

// The user's terminal in raw mode for as long as the tool runs.
termios saved_terminal;
bool terminal_is_raw = false;

void restore_terminal() {
  if (terminal_is_raw) (void)::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  terminal_is_raw = false;
}

void make_terminal_raw() {
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  termios raw = saved_terminal;
  ::cfmakeraw(&raw);
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) {
    terminal_is_raw = true;
    std::atexit(restore_terminal);
  }
}

volatile sig_atomic_t window_changed = 1;
volatile sig_atomic_t stop_requested = 0;

void on_window_change(int) { window_changed = 1; }
void on_stop(int) { stop_requested = 1; }

void check_window() {
  window_changed = 0;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return;
  static int warned_for = 0;
  if (size.ws_col < kListColumns && warned_for != size.ws_col) {
    warned_for = size.ws_col;
    say("this terminal is " + std::to_string(size.ws_col) + " columns wide; the device lays out its lists in " +
        std::to_string(kListColumns));
  }
}

const char *reason_text(host_intercom::FailReason r) {
  switch (r) {
    case host_intercom::FailReason::NoDevice: return "no device";
    case host_intercom::FailReason::HandshakeTimeout: return "the handshake timed out";
    case host_intercom::FailReason::HandshakeMismatch: return "handshake mismatch: the firmware is of another revision";
    case host_intercom::FailReason::CorruptFrame: return "a corrupt frame from the device";
    case host_intercom::FailReason::HeartbeatLost: return "the device stopped (heartbeat lost)";
  }
  return "unknown";
}

struct Options {
  std::string socket_path;
  std::string serial_device;
  uint32_t baud = kLinkBaud;
  host_intercom::EngineConfig config;
  std::vector<uint8_t> announce = parse_channels("0-9");
  unsigned long wait_seconds = 10;
};

Options parse(int argc, char **argv) {
  Options options;
  options.config.control_string = VERSION_BUILD_GIT_HASH;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--socket") {
      options.socket_path = value();
    } else if (arg == "--serial") {
      options.serial_device = value();
    } else if (arg == "--baud") {
      options.baud = static_cast<uint32_t>(parse_number(value(), 0xFFFFFFFFu));
    } else if (arg == "--hash") {
      options.config.control_string = value();
    } else if (arg == "--announce") {
      options.announce = parse_channels(value());
    } else if (arg == "--wait") {
      options.wait_seconds = parse_number(value(), 3600);
    } else {
      usage();
    }
  }
  if (options.socket_path.empty() == options.serial_device.empty()) usage();
  if (options.config.control_string.empty() || options.baud == 0) usage();
  if (std::find(options.announce.begin(), options.announce.end(), kCliChannel) == options.announce.end()) {
    options.announce.push_back(kCliChannel);
  }
  return options;
}

std::unique_ptr<Transport> connect(const Options &options) {
  if (!options.serial_device.empty()) {
    std::string error;
    const int fd = vuno_term::open_serial_port(options.serial_device, options.baud, &error);
    if (fd < 0) throw std::runtime_error(error);
    return std::make_unique<SerialTransport>(fd);
  }
  // The launcher may still be starting: try until its socket listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.wait_seconds);
  for (;;) {
    try {
      return std::make_unique<SocketTransport>(options.socket_path);
    } catch (const std::system_error &) {
      if (std::chrono::steady_clock::now() >= deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// Queues key strokes as Data messages of up to 63 bytes.
void send_keys(Engine &engine, const uint8_t *keys, size_t size) {
  for (size_t at = 0; at < size; at += kMaxPayload) {
    const size_t n = std::min(kMaxPayload, size - at);
    std::vector<uint8_t> message = {static_cast<uint8_t>(kData | n)};
    message.insert(message.end(), keys + at, keys + at + n);
    (void)engine.send(kCliChannel, message);
  }
}

int run(const Options &options) {
  std::unique_ptr<Transport> transport = connect(options);
  host_intercom::EngineConfig config = options.config;
  if (!options.serial_device.empty()) config.flow_control = false;
  Engine engine(config);
  for (uint8_t channel : options.announce) engine.announce(channel);

  make_terminal_raw();
  say("connected; waiting for the device's command line (Ctrl+] leaves)");
  transport->host_rts(engine.rts_asserted());
  engine.start(steady_now());
  if (!options.serial_device.empty()) engine.set_device_rts(true, steady_now());

  bool spawned = false;
  std::optional<std::chrono::steady_clock::time_point> leaving;
  std::vector<uint8_t> early_keys;  // typed before the shell was open
  std::array<uint8_t, 4096> out;
  for (;;) {
    if (window_changed) check_window();
    const Time now = steady_now();
    engine.tick(now);
    for (size_t n; (n = engine.take_output(out, now)) != 0;) transport->send(std::span(out.data(), n));
    while (std::optional<Event> e = engine.poll_event()) {
      if (const auto *rts = std::get_if<event::RtsChanged>(&*e)) {
        transport->host_rts(rts->asserted);
      } else if (const auto *failed = std::get_if<event::LinkFailed>(&*e)) {
        say(std::string("the link failed: ") + reason_text(failed->reason));
        return 1;
      } else if (const auto *ready = std::get_if<event::ChannelAnnounced>(&*e)) {
        if (ready->channel == kCliChannel && !spawned) {
          spawned = engine.send(kCliChannel, std::vector<uint8_t>{kSpawn});
          if (spawned && !early_keys.empty()) send_keys(engine, early_keys.data(), early_keys.size());
          early_keys.clear();
        }
      } else if (const auto *frame = std::get_if<event::FrameReceived>(&*e)) {
        if (frame->channel != kCliChannel || frame->payload.empty()) continue;
        const std::vector<uint8_t> &message = frame->payload;
        if ((message[0] & 0xC0) == kData && message.size() == 1u + (message[0] & 0x3F)) {
          write_all(STDOUT_FILENO, message.data() + 1, message.size() - 1);
        } else if (message.size() == 1 && message[0] == kDisconnect) {
          say(leaving ? "left the shell" : "the device closed the shell");
          return 0;
        }
      }
    }
    if (leaving && std::chrono::steady_clock::now() > *leaving) {
      say("left the shell");
      return 0;
    }
    if (stop_requested && !leaving) {
      (void)engine.send(kCliChannel, std::vector<uint8_t>{kDisconnect});
      leaving = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    }

    int timeout_ms = 50;
    if (std::optional<Time> deadline = engine.next_deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
      timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, 50));
    }
    pollfd fds[2] = {{transport->fd(), POLLIN, 0}, {STDIN_FILENO, static_cast<short>(leaving ? 0 : POLLIN), 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
    if (ready <= 0) continue;
    if (fds[0].revents != 0 && !transport->receive(engine)) {
      say("the device's end went away");
      return leaving ? 0 : 1;
    }
    if (fds[1].revents != 0) {
      uint8_t keys[256];
      const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // a window change, say
      const uint8_t *leave = n > 0 ? static_cast<const uint8_t *>(std::memchr(keys, kLeaveKey, n)) : nullptr;
      const size_t typed = n <= 0 ? 0 : leave != nullptr ? static_cast<size_t>(leave - keys) : static_cast<size_t>(n);
      if (spawned) {
        send_keys(engine, keys, typed);
      } else if (early_keys.size() + typed <= 4096) {
        early_keys.insert(early_keys.end(), keys, keys + typed);
      }
      if (n <= 0 || leave != nullptr) {
        if (!spawned) return 0;
        (void)engine.send(kCliChannel, std::vector<uint8_t>{kDisconnect});
        leaving = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse(argc, argv);
  ::signal(SIGWINCH, on_window_change);
  ::signal(SIGTERM, on_stop);
  ::signal(SIGHUP, on_stop);
  ::signal(SIGPIPE, SIG_IGN);
  try {
    const int code = run(options);
    restore_terminal();
    return code;
  } catch (const std::exception &error) {
    restore_terminal();
    std::fprintf(stderr, "vuno-term: %s\n", error.what());
    return 1;
  }
}
