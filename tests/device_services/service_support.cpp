/*
 * Starts device services in threads of their own on the simulated chip, builds the byte payloads
 * that tests send or expect, and turns recorded traffic into timed entries. A service starter runs
 * the thread first and then opens the record it hands back, so the link and the scheduler must
 * already be running. Hook threads go through start_hook and must end in join_hook, which releases
 * them. Times are given in milliseconds of the chip's virtual clock.
 */
#include "service_support.h"

#include "FreeRTOS.h"
#include "task.h"
#include "vcore.h"
#include "vuno/pubsub.h"
#include "vuno/record.h"

namespace services_test {
namespace {

StaticTask_t scrubber_tcb;
// FreeRTOS goes on using this stack and the control block for as long as the task lives, so both
// are static and serve one scrubber at a time.
StackType_t scrubber_stack[1024];

void scrubber(void *) { vuno_thread_scrub(); }

void start(const char *name, const char *appid, uint32_t stack, VunoThreadCallback body) {
  VunoThread *thread = vuno_thread_alloc_service(name, stack, body, nullptr);
  vuno_thread_set_appid(thread, appid);
  vuno_thread_start(thread);
}

int32_t hook_body(void *context) {
  // The context is the hook's own address, put there by start_hook; the hook takes no arguments
  // and its thread returns 0.
  reinterpret_cast<void (*)(void)>(context)();
  return 0;
}

void keep_event(const void *message, void *context) {
  const auto *bytes = static_cast<const uint8_t *>(message);
  // Four bytes are copied into the entry, so the log does not depend on the message once the
  // callback has returned.
  static_cast<EventLog *>(context)->entries.push_back({now_ms(), std::vector<uint8_t>(bytes, bytes + 4)});
}

}  // namespace

void start_scrubber() {
  xTaskCreateStatic(scrubber, "Init", sizeof scrubber_stack / sizeof scrubber_stack[0], nullptr, 4, scrubber_stack,
                    &scrubber_tcb);
}

Input *start_input() {
  start("InputSrv", "input", 1024, input_srv);
  return static_cast<Input *>(vuno_record_open("input"));
}

StatusLights *start_status_lights() {
  start("StatusLightsSrv", "status_lights", 1024, status_lights_srv);
  return static_cast<StatusLights *>(vuno_record_open("status_lights"));
}

VunoThread *start_hook(void (*hook)(void), uint32_t stack_size) {
  VunoThread *thread = vuno_thread_alloc_ex("Hook thread", stack_size, hook_body, reinterpret_cast<void *>(hook));
  vuno_thread_start(thread);
  return thread;
}

void join_hook(VunoThread *thread) {
  vuno_thread_join(thread);
  vuno_thread_free(thread);
}

bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  // Counts ticks, so the limit is in milliseconds while a tick lasts 1 ms. The last call of done()
  // below also catches a condition that came true during the final tick.
  for (uint32_t waited = 0; !done() && waited < limit_ms; ++waited) vTaskDelay(1);
  return done();
}

double now_ms() { return static_cast<double>(vcore_now_ns()) / 1e6; }

std::vector<TimedFrame> timed_frames_on(const link_test::Outcome &outcome, uint8_t channel) {
  std::vector<TimedFrame> frames;
  for (const auto &[at, event] : outcome.events) {
    if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
      if (frame->channel == channel) frames.push_back({static_cast<double>(at.count()) / 1e3, frame->payload});
    }
  }
  return frames;
}

std::vector<uint8_t> button_bytes(InputButton button, InputAction action) {
  return {InputDeviceButton, 0, static_cast<uint8_t>(button), action};
}

std::vector<uint8_t> switch_bytes(InputSwitchPosition position) {
  return {InputDeviceSwitch, 0, static_cast<uint8_t>(position), 0};
}

std::vector<uint8_t> knob_bytes(int16_t delta) {
  // Going through the unsigned type keeps the two's complement bits, low byte first: -2 becomes
  // 0xFFFE and is sent as FE FF.
  const auto raw = static_cast<uint16_t>(delta);
  return {InputDeviceEncoder, 0, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8)};
}

void EventLog::subscribe() {
  // The log's own address is the callback's context, so the log must stay in place while events
  // can still arrive.
  vuno_pubsub_subscribe(static_cast<VunoPubSub *>(vuno_record_open("input_events")), keep_event, this);
}

std::vector<uint8_t> run_preset_bytes(StatusLightsPreset preset, uint8_t r, uint8_t g, uint8_t b) {
  // The colour goes out as blue, green, red: pure red (255, 0, 0) gives 0, 0, 255, followed by a
  // fixed 255.
  return {StatusLightsCommandIdRunPreset, preset, b, g, r, 255};
}

std::vector<uint8_t> set_brightness_bytes(uint8_t percent) {
  return {StatusLightsCommandIdSetBrightness, percent, 0, 0, 0, 0};
}

void host_sends_light(const std::vector<uint8_t> &payload) {
  link_test::act([&payload](host_intercom::Engine &engine, host_intercom::Time) {
    engine.send(IntercomChannelIdStatusLights, payload);
  });
}

}  // namespace services_test
