// TCP through the frame relay in real time, between the host computer's
// namespace and the air's (MTU 1500 on both): goodput each way against the
// channel's ceiling computed from the link's line rate in the same run, and
// the ping round trip through the relay at idle. Needs root and
// /dev/net/tun (each case reports an error otherwise).
//
// Ceiling: a link frame is 1024 bytes at 11250000 baud and 10 bits a byte
// (1098.6 frames/s); a 1514-byte Ethernet frame takes two of them and
// carries 1448 bytes of TCP payload (1500 less 20 of IPv4, 20 of TCP and
// 12 of time stamps).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>

#include "linux_network.h"

namespace {

using namespace std::chrono_literals;
using wifi_network::LinuxNetwork;

constexpr double kLineFramesPerSecond = 11250000.0 / 10.0 / 1024.0;
constexpr double kLinkFramesPerEthernetFrame = 2.0;
constexpr double kTcpPayloadPerFrame = 1448.0;
constexpr size_t kTransferBytes = 1u << 20;
constexpr uint16_t kPort = 7715;

double ceiling_mbit() { return kLineFramesPerSecond / kLinkFramesPerEthernetFrame * kTcpPayloadPerFrame * 8.0 / 1e6; }

// A joined device on a real network of its own for each case, so a case
// whose transfer breaks the host link leaves the others alone.
std::unique_ptr<LinuxNetwork> joined(std::string *error) {
  *error = wifi_network::unavailable();
  if (!error->empty()) return nullptr;
  auto network = std::make_unique<LinuxNetwork>(VUNO_SIM_PATH);
  if (!network->ok()) {
    *error = network->error();
  } else if (!network->start() || !network->wait_note("host: wifi connect: ok", 60s)) {
    *error = "the device did not join: " + network->error() + network->notes();
  }
  return error->empty() ? std::move(network) : nullptr;
}

int listen_on(const char *address, uint16_t port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(listener, 1) != 0) return -1;
  return listener;
}

// Waits at most 20 s for the connection; calls on it give up after 20 s
// of silence.
int accept_one(int listener) {
  pollfd waiting = {listener, POLLIN, 0};
  if (poll(&waiting, 1, 20000) != 1) return -1;
  const int peer = accept(listener, nullptr, nullptr);
  const timeval silence = {20, 0};
  setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &silence, sizeof silence);
  return peer;
}

int connect_to(const char *address, uint16_t port) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval silence = {20, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &silence, sizeof silence);
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(100ms);
  }
  return -1;
}

bool send_bytes(int fd, size_t count) {
  static uint8_t chunk[65536];
  while (count > 0) {
    const ssize_t n = send(fd, chunk, std::min(count, sizeof chunk), MSG_NOSIGNAL);
    if (n <= 0) return false;
    count -= static_cast<size_t>(n);
  }
  return shutdown(fd, SHUT_WR) == 0;
}

// Reads to the end; the seconds from the first byte to the last, written
// to `pipe_fd` as text.
bool sink(int fd, int pipe_fd) {
  uint8_t buffer[65536];
  size_t total = 0;
  std::chrono::steady_clock::time_point first{}, last{};
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) return false;
    if (n == 0) break;
    last = std::chrono::steady_clock::now();
    if (total == 0) first = last;
    total += static_cast<size_t>(n);
  }
  const double seconds = std::chrono::duration<double>(last - first).count();
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%zu %.6f", total, seconds);
  return write(pipe_fd, text, static_cast<size_t>(length)) == length;
}

// Transfers kTransferBytes from one namespace to the other; the goodput in
// Mbit/s as the receiver saw it, 0 on failure.
double transfer(LinuxNetwork &network, bool from_host) {
  int result[2];
  if (pipe(result) != 0) return 0;
  const char *server_address = from_host ? wifi_network::kAirAddress : wifi_network::kHostAddress;
  // The receiver listens; the sender connects.
  const pid_t receiver = network.spawn_in(/*air=*/from_host, [&] {
    const int listener = listen_on(server_address, kPort);
    if (listener < 0) return false;
    const int peer = accept_one(listener);
    return peer >= 0 && sink(peer, result[1]);
  });
  const pid_t sender = network.spawn_in(/*air=*/!from_host, [&] {
    const int fd = connect_to(server_address, kPort);
    return fd >= 0 && send_bytes(fd, kTransferBytes);
  });
  close(result[1]);
  const bool sent = wifi_network::wait_child(sender, 120s) == 0;
  const bool received = wifi_network::wait_child(receiver, 10s) == 0;
  char text[64] = {};
  const ssize_t got = read(result[0], text, sizeof text - 1);
  close(result[0]);
  size_t total = 0;
  double seconds = 0;
  if (!sent || !received || got <= 0 || std::sscanf(text, "%zu %lf", &total, &seconds) != 2 || seconds <= 0 ||
      total != kTransferBytes) {
    return 0;
  }
  return static_cast<double>(total) * 8.0 / seconds / 1e6;
}

void report_goodput(benchmark::State &state, bool from_host) {
  std::string error;
  const std::unique_ptr<LinuxNetwork> network = joined(&error);
  if (network == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  double goodput = 0;
  for (auto _ : state) {
    goodput = transfer(*network, from_host);
    state.SetIterationTime(static_cast<double>(kTransferBytes) * 8.0 / 1e6 / std::max(goodput, 1e-9));
  }
  if (goodput == 0) {
    const bool link_failed = network->notes().find("link failed") != std::string::npos;
    state.SkipWithError(link_failed ? "the transfer failed: the host link failed during it" : "the transfer failed");
    return;
  }
  state.counters["goodput_Mbit_s"] = goodput;
  state.counters["ceiling_Mbit_s"] = ceiling_mbit();
  state.counters["percent_of_ceiling"] = 100.0 * goodput / ceiling_mbit();
}

void BM_TcpGoodputHostToAir(benchmark::State &state) { report_goodput(state, true); }
void BM_TcpGoodputAirToHost(benchmark::State &state) { report_goodput(state, false); }

// The average of 20 pings (-1 when they failed), from `command`'s output.
double average_ping_ms(const std::string &command) {
  std::string output;
  const int status = wifi_network::shell_output(command, &output);
  const size_t at = output.find("= ");
  double low = 0, average = 0;
  if (status != 0 || at == std::string::npos || std::sscanf(output.c_str() + at + 2, "%lf/%lf", &low, &average) != 2) {
    return -1;
  }
  return average;
}

// The average round trip of 20 pings from the host's namespace to the
// air's, through the relay, with nothing else on the link; beside it, in
// the same run, the floor: the air's pings of the device's own link-local
// address (the same air and network processor, without channel 2 and the
// host), and the time two 60-byte frames need on the link (one link frame
// each way).
void BM_PingRoundTripAtIdle(benchmark::State &state) {
  std::string error;
  const std::unique_ptr<LinuxNetwork> network = joined(&error);
  if (network == nullptr || !network->wait_console("IPv6 link-local addr: ", 10s)) {
    state.SkipWithError(error.empty() ? "no link-local address" : error.c_str());
    return;
  }
  double relay_ms = 0, floor_ms = 0;
  for (auto _ : state) {
    relay_ms = average_ping_ms(network->in_host(std::string("ping -q -c 20 -i 0.05 ") + wifi_network::kAirAddress));
    floor_ms = average_ping_ms(network->in_air("ping -6 -q -c 20 -i 0.05 " + network->device_link_local() + "%" +
                                               network->air_tap()));
    if (relay_ms < 0 || floor_ms < 0) {
      state.SkipWithError("ping failed");
      return;
    }
    state.SetIterationTime(relay_ms / 1e3);
  }
  state.counters["rtt_ms"] = relay_ms;
  state.counters["device_own_rtt_ms"] = floor_ms;
  state.counters["link_floor_ms"] = 2.0 * 1e3 / kLineFramesPerSecond;
  state.counters["goal_ms"] = 5.0;
}

BENCHMARK(BM_TcpGoodputHostToAir)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpGoodputAirToHost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingRoundTripAtIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
