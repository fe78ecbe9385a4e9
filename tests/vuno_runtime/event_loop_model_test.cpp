// Event loop against a reference model, with random traffic: a task and an
// interrupt put into four queues, a low-priority task takes from them, and
// the loop's own timer keeps subscribing and unsubscribing them, level or
// edge. The model knows which queues are subscribed and how; it requires
// that no callback runs for an unsubscribed queue, that a level callback
// always finds a message (nothing above the loop takes one between the
// level test and the call), and that once every queue is watched again
// each message has been taken exactly once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/runtime_test.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/thread.h"

namespace {

constexpr int kQueues = 4;
constexpr uint32_t kChurnTicks = 3000;

enum class Watch { None, Level, Edge };

struct Model {
  VunoEventLoop *loop = nullptr;
  VunoMessageQueue *queues[kQueues] = {};
  Watch watch[kQueues] = {};
  std::mt19937 loop_random, producer_random, interrupt_random, thief_random;
  volatile bool churn_over = false;
  volatile bool producer_done = false;
  volatile bool thief_done = false;
  // Counters (each written by one context only).
  uint32_t put_by_task = 0, put_by_interrupt = 0, taken_by_loop = 0, taken_by_thief = 0;
  uint32_t calls_while_unwatched = 0, level_calls_on_empty = 0, callbacks = 0, resubscriptions = 0;
};

Model *model;

int index_of(VunoEventLoopObject *object) {
  for (int i = 0; i < kQueues; i++) {
    if (model->queues[i] == object) return i;
  }
  return -1;
}

void on_ready(VunoEventLoopObject *object, void *) {
  const int i = index_of(object);
  model->callbacks++;
  if (i < 0 || model->watch[i] == Watch::None) {
    model->calls_while_unwatched++;
    return;
  }
  uint32_t message;
  if (model->watch[i] == Watch::Level) {
    if (vuno_message_queue_get(model->queues[i], &message, 0) == VunoStatusOk) {
      model->taken_by_loop++;
    } else {
      model->level_calls_on_empty++;
    }
    return;
  }
  while (vuno_message_queue_get(model->queues[i], &message, 0) == VunoStatusOk) model->taken_by_loop++;
}

void watch(int i, Watch how) {
  if (model->watch[i] != Watch::None) vuno_event_loop_unsubscribe(model->loop, model->queues[i]);
  model->watch[i] = how;
  if (how == Watch::None) return;
  const uint32_t event = how == Watch::Edge ? (VunoEventLoopEventIn | VunoEventLoopEventFlagEdge) : VunoEventLoopEventIn;
  vuno_event_loop_subscribe_message_queue(model->loop, model->queues[i], static_cast<VunoEventLoopEvent>(event),
                                          on_ready, nullptr);
  model->resubscriptions++;
}

void on_churn(void *) {
  if (vuno_get_tick() < kChurnTicks) {
    const int i = static_cast<int>(model->loop_random() % kQueues);
    watch(i, static_cast<Watch>(model->loop_random() % 3));
    return;
  }
  // Wind down: traffic stops, every queue is watched at its level until
  // all are empty.
  if (!model->churn_over) {
    model->churn_over = true;
    runtime_test::interrupt_stop();
  }
  for (int i = 0; i < kQueues; i++) {
    if (model->watch[i] != Watch::Level) watch(i, Watch::Level);
  }
  if (!model->producer_done || !model->thief_done) return;
  for (int i = 0; i < kQueues; i++) {
    if (vuno_message_queue_get_count(model->queues[i]) != 0) return;
  }
  vuno_event_loop_stop(model->loop);
}

class EventLoopModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EventLoopModel, CallbacksMatchTheModel) {
  static uint32_t seed;
  seed = GetParam();
  runtime_test::run_balanced([] {
    Model state;
    model = &state;
    state.loop_random.seed(seed);
    state.producer_random.seed(seed * 3 + 1);
    state.interrupt_random.seed(seed * 5 + 2);
    state.thief_random.seed(seed * 7 + 3);
    state.loop = vuno_event_loop_alloc();
    for (VunoMessageQueue *&queue : state.queues) queue = vuno_message_queue_alloc(4, sizeof(uint32_t));

    runtime_test::Worker producer("Producer", [] {
      while (!model->churn_over) {
        const int i = static_cast<int>(model->producer_random() % kQueues);
        const uint32_t message = 1;
        if (vuno_message_queue_put(model->queues[i], &message, 0) == VunoStatusOk) model->put_by_task++;
        vuno_delay_tick(1 + model->producer_random() % 3);
      }
      model->producer_done = true;
    }, VunoThreadPriorityHigh);
    runtime_test::Worker thief("Thief", [] {
      while (!model->churn_over) {
        const int i = static_cast<int>(model->thief_random() % kQueues);
        uint32_t message;
        if (vuno_message_queue_get(model->queues[i], &message, 0) == VunoStatusOk) model->taken_by_thief++;
        vuno_delay_tick(1 + model->thief_random() % 4);
      }
      model->thief_done = true;
    }, VunoThreadPriorityLow);
    runtime_test::interrupt_every(700, [] {
      const int i = static_cast<int>(model->interrupt_random() % kQueues);
      const uint32_t message = 2;
      if (vuno_message_queue_put(model->queues[i], &message, 0) == VunoStatusOk) model->put_by_interrupt++;
    });
    VunoEventLoopTimer *churn =
        vuno_event_loop_timer_alloc(state.loop, on_churn, VunoEventLoopTimerTypePeriodic, nullptr);
    vuno_event_loop_timer_start(churn, 2);
    producer.start();
    thief.start();

    vuno_event_loop_run(state.loop);

    producer.join();
    thief.join();
    vuno_event_loop_timer_free(churn);
    for (int i = 0; i < kQueues; i++) {
      watch(i, Watch::None);
      vuno_message_queue_free(state.queues[i]);
    }
    vuno_event_loop_free(state.loop);

    EXPECT_EQ(state.calls_while_unwatched, 0u);
    EXPECT_EQ(state.level_calls_on_empty, 0u);
    EXPECT_EQ(state.put_by_task + state.put_by_interrupt, state.taken_by_loop + state.taken_by_thief);
    // The traffic was real: every party took part.
    EXPECT_GT(state.put_by_task, 100u);
    EXPECT_GT(state.put_by_interrupt, 1000u);
    EXPECT_GT(state.taken_by_thief, 10u);
    EXPECT_GT(state.resubscriptions, 500u);
    EXPECT_GT(state.callbacks, 1000u);
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, EventLoopModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
