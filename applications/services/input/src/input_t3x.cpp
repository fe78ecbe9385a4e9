// The input service: pin interrupts wake a debounce timer, the knob decoder
// hands over deltas, and the loop publishes and sends every event.
#include <string.h>

#include "cm4.h"
#include "input.h"
#include "intercom.h"
#include "vuno/check.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/pubsub.h"
#include "vuno/record.h"
#include "vuno/state.h"
#include "vuno_hal/gpio.h"
#include "vuno_hal/qei.h"

namespace {

constexpr uint32_t kQueueLength = 32;
constexpr uint32_t kDebounceIntervalTicks = 2;
// A key counts up to this many consecutive pressed samples and back down.
constexpr uint16_t kDebounceTop = 10;
constexpr uint32_t kSendTimeoutMs = 100;

// The loop's custom event bit raised by a pin interrupt.
constexpr uint32_t InputEventFlagActivity = 1;

const char kTag[] = "Input";

static_assert(sizeof(InputCommonEvent) == 4, "the event record is 4 bytes on the wire");
static_assert(sizeof(InputAbsoluteState) == 2, "the absolute state is 2 bytes");

}  // namespace

struct InputKeyState {
  const InputPin *pin;
  uint16_t debounce_count;  // 0..kDebounceTop
  uint8_t level;            // 1: pressed as last reported
};

struct Input {
  VunoPubSub *event_pubsub;
  VunoEventLoop *event_loop;
  VunoMessageQueue *input_queue;
  VunoEventLoopTimer *debounce_timer;
  InputKeyState *key_states;
  VunoState *absolute_state;
  IntercomChannel *intercom_ch;
  uint8_t intercom_status;  // written by the link's thread, read by the loop
  // Events the full queue refused: counted from interrupts and the loop
  // (atomically), reported by the loop.
  uint32_t dropped_events;
  uint32_t dropped_seen;  // loop only: the count at the last look
  bool drop_warned;       // loop only: the current burst has had its Warn
};

namespace {

IntercomStatus link_status(Input *input) {
  cm4_dmb();
  const IntercomStatus status = input->intercom_status;
  cm4_dmb();
  return status;
}

// Interrupt or loop context: never waits. A full queue drops the event.
void input_put(Input *input, const InputCommonEvent &event) {
  if (vuno_message_queue_put(input->input_queue, &event, 0) != VunoStatusOk) {
    __atomic_fetch_add(&input->dropped_events, 1u, __ATOMIC_RELAXED);
  }
}

// Loop thread: one Warn for each burst of drops; a burst ends when the
// queue has run empty again.
void input_note_drops(Input *input) {
  const uint32_t dropped = __atomic_load_n(&input->dropped_events, __ATOMIC_RELAXED);
  if (dropped == input->dropped_seen) return;
  input->dropped_seen = dropped;
  if (input->drop_warned) return;
  input->drop_warned = true;
  VUNO_LOG_W(kTag, "Event queue full, dropping events (%lu dropped so far)", static_cast<unsigned long>(dropped));
}

void input_send(Input *input, const InputKeyState &key, InputAction action) {
  InputCommonEvent event = {};
  const InputPin *pin = key.pin;
  if (pin->device == InputDeviceSwitch) {
    // Only entering a position is an event.
    if (action == InputActionRelease) return;
    event.device = InputDeviceSwitch;
    event.switch_position = pin->pos;
    auto *state = static_cast<InputAbsoluteState *>(vuno_state_acquire(input->absolute_state));
    state->switch_position = pin->pos;
    vuno_state_release(input->absolute_state);
  } else {
    event.device = InputDeviceButton;
    event.button_event.button = pin->button;
    event.button_event.action = action;
    auto *state = static_cast<InputAbsoluteState *>(vuno_state_acquire(input->absolute_state));
    if (action == InputActionPress) {
      state->buttons |= static_cast<uint8_t>(1u << pin->button);
    } else {
      state->buttons &= static_cast<uint8_t>(~(1u << pin->button));
    }
    vuno_state_release(input->absolute_state);
  }
  input_put(input, event);
}

void input_isr_key(void *context) {
  vuno_event_loop_set_custom_event(static_cast<Input *>(context)->event_loop, InputEventFlagActivity);
}

void input_custom_event_callback(uint32_t events, void *context) {
  vuno_assert(context != nullptr);
  Input *input = static_cast<Input *>(context);
  if ((events & InputEventFlagActivity) && !vuno_event_loop_timer_is_running(input->debounce_timer)) {
    vuno_event_loop_timer_start(input->debounce_timer, kDebounceIntervalTicks);
  }
}

// Each key counts towards its new level one sample per pass. A key that has
// reached a bound is reported only while no key before it in the table is
// still counting in this pass; the timer runs until a pass in which no key
// counted.
void input_debounce_timer_callback(void *context) {
  vuno_assert(context != nullptr);
  Input *input = static_cast<Input *>(context);
  bool changing = false;
  for (uint8_t i = 0; i < input_pins_count; ++i) {
    InputKeyState &key = input->key_states[i];
    const bool pressed = !vuno_hal_gpio_read(key.pin->gpio);
    bool at_bound = false;
    if (pressed) {
      if (key.debounce_count >= kDebounceTop) {
        at_bound = true;
      } else {
        key.debounce_count++;
        changing = true;
      }
    } else {
      if (key.debounce_count == 0) {
        at_bound = true;
      } else {
        key.debounce_count--;
        changing = true;
      }
    }
    if (at_bound && !changing && key.level != (pressed ? 1 : 0)) {
      key.level = pressed ? 1 : 0;
      input_send(input, key, pressed ? InputActionPress : InputActionRelease);
    }
  }
  if (!changing) vuno_event_loop_timer_stop(input->debounce_timer);
}

void input_qei_callback(int16_t delta, void *context) {
  Input *input = static_cast<Input *>(context);
  InputCommonEvent event = {};
  event.device = InputDeviceEncoder;
  event.encoder_delta = delta;
  input_put(input, event);
}

// Each try waits at most 100 ms, so an event waits for the host in steps of
// 100 ms for as long as the link is up; a link that goes down drops it.
void input_send_to_intercom(Input *input, const InputCommonEvent &event) {
  if (link_status(input) != IntercomStatusOk) return;
  while (intercom_tx(input->intercom_ch, &event, sizeof event, kSendTimeoutMs) != sizeof event) {
    input_note_drops(input);
    if (link_status(input) != IntercomStatusOk) return;
  }
}

void input_queue_callback(VunoEventLoopObject *object, void *context) {
  vuno_assert(context != nullptr);
  Input *input = static_cast<Input *>(context);
  vuno_assert(object == input->input_queue);
  InputCommonEvent event;
  vuno_check(vuno_message_queue_get(input->input_queue, &event, 0) == VunoStatusOk);
  vuno_pubsub_publish(input->event_pubsub, &event);
  input_send_to_intercom(input, event);
  input_note_drops(input);
  if (vuno_message_queue_get_count(input->input_queue) == 0) input->drop_warned = false;
}

void input_intercom_state_callback(const void *message, void *context) {
  vuno_assert(message != nullptr);
  vuno_assert(context != nullptr);
  Input *input = static_cast<Input *>(context);
  cm4_dmb();
  input->intercom_status = *static_cast<const IntercomStatus *>(message);
  cm4_dmb();
}

// Blocks until the link is up. A key held since start is queued again,
// now that the host can hear it.
void input_init_intercom(Input *input) {
  Intercom *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  input->intercom_ch = intercom_channel_open(intercom, IntercomChannelIdInput, nullptr, nullptr);
  vuno_state_subscribe(intercom_get_state(intercom), input_intercom_state_callback, input);
  for (uint8_t i = 0; i < input_pins_count; ++i) {
    if (input->key_states[i].level == 1) input_send(input, input->key_states[i], InputActionPress);
  }
}

}  // namespace

extern "C" {

int32_t input_srv(void *context) {
  Input *input = static_cast<Input *>(memmgr_calloc(1, sizeof(Input)));
  input->event_pubsub = vuno_pubsub_alloc();
  input->input_queue = vuno_message_queue_alloc(kQueueLength, sizeof(InputCommonEvent));
  input->event_loop = vuno_event_loop_alloc();
  input->debounce_timer = vuno_event_loop_timer_alloc(input->event_loop, input_debounce_timer_callback,
                                                      VunoEventLoopTimerTypePeriodic, input);
  input->key_states = static_cast<InputKeyState *>(memmgr_calloc(input_pins_count, sizeof(InputKeyState)));
  input->absolute_state = vuno_state_alloc(sizeof(InputAbsoluteState));
  input->intercom_status = IntercomStatusUnknown;

  vuno_record_create("input", input);
  vuno_record_create("input_events", input->event_pubsub);

  for (uint8_t i = 0; i < input_pins_count; ++i) {
    InputKeyState &key = input->key_states[i];
    key.pin = &input_pins[i];
    if (!vuno_hal_gpio_read(key.pin->gpio)) {
      // Held at start: settled pressed, so its release is debounced.
      key.level = 1;
      key.debounce_count = kDebounceTop;
      input_send(input, key, InputActionPress);
    }
    vuno_hal_gpio_add_int_callback(key.pin->gpio, key.pin->cond, input_isr_key, input);
  }

  input_init_intercom(input);

  vuno_event_loop_set_custom_event_callback(input->event_loop, input_custom_event_callback, input);
  vuno_event_loop_subscribe_message_queue(input->event_loop, input->input_queue, VunoEventLoopEventIn,
                                          input_queue_callback, input);

  vuno_hal_qei_init();
  vuno_hal_qei_set_delta_pos_callback(input_qei_callback, input);

  vuno_event_loop_run(input->event_loop);
  vuno_crash("Input event loop returned");
}

InputAbsoluteState input_get_absolute_state(Input *input) {
  vuno_assert(input != nullptr);
  InputAbsoluteState state;
  vuno_state_get(input->absolute_state, &state);
  return state;
}

uint32_t input_get_dropped_events(Input *input) {
  vuno_assert(input != nullptr);
  return __atomic_load_n(&input->dropped_events, __ATOMIC_RELAXED);
}

}  // extern "C"
