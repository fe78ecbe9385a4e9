/*
 * Pins the byte layout of the colour types and checks the integer HSV to RGB conversion against a
 * table that covers all six hue regions, half saturation, grey and black.
 */
#include "toolbox/color.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

namespace {

// Blue comes first in memory and alpha last, so code that reads the structure as raw bytes depends
// on this order.
static_assert(sizeof(Color) == 4 && offsetof(Color, b) == 0 && offsetof(Color, g) == 1 &&
              offsetof(Color, r) == 2 && offsetof(Color, a) == 3);
static_assert(sizeof(ColorHsv) == 4 && offsetof(ColorHsv, h) == 0 && offsetof(ColorHsv, v) == 2);

struct ColorCase {
  ColorHsv hsv;
  uint8_t r, g, b;
};

// gtest calls this to name a failing case; the int casts print numbers instead of characters.
void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << "hsv " << int(c.hsv.h) << ' ' << int(c.hsv.s) << ' ' << int(c.hsv.v);
}

class ColorHsvToRgb : public testing::TestWithParam<ColorCase> {};

// Hue 85 shows the rounding: region 85 / 43 = 1, remainder (85 - 43) * 6 = 252, 255 * 252 >> 8 =
// 251, and red is 255 * (255 - 251) >> 8 = 3.
TEST_P(ColorHsvToRgb, ConvertsAsTabled) {
  const ColorCase& c = GetParam();
  const Color rgb = color_hsv_to_rgb(c.hsv);
  EXPECT_EQ(rgb.r, c.r);
  EXPECT_EQ(rgb.g, c.g);
  EXPECT_EQ(rgb.b, c.b);
  EXPECT_EQ(rgb.a, c.hsv.a);
}

// Values worked by hand from the six-region integer conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorHsvToRgb,
    testing::Values(ColorCase{{0, 255, 255, 0}, 255, 0, 0},       // region 0, t = 0
                    ColorCase{{85, 255, 255, 9}, 3, 255, 0},      // region 1, remainder 252
                    ColorCase{{43, 255, 255, 0}, 254, 255, 0},    // region 1, remainder 0
                    ColorCase{{128, 255, 255, 0}, 0, 255, 252},   // region 2
                    ColorCase{{150, 255, 255, 0}, 0, 129, 255},   // region 3
                    ColorCase{{180, 255, 255, 0}, 48, 0, 255},    // region 4
                    ColorCase{{255, 255, 255, 0}, 255, 0, 15},    // region 5, remainder 240
                    ColorCase{{0, 128, 200, 0}, 200, 100, 99},    // half saturation
                    ColorCase{{77, 0, 10, 0xAB}, 10, 10, 10},     // grey, alpha kept
                    ColorCase{{200, 255, 0, 0}, 0, 0, 0}));       // black

}  // namespace
