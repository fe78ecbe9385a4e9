// The supervisor's loop: the poll timer runs the checks, the cooldown timer
// clears the count 10 s after the last failing poll.
#include "supervisor.h"

#include "tls_crypto.h"
#include "vuno/check.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"

namespace {

// Drives a periodic poll and a one-shot cooldown from one event loop, with a single Supervisor
// object as the context of both. A failing poll adds to error_count, restarts the cooldown and
// tests the threshold at once; a cooldown that expires sets the count back to zero. Polling starts
// only after the record "wifi" has been opened.
constexpr const char *kTag = "Supervisor";

struct Supervisor {
  VunoEventLoop *event_loop;
  VunoEventLoopTimer *poll_timer;      // periodic
  VunoEventLoopTimer *cooldown_timer;  // one-shot
  uint32_t error_count;
};

void poll(void *context) {
  auto *supervisor = static_cast<Supervisor *>(context);
  uint32_t failures = 0;
  // A failing check does not end the loop, so one poll can add as many counts as the table has
  // rows.
  for (uint32_t i = 0; i < supervisor_polled_health_checks_count; ++i) {
    const SupervisorPolledHealthCheck &check = supervisor_polled_health_checks[i];
    if (!check.handler()) {
      ++failures;
      VUNO_LOG_W(kTag, "Health check failed: %s", check.name);
    }
  }
  if (failures != 0) {
    supervisor->error_count += failures;
    // Healthy polls leave the count alone, so failures 5 s apart still add up.
    vuno_event_loop_timer_start(supervisor->cooldown_timer, SUPERVISOR_COOLDOWN_MS);
  }
  // With the single check listed below, ten failing polls in a row reach 10 and pass; the eleventh
  // makes 11 and stops the system.
  if (supervisor->error_count > SUPERVISOR_ERROR_THRESHOLD) vuno_crash("Error threshold exceeded");
}

void cooldown(void *context) {
  static_cast<Supervisor *>(context)->error_count = 0;
  VUNO_LOG_D(kTag, "Resetting error count");
}

}  // namespace

extern "C" {

const SupervisorPolledHealthCheck supervisor_polled_health_checks[] = {
    {"TlsCrypto", tls_crypto_device_key_check},
};
const uint32_t supervisor_polled_health_checks_count =
    sizeof supervisor_polled_health_checks / sizeof supervisor_polled_health_checks[0];

int32_t supervisor_srv(void *arg) {
  (void)arg;
  auto *supervisor = static_cast<Supervisor *>(memmgr_malloc(sizeof(Supervisor)));
  supervisor->event_loop = vuno_event_loop_alloc();
  supervisor->poll_timer =
      vuno_event_loop_timer_alloc(supervisor->event_loop, poll, VunoEventLoopTimerTypePeriodic, supervisor);
  supervisor->cooldown_timer =
      vuno_event_loop_timer_alloc(supervisor->event_loop, cooldown, VunoEventLoopTimerTypeOnce, supervisor);
  (void)vuno_record_open("wifi");  // kept open: the checks need the network processor
  vuno_event_loop_timer_start(supervisor->poll_timer, SUPERVISOR_POLL_MS);
  vuno_event_loop_run(supervisor->event_loop);
  vuno_crash("Supervisor loop ended");
}

}  // extern "C"
