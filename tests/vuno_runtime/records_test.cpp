// Records: waiting opens, many waiters, repeated opens, openers that wait
// while other names are created, and the fatal misuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_internal.h"
#include "support/runtime_test.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/record.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;
using runtime_test::Worker;

// Runs `body` between the registry's creation and its release.
void with_registry(const std::function<void()> &body) {
  run_balanced([&] {
    vuno_record_init();
    body();
    vuno_record_debug_deinit();
  });
}

int object_x = 1;

TEST(Records, OneCreateWakesEveryThreadWaitingForTheName) {
  with_registry([] {
    static void *seen[2];
    static uint32_t woke_at[2];
    Worker first("First", [] {
      seen[0] = vuno_record_open("x");
      woke_at[0] = vuno_get_tick();
    });
    Worker second("Second", [] {
      seen[1] = vuno_record_open("x");
      woke_at[1] = vuno_get_tick();
    });
    first.start();
    second.start();
    vuno_delay_tick(10);
    EXPECT_EQ(seen[0], nullptr);  // both still wait
    EXPECT_EQ(seen[1], nullptr);
    vuno_record_create("x", &object_x);
    first.join();
    second.join();
    EXPECT_EQ(seen[0], &object_x);
    EXPECT_EQ(seen[1], &object_x);
    EXPECT_EQ(woke_at[0], 10u);
    EXPECT_EQ(woke_at[1], 10u);
    EXPECT_EQ(vuno_record_debug_holders("x"), 2u);
  });
}

TEST(Records, ACreatedNameOpensAtOnceAsOftenAsAskedAndCloseCountsDown) {
  with_registry([] {
    vuno_record_create("x", &object_x);
    const uint32_t start = vuno_get_tick();
    for (int i = 0; i < 3; i++) EXPECT_EQ(vuno_record_open("x"), &object_x);
    EXPECT_EQ(vuno_get_tick(), start);
    EXPECT_EQ(vuno_record_debug_holders("x"), 3u);
    vuno_record_close("x");
    EXPECT_EQ(vuno_record_debug_holders("x"), 2u);
    // A name created but never opened may be closed.
    vuno_record_create("y", &object_x);
    vuno_record_close("y");
  });
}

// Openers wait on names that are created only after many other names, so
// the registry's table grows and moves its entries while they wait; each
// must still get its own record.
TEST(Records, OpenersWaitingWhileOtherNamesAreCreatedGetTheirOwnRecords) {
  with_registry([] {
    constexpr int kOpeners = 6;
    static int objects[kOpeners];
    static void *seen[kOpeners];
    static const char *names[kOpeners] = {"w0", "w1", "w2", "w3", "w4", "w5"};
    std::vector<Worker *> openers;
    for (int i = 0; i < kOpeners; i++) {
      openers.push_back(new Worker(names[i], [i] { seen[i] = vuno_record_open(names[i]); }));
      openers.back()->start();
    }
    static int filler;
    std::vector<std::string> others;
    for (int i = 0; i < 60; i++) others.push_back("other" + std::to_string(i));
    for (int i = 0; i < 60; i++) {
      vuno_record_create(others[i].c_str(), &filler);
      if (i % 10 == 9) vuno_record_create(names[i / 10], &objects[i / 10]);
    }
    for (int i = 0; i < kOpeners; i++) {
      openers[i]->join();
      delete openers[i];
      EXPECT_EQ(seen[i], &objects[i]) << names[i];
    }
    for (int i = 0; i < 60; i++) EXPECT_EQ(vuno_record_open(others[i].c_str()), &filler);
  });
}

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class RecordsFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(RecordsFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, RecordsFatal,
    ::testing::Values(FatalCase{"CreateTwice",
                                [] {
                                  vuno_record_init();
                                  vuno_record_create("x", &object_x);
                                  vuno_record_create("x", &object_x);
                                }},
                      FatalCase{"CloseOfANameNobodyOpenedOrCreated",
                                [] {
                                  vuno_record_init();
                                  vuno_record_close("x");
                                }},
                      FatalCase{"OpenBeforeInit", [] { vuno_record_open("x"); }},
                      FatalCase{"NullName",
                                [] {
                                  vuno_record_init();
                                  vuno_record_create(nullptr, &object_x);
                                }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

// A run that stops (a fatal misuse) with the registry in place leaves
// nothing behind for the next run, which starts as after a reset: without
// a registry.
TEST(RecordsAcrossRuns, ARunAfterOneThatStoppedWithTheRegistryStartsWithout) {
  expect_fatal([] { vuno_record_init(); vuno_check(false); }, "vuno_check failed");
  expect_fatal([] { vuno_record_open("x"); }, "vuno_check failed");
  with_registry([] {
    vuno_record_create("x", &object_x);
    EXPECT_EQ(vuno_record_open("x"), &object_x);
  });
}

}  // namespace
