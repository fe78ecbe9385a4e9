// The BLE worker's small utilities on the virtual chip: the debug canary
// (once per reset, or every time), the payload text of the first chunk's
// log line, UUID comparison, and a service's input frame when the service
// queue is full.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ble_canary.h"
#include "ble_fixture.h"
#include "ble_internal.h"
#include "ble_service_object.h"
#include "vuno/message_queue.h"

namespace {

using namespace ble_test;

Options quiet() {
  Options options;
  options.start_nwp = false;
  return options;
}

int callback_calls = 0;
void count_call(void *context) {
  ++callback_calls;
  EXPECT_EQ(context, &callback_calls);
}

struct CanaryCase {
  const char *name;
  BleCanaryType type;
  std::vector<bool> fired;  // for three tests, a reset, three tests
  uint32_t count_at_end;
};

class BleCanary : public testing::TestWithParam<CanaryCase> {};

TEST_P(BleCanary, FiresAsItsTypeSays) {
  const CanaryCase c = GetParam();
  const Outcome outcome = run(
      [&](World &) {
        callback_calls = 0;
        BleDebugCanary *canary = ble_debug_canary_alloc(c.type);
        ble_debug_canary_set_hit_callback(canary, count_call);
        std::vector<bool> fired;
        for (int round = 0; round < 2; ++round) {
          for (int n = 0; n < 3; ++n) {
            const int before = callback_calls;
            ble_debug_canary_test(canary, &callback_calls);
            fired.push_back(callback_calls != before);
          }
          if (round == 0) ble_debug_canary_reset(canary);
        }
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(canary->hit_count, c.count_at_end);
        // The logging form fires the same way.
        ble_debug_canary_reset(canary);
        ble_debug_canary_test_log(canary, "BleTest", "first %d", 1);
        ble_debug_canary_test_log(canary, "BleTest", "second %d", 2);
        EXPECT_NE(log().find("first 1"), std::string::npos);
        EXPECT_EQ(log().find("second 2") != std::string::npos, c.type == BleCanaryTypeHitAlways);
      },
      quiet());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

INSTANTIATE_TEST_SUITE_P(Types, BleCanary,
                         testing::Values(CanaryCase{"HitOnce", BleCanaryTypeHitOnce,
                                                    {true, false, false, true, false, false}, 1},
                                         CanaryCase{"HitAlways", BleCanaryTypeHitAlways,
                                                    {true, true, true, true, true, true}, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BleUtilities, APayloadIsLoggedWithItsControlBytesSpelledOut) {
  struct Case {
    std::vector<uint8_t> data;
    const char *text;
  };
  const Case cases[] = {
      {{'a', 'b', 0x0D, 0x0A, 0x00}, "ab\\r\\n\\0"},
      {{}, ""},
      {{0x0A, 0x0A}, "\\n\\n"},
      {{'x', 0x09, 'y'}, "x\ty"},
  };
  for (const Case &c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    ble_worker_util_format_payload(c.data.data(), c.data.size(), out);
    EXPECT_STREQ(out, c.text);
  }
  const Outcome outcome = run(
      [](World &) {
        const uint8_t data[] = {'h', 'i', 0x0D, 0x0A};
        ble_worker_util_log_payload(0x0021, 2, data, sizeof data);
        EXPECT_NE(log().find("H[0021] C[2] S[4]: hi\\r\\n"), std::string::npos) << log();
      },
      quiet());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

BleUuid short_uuid(uint16_t value) {
  BleUuid uuid = {};
  uuid.size = 2;
  uuid.uuid16 = value;
  return uuid;
}

BleUuid long_uuid(std::vector<uint8_t> bytes, uint8_t size = 16) {
  BleUuid uuid = {};
  uuid.size = size;
  std::memcpy(uuid.uuid128, bytes.data(), bytes.size());
  return uuid;
}

TEST(BleUtilities, UuidsAreEqualOnlyInTheSameSizeAndValue) {
  // 0x2A19 in the Bluetooth base form, text order.
  const std::vector<uint8_t> base = {0x00, 0x00, 0x2A, 0x19, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
  std::vector<uint8_t> other = base;
  other[15] ^= 1;
  struct Case {
    BleUuid a;
    BleUuid b;
    bool equal;
  };
  const Case cases[] = {
      {short_uuid(0x2A19), short_uuid(0x2A19), true},
      {short_uuid(0x2A19), short_uuid(0x2A1A), false},
      {short_uuid(0x2A19), long_uuid(base), false},  // the same number, another size
      {long_uuid(base), long_uuid(base), true},
      {long_uuid(base), long_uuid(other), false},
      {long_uuid(base, 4), long_uuid(base, 4), false},  // no such size
  };
  for (size_t n = 0; n < sizeof cases / sizeof cases[0]; ++n) {
    EXPECT_EQ(ble_compare_uuid(&cases[n].a, &cases[n].b), cases[n].equal) << n;
    EXPECT_EQ(ble_compare_uuid(&cases[n].b, &cases[n].a), cases[n].equal) << n;
  }
}

// A host frame for a service whose queue is full is dropped with a warning,
// and the service's input frame is given back: the next frame is taken
// without waiting for the lock (which would log "Failed to lock frame").
TEST(BleServiceQueue, AFrameThatFindsTheQueueFullGivesTheInputFrameBack) {
  const Outcome outcome = run(
      [](World &world) {
        // A service object of its own on the service's channel, with a
        // queue that nothing reads.
        ASSERT_TRUE(wait_until([&] { return world.ble->intercom_ch != nullptr; }));
        VunoMessageQueue *queue = vuno_message_queue_alloc(1, sizeof(BleServiceObject *));
        BleServiceObject *service =
            ble_service_alloc(&service_config[BleServiceIndexBattery], queue, world.ble->intercom_ch);
        BleServiceObject *occupant = service;
        ASSERT_EQ(vuno_message_queue_put(queue, &occupant, 0), VunoStatusOk);

        BleIntercomFrameHeader header = {};
        header.frame_type = BleIntercomFrameTypeRequest;
        header.data_size = 2;
        uint8_t frame[sizeof header + 2] = {};
        std::memcpy(frame, &header, sizeof header);
        for (int n = 0; n < 2; ++n) {
          ble_service_process_mailbox(service, frame, sizeof frame);
          EXPECT_FALSE(ble_service_frame_pending(service->input_frame)) << n;
        }
        const std::string text = log();
        size_t warnings = 0;
        for (size_t at = text.find("unable to enqueue"); at != std::string::npos;
             at = text.find("unable to enqueue", at + 1)) {
          ++warnings;
        }
        EXPECT_EQ(warnings, 2u) << text;
        EXPECT_EQ(text.find("Failed to lock frame"), std::string::npos) << text;
        EXPECT_EQ(vuno_message_queue_get_count(queue), 1u);
      },
      quiet());
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
