// The socket endpoint with the host program itself (host/tools/intercom_host)
// as the device's host: a scripted device waits for presence, runs the
// handshake, takes the ten announcements, talks on channels 3 and 0 and
// takes the light command the program was given; the program reports it
// all and exits when the endpoint closes. Bounded throughout; the run ends
// once the program has reported the last frames.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host_intercom/frame.h"
#include "usart_device.h"
#include "vcore.h"
#include "vchip_siwx917/virtual_chip.h"
#include "world_hostlink/socket_endpoint.h"

extern char **environ;

namespace world::hostlink {
namespace {

using namespace std::chrono_literals;
using testing::UsartDevice;

constexpr char kHash[] = "1a2b3c4d";
constexpr uint64_t kLimitNs = 10000000000ull;

struct Script {
  bool ok = false;
  host_intercom::Frame frame{};
  uint8_t command_channel = 0xFF;
  std::vector<uint8_t> command;
  std::string output;  // the program's report file

  // Whether the program has reported every line of `lines` yet.
  bool reported(std::initializer_list<const char *> lines) const {
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    for (const char *line : lines) {
      if (text.str().find(line) == std::string::npos) return false;
    }
    return true;
  }

  static bool wait(const UsartDevice &device, bool (UsartDevice::*done)() const, uint64_t limit) {
    while (!(device.*done)()) {
      if (vcore_now_ns() >= limit) return false;
    }
    return true;
  }

  static void boot(void *argument) {
    auto *self = static_cast<Script *>(argument);
    UsartDevice device(11250000, true);
    const uint64_t limit = vcore_now_ns() + kLimitNs;
    bool ok = wait(device, &UsartDevice::cts, limit);  // presence
    for (const char *c = kHash; ok && *c; ++c) {
      device.put(static_cast<uint8_t>(*c));
      bool echoed = false;
      while (!echoed && vcore_now_ns() < limit) {
        if (device.rx_available()) echoed = device.get() == static_cast<uint8_t>(*c);
      }
      ok = echoed;
    }
    for (int i = 0; ok && i < 10; ++i) {
      device.dma_receive(self->frame.data(), self->frame.size());
      ok = wait(device, &UsartDevice::rx_done, limit);
    }
    for (auto [channel, payload] : {std::pair<uint8_t, std::vector<uint8_t>>{host_intercom::kMetaChannel, {0, 3}},
                                    std::pair<uint8_t, std::vector<uint8_t>>{3, {1, 2, 3}},
                                    std::pair<uint8_t, std::vector<uint8_t>>{0, {0, 0, 2, 1}}}) {
      if (!ok) break;
      host_intercom::build_frame(self->frame, channel, payload);
      device.dma_send(self->frame.data(), self->frame.size());
      ok = wait(device, &UsartDevice::tx_done, limit) && wait(device, &UsartDevice::tx_idle, limit);
    }
    // The program's --command, sent once channel 3 was announced.
    if (ok) {
      device.dma_receive(self->frame.data(), self->frame.size());
      ok = wait(device, &UsartDevice::rx_done, limit);
      const host_intercom::ParsedFrame command = host_intercom::parse_frame(self->frame);
      self->command.assign(command.view.payload.begin(), command.view.payload.end());
      self->command_channel = command.view.channel;
    }
    // The run goes on until the last frames have reached the program (the
    // endpoint hands bytes over in virtual time), however loaded the host.
    uint64_t next_look = 0;
    while (ok && vcore_now_ns() < limit) {
      (void)device.rx_available();
      if (vcore_now_ns() < next_look) continue;
      if (self->reported({"frame ch 3 (3 bytes)", "input: button Start release"})) break;
      next_look = vcore_now_ns() + 1000000;
    }
    self->ok = ok;
    vcore_finish(0);
  }
};

TEST(IntercomHostTest, TheHostProgramSynchronisesAndReportsOverTheSocket) {
  const std::string base = "/tmp/world_hostlink_" + std::to_string(::getpid());
  const std::string path = base + "_tool.sock", output = base + "_tool.out";
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_REAL);
  pid_t pid = -1;
  Script script;
  script.output = output;
  {
    vchip::siwx917::VirtualChip chip;
    std::string error;
    std::unique_ptr<SocketEndpoint> endpoint = attach_socket_endpoint(chip, path, &error);
    ASSERT_TRUE(endpoint) << error;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char *argv[] = {INTERCOM_HOST_PATH, "--socket", path.c_str(), "--hash", kHash,
                          "--command", "light blink ff0000", nullptr};
    ASSERT_EQ(posix_spawn(&pid, INTERCOM_HOST_PATH, &actions, nullptr, const_cast<char **>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    EXPECT_EQ(vcore_run(&Script::boot, &script), VCORE_RUN_FINISHED);
  }  // closing the endpoint ends the program's connection
  vcore_reset();

  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  std::stringstream text;
  text << std::ifstream(output).rdbuf();
  ::unlink(output.c_str());

  EXPECT_TRUE(script.ok);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_NE(text.str().find("synchronised\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("device ready: StatusLights\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("frame ch 3 (3 bytes): 01 02 03 \n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("input: button Start release\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("light: sent blink ff0000\n"), std::string::npos) << text.str();
  EXPECT_EQ(script.command_channel, 3u);
  EXPECT_EQ(script.command, (std::vector<uint8_t>{0, 4, 0x00, 0x00, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace world::hostlink
