// The status-lights service: the command queue, the link's state and the
// preset timer, all served on the service's own event loop.
#include <string.h>

#include "intercom.h"
#include "status_lights_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/state.h"
#include "vuno_hal/pwm.h"

namespace {

constexpr uint32_t kQueueLength = 8;
constexpr uint8_t kMaxBrightness = 100;

// Custom event bits of the service's loop.
enum : uint32_t {
  StatusLightsEventSyncDone = 1,
  StatusLightsEventIntercomError = 2,
};

const char kTag[] = "StatusLights";

static_assert(sizeof(StatusLightsCommand) == 6, "the command is 6 bytes on the wire");

// Ends the running preset, if any; the light keeps its last output.
void end_preset(StatusLights *lights) {
  if (lights->preset_instance == nullptr) return;
  vuno_check(lights->preset_api != nullptr);
  lights->preset_api->free(lights->preset_instance);
  lights->preset_instance = nullptr;
  vuno_event_loop_timer_stop(lights->timer);
}

void status_lights_run_pattern(void *context) {
  vuno_assert(context != nullptr);
  StatusLights *lights = static_cast<StatusLights *>(context);
  vuno_check(lights->preset_instance != nullptr && lights->preset_api != nullptr);
  Color color = {};
  lights->preset_api->run(lights->preset_instance, &color);
  lights->active_color = color;
  status_lights_set_output(lights->active_color, lights->brightness);
}

void status_lights_do_run_preset(StatusLights *lights, const StatusLightsCommand *command) {
  const StatusLightsPreset preset = command->run_preset.preset;
  vuno_check(preset < StatusLightsPresetsCount);
  end_preset(lights);
  lights->preset_api = status_lights_preset_list[preset];
  if (lights->preset_api == nullptr) {
    vuno_hal_pwm_stop();
    return;
  }
  vuno_check(lights->preset_api->period_ms > 0);
  vuno_hal_pwm_start();
  lights->preset_instance = lights->preset_api->alloc(&command->run_preset.color);
  vuno_event_loop_timer_start(lights->timer, static_cast<uint32_t>(lights->preset_api->period_ms));
  status_lights_run_pattern(lights);
}

// A running preset shows its colour again at once; otherwise the new
// brightness waits for the next preset.
void status_lights_do_set_brightness(StatusLights *lights, const StatusLightsCommand *command) {
  vuno_check(command->set_brightness.brightness <= kMaxBrightness);
  lights->brightness = status_lights_normalize_brightness(command->set_brightness.brightness);
  if (lights->preset_api != nullptr) status_lights_set_output(lights->active_color, lights->brightness);
}

typedef void (*CommandHandler)(StatusLights *, const StatusLightsCommand *);
const CommandHandler command_handlers[StatusLightsCommandIdMax] = {
    status_lights_do_run_preset,
    status_lights_do_set_brightness,
};

void status_lights_message_queue_callback(VunoEventLoopObject *object, void *context) {
  vuno_assert(context != nullptr);
  StatusLights *lights = static_cast<StatusLights *>(context);
  vuno_check(object == lights->command_queue);
  StatusLightsCommand command;
  vuno_check(vuno_message_queue_get(lights->command_queue, &command, 0) == VunoStatusOk);
  // Only valid commands enter the queue.
  vuno_check(command.id < StatusLightsCommandIdMax);
  command_handlers[command.id](lights, &command);
}

void status_lights_intercom_rx_callback(const uint8_t *data, size_t data_size, void *context) {
  vuno_assert(context != nullptr);
  StatusLights *lights = static_cast<StatusLights *>(context);
  if (!status_lights_command_is_valid(data, data_size)) {
    VUNO_LOG_W(kTag, "Dropped a command of %u bytes: not a valid command", static_cast<unsigned>(data_size));
    return;
  }
  StatusLightsCommand command;
  memcpy(&command, data, sizeof command);
  vuno_check(vuno_message_queue_put(lights->command_queue, &command, VunoWaitForever) == VunoStatusOk);
}

void status_lights_event_callback(uint32_t events, void *context) {
  vuno_assert(context != nullptr);
  StatusLights *lights = static_cast<StatusLights *>(context);
  if (events & StatusLightsEventSyncDone) {
    // The handle is not kept: a later Ok opens the channel again.
    intercom_channel_open(lights->intercom, IntercomChannelIdStatusLights, status_lights_intercom_rx_callback,
                          lights);
  }
  if (events & StatusLightsEventIntercomError) {
    end_preset(lights);
    lights->preset_api = nullptr;
    vuno_hal_pwm_stop();
  }
}

void status_lights_intercom_state_callback(const void *message, void *context) {
  vuno_assert(message != nullptr);
  vuno_assert(context != nullptr);
  StatusLights *lights = static_cast<StatusLights *>(context);
  switch (*static_cast<const IntercomStatus *>(message)) {
    case IntercomStatusOk:
      vuno_event_loop_set_custom_event(lights->event_loop, StatusLightsEventSyncDone);
      break;
    case IntercomStatusErrorSync:
    case IntercomStatusErrorFraming:
    case IntercomStatusErrorTimeout:
      vuno_event_loop_set_custom_event(lights->event_loop, StatusLightsEventIntercomError);
      break;
    default:
      break;
  }
}

StatusLights *status_lights_alloc() {
  StatusLights *lights = static_cast<StatusLights *>(memmgr_calloc(1, sizeof(StatusLights)));
  lights->brightness = status_lights_normalize_brightness(kMaxBrightness);
  lights->event_loop = vuno_event_loop_alloc();
  vuno_event_loop_set_custom_event_callback(lights->event_loop, status_lights_event_callback, lights);
  lights->command_queue = vuno_message_queue_alloc(kQueueLength, sizeof(StatusLightsCommand));
  vuno_event_loop_subscribe_message_queue(lights->event_loop, lights->command_queue, VunoEventLoopEventIn,
                                          status_lights_message_queue_callback, lights);
  lights->timer = vuno_event_loop_timer_alloc(lights->event_loop, status_lights_run_pattern,
                                              VunoEventLoopTimerTypePeriodic, lights);
  lights->intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  vuno_state_subscribe(intercom_get_state(lights->intercom), status_lights_intercom_state_callback, lights);
  vuno_record_create("status_lights", lights);
  return lights;
}

}  // namespace

extern "C" {

int32_t status_lights_srv(void *argument) {
  StatusLights *lights = status_lights_alloc();
  vuno_event_loop_run(lights->event_loop);
  return 0;
}

void status_lights_run_preset(StatusLights *instance, StatusLightsPreset preset, Color color) {
  vuno_check(instance != nullptr);
  vuno_check(preset < StatusLightsPresetsCount);
  StatusLightsCommand command = {};
  command.id = StatusLightsCommandIdRunPreset;
  command.run_preset.preset = preset;
  command.run_preset.color = color;
  vuno_check(vuno_message_queue_put(instance->command_queue, &command, VunoWaitForever) == VunoStatusOk);
}

bool status_lights_command_is_valid(const uint8_t *payload, size_t size) {
  if (payload == nullptr || size != sizeof(StatusLightsCommand)) return false;
  switch (payload[0]) {
    case StatusLightsCommandIdRunPreset:
      return payload[1] < StatusLightsPresetsCount;
    case StatusLightsCommandIdSetBrightness:
      return payload[1] <= kMaxBrightness;
    default:
      return false;
  }
}

}  // extern "C"
