// State holders: the first call of a new subscriber, release order, a
// reader waiting for a writer, the 5000 ms lock limit, and the fatal
// misuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/runtime_test.h"
#include "vuno/kernel.h"
#include "vuno/state.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;
using runtime_test::Worker;

std::string heard;
VunoState *state;

void listener(const void *item, void *context) {
  heard += std::string(static_cast<const char *>(context)) + ":" + std::to_string(*static_cast<const uint32_t *>(item)) +
           " ";
}

void set(uint32_t value) {
  *static_cast<uint32_t *>(vuno_state_acquire(state)) = value;
  vuno_state_release(state);
}

// The holder lives for the system's life: it is made before the heap
// baseline.
void with_state(const std::function<void()> &body) {
  run_balanced(body, [] { state = vuno_state_alloc(sizeof(uint32_t)); });
}

TEST(State, SubscribersAreToldAtOnceAndThenOldestFirstAtEveryRelease) {
  with_state([] {
    heard.clear();
    VunoStateSub *a = vuno_state_subscribe(state, listener, const_cast<char *>("A"));
    EXPECT_EQ(heard, "A:0 ");
    set(7);
    VunoStateSub *b = vuno_state_subscribe(state, listener, const_cast<char *>("B"));
    EXPECT_EQ(heard, "A:0 A:7 B:7 ");
    heard.clear();
    set(8);
    EXPECT_EQ(heard, "A:8 B:8 ");
    vuno_state_unsubscribe(a);
    heard.clear();
    set(9);
    EXPECT_EQ(heard, "B:9 ");
    vuno_state_unsubscribe(b);
    uint32_t value = 0;
    vuno_state_get(state, &value);
    EXPECT_EQ(value, 9u);
  });
}

TEST(State, GetDuringAWriteWaitsForTheRelease) {
  with_state([] {
    Worker writer("Writer", [] {
      *static_cast<uint32_t *>(vuno_state_acquire(state)) = 5;
      vuno_delay_tick(10);
      vuno_state_release(state);
    });
    writer.start();  // higher priority: it holds the lock at once
    uint32_t value = 0;
    vuno_state_get(state, &value);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(vuno_get_tick(), 10u);
    writer.join();
  });
}

// A writer holding the lock just under the limit is waited for; just over
// it stops the system in the waiting reader.
struct HoldCase {
  const char *name;
  uint32_t hold_ticks;
  bool stops;
};
void PrintTo(const HoldCase &c, std::ostream *os) { *os << c.name; }

class StateLockLimit : public ::testing::TestWithParam<HoldCase> {};

TEST_P(StateLockLimit, ReaderWaitsAtMost5000Ms) {
  static uint32_t hold;
  hold = GetParam().hold_ticks;
  const std::function<void()> body = [] {
    Worker writer("Writer", [] {
      vuno_state_acquire(state);
      vuno_delay_tick(hold);
      vuno_state_release(state);
    });
    writer.start();
    uint32_t value;
    vuno_state_get(state, &value);
    writer.join();
  };
  if (GetParam().stops) {
    expect_fatal([&] {
      state = vuno_state_alloc(sizeof(uint32_t));
      body();
    }, "vuno_check failed");
  } else {
    with_state(body);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StateLockLimit,
                         ::testing::Values(HoldCase{"Held4999", 4999, false}, HoldCase{"Held5000", 5000, false},
                                           HoldCase{"Held5001", 5001, true}),
                         [](const ::testing::TestParamInfo<HoldCase> &info) { return std::string(info.param.name); });

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class StateFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(StateFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, StateFatal,
    ::testing::Values(FatalCase{"ReleaseWithoutAcquire", [] { vuno_state_release(vuno_state_alloc(4)); }},
                      FatalCase{"ZeroSize", [] { vuno_state_alloc(0); }},
                      FatalCase{"NullOutput", [] { vuno_state_get(vuno_state_alloc(4), nullptr); }},
                      FatalCase{"NullCallback", [] { vuno_state_subscribe(vuno_state_alloc(4), nullptr, nullptr); }},
                      FatalCase{"NullSubscription", [] { vuno_state_unsubscribe(nullptr); }},
                      // A callback that reads its own holder runs into the
                      // lock it is called under.
                      FatalCase{"CallbackReadingItsOwnHolder",
                                [] {
                                  static VunoState *own;
                                  own = vuno_state_alloc(4);
                                  vuno_state_subscribe(own, [](const void *, void *) {
                                    uint32_t value;
                                    vuno_state_get(own, &value);
                                  }, nullptr);
                                }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
