// The four presets. Each instance is a heap block of its own, made by
// `alloc` from the command's colour and stepped by `run` on the service's
// thread.
#include "status_lights_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace {

struct StaticColor {
  Color color;
};

struct Fade {
  uint8_t tick;
  Color color;
};

struct RainbowGradient {
  ColorHsv color;
};

struct Blink {
  Color color;
  bool is_on;
};

template <typename T>
T *instance_of(StatusLightsGenericPreset *instance) {
  vuno_check(instance != nullptr);
  return static_cast<T *>(instance);
}

void free_instance(StatusLightsGenericPreset *instance) {
  vuno_check(instance != nullptr);
  memmgr_free(instance);
}

StatusLightsGenericPreset *static_color_alloc(const Color *color) {
  vuno_check(color != nullptr);
  auto *preset = static_cast<StaticColor *>(memmgr_malloc(sizeof(StaticColor)));
  preset->color = *color;
  return preset;
}

void static_color_run(StatusLightsGenericPreset *instance, Color *out) {
  StaticColor *preset = instance_of<StaticColor>(instance);
  vuno_check(out != nullptr);
  *out = preset->color;
}

StatusLightsGenericPreset *fade_alloc(const Color *color) {
  vuno_check(color != nullptr);
  auto *preset = static_cast<Fade *>(memmgr_malloc(sizeof(Fade)));
  preset->color = *color;
  return preset;
}

// A triangle over 256 steps: the level rises 1..128, then falls 127..0. Each
// colour component of 128 or more follows it; the others stay dark.
void fade_run(StatusLightsGenericPreset *instance, Color *out) {
  Fade *preset = instance_of<Fade>(instance);
  vuno_check(out != nullptr);
  const uint8_t t = preset->tick;
  preset->tick = static_cast<uint8_t>(t + 1);
  const uint8_t level = t < 128 ? static_cast<uint8_t>(t + 1) : static_cast<uint8_t>(255 - t);
  out->r = preset->color.r >= 128 ? level : 0;
  out->g = preset->color.g >= 128 ? level : 0;
  out->b = preset->color.b >= 128 ? level : 0;
}

// Ignores the colour: a full turn of hue at saturation 255, value 16.
StatusLightsGenericPreset *rainbow_gradient_alloc(const Color *) {
  auto *preset = static_cast<RainbowGradient *>(memmgr_malloc(sizeof(RainbowGradient)));
  preset->color = {0, 255, 16, 0};
  return preset;
}

void rainbow_gradient_run(StatusLightsGenericPreset *instance, Color *out) {
  RainbowGradient *preset = instance_of<RainbowGradient>(instance);
  vuno_check(out != nullptr);
  preset->color.h = static_cast<uint8_t>(preset->color.h + 1);
  *out = color_hsv_to_rgb(preset->color);
}

StatusLightsGenericPreset *blink_alloc(const Color *color) {
  vuno_check(color != nullptr);
  auto *preset = static_cast<Blink *>(memmgr_malloc(sizeof(Blink)));
  preset->color = *color;
  return preset;
}

// The first step shows the colour, the next black, and so on.
void blink_run(StatusLightsGenericPreset *instance, Color *out) {
  Blink *preset = instance_of<Blink>(instance);
  vuno_check(out != nullptr);
  *out = preset->is_on ? Color{0, 0, 0, 255} : preset->color;
  preset->is_on = !preset->is_on;
}

}  // namespace

const StatusLightsPresetBase status_lights_preset_static_color = {1000, static_color_alloc, free_instance,
                                                                  static_color_run};
const StatusLightsPresetBase status_lights_preset_fade = {10, fade_alloc, free_instance, fade_run};
const StatusLightsPresetBase status_lights_preset_rainbow_gradient = {16, rainbow_gradient_alloc, free_instance,
                                                                      rainbow_gradient_run};
const StatusLightsPresetBase status_lights_preset_blink = {500, blink_alloc, free_instance, blink_run};

const StatusLightsPresetBase *const status_lights_preset_list[StatusLightsPresetsCount] = {
    nullptr,
    &status_lights_preset_static_color,
    &status_lights_preset_fade,
    &status_lights_preset_rainbow_gradient,
    &status_lights_preset_blink,
};
