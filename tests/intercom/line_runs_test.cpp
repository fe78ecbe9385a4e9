// A host that hears the device's DMA transfers as runs at once against one
// that hears every byte: frames each way, records, heartbeats and a host
// holding its RTS off in the middle of a transfer. The device must see the
// same (the run's trace hash), the host the same events at the same times.
// The byte-by-byte run goes in a child process: a run's state lives in the
// process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"
#include "world_hostlink/host_model.h"

namespace {

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 11 + i / 300);
  return data;
}

// What a run shows of itself, as text.
std::string play(bool runs) {
  link_test::HostOptions host;
  host.announce = {IntercomChannelIdCli, IntercomChannelIdWifiData};
  host.hear_runs_at_once = runs;
  host.trace = true;
  auto out = link_test::run(
      [] {
        static const std::vector<uint8_t> data = pattern(3000);
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        IntercomChannel *cli = intercom_channel_open(intercom, IntercomChannelIdCli, nullptr, nullptr);
        intercom_channel_open(intercom, IntercomChannelIdWifiData, [](const uint8_t *, size_t, void *) {}, nullptr);
        vTaskDelay(5);
        intercom_tx(cli, data.data(), data.size(), VunoWaitForever);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time) {
          engine.send(IntercomChannelIdWifiData, pattern(2000));
        });
        intercom_tx(cli, data.data(), 1500, VunoWaitForever);
        // The host holds the device off for 2 ms from about the middle of
        // the next frame.
        vTaskDelay(1);
        intercom_tx(cli, data.data(), 900, 0);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(true, now); });
        vTaskDelay(2);
        link_test::act([](host_intercom::Engine &engine, host_intercom::Time now) { engine.hold_rts_off(false, now); });
        vTaskDelay(11000);  // two heartbeats
      },
      host);
  std::string text = out.result.halted ? "halted: " + out.result.halt_reason + "\n" : "";
  char line[64];
  std::snprintf(line, sizeof line, "trace %016llx, %u records\n", static_cast<unsigned long long>(out.result.trace_hash),
                out.result.trace_count);
  text += line;
  for (const auto &[at, event] : out.events) {
    text += std::to_string(at.count()) + " " + world::hostlink::describe(event) + "\n";
  }
  return text + out.log;
}

TEST(IntercomLineRuns, TheDeviceAndTheHostSeeWhatTheyWouldByteByByte) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    const std::string text = play(false);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(pipe_fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(2);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string bytewise;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) bytewise.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string runs = play(true);
  EXPECT_EQ(bytewise.find("halted"), std::string::npos) << bytewise;
  EXPECT_NE(bytewise.find("ch 4 ("), std::string::npos) << bytewise;
  EXPECT_NE(bytewise.find("heartbeat"), std::string::npos) << bytewise;
  EXPECT_EQ(runs, bytewise);
}

}  // namespace
