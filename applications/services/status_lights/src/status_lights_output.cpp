// The brightness curve and the output to the PWM.
#include <math.h>

#include "status_lights_internal.h"
#include "vuno_hal/pwm.h"

extern "C" {

float status_lights_normalize_brightness(uint8_t percent) { return static_cast<float>(percent) * 0.01f; }

// Single precision, step by step: the order of the steps decides the last
// count in a few cells.
uint16_t status_lights_scale_component(uint8_t component, float brightness) {
  if (component == 0) return 0;
  if (!(brightness > 0.0f)) {
    brightness = 0.0f;
  } else if (brightness > 1.0f) {
    brightness = 1.0f;
  }
  const float p = powf(brightness, 1.85f) * 257.0f;
  float x = static_cast<float>(component) * p;
  x = x + 4.0f;
  x = x + 0.5f;
  if (!(x > 0.0f)) return 0;
  if (x > 65535.0f) x = 65535.0f;
  return static_cast<uint16_t>(static_cast<uint32_t>(x));
}

}  // extern "C"

void status_lights_set_output(Color color, float brightness) {
  vuno_hal_pwm_set_rgb(status_lights_scale_component(color.r, brightness),
                       status_lights_scale_component(color.g, brightness),
                       status_lights_scale_component(color.b, brightness));
}
