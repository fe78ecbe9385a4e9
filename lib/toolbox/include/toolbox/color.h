// Colours of the status light and the HSV-to-RGB conversion.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Byte order as the PWM driver takes it: blue, green, red, alpha.
typedef struct {
  uint8_t b;
  uint8_t g;
  uint8_t r;
  uint8_t a;
} Color;

// Hue 0..255 covers the whole circle; saturation and value 0..255.
typedef struct {
  uint8_t h;
  uint8_t s;
  uint8_t v;
  uint8_t a;
} ColorHsv;

// Integer HSV-to-RGB conversion (six hue regions of 43 steps); the alpha
// byte passes through. Thread-safe and interrupt-safe.
Color color_hsv_to_rgb(ColorHsv hsv);

#ifdef __cplusplus
}
#endif
