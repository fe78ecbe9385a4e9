// The Unix-socket endpoint: a client speaking socket_wire.h's messages is
// the host of a scripted echo device running on the virtual core in real
// time; malformed messages end the connection; the socket path is checked.
// Every wait is bounded, and the device ends the run by itself.
#include "world_hostlink/socket_endpoint.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_intercom/unix_socket_link.h"
#include "usart_device.h"
#include "vcore.h"
#include "vchip_siwx917/virtual_chip.h"

namespace world::hostlink {
namespace {

using namespace std::chrono_literals;
using host_intercom::UnixSocketLink;
using host_intercom::wire::Message;
using host_intercom::wire::MessageType;
using testing::UsartDevice;
using vchip::siwx917::Chip;
using vchip::siwx917::VirtualChip;

// Bounds on waits that end as soon as what they wait for has happened; generous
// so that a loaded machine under the sanitizers still gets there.
constexpr uint64_t kRunLimitNs = 60000000000ull;

int connect_to(const std::string &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string socket_path(const char *name) {
  return "/tmp/world_hostlink_" + std::to_string(::getpid()) + "_" + name + ".sock";
}

// Echoes every byte it receives until it has echoed `want`, then waits for
// the last stop bit to leave and ends the run (the endpoint hands what the
// line delivered to the client as it closes). Its state lives outside the boot
// context, whose frames the end of the run abandons.
struct EchoDevice {
  size_t want = 0;
  size_t echoed = 0;
  std::deque<uint8_t> backlog;

  static void boot(void *argument) {
    auto *self = static_cast<EchoDevice *>(argument);
    UsartDevice device(11250000, true);
    std::deque<uint8_t> &backlog = self->backlog;
    const uint64_t limit = vcore_now_ns() + kRunLimitNs;
    while (self->echoed < self->want && vcore_now_ns() < limit) {
      while (device.rx_available()) backlog.push_back(device.get());
      while (!backlog.empty() && device.tx_room()) {
        device.put(backlog.front());
        backlog.pop_front();
        ++self->echoed;
      }
    }
    while (!device.tx_idle() && vcore_now_ns() < limit) {
    }
    vcore_finish(self->echoed == self->want ? 0 : 1);
  }
};

// The host program's side: waits for the device's RTS, sends `data`, and
// collects what comes back.
struct Client {
  std::vector<uint8_t> data;
  std::vector<uint8_t> received;
  std::vector<bool> device_lines;

  void run(const std::string &path) {
    UnixSocketLink link(path);
    link.send_lines(true);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool sent = false;
    while (received.size() < data.size() && !link.closed() && std::chrono::steady_clock::now() < deadline) {
      for (Message &m : link.receive(20ms)) {
        if (m.type == MessageType::Lines) {
          device_lines.push_back(m.rts_asserted);
        } else {
          received.insert(received.end(), m.data.begin(), m.data.end());
        }
      }
      if (!sent && !device_lines.empty() && device_lines.back()) {
        link.send_data(data);
        sent = true;
      }
    }
  }
};

TEST(SocketEndpointTest, AClientIsTheHostOfTheDeviceInRealTime) {
  const std::string path = socket_path("echo");
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_REAL);
  {
    VirtualChip chip;
    std::string error;
    std::unique_ptr<SocketEndpoint> endpoint = attach_socket_endpoint(chip, path, &error);
    ASSERT_TRUE(endpoint) << error;
    EXPECT_FALSE(chip.chip().uart_line(Chip::kUsart0).cts());  // no host yet

    Client client;
    client.data.resize(20000);
    for (size_t i = 0; i < client.data.size(); ++i) client.data[i] = static_cast<uint8_t>(i * 13 + 1);
    EchoDevice device{client.data.size(), 0, {}};
    std::thread host([&] { client.run(path); });
    const vcore_run_result result = vcore_run(&EchoDevice::boot, &device);
    endpoint.reset();  // hands the client the last echoes and closes
    host.join();

    EXPECT_EQ(result, VCORE_RUN_FINISHED);
    EXPECT_EQ(vcore_finish_code(), 0);
    EXPECT_EQ(client.received, client.data);
    ASSERT_FALSE(client.device_lines.empty());
    EXPECT_TRUE(client.device_lines.back());
  }
  vcore_reset();
  EXPECT_NE(::access(path.c_str(), F_OK), 0);  // the endpoint removed its socket
}

// Takes `want` bytes from the line, then ends the run.
struct CollectingDevice {
  size_t want = 0;
  std::vector<uint8_t> got;

  static void boot(void *argument) {
    auto *self = static_cast<CollectingDevice *>(argument);
    UsartDevice device(11250000, true);
    const uint64_t limit = vcore_now_ns() + kRunLimitNs;
    while (self->got.size() < self->want && vcore_now_ns() < limit) {
      if (device.rx_available()) self->got.push_back(device.get());
    }
    vcore_finish(self->got.size() == self->want ? 0 : 1);
  }
};

// Connects, waits until the device takes bytes, writes `data` and leaves at
// once.
void write_and_leave(const std::string &path, const std::vector<uint8_t> &data) {
  UnixSocketLink link(path);
  link.send_lines(true);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  bool device_takes = false;
  while (!device_takes && !link.closed() && std::chrono::steady_clock::now() < deadline) {
    for (Message &m : link.receive(20ms)) {
      if (m.type == MessageType::Lines) device_takes = m.rts_asserted;
    }
  }
  link.send_data(data);
}

TEST(SocketEndpointTest, WhatAClientWroteBeforeLeavingReachesTheDeviceAndTheNextStartsClean) {
  const std::string path = socket_path("leave");
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_REAL);
  {
    VirtualChip chip;
    std::string error;
    std::unique_ptr<SocketEndpoint> endpoint = attach_socket_endpoint(chip, path, &error);
    ASSERT_TRUE(endpoint) << error;
    // Three frames' worth, far more than the line's FIFO, then a second host.
    std::vector<uint8_t> first(3 * 1024), second(1024);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i * 5 + 1);
    CollectingDevice device{first.size() + second.size(), {}};
    std::thread hosts([&] {
      write_and_leave(path, first);
      write_and_leave(path, second);
    });
    const vcore_run_result result = vcore_run(&CollectingDevice::boot, &device);
    hosts.join();

    EXPECT_EQ(result, VCORE_RUN_FINISHED);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(device.got, both);
  }
  vcore_reset();
}

TEST(SocketEndpointTest, AMalformedMessageEndsTheConnection) {
  const std::string path = socket_path("malformed");
  vcore_reset();
  {
    VirtualChip chip;
    std::string error;
    std::unique_ptr<SocketEndpoint> endpoint = attach_socket_endpoint(chip, path, &error);
    ASSERT_TRUE(endpoint) << error;
    const int fd = connect_to(path);
    ASSERT_GE(fd, 0);
    const uint8_t bad[] = {0x07, 0x01, 0x00, 0x00};  // an unknown message type
    ASSERT_EQ(::send(fd, bad, sizeof bad, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof bad));
    // The endpoint says its line state once, then closes.
    std::vector<uint8_t> got;
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      uint8_t buf[64];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) closed = true;
      else got.insert(got.end(), buf, buf + n);
    }
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));  // Lines: device RTS deasserted
    while (endpoint->connected() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(endpoint->connected());
  }
  vcore_reset();
}

TEST(SocketEndpointTest, APathHoldingAnotherFileIsRefused) {
  const std::string path = socket_path("file");
  { std::ofstream(path) << "not a socket"; }
  vcore_reset();
  {
    VirtualChip chip;
    std::string error;
    EXPECT_FALSE(attach_socket_endpoint(chip, path, &error));
    EXPECT_NE(error.find("not a socket"), std::string::npos);
  }
  vcore_reset();
  ::unlink(path.c_str());
}

TEST(SocketEndpointTest, AStaleSocketFileIsReplaced) {
  const std::string path = socket_path("stale");
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);  // leaves the file behind, as a crashed launcher would
  }
  vcore_reset();
  {
    VirtualChip chip;
    std::string error;
    EXPECT_TRUE(attach_socket_endpoint(chip, path, &error)) << error;
  }
  vcore_reset();
}

}  // namespace
}  // namespace world::hostlink
