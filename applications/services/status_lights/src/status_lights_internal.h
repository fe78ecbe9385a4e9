// The service object and the preset interface, shared by the service and
// the presets.
#pragma once

#include "status_lights.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/message_queue.h"

struct Intercom;

// A running preset's instance; its type is the preset's own.
typedef void StatusLightsGenericPreset;
typedef StatusLightsGenericPreset *(*StatusLightsPresetAlloc)(const Color *color);
typedef void (*StatusLightsPresetFree)(StatusLightsGenericPreset *instance);
typedef void (*StatusLightsPresetRun)(StatusLightsGenericPreset *instance, Color *out);

// One constant record per preset.
typedef struct {
  int period_ms;  // the step period, above 0
  StatusLightsPresetAlloc alloc;
  StatusLightsPresetFree free;
  StatusLightsPresetRun run;  // computes the next colour
} StatusLightsPresetBase;

extern const StatusLightsPresetBase status_lights_preset_static_color;
extern const StatusLightsPresetBase status_lights_preset_fade;
extern const StatusLightsPresetBase status_lights_preset_rainbow_gradient;
extern const StatusLightsPresetBase status_lights_preset_blink;

// Indexed by StatusLightsPreset; Off has no record.
extern const StatusLightsPresetBase *const status_lights_preset_list[StatusLightsPresetsCount];

struct StatusLights {
  VunoEventLoop *event_loop;
  VunoMessageQueue *command_queue;  // 8 commands of 6 bytes
  VunoEventLoopTimer *timer;        // periodic: one preset step
  Intercom *intercom;
  StatusLightsGenericPreset *preset_instance;  // null when no preset runs
  const StatusLightsPresetBase *preset_api;    // null when no preset runs
  Color active_color;                          // the last colour a preset produced
  float brightness;                            // 0.0..1.0
};

// Writes the colour through the brightness curve to the PWM; `a` is
// ignored. Service thread only.
void status_lights_set_output(Color color, float brightness);
