// Publish/subscribe: newest subscriber first, unsubscribe, publishes from
// two threads, and the fatal misuses.
#include <gtest/gtest.h>

#include <string>

#include "support/runtime_test.h"
#include "vuno/kernel.h"
#include "vuno/pubsub.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

std::string heard;
VunoPubSub *pubsub;

void listener(const void *message, void *context) {
  heard += std::string(static_cast<const char *>(context)) + ":" + static_cast<const char *>(message) + " ";
}

// The pubsub lives for the system's life: it is made before the heap
// baseline.
void with_pubsub(const std::function<void()> &body) {
  run_balanced(body, [] { pubsub = vuno_pubsub_alloc(); });
}

TEST(PubSub, NewestSubscriberIsToldFirstAndUnsubscribedOnesNoLonger) {
  with_pubsub([] {
    heard.clear();
    vuno_pubsub_publish(pubsub, const_cast<char *>("nobody"));
    EXPECT_EQ(heard, "");
    VunoPubSubSubscription *a = vuno_pubsub_subscribe(pubsub, listener, const_cast<char *>("A"));
    VunoPubSubSubscription *b = vuno_pubsub_subscribe(pubsub, listener, const_cast<char *>("B"));
    vuno_pubsub_publish(pubsub, const_cast<char *>("1"));
    EXPECT_EQ(heard, "B:1 A:1 ");
    vuno_pubsub_unsubscribe(pubsub, b);
    heard.clear();
    vuno_pubsub_publish(pubsub, const_cast<char *>("2"));
    EXPECT_EQ(heard, "A:2 ");
    vuno_pubsub_unsubscribe(pubsub, a);
  });
}

// A publish holds the mutex while it calls: a second publisher waits until
// the first one's subscribers have all been told.
TEST(PubSub, PublishesFromTwoThreadsAreSerialised) {
  with_pubsub([] {
    heard.clear();
    VunoPubSubSubscription *slow = vuno_pubsub_subscribe(pubsub, [](const void *message, void *) {
      heard += std::string("slow:") + static_cast<const char *>(message) + " ";
      vuno_delay_tick(5);
    }, nullptr);
    VunoPubSubSubscription *fast = vuno_pubsub_subscribe(pubsub, listener, const_cast<char *>("fast"));
    runtime_test::Worker other("Other", [] {
      vuno_delay_tick(1);
      vuno_pubsub_publish(pubsub, const_cast<char *>("second"));
    });
    other.start();
    vuno_pubsub_publish(pubsub, const_cast<char *>("first"));
    other.join();
    EXPECT_EQ(heard, "fast:first slow:first fast:second slow:second ");
    vuno_pubsub_unsubscribe(pubsub, slow);
    vuno_pubsub_unsubscribe(pubsub, fast);
  });
}

struct FatalCase {
  const char *name;
  void (*misuse)();
  const char *reason;
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class PubSubFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(PubSubFatal, Stops) { expect_fatal(GetParam().misuse, GetParam().reason); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, PubSubFatal,
    ::testing::Values(FatalCase{"UnsubscribeTwice",
                                [] {
                                  VunoPubSub *p = vuno_pubsub_alloc();
                                  VunoPubSubSubscription *a = vuno_pubsub_subscribe(p, listener, nullptr);
                                  vuno_pubsub_unsubscribe(p, a);
                                  vuno_pubsub_unsubscribe(p, a);
                                },
                                "vuno_check failed"},
                      FatalCase{"NullCallback", [] { vuno_pubsub_subscribe(vuno_pubsub_alloc(), nullptr, nullptr); },
                                "vuno_check failed"},
                      FatalCase{"PublishNull", [] { vuno_pubsub_publish(nullptr, nullptr); }, "vuno_check failed"},
                      FatalCase{"UnsubscribeNull", [] { vuno_pubsub_unsubscribe(vuno_pubsub_alloc(), nullptr); },
                                "vuno_assert failed"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
