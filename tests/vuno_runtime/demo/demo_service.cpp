/*
 * Runs a sampling service and a client against each other over virtual time and reports what they
 * counted. An interrupt puts numbered samples into a queue, the service's event loop takes and
 * counts them, a periodic timer copies the counts into the state holder, and a watcher copies them
 * on into the report. Over a pipe the client asks for the sample count and compares the answer
 * with the service's own. The parts share file-level variables, and shutdown goes from the sources
 * inwards: interrupt, client, service, then the queue.
 */
#include "demo/demo_service.h"

#include <cstring>

#include "support/runtime_test.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/pipe.h"
#include "vuno/thread.h"

namespace demo {

namespace {

constexpr uint32_t kStopEvent = 1;

struct Service {
  Settings settings;
  VunoState *state;
  VunoMessageQueue *samples;
  PipeSide *side;  // the service's end of the pipe
  VunoEventLoop *loop;
  VunoEventLoopTimer *timer;
  Figures figures;
};

Service service;
PipeSide *client_side;
volatile bool client_stop;
uint32_t replies_checked;
uint32_t next_sample;

// Takes one message per call. The subscription is by level, so the loop calls again while messages
// remain.
void on_sample(VunoEventLoopObject *object, void *) {
  uint32_t sample = 0;
  if (vuno_message_queue_get(static_cast<VunoMessageQueue *>(object), &sample, 0) != VunoStatusOk) return;
  service.figures.samples++;
  service.figures.last_sample = sample;
}

void on_timer(void *) {
  service.figures.timer_runs++;
  std::memcpy(vuno_state_acquire(service.state), &service.figures, sizeof(Figures));
  vuno_state_release(service.state);
}

// A request is one byte; the answer is the number of samples so far.
void on_request(PipeSide *side, void *) {
  uint8_t request = 0;
  if (pipe_receive(side, &request, 1) != 1) return;
  service.figures.requests++;
  pipe_send(side, &service.figures.samples, sizeof(uint32_t));
}

void on_client_gone(PipeSide *side, void *) {
  pipe_detach_from_event_loop(side);
  pipe_free(side);
  // Null tells service_body that this end is already freed; without it the shutdown would free it
  // a second time.
  service.side = nullptr;
}

void on_custom(uint32_t events, void *) {
  if ((events & kStopEvent) != 0) vuno_event_loop_stop(service.loop);
}

void service_body() {
  // Allocated here because a loop may be run only by the thread that allocated it.
  service.loop = vuno_event_loop_alloc();
  vuno_event_loop_subscribe_message_queue(service.loop, service.samples, VunoEventLoopEventIn, on_sample, nullptr);
  service.timer = vuno_event_loop_timer_alloc(service.loop, on_timer, VunoEventLoopTimerTypePeriodic, nullptr);
  vuno_event_loop_timer_start(service.timer, service.settings.timer_period_ms);
  pipe_attach_to_event_loop(service.side, service.loop);
  pipe_set_data_arrived_callback(service.side, on_request, static_cast<VunoEventLoopEvent>(0));
  pipe_set_broken_callback(service.side, on_client_gone, VunoEventLoopEventFlagEdge);
  vuno_event_loop_set_custom_event_callback(service.loop, on_custom, nullptr);

  vuno_event_loop_run(service.loop);

  // The timer and the subscription go before the loop, which refuses to be freed while a timer is
  // active or an item waits.
  vuno_event_loop_timer_free(service.timer);
  vuno_event_loop_unsubscribe(service.loop, service.samples);
  if (service.side != nullptr) {
    pipe_detach_from_event_loop(service.side);
    pipe_free(service.side);
    service.side = nullptr;
  }
  vuno_event_loop_free(service.loop);
}

void client_body() {
  while (!client_stop) {
    vuno_delay_tick(service.settings.request_period_ms);
    const uint8_t request = '?';
    if (pipe_send(client_side, &request, 1) != 1) break;
    uint32_t answer = 0;
    if (pipe_receive(client_side, &answer, sizeof(answer)) != sizeof(answer)) break;
    // The service answers on its own thread; nothing takes samples between
    // the request and the answer but the service itself.
    if (answer == service.figures.samples) replies_checked++;
  }
  pipe_free(client_side);
}

}  // namespace

Report run_for(uint32_t duration_ms, VunoState *state, const Settings &settings) {
  service = Service{};
  service.settings = settings;
  service.state = state;
  service.samples = vuno_message_queue_alloc(8, sizeof(uint32_t));
  const PipeSideBundle pipe = pipe_alloc(16, 1);
  service.side = pipe.bobs_side;
  client_side = pipe.alices_side;
  client_stop = false;
  replies_checked = 0;
  next_sample = 0;

  Report report{};
  VunoStateSub *watcher = vuno_state_subscribe(state, [](const void *item, void *context) {
    std::memcpy(context, item, sizeof(Figures));
  }, &report.published);

  runtime_test::Worker service_thread("DemoSrv", service_body, VunoThreadPriorityNormal);
  runtime_test::Worker client_thread("DemoClient", client_body, VunoThreadPriorityLow);
  service_thread.start();
  client_thread.start();
  runtime_test::interrupt_every(settings.sample_period_us, [] {
    // The number advances even when a full queue refuses the put, so a lost sample leaves a gap
    // and last_sample + 1 runs ahead of samples.
    const uint32_t sample = next_sample++;
    (void)vuno_message_queue_put(service.samples, &sample, 0);
  });

  // Cut to the run's length so that the subtraction below cannot wrap: a 1000 ms run with a 60000
  // ms warm-up waits 1000, then 0.
  const uint32_t warm_up = settings.warm_up_ms < duration_ms ? settings.warm_up_ms : duration_ms;
  vuno_delay_tick(warm_up);
  report.free_after_warm_up = memmgr_get_free_heap();
  report.minimum_after_warm_up = memmgr_get_minimum_free_heap();
  vuno_delay_tick(duration_ms - warm_up);
  report.free_at_end = memmgr_get_free_heap();
  report.minimum_at_end = memmgr_get_minimum_free_heap();

  runtime_test::interrupt_stop();
  client_stop = true;
  // The client may be waiting for an answer or about to send one more request, so it is joined
  // while the service still runs.
  client_thread.join();
  vuno_event_loop_set_custom_event(service.loop, kStopEvent);
  service_thread.join();
  vuno_state_unsubscribe(watcher);
  vuno_message_queue_free(service.samples);
  report.replies_checked = replies_checked;
  report.final = service.figures;
  return report;
}

}  // namespace demo
