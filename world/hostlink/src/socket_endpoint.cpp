#include "world_hostlink/socket_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host_intercom/socket_wire.h"
#include "vcore.h"

namespace world::hostlink {
namespace {

namespace wire = host_intercom::wire;
using vchip::siwx917::CoreLink;

// Device bytes are handed to the thread in chunks: at this size, or this
// long after the first byte of a chunk.
constexpr size_t kFlushBytes = 1024;
constexpr uint64_t kFlushDelayNs = 100000;
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kThrottledPollMs = 2;

std::string errno_text(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// The host as the line sees it: the client's bytes and RTS, delivered by
// the thread; the device's bytes and RTS, handed to the thread. Simulation
// context only.
class SocketEndpoint::Host final : public host_intercom::VirtualTimeHost {
 public:
  Host(SocketEndpoint &endpoint, CoreLink &core) : endpoint_(endpoint), core_(core) {}
  ~Host() override {
    if (flush_event_ != CoreLink::kNoEvent) core_.cancel(flush_event_);
  }

  void receive(std::span<const uint8_t> bytes, host_intercom::Time) override {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= kFlushBytes) {
      flush();
    } else {
      schedule_flush();
    }
  }

  // The client hears the level RTS has at the next hand-over, after the
  // bytes before it: a device reading byte by byte moves RTS at every byte,
  // and the client need not hear each move, since this end holds its bytes
  // back while RTS is deasserted anyway.
  void device_rts_changed(bool asserted, host_intercom::Time) override {
    device_rts_ = asserted;
    endpoint_.device_rts_.store(asserted);
    lines_changed_ = true;
    schedule_flush();
  }

  void advance(host_intercom::Time) override {}

  size_t transmit(std::span<uint8_t> out, host_intercom::Time) override {
    if (!device_rts_) return 0;
    const size_t n = std::min(out.size(), play_.size());
    std::copy_n(play_.begin(), n, out.begin());
    play_.erase(play_.begin(), play_.begin() + static_cast<std::ptrdiff_t>(n));
    endpoint_.inbound_backlog_.fetch_sub(n);
    return n;
  }

  bool rts_asserted() const override { return client_rts_ && !outbound_full_; }
  std::optional<host_intercom::Time> next_wakeup() const override { return std::nullopt; }

  void apply(Item &item) {
    switch (item.kind) {
      case Item::Kind::Data: play_.insert(play_.end(), item.data.begin(), item.data.end()); break;
      case Item::Kind::Lines: client_rts_ = item.rts; break;
      case Item::Kind::Connected:
        // What the device sent before belongs to no one: the new client
        // starts on a clean line.
        endpoint_.dropped_.fetch_add(pending_.size());
        pending_.clear();
        client_present_ = true;
        // The thread told it the level RTS had when it connected; RTS may
        // have moved since, unheard, so it hears the level now.
        lines_changed_ = true;
        flush();
        break;
      case Item::Kind::Gone:
        // The bytes the client wrote stay in play_: the line sends them.
        client_present_ = false;
        client_rts_ = false;
        outbound_full_ = false;
        break;
      case Item::Kind::Drained: outbound_full_ = false; break;
    }
  }

  // Hands over what is collected at once (the endpoint is closing; no run).
  void flush_now() {
    if (flush_event_ != CoreLink::kNoEvent) core_.cancel(flush_event_);
    flush_event_ = CoreLink::kNoEvent;
    flush();
  }

 private:
  void schedule_flush() {
    if (flush_event_ != CoreLink::kNoEvent) return;
    flush_event_ = core_.schedule_at(core_.now_ns() + kFlushDelayNs, [this] {
      flush_event_ = CoreLink::kNoEvent;
      flush();
      endpoint_.line_->host_changed();
    });
  }

  void flush() {
    if (pending_.empty() && !lines_changed_) return;
    if (!client_present_) {
      endpoint_.dropped_.fetch_add(pending_.size());
      pending_.clear();
      lines_changed_ = false;  // a new client hears the level on connecting
      return;
    }
    std::vector<uint8_t> message;
    wire::encode_data(pending_, message);
    if (lines_changed_) wire::encode_lines(device_rts_, message);
    pending_.clear();
    lines_changed_ = false;
    hand_over(message);
  }

  void hand_over(const std::vector<uint8_t> &message) {
    {
      std::lock_guard<std::mutex> lock(endpoint_.mutex_);
      endpoint_.outgoing_.insert(endpoint_.outgoing_.end(), message.begin(), message.end());
    }
    const size_t backlog = endpoint_.outbound_backlog_.fetch_add(message.size()) + message.size();
    if (backlog >= kOutboundCapacity && !outbound_full_) {
      outbound_full_ = true;
      endpoint_.outbound_full_.store(true);
    }
    endpoint_.wake_thread();
  }

  SocketEndpoint &endpoint_;
  CoreLink &core_;
  std::deque<uint8_t> play_;
  std::vector<uint8_t> pending_;
  CoreLink::EventId flush_event_ = CoreLink::kNoEvent;
  bool client_present_ = false;  // the simulation's view: a Connected item came, no Gone since
  bool client_rts_ = false;      // no Lines message yet counts as deasserted
  bool device_rts_ = false;
  bool lines_changed_ = false;
  bool outbound_full_ = false;
};

std::unique_ptr<SocketEndpoint> SocketEndpoint::open(vchip::siwx917::UartLine &line, CoreLink &core,
                                                     const std::string &path, std::string *error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
    *error = "socket path is empty or too long: " + path;
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return nullptr;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = errno_text("socket");
    return nullptr;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    *error = errno_text(("listen on " + path).c_str());
    ::close(fd);
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    *error = errno_text("eventfd");
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  return std::unique_ptr<SocketEndpoint>(new SocketEndpoint(line, core, path, fd, wake));
}

SocketEndpoint::SocketEndpoint(vchip::siwx917::UartLine &line, CoreLink &core, std::string path, int listen_fd,
                               int wake_fd)
    : path_(std::move(path)), listen_fd_(listen_fd), wake_fd_(wake_fd) {
  host_ = std::make_unique<Host>(*this, core);
  line_ = std::make_unique<HostLine>(line, core, *host_);
  thread_ = std::thread([this] { run(); });
}

SocketEndpoint::~SocketEndpoint() {
  host_->flush_now();
  stop_.store(true);
  wake_thread();
  thread_.join();
  if (client_fd_ >= 0) ::close(client_fd_);
  ::close(listen_fd_);
  ::close(wake_fd_);
  ::unlink(path_.c_str());
  line_.reset();
  host_.reset();
}

void SocketEndpoint::wake_thread() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);  // a full counter is awake already
}

// --- I/O thread ---------------------------------------------------------------

void SocketEndpoint::run() {
  std::vector<uint8_t> writing;
  size_t written = 0;
  for (;;) {  // ends only through the stop below, which writes out what is left
    {
      std::lock_guard<std::mutex> lock(mutex_);
      writing.insert(writing.end(), outgoing_.begin(), outgoing_.end());
      outgoing_.clear();
    }
    if (client_fd_ < 0) {
      writing.clear();  // nobody to hear it
      written = 0;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    const bool throttled = inbound_backlog_.load() >= kInboundCapacity;
    if (client_fd_ < 0) {
      fds[1] = {listen_fd_, POLLIN, 0};
    } else {
      fds[1] = {client_fd_, static_cast<short>((throttled ? 0 : POLLIN) | (written < writing.size() ? POLLOUT : 0)),
                0};
    }
    const int ready = ::poll(fds, 2, client_fd_ >= 0 && throttled ? kThrottledPollMs : -1);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
    if (stop_.load()) {
      write_out_before_closing(writing, written);
      break;
    }
    if (client_fd_ < 0) {
      if (fds[1].revents & POLLIN) accept_client();
      if (client_fd_ >= 0) {
        wire::encode_lines(device_rts_.load(), writing);  // the device's side, once on connecting
        outbound_backlog_.fetch_add(wire::kMessageHeader + 1);
      }
      continue;
    }
    if (client_fd_ >= 0 && written < writing.size()) {
      while (written < writing.size()) {
        const ssize_t n = ::send(client_fd_, writing.data() + written, writing.size() - written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          written += static_cast<size_t>(n);
          outbound_backlog_.fetch_sub(std::min<size_t>(static_cast<size_t>(n), outbound_backlog_.load()));
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        // The client has left; what it wrote before leaving still counts.
        while (client_fd_ >= 0 && read_client()) {
        }
        if (client_fd_ >= 0) drop_client();
        break;
      }
      if (written == writing.size()) {
        writing.clear();
        written = 0;
      }
    }
    // Read after writing, so a client hears the line state even when its
    // first message ends the connection.
    if (client_fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) read_client();
    if (outbound_full_.load() && outbound_backlog_.load() < kOutboundCapacity / 2 &&
        outbound_full_.exchange(false)) {
      to_simulation({Item::Kind::Drained, {}, false});
    }
  }
}

// The endpoint closes: what the device sent goes to the client before its
// connection ends, waiting at most kCloseLingerMs for a client that does
// not read.
void SocketEndpoint::write_out_before_closing(std::vector<uint8_t> &writing, size_t written) {
  if (client_fd_ < 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writing.insert(writing.end(), outgoing_.begin(), outgoing_.end());
    outgoing_.clear();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseLingerMs);
  while (written < writing.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{client_fd_, POLLOUT, 0};
    if (::poll(&pfd, 1, 10) <= 0) continue;
    const ssize_t n =
        ::send(client_fd_, writing.data() + written, writing.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return;  // the client has gone
    }
  }
}

void SocketEndpoint::accept_client() {
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  client_fd_ = fd;
  decoder_ = wire::Decoder();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.clear();
  }
  outbound_backlog_.store(0);
  connected_.store(true);
  to_simulation({Item::Kind::Connected, {}, false});
}

// Returns whether it took bytes (false: nothing waiting, or the client gone).
bool SocketEndpoint::read_client() {
  std::vector<uint8_t> buffer(kReadChunk);
  const ssize_t n = ::recv(client_fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (n <= 0) {
    drop_client();
    return false;
  }
  for (wire::Message &m : decoder_.feed(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)))) {
    if (m.type == wire::MessageType::Data) {
      inbound_backlog_.fetch_add(m.data.size());
      to_simulation({Item::Kind::Data, std::move(m.data), false});
    } else {
      to_simulation({Item::Kind::Lines, {}, m.rts_asserted});
    }
  }
  if (decoder_.failed()) {
    drop_client();  // a malformed message ends the connection
    return false;
  }
  return true;
}

void SocketEndpoint::drop_client() {
  ::close(client_fd_);
  client_fd_ = -1;
  connected_.store(false);
  outbound_backlog_.store(0);
  outbound_full_.store(false);
  to_simulation({Item::Kind::Gone, {}, false});
}

void SocketEndpoint::to_simulation(Item item) {
  bool post;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    post = !posted_;
    posted_ = true;
  }
  if (post) vcore_inbox_post(&SocketEndpoint::from_thread, this);
}

// --- Simulation side -----------------------------------------------------------

void SocketEndpoint::from_thread(void *context) { static_cast<SocketEndpoint *>(context)->take_items(); }

void SocketEndpoint::take_items() {
  std::vector<Item> items;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items.swap(items_);
    posted_ = false;
  }
  for (Item &item : items) host_->apply(item);
  line_->host_changed();
}

std::unique_ptr<SocketEndpoint> attach_socket_endpoint(vchip::siwx917::VirtualChip &chip, const std::string &path,
                                                       std::string *error) {
  return SocketEndpoint::open(chip.chip().uart_line(vchip::siwx917::Chip::kUsart0), chip.link(), path, error);
}

}  // namespace world::hostlink
