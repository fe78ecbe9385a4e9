// A small service on the core runtime, used to show the pieces working
// together over a long stretch of virtual time: the thread "DemoSrv" owns an
// event loop that takes samples from a queue filled by a periodic
// interrupt, runs a periodic event-loop timer that publishes its figures in
// a state holder, and answers requests on one side of a pipe whose other
// side a client thread drives.
//
// Runs inside a device-test body (a task on the virtual core). Not
// thread-safe: one run at a time.
#pragma once

#include <cstdint>

#include "vuno/state.h"

namespace demo {

// What the service publishes at every timer run.
struct Figures {
  uint32_t samples;     // queue items taken
  uint32_t last_sample; // the latest item
  uint32_t timer_runs;
  uint32_t requests;    // pipe requests answered
};

struct Settings {
  uint32_t sample_period_us = 10000;  // the interrupt's period
  uint32_t timer_period_ms = 100;
  uint32_t request_period_ms = 1000;  // the client's pace
  uint32_t warm_up_ms = 60000;        // heap figures are compared from here on
};

struct Report {
  Figures published;           // the last figures the state holder told
  Figures final;               // the service's figures when it stopped
  uint32_t replies_checked;    // client replies that matched the service's count
  size_t free_after_warm_up;   // heap figures after the warm-up
  size_t minimum_after_warm_up;
  size_t free_at_end;          // and just before the shutdown
  size_t minimum_at_end;
};

// Runs the service and its client for `duration_ms` of virtual time, then
// shuts both down and frees everything but `state`, which must hold a
// Figures (state holders live for the system's life).
Report run_for(uint32_t duration_ms, VunoState *state, const Settings &settings = {});

}  // namespace demo
