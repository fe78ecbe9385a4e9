// Small frames back to back into the device, end to end, in host time per
// frame, beside what the same bytes cost without the link service:
//   - the link: the host engine sends 4-byte frames back to back over the
//     world's USART0 line (every frame is 1024 bytes on the line); the
//     firmware takes each through the DMA's done interrupt, the wake-up of
//     "IntercomRxSrv", the frame's check, the channel's callback (which
//     copies the payload) and the DMA's re-arm;
//   - the line alone: the same bytes from the line's far end into a
//     1024-byte DMA buffer that the done interrupt re-arms at once, through
//     the hardware layer only (no thread, no check, no callback): what the
//     line, the UART and the DMA models and the interrupt cost;
//   - the floor: per frame, the CRC of its header and payload by the fastest
//     plain means (bench/support/crc_floor.h) and one copy of its payload;
//   - and the link again with every byte of the line an event of its own
//     (the first two play steady streams as runs, as the launcher's line
//     does: UartLine::set_rx_runs).
// The link over the line alone is what the firmware's receive path adds;
// over the floor, what the whole path costs against the least any receiver
// does. Each simulation runs in a child process (the hardware layer's state
// lives in the process), the best of three kept. With an argument `link` or
// `line` one simulation runs in the process itself, its receive span marked
// for bench/count_instructions (a figure that does not move with the load).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/crc_floor.h"
#include "../support/instruction_count.h"
#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "intercom_internal.h"
#include "link_fixture.h"
#include "task.h"
#include "vuno_hal/serial.h"

namespace {

constexpr unsigned kFrames = 2000;
constexpr size_t kPayload = 4;

struct Figure {
  double ns_per_frame = 0;
  unsigned frames = 0;
};

unsigned received;
bool rx_runs = true;  // false: every byte of the line an event of its own
uint8_t sink[INTERCOM_FRAME_DATA_SIZE];

double since_ns(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void copy_payload(const uint8_t *payload, size_t size, void *) {
  std::memcpy(sink, payload, size);
  ++received;
}

Figure through_the_link(bool count) {
  Figure figure;
  received = 0;
  link_test::HostOptions host;
  host.announce = {IntercomChannelIdWifiData};
  host.hear_runs_at_once = rx_runs;  // the launcher's line: steady streams played as runs
  auto out = link_test::run(
      [&] {
        Intercom *intercom = link_test::start_link();
        if (link_test::wait_until_settled(intercom) != IntercomStatusOk) return;
        intercom_channel_open(intercom, IntercomChannelIdWifiData, copy_payload, nullptr);
        vTaskDelay(5);
        const auto t0 = std::chrono::steady_clock::now();
        {
          bench::InstructionCount mark("link, per frame", count ? kFrames : 1);
          if (!count) mark.pause();
          link_test::act([](host_intercom::Engine &engine, host_intercom::Time) {
            static const std::vector<uint8_t> payload(kPayload, 0xA5);
            for (unsigned i = 0; i < kFrames; ++i) engine.send(IntercomChannelIdWifiData, payload);
          });
          while (received < kFrames) vTaskDelay(1);
        }
        figure.ns_per_frame = since_ns(t0) / kFrames;
      },
      host);
  figure.frames = out.result.halted ? 0 : received;
  return figure;
}

VunoHalSerialHandle usart0 = {VunoHalSerialIdUsart0, true};
uint8_t dma_buffer[INTERCOM_FRAME_SIZE];

Figure through_the_line_alone(bool count) {
  Figure figure;
  received = 0;
  std::vector<uint8_t> bytes;
  for (unsigned i = 0; i < kFrames; ++i) {
    static const uint8_t payload[kPayload] = {0xA5, 0xA5, 0xA5, 0xA5};
    IntercomFrame frame;
    intercom_build_frame(&frame, IntercomChannelIdWifiData, payload, kPayload);
    const auto *p = reinterpret_cast<const uint8_t *>(&frame);
    bytes.insert(bytes.end(), p, p + INTERCOM_FRAME_SIZE);
  }
  auto out = hal_test::run([&] {
    vuno_hal_serial_init(&usart0, 11250000);
    vuno_hal_serial_set_hw_flow_control(&usart0, VunoHalSerialHwFlowControlRtsCts);
    vuno_hal_serial_set_rx_callback(
        &usart0,
        [](VunoHalSerialHandle *handle, VunoHalSerialRxEvent event, void *) {
          if (event != VunoHalSerialRxEventData) return;
          ++received;
          vuno_hal_serial_dma_rx_start(handle, dma_buffer, sizeof dma_buffer);
        },
        nullptr);
    vuno_hal_serial_dma_init(&usart0);
    vuno_hal_serial_dma_rx_start(&usart0, dma_buffer, sizeof dma_buffer);
    auto &line = hal_test::chip().uart_line(vchip::siwx917::Chip::kUsart0);
    line.set_peer_flow_control(true);
    line.set_rx_runs(rx_runs);
    const auto t0 = std::chrono::steady_clock::now();
    {
      bench::InstructionCount mark("line alone, per frame", count ? kFrames : 1);
      if (!count) mark.pause();
      line.peer_send(bytes.data(), bytes.size());
      while (received < kFrames) vTaskDelay(1);
    }
    figure.ns_per_frame = since_ns(t0) / kFrames;
  });
  figure.frames = out.result.halted ? 0 : received;
  return figure;
}

double floor_ns_per_frame() {
  IntercomFrame frame;
  static const uint8_t payload[kPayload] = {0xA5, 0xA5, 0xA5, 0xA5};
  intercom_build_frame(&frame, IntercomChannelIdWifiData, payload, kPayload);
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < 100 * kFrames; ++i) {
      uint16_t crc =
          bench::crc16_fold(reinterpret_cast<const uint8_t *>(&frame), INTERCOM_FRAME_HEADER_SIZE + kPayload);
      asm volatile("" : "+r"(crc));
      std::memcpy(sink, frame.data, kPayload);
      asm volatile("" ::"r"(sink) : "memory");
    }
    const double ns = since_ns(t0) / (100.0 * kFrames);
    if (round == 0 || ns < best) best = ns;
  }
  return best;
}

// The best of three, each in a child process.
Figure measure(Figure (*run)(bool)) {
  Figure best;
  for (int i = 0; i < 3; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return Figure{};
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const Figure f = run(false);
      const ssize_t written = write(fds[1], &f, sizeof f);
      _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    Figure f;
    const bool got = read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (!got || f.frames != kFrames) return Figure{};
    if (best.frames == 0 || f.ns_per_frame < best.ns_per_frame) best = f;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) {
    bench::forget_instructions_so_far();
    const std::string which = argv[1];
    const Figure f = which == "link" ? through_the_link(true) : through_the_line_alone(true);
    std::printf("%s: %.0f ns per frame, %u frames\n", which.c_str(), f.ns_per_frame, f.frames);
    return f.frames == kFrames ? 0 : 1;
  }
  const Figure link = measure(through_the_link);
  const Figure line = measure(through_the_line_alone);
  rx_runs = false;
  const Figure link_bytewise = measure(through_the_link);
  const double floor = floor_ns_per_frame();
  if (link.frames != kFrames || line.frames != kFrames || link_bytewise.frames != kFrames) {
    std::fprintf(stderr, "rx_end_to_end_bench: frames missing\n");
    return 1;
  }
  std::printf("%u frames of %zu payload bytes back to back, host time per frame:\n", kFrames, kPayload);
  std::printf("  the link (interrupt, wake-up, check, callback, re-arm): %8.0f ns\n", link.ns_per_frame);
  std::printf("  the line alone (the same bytes, re-armed in the interrupt): %8.0f ns\n", line.ns_per_frame);
  std::printf("  floor (the frame's CRC and one payload copy):             %8.1f ns\n", floor);
  std::printf("  the link with every byte of the line an event:              %8.0f ns\n", link_bytewise.ns_per_frame);
  std::printf("link over the line alone: %.2f; what the link adds: %.0f ns a frame, %.0f times the floor\n",
              link.ns_per_frame / line.ns_per_frame, link.ns_per_frame - line.ns_per_frame,
              (link.ns_per_frame - line.ns_per_frame) / floor);
  std::printf("link over the floor: %.0f; line alone over the floor: %.0f\n", link.ns_per_frame / floor,
              line.ns_per_frame / floor);
  return 0;
}
