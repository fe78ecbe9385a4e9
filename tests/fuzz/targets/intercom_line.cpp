// The host line as raw bytes: the input's bytes go onto USART0 exactly as
// given, through the UART, its DMA and the receive thread, on a freshly
// booted device each time (a failed link is final until the next boot).
//
// The link fixture boots one device per process (the firmware's own
// statics, its heap and records, start once), so each boot runs in a
// child process; the child's coverage counters are handed back to
// libFuzzer's process through shared memory, and a child that faults
// (abort, a sanitizer report, a signal) is a fault of the input.
//
// Input: byte 0 is how many of the following bytes the host sends before
// its handshake (start-up synchronisation under noise); the rest it sends
// once the handshake is done (frame boundaries, sizes, checks, meta frames,
// channel numbers). The host then sends one probe frame on channel 0.
//
// The device must never halt, and the link must end in one of two ways:
// still Ok, with the firmware heap where it stood before the bytes and,
// when the bytes were whole frames, the probe delivered; or down with its
// error and the log line saying so.
// After a failure the device, booted again, must reach a clean handshake
// with a well-behaved host and deliver the probe. Whatever the link, every
// payload the device delivered on channel 0 must be the payload of a frame
// that passes the host's own frame check (host_intercom::parse_frame)
// somewhere in the bytes sent: a corrupt frame is never taken silently.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "host_intercom/frame.h"
#include "child_boot.h"
#include "link_fixture.h"
#include "task.h"

namespace {

constexpr uint8_t kProbe = 0xA5;
constexpr size_t kFrameSize = 1024;

struct Seen {
  IntercomStatus before_bytes = IntercomStatusUnknown;  // after the handshake
  IntercomStatus after = IntercomStatusUnknown;         // after the probe
  bool probe = false;
  std::vector<std::vector<uint8_t>> delivered;  // channel 0's payloads, in order
  size_t heap_before = 0;
  size_t heap_after = 0;
};

Seen seen;
const std::vector<uint8_t> *early_bytes = nullptr;
const std::vector<uint8_t> *late_bytes = nullptr;

[[noreturn]] void fault(const std::string &what, const link_test::Outcome &outcome) {
  const std::string &log = outcome.log;
  fprintf(stderr, "fault: %s\n--- firmware log (tail):\n%s\n---\n", what.c_str(),
          log.size() > 4000 ? log.c_str() + log.size() - 4000 : log.c_str());
  abort();
}

void on_input_channel(const uint8_t *payload, size_t size, void *) {
  if (size == 1 && payload[0] == kProbe) seen.probe = true;
  seen.delivered.emplace_back(payload, payload + size);
}

void send_raw(const std::vector<uint8_t> &bytes) {
  if (bytes.empty()) return;
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
    for (const uint8_t byte : bytes) engine.inject_stray_byte(byte);
  });
}

constexpr const char *kFailureLine = "Unrecoverable error encountered.";

// The service logs its failure after it has set the status.
void wait_for_failure_line() {
  for (uint32_t waited = 0; waited < 1000 && link_test::find(link_test::log(), kFailureLine) == std::string::npos;
       ++waited) {
    vTaskDelay(1);
  }
}

// The device's side of one boot: the link, channel 0 with a receiver, the
// bytes before and after the handshake, then the probe, waited for until
// it arrives or the link leaves Ok.
void body() {
  seen = Seen{};
  send_raw(*early_bytes);
  Intercom *intercom = link_test::start_link();
  intercom_channel_open(intercom, 0, on_input_channel, nullptr);
  seen.before_bytes = link_test::wait_until_settled(intercom);
  if (seen.before_bytes != IntercomStatusOk) {
    wait_for_failure_line();
    return;
  }
  vTaskDelay(pdMS_TO_TICKS(5));
  seen.heap_before = link_test::heap_free();
  send_raw(*late_bytes);
  // About 1 us a byte on the line; then the device's 1000 ms of patience
  // with a frame it has begun.
  vTaskDelay(pdMS_TO_TICKS(late_bytes->size() / 1000 + 2));
  link_test::act([](host_intercom::Engine &engine, host_intercom::Time) { engine.inject_frame(0, {&kProbe, 1}); });
  for (uint32_t waited = 0; waited < 3000 && !seen.probe && link_test::status(intercom) == IntercomStatusOk;
       ++waited) {
    vTaskDelay(1);
  }
  vTaskDelay(pdMS_TO_TICKS(5));
  seen.after = link_test::status(intercom);
  seen.heap_after = link_test::heap_free();
  if (seen.after != IntercomStatusOk) wait_for_failure_line();
}

// The bytes the host sent: the input's, then the probe frame.
std::vector<uint8_t> sent_bytes() {
  std::vector<uint8_t> bytes(early_bytes->begin(), early_bytes->end());
  bytes.insert(bytes.end(), late_bytes->begin(), late_bytes->end());
  host_intercom::Frame probe{};
  host_intercom::build_frame(probe, 0, {&kProbe, 1});
  bytes.insert(bytes.end(), probe.begin(), probe.end());
  return bytes;
}

// Whether `payload` is that of a channel-0 frame passing the host's check
// at some offset of `bytes`.
bool sent_as_a_frame(const std::vector<uint8_t> &bytes, const std::vector<uint8_t> &payload) {
  for (size_t at = 0; at + host_intercom::kFrameSize <= bytes.size(); ++at) {
    const host_intercom::ParsedFrame parsed =
        host_intercom::parse_frame(std::span<const uint8_t, host_intercom::kFrameSize>(&bytes[at], host_intercom::kFrameSize));
    if (parsed.error == host_intercom::FrameError::None && parsed.view.channel == 0 &&
        std::equal(parsed.view.payload.begin(), parsed.view.payload.end(), payload.begin(), payload.end())) {
      return true;
    }
  }
  return false;
}

void check_delivered(const link_test::Outcome &outcome) {
  const std::vector<uint8_t> bytes = sent_bytes();
  for (const std::vector<uint8_t> &payload : seen.delivered) {
    if (!sent_as_a_frame(bytes, payload)) {
      fault("channel 0 delivered " + std::to_string(payload.size()) + " bytes that no well-formed frame sent holds",
            outcome);
    }
  }
}

bool is_link_error(IntercomStatus status) {
  return status == IntercomStatusErrorSync || status == IntercomStatusErrorFraming ||
         status == IntercomStatusErrorTimeout;
}

void check_failure_is_told(const link_test::Outcome &outcome, IntercomStatus status) {
  if (!is_link_error(status)) fault("the link settled on status " + std::to_string(status), outcome);
  if (link_test::find(outcome.log, kFailureLine) == std::string::npos) {
    fault("the link went down without saying so", outcome);
  }
}

}  // namespace

namespace {

// Whether the child's boot saw its link fail (as it should, with its error).
bool link_failed = false;

void boot_with_input(const uint8_t *data, size_t size) {
  const size_t early = data[0] < size - 1 ? data[0] : size - 1;
  const std::vector<uint8_t> before(data + 1, data + 1 + early);
  const std::vector<uint8_t> after(data + 1 + early, data + size);
  early_bytes = &before;
  late_bytes = &after;
  const link_test::Outcome outcome = link_test::run(body);
  if (outcome.result.halted) fault("the device halted: " + outcome.result.halt_reason, outcome);
  check_delivered(outcome);
  if (seen.before_bytes != IntercomStatusOk) {
    check_failure_is_told(outcome, seen.before_bytes);
    link_failed = true;
  } else if (seen.after != IntercomStatusOk) {
    check_failure_is_told(outcome, seen.after);
    link_failed = true;
  } else {
    // Bytes that are not whole frames shift the line's framing, and the
    // link has no resynchronisation: the probe then straddles two frames
    // the device reads, which may both pass their check (zeros do).
    const bool aligned = (size - 1 - (data[0] < size - 1 ? data[0] : size - 1)) % kFrameSize == 0;
    if (aligned && !seen.probe) fault("the probe frame on channel 0 did not arrive on a link that stayed Ok", outcome);
    if (seen.heap_after != seen.heap_before) {
      fault("firmware heap not back: " + std::to_string(seen.heap_before) + " free before, " +
                std::to_string(seen.heap_after) + " after",
            outcome);
    }
  }
}

// The boot after a failure, with a well-behaved host: it must serve.
void boot_clean(const uint8_t *, size_t) {
  const std::vector<uint8_t> none;
  early_bytes = &none;
  late_bytes = &none;
  const link_test::Outcome outcome = link_test::run(body);
  if (outcome.result.halted) fault("the device halted on the boot after a failure: " + outcome.result.halt_reason, outcome);
  if (seen.before_bytes != IntercomStatusOk || seen.after != IntercomStatusOk || !seen.probe) {
    fault("after a failure the next boot did not serve a well-behaved host", outcome);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const auto boot = [&](void (*how)(const uint8_t *, size_t), const uint8_t *bytes, size_t count) {
    return fuzz_device::in_child([&] {
      how(bytes, count);
      return static_cast<uint8_t>(link_failed ? 1 : 0);
    }) != 0;
  };
  if (boot(boot_with_input, data, size)) boot(boot_clean, nullptr, 0);
  return 0;
}
