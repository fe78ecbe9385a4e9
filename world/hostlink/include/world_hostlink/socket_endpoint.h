// The USART0 line's Unix-socket end: a listening socket through which a host
// program outside the launcher (host/tools/intercom_host) is the device's
// host. Bytes and line states travel in socket_wire.h's messages; meant for
// the real-time mode.
//
// One client at a time; others wait in the listen queue until it leaves.
// Without a client the host's RTS (the device's CTS) is deasserted and the
// device's bytes are dropped, as on an unplugged cable. What the client
// sends is buffered (up to kInboundCapacity, beyond which the socket is no
// longer read, so the client's writes wait) and played into the UART at the
// line's pace, honouring the device's RTS; what a client wrote before it
// left is still played out, as a serial line sends what it was given, and
// the next client's bytes follow it. The device's bytes are taken out at
// simulation points and written by the endpoint's thread; while more than
// kOutboundCapacity of them wait for a client that does not read, the line
// deasserts the device's CTS, as a host's full receiver would. A client
// hears only what the device sent after the simulation saw it connect; what
// the device sent before the endpoint closes reaches it (within
// kCloseLingerMs for a client that does not read). The simulation never
// waits on the socket.
//
// Socket I/O runs on a host thread of the endpoint; what it receives enters
// the simulation only through vcore_inbox_post.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_intercom/socket_wire.h"
#include "host_intercom/virtual_host.h"
#include "vchip_siwx917/virtual_chip.h"
#include "world_hostlink/host_line.h"

namespace world::hostlink {

class SocketEndpoint {
 public:
  static constexpr size_t kInboundCapacity = 256 * 1024;
  static constexpr size_t kOutboundCapacity = 1024 * 1024;
  static constexpr int kCloseLingerMs = 5000;

  // Listens at `path` (a stale socket file there is replaced; another file
  // is an error) and starts the I/O thread. Returns null with `error` (when
  // not null) set when the socket cannot be opened. Host thread, before the run; not
  // thread-safe.
  static std::unique_ptr<SocketEndpoint> open(vchip::siwx917::UartLine &line, vchip::siwx917::CoreLink &core,
                                              const std::string &path, std::string *error);
  // Hands what the device sent to the client, stops the thread, closes the
  // sockets and removes the socket file. Host thread, after the run; not
  // thread-safe.
  ~SocketEndpoint();
  SocketEndpoint(const SocketEndpoint &) = delete;
  SocketEndpoint &operator=(const SocketEndpoint &) = delete;

  // Thread-safe.
  const std::string &path() const { return path_; }
  // Whether a client is connected now. Thread-safe.
  bool connected() const { return connected_.load(); }
  // Device bytes dropped because no client was connected. Thread-safe.
  uint64_t dropped() const { return dropped_.load(); }

 private:
  class Host;
  struct Item {
    enum class Kind : uint8_t { Data, Lines, Connected, Gone, Drained } kind;
    std::vector<uint8_t> data;
    bool rts = false;
  };

  SocketEndpoint(vchip::siwx917::UartLine &line, vchip::siwx917::CoreLink &core, std::string path,
                 int listen_fd, int wake_fd);

  // I/O thread.
  void run();
  void write_out_before_closing(std::vector<uint8_t> &writing, size_t written);
  void accept_client();
  bool read_client();
  bool write_client();
  void drop_client();
  void to_simulation(Item item);
  void wake_thread();

  // Simulation side.
  static void from_thread(void *context);
  void take_items();

  const std::string path_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  int client_fd_ = -1;  // I/O thread only
  host_intercom::wire::Decoder decoder_;  // I/O thread only
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> device_rts_{false};
  std::atomic<uint64_t> dropped_{0};
  std::atomic<size_t> inbound_backlog_{0};   // received, not yet on the line
  std::atomic<size_t> outbound_backlog_{0};  // encoded, not yet written
  std::atomic<bool> outbound_full_{false};

  std::mutex mutex_;
  std::vector<Item> items_;        // to the simulation
  bool posted_ = false;            // an inbox call for items_ is on its way
  std::vector<uint8_t> outgoing_;  // encoded messages for the thread

  std::unique_ptr<Host> host_;
  std::unique_ptr<HostLine> line_;
};

// The socket endpoint on the chip's USART0 (see open()). Host thread,
// before the run; not thread-safe.
std::unique_ptr<SocketEndpoint> attach_socket_endpoint(vchip::siwx917::VirtualChip &chip, const std::string &path,
                                                       std::string *error);

}  // namespace world::hostlink
