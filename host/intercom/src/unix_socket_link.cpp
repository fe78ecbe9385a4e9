/*
 * Carries an Engine's traffic over a connected AF_UNIX stream socket. run_over_socket ticks the
 * engine, sends its output and RTS changes as wire messages, hands the events to the sink, then
 * waits in receive() for messages that go back into the engine. closed_ marks the end of the link:
 * once a hang-up or a decoder failure sets it, writes do nothing and receive() returns nothing.
 * Other socket errors are thrown as std::system_error.
 */
#include "host_intercom/unix_socket_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace host_intercom {
namespace {

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

Time steady_now() {
  return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

UnixSocketLink::UnixSocketLink(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The >= keeps room for the terminating zero that the copy includes: with Linux's 108-byte
  // sun_path, the longest path taken has 107 characters.
  if (path.size() >= sizeof(addr.sun_path)) {
    throw std::system_error(ENAMETOOLONG, std::generic_category(), "socket path");
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw_errno("socket");
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    // errno is saved because close() may change it. The close is needed here since a destructor
    // does not run when its constructor throws.
    const int err = errno;
    ::close(fd_);
    throw std::system_error(err, std::generic_category(), "connect " + path);
  }
}

// Takes ownership: the destructor closes the descriptor, so the caller must not.
UnixSocketLink::UnixSocketLink(int connected_fd) : fd_(connected_fd) {}

UnixSocketLink::~UnixSocketLink() {
  if (fd_ >= 0) ::close(fd_);
}

void UnixSocketLink::send_data(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  wire::encode_data(bytes, out);
  write_all(out);
}

void UnixSocketLink::send_lines(bool rts_asserted) {
  std::vector<uint8_t> out;
  wire::encode_lines(rts_asserted, out);
  write_all(out);
}

void UnixSocketLink::write_all(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size() && !closed_) {
    // send() may take only part of the bytes: if 60 of 100 go out, the next pass sends 40 from
    // offset 60. MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE || errno == ECONNRESET) {
        closed_ = true;
        return;
      }
      throw_errno("send");
    }
    done += static_cast<size_t>(n);
  }
}

std::vector<wire::Message> UnixSocketLink::receive(std::chrono::milliseconds timeout) {
  if (closed_) return {};
  // A negative wake_fd_ leaves the second entry out of the poll. When only wake_fd_ is ready, the
  // wait ends early with an empty result.
  pollfd pfds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const int ready = ::poll(pfds, wake_fd_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return {};
    throw_errno("poll");
  }
  // Hang-ups and errors go on to recv() too, which returns bytes still queued or tells how the
  // link ended.
  if ((pfds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return {};
  std::array<uint8_t, 16 * 1024> buffer;
  const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return {};
    if (errno == ECONNRESET) {
      closed_ = true;
      return {};
    }
    throw_errno("recv");
  }
  if (n == 0) {
    closed_ = true;
    return {};
  }
  std::vector<wire::Message> messages = decoder_.feed(std::span(buffer.data(), static_cast<size_t>(n)));
  // Messages that feed() returned are still passed on; only later calls see the link as closed.
  if (decoder_.failed()) closed_ = true;
  return messages;
}

void run_over_socket(Engine& engine, UnixSocketLink& link,
                     const std::function<void(const Event&)>& sink,
                     const std::function<bool()>& keep_running) {
  constexpr auto kIdleWait = std::chrono::milliseconds(50);
  std::array<uint8_t, 4096> out;
  link.send_lines(engine.rts_asserted());
  if (engine.state() == LinkState::Idle) engine.start(steady_now());

  while (!link.closed()) {
    const Time now = steady_now();
    engine.tick(now);
    for (size_t n; (n = engine.take_output(out, now)) != 0;) link.send_data(std::span(out.data(), n));
    while (std::optional<Event> e = engine.poll_event()) {
      if (const auto* rts = std::get_if<event::RtsChanged>(&*e)) link.send_lines(rts->asserted);
      sink(*e);
    }
    if (engine.state() == LinkState::Failed || !keep_running()) return;

    auto wait = kIdleWait;
    if (std::optional<Time> deadline = engine.next_deadline()) {
      // Rounding up keeps a fraction of a millisecond from becoming a zero wait that spins. An
      // overdue deadline gives 0 ms and one 200 ms away gives 50 ms, so keep_running is still
      // asked regularly.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
      wait = std::clamp(left, std::chrono::milliseconds(0), kIdleWait);
    }
    for (wire::Message& m : link.receive(wait)) {
      if (m.type == wire::MessageType::Data) {
        engine.feed(m.data, steady_now());
      } else {
        engine.set_device_rts(m.rts_asserted, steady_now());
      }
    }
  }
}

}  // namespace host_intercom
