// The link service: start-up synchronisation, channels and transmit.
#include <string.h>

#include "intercom_internal.h"
#include "toolbox/precise_timer.h"
#include "version/version.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"
#include "vuno_hal/serial_control.h"

namespace {

constexpr uint32_t kBaudRate = 11250000;
constexpr uint32_t kSyncTimeoutMs = 2000;
constexpr uint32_t kFrameTimeoutMs = 1000;
// Net low CTS samples that count as the other side's presence.
constexpr int32_t kPresenceThreshold = 9;
// A receive line without a byte for this long is quiet (over 100 byte times
// at the link's rate).
constexpr uint32_t kQuietLineUs = 100;

const char kTag[] = "Intercom";
const char kSyncTag[] = "IntercomSync";
const char kMetaTag[] = "IntercomMeta";

uint32_t time_left(uint32_t start, uint32_t timeout) { return intercom_time_left(start, timeout); }

IntercomStatus get_status(Intercom *intercom) {
  IntercomStatus status;
  vuno_state_get(intercom->state, &status);
  return status;
}

// CTS is active low: low samples add one, high ones take one away (never
// below 0), so a line that only floats or toggles never counts as present.
bool wait_for_presence(Intercom *intercom, uint32_t start) {
  int32_t count = 0;
  while (time_left(start, kSyncTimeoutMs) != 0) {
    count += vuno_hal_serial_get_pin_state(intercom->serial, VunoHalSerialPinCts) ? -1 : 1;
    if (count > kPresenceThreshold) return true;
    if (count < 0) count = 0;
    vuno_delay_tick(vuno_ms_to_ticks(1));
  }
  VUNO_LOG_E(kSyncTag, "No presence signal from the other side");
  return false;
}

bool rx_available(void *serial) { return vuno_hal_serial_rx_available(static_cast<VunoHalSerialHandle *>(serial)); }

// Whether a byte is waiting or comes within kQuietLineUs. Behind the flow
// control the host sends its next byte only once the last one has been
// read, so an empty FIFO does not yet mean a quiet line.
bool byte_coming(Intercom *intercom) {
  if (vuno_hal_serial_rx_available(intercom->serial)) return true;
  return precise_timer_wait_for(precise_timer_create(kQuietLineUs), rx_available, intercom->serial);
}

// Waits for `expected` among the received bytes, discarding every other one.
// Everything that is coming is drained before the thread sleeps a tick, so
// any amount of noise that fits the time-out is passed over.
bool wait_for_echo(Intercom *intercom, char expected, uint32_t start) {
  while (time_left(start, kSyncTimeoutMs) != 0) {
    if (!byte_coming(intercom)) {
      vuno_delay_tick(1);
      continue;
    }
    if (vuno_hal_serial_rx(intercom->serial) == static_cast<uint8_t>(expected)) return true;
  }
  return false;
}

// Both sides send each character of the git hash and wait for the same one
// from the other side, so only firmware of the same revision passes.
bool handshake(Intercom *intercom, uint32_t start) {
  const char *control = version_get_githash(version_get());
  for (const char *c = control; *c != '\0'; ++c) {
    const uint8_t byte = static_cast<uint8_t>(*c);
    uint32_t left = time_left(start, kSyncTimeoutMs);
    if (left == 0 || vuno_hal_serial_tx(intercom->serial, &byte, 1, left) != 1) break;
    left = time_left(start, kSyncTimeoutMs);
    if (left == 0 || !vuno_hal_serial_tx_wait_complete(intercom->serial, left)) break;
    if (!wait_for_echo(intercom, *c, start)) break;
    if (c[1] == '\0') return true;
  }
  VUNO_LOG_E(kSyncTag, "Handshake failure, possible version mismatch");
  return false;
}

bool synchronise(Intercom *intercom) {
  const uint32_t start = vuno_get_tick();
  return wait_for_presence(intercom, start) && handshake(intercom, start);
}

void tx_complete_isr(VunoHalSerialHandle *handle, VunoHalSerialTxEvent event, void *context) {
  vuno_assert(context != nullptr);
  if (event & VunoHalSerialTxEventComplete) {
    vuno_event_loop_set_custom_event(static_cast<Intercom *>(context)->event_loop, IntercomCustomEventFrameSent);
  }
}

void begin_operation(Intercom *intercom) {
  vuno_hal_serial_set_tx_callback(intercom->serial, tx_complete_isr, intercom);
  vuno_hal_serial_dma_init(intercom->serial);
  intercom_rx_start(intercom);
  vuno_check(vuno_semaphore_release(intercom->tx_semaphore) == VunoStatusOk);
}

__attribute__((noreturn)) void stop_for_good() {
  VUNO_LOG_E(kTag, "Unrecoverable error encountered. Suspending service...");
  for (;;) vuno_thread_suspend(vuno_thread_get_current_id());
}

void on_status_changed(Intercom *intercom) {
  switch (get_status(intercom)) {
    case IntercomStatusUnknown:
      intercom_set_status(intercom, synchronise(intercom) ? IntercomStatusOk : IntercomStatusErrorSync);
      return;
    case IntercomStatusOk:
      begin_operation(intercom);
      return;
    case IntercomStatusErrorSync:
      VUNO_LOG_E(kTag, "Failed to sync with the other side");
      stop_for_good();
    case IntercomStatusErrorFraming:
      VUNO_LOG_E(kTag, "Corrupt frame received");
      stop_for_good();
    case IntercomStatusErrorTimeout:
      VUNO_LOG_E(kTag, "Other side is not responding");
      stop_for_good();
    default:
      vuno_crash("Invalid IntercomStatus value");
  }
}

void on_custom_event(uint32_t events, void *context) {
  Intercom *intercom = static_cast<Intercom *>(context);
  if (events & IntercomCustomEventStatusChanged) on_status_changed(intercom);
  if (events & IntercomCustomEventFrameSent) {
    vuno_event_loop_timer_stop(intercom->tx_timer);
    vuno_check(vuno_semaphore_release(intercom->tx_semaphore) == VunoStatusOk);
  }
  if (events & IntercomCustomEventDataAvailable) {
    vuno_event_loop_timer_start(intercom->tx_timer, vuno_ms_to_ticks(kFrameTimeoutMs));
    vuno_hal_serial_dma_tx(intercom->serial, reinterpret_cast<const uint8_t *>(&intercom->tx_frame),
                           INTERCOM_FRAME_SIZE);
  }
}

void on_tx_timeout(void *context) { intercom_set_status(static_cast<Intercom *>(context), IntercomStatusErrorTimeout); }

void on_state(const void *item, void *context) {
  vuno_assert(context != nullptr);
  vuno_event_loop_set_custom_event(static_cast<Intercom *>(context)->event_loop, IntercomCustomEventStatusChanged);
}

}  // namespace

extern "C" {

int32_t intercom_srv(void *context) {
  Intercom *intercom = intercom_alloc();
  vuno_event_loop_run(intercom->event_loop);
  vuno_crash("Intercom event loop returned");
}

Intercom *intercom_alloc(void) {
  Intercom *intercom = static_cast<Intercom *>(memmgr_calloc(1, sizeof(Intercom)));
  intercom->event_loop = vuno_event_loop_alloc();
  intercom->tx_semaphore = vuno_semaphore_alloc(1, 0);
  intercom->tx_timer =
      vuno_event_loop_timer_alloc(intercom->event_loop, on_tx_timeout, VunoEventLoopTimerTypeOnce, intercom);
  intercom->serial = vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0);
  vuno_check(intercom->serial != nullptr);
  intercom->state = vuno_state_alloc(sizeof(IntercomStatus));
  vuno_event_loop_set_custom_event_callback(intercom->event_loop, on_custom_event, intercom);
  vuno_hal_serial_init(intercom->serial, kBaudRate);
  vuno_hal_serial_set_hw_flow_control(intercom->serial, VunoHalSerialHwFlowControlRtsCts);
  for (IntercomChannel &channel : intercom->channels) {
    channel.owner = intercom;
    channel.flags = vuno_event_flag_alloc();
  }
  intercom_set_status(intercom, IntercomStatusUnknown);
  // Told once at once: the loop starts with StatusChanged pending.
  vuno_state_subscribe(intercom->state, on_state, intercom);
  vuno_record_create("intercom", intercom);
  return intercom;
}

VunoState *intercom_get_state(Intercom *intercom) {
  vuno_check(intercom != nullptr);
  return intercom->state;
}

IntercomChannel *intercom_channel_open(Intercom *intercom, IntercomChannelId channel_id, IntercomRxCallback rx_callback,
                                       void *context) {
  vuno_check(intercom != nullptr);
  vuno_check(channel_id < IntercomChannelIdMax);
  IntercomChannel *channel = &intercom->channels[channel_id];
  channel->rx_callback = rx_callback;
  channel->rx_callback_context = context;
  IntercomMetaFrame ready = {};
  ready.type = IntercomMetaFrameTypeChannelReady;
  ready.channel_ready.channel_id = channel_id;
  vuno_check(intercom_tx_internal(intercom, IntercomChannelIdMax, &ready, sizeof ready, VunoWaitForever) ==
             sizeof ready);
  VUNO_LOG_D(kMetaTag, "THIS side ready: %s", intercom_channel_name(channel_id));
  return channel;
}

size_t intercom_tx(IntercomChannel *channel, const void *data, size_t size, uint32_t timeout_ms) {
  vuno_check(channel != nullptr);
  vuno_check(data != nullptr);
  vuno_check(size != 0);
  const uint32_t timeout = timeout_ms == VunoWaitForever ? VunoWaitForever : vuno_ms_to_ticks(timeout_ms);
  const uint32_t start = vuno_get_tick();
  const uint32_t ready =
      vuno_event_flag_wait(channel->flags, IntercomChannelFlagReady, VunoFlagWaitAny | VunoFlagNoClear, timeout);
  if (ready & VunoFlagError) {
    // A zero time-out only tests the flag and reports Resource.
    vuno_check(ready == VunoFlagErrorTimeout || ready == VunoFlagErrorResource);
    return 0;
  }
  Intercom *intercom = channel->owner;
  const IntercomChannelId id = static_cast<IntercomChannelId>(channel - intercom->channels);
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  size_t sent = 0;
  while (sent < size) {
    const size_t taken = intercom_tx_internal(intercom, id, bytes + sent, size - sent, time_left(start, timeout));
    if (taken == 0) break;
    sent += taken;
  }
  return sent;
}

}  // extern "C"

uint32_t intercom_time_left(uint32_t start, uint32_t timeout) {
  if (timeout == VunoWaitForever) return VunoWaitForever;
  const uint32_t elapsed = vuno_get_tick() - start;
  return elapsed >= timeout ? 0 : timeout - elapsed;
}

bool intercom_tx_claim(Intercom *intercom, uint32_t timeout_ticks) {
  const VunoStatus status = vuno_semaphore_acquire(intercom->tx_semaphore, timeout_ticks);
  if (status != VunoStatusOk) {
    vuno_check(status == VunoStatusErrorTimeout || status == VunoStatusErrorResource);
    return false;
  }
  return true;
}

void intercom_tx_hand_over(Intercom *intercom) {
  vuno_event_loop_set_custom_event(intercom->event_loop, IntercomCustomEventDataAvailable);
}

size_t intercom_tx_internal(Intercom *intercom, IntercomChannelId channel_id, const void *data, size_t size,
                            uint32_t timeout_ticks) {
  if (!intercom_tx_claim(intercom, timeout_ticks)) return 0;
  // Only the semaphore's holder writes tx_frame; the loop releases it once
  // the frame has left.
  const size_t taken = intercom_build_frame(&intercom->tx_frame, channel_id, data, size);
  intercom_tx_hand_over(intercom);
  return taken;
}

void intercom_set_status(Intercom *intercom, IntercomStatus status) {
  IntercomStatus *item = static_cast<IntercomStatus *>(vuno_state_acquire(intercom->state));
  *item = status;
  vuno_state_release(intercom->state);
}
