#include "toolbox/property_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_runtime.h"

namespace {

struct Emitted {
  std::string key;
  std::string value;
  bool last;
  void* context;
};

class PropertyValue : public testing::Test {
 protected:
  static void record(const char* key, const char* value, bool last, void* context) {
    auto* self = static_cast<PropertyValue*>(context);
    self->emitted.push_back({key, value, last, context});
  }

  VunoString key;
  VunoString value;
  PropertyValueContext ctx{&key, &value, &PropertyValue::record, '.', false, this};
  std::vector<Emitted> emitted;
};

TEST_F(PropertyValue, JoinsKeyPartsAndFormatsValue) {
  property_value_out(&ctx, "%u.%02x", 3, "device", "firmware", "version", 7u, 0xAu);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].key, "device.firmware.version");
  EXPECT_EQ(emitted[0].value, "7.0a");
  EXPECT_FALSE(emitted[0].last);
  EXPECT_EQ(emitted[0].context, this);
}

TEST_F(PropertyValue, WithoutFormatTheNextArgumentIsTheValue) {
  ctx.sep = '_';
  ctx.last = true;
  property_value_out(&ctx, nullptr, 2, "radio", "mac", "00:11:22");
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].key, "radio_mac");
  EXPECT_EQ(emitted[0].value, "00:11:22");
  EXPECT_TRUE(emitted[0].last);
}

TEST_F(PropertyValue, ReusedContextStartsEachKeyAfresh) {
  property_value_out(&ctx, "%d", 2, "a", "b", 1);
  property_value_out(&ctx, "%d", 1, "c", 2);
  property_value_out(&ctx, nullptr, 0, "v");
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[1].key, "c");
  EXPECT_EQ(emitted[1].value, "2");
  EXPECT_EQ(emitted[2].key, "");
  EXPECT_EQ(emitted[2].value, "v");
}

TEST(PropertyValueDeathTest, NullContextIsFatal) {
  EXPECT_DEATH(property_value_out(nullptr, nullptr, 0, "v"), "vuno_check failed");
}

}  // namespace
