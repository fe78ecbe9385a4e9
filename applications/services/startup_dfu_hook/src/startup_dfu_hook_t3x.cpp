// The firmware-update warning hook: a small state machine on the hook's
// thread, woken by thread flags that its two subscriptions set.
#include <string.h>

#include "input.h"
#include "intercom.h"
#include "startup_dfu_hook.h"
#include "status_lights.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/pubsub.h"
#include "vuno/record.h"
#include "vuno/state.h"
#include "vuno/thread.h"

namespace {

enum StartupDfuHookState {
  StartupDfuHookStateDfuWarn = 0,
  StartupDfuHookStateDfuEnter = 1,
  StartupDfuHookStateAbort = 2,
  StartupDfuHookStateExit = 3,
};

enum : uint32_t {
  StartupDfuHookFlagStartRelease = 1,
  StartupDfuHookFlagIntercomSync = 2,
  StartupDfuHookFlagAny = 3,
};

constexpr uint32_t kWarnMs = 3000;

constexpr Color kWarnOrange = {0, 165, 255, 255};  // b, g, r, a
constexpr Color kEnterRed = {0, 0, 255, 255};
constexpr Color kOff = {0, 0, 0, 255};

struct StartupDfuHook {
  Input *input;
  Intercom *intercom;
  StatusLights *status_lights;
  VunoPubSub *input_events;
  VunoPubSubSubscription *input_events_subscription;
  VunoStateSub *intercom_state_subscription;
};

VunoThreadId hook_thread(void *context) { return static_cast<VunoThreadId>(context); }

void startup_dfu_hook_input_events_callback(const void *message, void *context) {
  vuno_assert(message != nullptr);
  vuno_assert(context != nullptr);
  const InputCommonEvent *event = static_cast<const InputCommonEvent *>(message);
  if (event->device == InputDeviceButton && event->button_event.button == InputButtonStart &&
      event->button_event.action == InputActionRelease) {
    vuno_thread_flags_set(hook_thread(context), StartupDfuHookFlagStartRelease);
  }
}

void startup_dfu_hook_intercom_state_callback(const void *message, void *context) {
  vuno_assert(message != nullptr);
  vuno_assert(context != nullptr);
  if (*static_cast<const IntercomStatus *>(message) == IntercomStatusOk) {
    vuno_thread_flags_set(hook_thread(context), StartupDfuHookFlagIntercomSync);
  }
}

void startup_dfu_hook_construct(StartupDfuHook *hook) {
  hook->input = static_cast<Input *>(vuno_record_open("input"));
  hook->intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  hook->status_lights = static_cast<StatusLights *>(vuno_record_open("status_lights"));
  hook->input_events = static_cast<VunoPubSub *>(vuno_record_open("input_events"));
  void *self = vuno_thread_get_current_id();
  hook->input_events_subscription =
      vuno_pubsub_subscribe(hook->input_events, startup_dfu_hook_input_events_callback, self);
  // Told the current status at once: a link already up sets its flag now.
  hook->intercom_state_subscription =
      vuno_state_subscribe(intercom_get_state(hook->intercom), startup_dfu_hook_intercom_state_callback, self);
}

bool startup_dfu_hook_should_run(StartupDfuHook *hook) {
  return (input_get_absolute_state(hook->input).buttons & InputButtonMaskStart) != 0;
}

// The wait's result carries bit 31 on an error, and the time-out's value has
// every flag bit set as well: the error bit is tested first.
StartupDfuHookState startup_dfu_hook_warn(StartupDfuHook *hook) {
  status_lights_run_preset(hook->status_lights, StatusLightsPresetBlink, kWarnOrange);
  const uint32_t flags = vuno_thread_flags_wait(StartupDfuHookFlagAny, VunoFlagWaitAny, vuno_ms_to_ticks(kWarnMs));
  if (flags & VunoFlagError) {
    vuno_check(flags == VunoFlagErrorTimeout);
    return StartupDfuHookStateDfuEnter;
  }
  return StartupDfuHookStateAbort;
}

StartupDfuHookState startup_dfu_hook_enter(StartupDfuHook *hook) {
  status_lights_run_preset(hook->status_lights, StatusLightsPresetStaticColor, kEnterRed);
  const uint32_t flags = vuno_thread_flags_wait(StartupDfuHookFlagIntercomSync, VunoFlagWaitAny, VunoWaitForever);
  vuno_check((flags & VunoFlagError) == 0);
  return StartupDfuHookStateAbort;
}

void startup_dfu_hook_run(StartupDfuHook *hook) {
  int state = StartupDfuHookStateDfuWarn;
  while (state != StartupDfuHookStateExit) {
    switch (state) {
      case StartupDfuHookStateDfuWarn:
        state = startup_dfu_hook_warn(hook);
        break;
      case StartupDfuHookStateDfuEnter:
        state = startup_dfu_hook_enter(hook);
        break;
      case StartupDfuHookStateAbort:
        status_lights_run_preset(hook->status_lights, StatusLightsPresetOff, kOff);
        state = StartupDfuHookStateExit;
        break;
      default:
        vuno_crash("Invalid StartupDfuHookState value");
    }
  }
}

void startup_dfu_hook_teardown(StartupDfuHook *hook) {
  vuno_pubsub_unsubscribe(hook->input_events, hook->input_events_subscription);
  vuno_state_unsubscribe(hook->intercom_state_subscription);
  vuno_record_close("input");
  vuno_record_close("input_events");
  vuno_record_close("intercom");
  vuno_record_close("status_lights");
}

}  // namespace

extern "C" void startup_dfu_hook_on_system_start(void) {
  StartupDfuHook hook;
  memset(&hook, 0, sizeof hook);
  startup_dfu_hook_construct(&hook);
  if (startup_dfu_hook_should_run(&hook)) startup_dfu_hook_run(&hook);
  startup_dfu_hook_teardown(&hook);
}
