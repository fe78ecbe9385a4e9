#include "toolbox/color.h"

extern "C" Color color_hsv_to_rgb(ColorHsv hsv) {
  Color rgb{};
  rgb.a = hsv.a;
  const uint32_t v = hsv.v;
  if (hsv.s == 0) {
    rgb.r = rgb.g = rgb.b = hsv.v;
    return rgb;
  }

  const uint32_t s = hsv.s;
  const uint32_t region = hsv.h / 43u;
  const uint32_t remainder = (hsv.h - region * 43u) * 6u;
  const auto p = static_cast<uint8_t>(((255u - s) * v) >> 8);
  const auto q = static_cast<uint8_t>(((255u - ((remainder * s) >> 8)) * v) >> 8);
  const auto t = static_cast<uint8_t>(((255u - (((255u - remainder) * s) >> 8)) * v) >> 8);
  const auto value = static_cast<uint8_t>(v);

  switch (region) {
    case 0: rgb.r = value; rgb.g = t; rgb.b = p; break;
    case 1: rgb.r = q; rgb.g = value; rgb.b = p; break;
    case 2: rgb.r = p; rgb.g = value; rgb.b = t; break;
    case 3: rgb.r = p; rgb.g = q; rgb.b = value; break;
    case 4: rgb.r = t; rgb.g = p; rgb.b = value; break;
    default: rgb.r = value; rgb.g = p; rgb.b = q; break;
  }
  return rgb;
}
