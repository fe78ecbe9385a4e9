// The demonstration service over an hour of virtual time: every sample the
// interrupt produced was taken, the timer ran on its period, every pipe
// request was answered with the service's own count, and the heap figures
// did not move after the warm-up and came back to the start at the end.
// (The wall-time goal lives in bench/vuno_runtime.)
#include <gtest/gtest.h>

#include "demo/demo_service.h"
#include "support/runtime_test.h"
#include "vuno/kernel.h"

namespace {

VunoState *state;

TEST(DemoService, RunsAnHourOfVirtualTimeWithStableHeapFigures) {
  static demo::Report report;
  static uint32_t end_tick;
  runtime_test::run_balanced([] {
    report = demo::run_for(3600u * 1000u, state);
    end_tick = vuno_get_tick();
  }, [] { state = vuno_state_alloc(sizeof(demo::Figures)); });

  EXPECT_GE(end_tick, 3600u * 1000u);
  // One sample per 10 ms, one timer run per 100 ms, one request per second
  // (the last of each may still be under way at the cut).
  EXPECT_NEAR(report.published.samples, 360000u, 100u);
  EXPECT_EQ(report.published.last_sample + 1, report.published.samples);
  EXPECT_NEAR(report.published.timer_runs, 36000u, 1u);
  EXPECT_NEAR(report.published.requests, 3600u, 1u);
  EXPECT_EQ(report.replies_checked, report.final.requests);
  EXPECT_EQ(report.free_at_end, report.free_after_warm_up);
  EXPECT_EQ(report.minimum_at_end, report.minimum_after_warm_up);
}

}  // namespace
