// The engine over a Unix stream socket to the simulated world's host-link
// endpoint, in real time (framing: socket_wire.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host_intercom/engine.h"
#include "host_intercom/socket_wire.h"

namespace host_intercom {

// One connection. Errors of the socket calls throw std::system_error.
class UnixSocketLink {
 public:
  // Connects to the endpoint listening at `path`. Not thread-safe.
  explicit UnixSocketLink(const std::string& path);

  // Takes over a connected stream socket (closed by the destructor).
  // Not thread-safe.
  explicit UnixSocketLink(int connected_fd);

  ~UnixSocketLink();
  UnixSocketLink(const UnixSocketLink&) = delete;
  UnixSocketLink& operator=(const UnixSocketLink&) = delete;

  // Writes line bytes for the device, whole. Not thread-safe.
  void send_data(std::span<const uint8_t> bytes);

  // Writes the host's RTS state. Not thread-safe.
  void send_lines(bool rts_asserted);

  // Waits up to `timeout` for input and returns the messages it completed.
  // The peer closing the connection, or breaking the framing, sets closed().
  // Not thread-safe.
  std::vector<wire::Message> receive(std::chrono::milliseconds timeout);

  // True once the peer has gone or sent something malformed. Not thread-safe.
  bool closed() const { return closed_; }

  // The connected socket, for a caller that polls it together with other
  // descriptors (receive() still does the reading). Not thread-safe.
  int fd() const { return fd_; }

  // A further descriptor whose input ends receive()'s wait early (it reads
  // nothing from it); -1 for none. Not thread-safe.
  void also_wake_on(int fd) { wake_fd_ = fd; }

 private:
  void write_all(const std::vector<uint8_t>& bytes);

  int fd_ = -1;
  int wake_fd_ = -1;
  bool closed_ = false;
  wire::Decoder decoder_;
};

// Runs the engine over the link in real time until `keep_running` returns
// false, the link closes or the engine has failed (after its events have
// been handed out). Events go to `sink`; RTS changes are sent to the peer.
// The engine is started if idle. Not thread-safe.
void run_over_socket(Engine& engine, UnixSocketLink& link,
                     const std::function<void(const Event&)>& sink,
                     const std::function<bool()>& keep_running);

}  // namespace host_intercom
