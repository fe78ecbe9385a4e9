// The TCP peers of the real-network tests and benchmarks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "linux_network.h"

namespace wifi_network {
namespace {

// Port and address are stored in network byte order, as bind() and connect() expect.
sockaddr_in address_of(const char *address, uint16_t port) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  return to;
}

// Calls that wait for the peer give up after 20 s of silence; `pace`
// bounds the sending rate (bytes a second, 0 for none).
void set_limits(int fd, uint32_t pace) {
  // On Linux the send timeout also bounds connect(). A call that times out returns -1, which the
  // loops below treat as failure.
  const timeval silence = {20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &silence, sizeof silence);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &silence, sizeof silence);
  if (pace != 0) setsockopt(fd, SOL_SOCKET, SO_MAX_PACING_RATE, &pace, sizeof pace);
}

// send() may take part of the data, so the loop moves on by what was accepted: 300000 bytes with
// 100000 taken leaves 200000. MSG_NOSIGNAL turns a closed peer into an error return instead of a
// SIGPIPE that would end the process.
bool send_all(int fd, const uint8_t *data, size_t length) {
  while (length > 0) {
    const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool read_to_end(int fd, std::vector<uint8_t> *out) {
  uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) return false;
    // Zero means the peer has shut down its sending side: the normal end.
    if (n == 0) return true;
    out->insert(out->end(), buffer, buffer + n);
  }
}

}  // namespace

bool tcp_echo_server(const char *address, uint16_t port, uint32_t pace) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Lets a new run bind the port while connections of an earlier one are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in at = address_of(address, port);
  if (bind(listener, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 || listen(listener, 1) != 0) {
    close(listener);
    return false;
  }
  pollfd waiting = {listener, POLLIN, 0};
  // Gives up if no client has connected after 20 s; the listener is closed either way, as one
  // connection is all it serves.
  const int peer = poll(&waiting, 1, 20000) == 1 ? accept(listener, nullptr, nullptr) : -1;
  close(listener);
  if (peer < 0) return false;
  set_limits(peer, pace);
  std::vector<uint8_t> got;
  // Nothing is sent back until the client has finished, matching a client that reads nothing until
  // it has sent everything.
  const bool ok = read_to_end(peer, &got) && send_all(peer, got.data(), got.size());
  close(peer);
  return ok;
}

bool tcp_echo_client(const char *address, uint16_t port, const std::vector<uint8_t> &data, uint32_t pace,
                     std::vector<uint8_t> *echoed) {
  const sockaddr_in to = address_of(address, port);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int fd = -1;
  for (;;) {
    // Each attempt takes a new socket, since a socket's state after a failed connect() is not
    // specified by POSIX.
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    set_limits(fd, pace);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) break;
    close(fd);
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The shutdown ends the server's read_to_end(). Without it both sides would wait for each other
  // until the 20 s timeout.
  bool ok = send_all(fd, data.data(), data.size()) && shutdown(fd, SHUT_WR) == 0;
  ok = ok && read_to_end(fd, echoed);
  close(fd);
  return ok;
}

}  // namespace wifi_network
