// The status-lights service ("StatusLightsSrv", record "status_lights"):
// drives the RGB status light. The host sends commands on channel 3; local
// services send the same commands with status_lights_run_preset. A command
// starts a preset (a small animation stepped by a periodic timer) or sets
// the brightness; every colour goes through the brightness curve to the
// PWM as three 16-bit duties. The service never transmits on its channel.
//
// All work on the light runs on the service's own thread; the calls below
// only queue commands (8 at most; a full queue makes the sender wait).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StatusLights StatusLights;

typedef enum {
  StatusLightsPresetOff = 0,
  StatusLightsPresetStaticColor = 1,
  StatusLightsPresetFade = 2,
  StatusLightsPresetRainbowGradient = 3,
  StatusLightsPresetBlink = 4,
  StatusLightsPresetsCount = 5,
} StatusLightsPresetValue;
typedef uint8_t StatusLightsPreset;

typedef enum {
  StatusLightsCommandIdRunPreset = 0,
  StatusLightsCommandIdSetBrightness = 1,
  StatusLightsCommandIdMax = 2,
} StatusLightsCommandIdValue;
typedef uint8_t StatusLightsCommandId;

// The channel-3 payload and the queue element: exactly 6 bytes.
typedef struct __attribute__((packed)) {
  StatusLightsCommandId id;
  union __attribute__((packed)) {
    struct __attribute__((packed)) {
      StatusLightsPreset preset;
      Color color;  // b, g, r, a; a is carried, never shown
    } run_preset;
    struct __attribute__((packed)) {
      uint8_t brightness;  // percent, 0..100
    } set_brightness;
  };
} StatusLightsCommand;

// The service body for the service table; never returns while the system
// runs. Its own thread only. NOT interrupt-safe.
int32_t status_lights_srv(void *argument);

// Queues {RunPreset, preset, color}, waiting while the queue is full. A null
// instance or a preset above 4 is fatal. Thread-safe; NOT interrupt-safe.
void status_lights_run_preset(StatusLights *instance, StatusLightsPreset preset, Color color);

// Percent (0..100) as the brightness factor: percent x 0.01 in single
// precision (100 gives exactly 1.0). Thread-safe and interrupt-safe.
float status_lights_normalize_brightness(uint8_t percent);

// The brightness curve: 0 for a zero component, else
// min(65535, trunc(c x (b^1.85 x 257) + 4 + 0.5)) in single precision, with
// b clamped to 0..1, in that order of steps. Thread-safe and interrupt-safe.
uint16_t status_lights_scale_component(uint8_t component, float brightness);

// Whether a host payload is a command the service acts on: exactly 6 bytes,
// a known id, a preset 0..4 or a brightness 0..100. Thread-safe and
// interrupt-safe.
bool status_lights_command_is_valid(const uint8_t *payload, size_t size);

#ifdef __cplusplus
}
#endif
