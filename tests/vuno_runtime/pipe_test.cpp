// Pipes: traffic between two tasks both ways, a break while a read is
// blocked, reads after the peer is gone, sends into full live and broken
// pipes, the event-loop callbacks with the last side freed from its broken
// callback, standard streams over a side, and the fatal misuses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/runtime_test.h"
#include "vuno/event_loop.h"
#include "vuno/kernel.h"
#include "vuno/pipe.h"
#include "vuno/thread.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;
using runtime_test::Worker;

PipeSide *alice;
PipeSide *bob;

void make_pipe(size_t capacity, size_t trigger = 1) {
  const PipeSideBundle bundle = pipe_alloc(capacity, trigger);
  alice = bundle.alices_side;
  bob = bundle.bobs_side;
}

// Bob echoes 600 bytes back through buffers of 64 bytes, in odd chunks.
TEST(Pipe, CarriesBytesBothWaysBetweenTwoTasks) {
  run_balanced([] {
    make_pipe(64);
    Worker echo("Bob", [] {
      char chunk[37];
      size_t left = 600;
      while (left > 0) {
        const size_t want = left < sizeof(chunk) ? left : sizeof(chunk);
        ASSERT_EQ(pipe_receive(bob, chunk, want), want);
        ASSERT_EQ(pipe_send(bob, chunk, want), want);
        left -= want;
      }
      pipe_free(bob);
    }, VunoThreadPriorityNormal);
    echo.start();
    std::string out, back(600, '\0');
    for (int i = 0; i < 600; i++) out.push_back(static_cast<char>('a' + i % 26));
    static std::string *sent;
    sent = &out;
    Worker writer("AliceWriter", [] { EXPECT_EQ(pipe_send(alice, sent->data(), sent->size()), 600u); },
                  VunoThreadPriorityNormal);
    writer.start();
    EXPECT_EQ(pipe_receive(alice, back.data(), back.size()), 600u);
    EXPECT_EQ(back, out);
    writer.join();
    echo.join();
    EXPECT_EQ(pipe_state(alice), PipeStateBroken);
    pipe_free(alice);
  });
}

TEST(Pipe, FreeingThePeerEndsABlockedReadWithTheBytesSoFar) {
  run_balanced([] {
    make_pipe(16);
    Worker peer("Bob", [] {
      EXPECT_EQ(pipe_send(bob, "abc", 3), 3u);
      vuno_delay_tick(20);
      pipe_free(bob);
    });
    peer.start();
    char buffer[10] = {};
    EXPECT_EQ(pipe_state(alice), PipeStateOpen);
    EXPECT_EQ(pipe_receive(alice, buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The step that saw nothing ran out 100 ms after the last byte.
    EXPECT_GT(vuno_get_tick(), 20u);
    EXPECT_LE(vuno_get_tick(), 100u);
    peer.join();
    pipe_free(alice);
  });
}

TEST(Pipe, AfterThePeerIsGoneEveryByteItSentCanStillBeRead) {
  run_balanced([] {
    make_pipe(16);
    EXPECT_EQ(pipe_send(bob, "hello", 5), 5u);
    pipe_free(bob);
    EXPECT_EQ(pipe_state(alice), PipeStateBroken);
    EXPECT_EQ(pipe_bytes_available(alice), 5u);
    char buffer[6] = {};
    const uint32_t start = vuno_get_tick();
    EXPECT_EQ(pipe_receive(alice, buffer, 5), 5u);
    EXPECT_EQ(vuno_get_tick(), start);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(pipe_receive(alice, buffer, 1), 0u);
    EXPECT_EQ(vuno_get_tick() - start, 100u);
    pipe_free(alice);
  });
}

TEST(Pipe, SendIntoAFullLivePipeWaitsForTheReader) {
  run_balanced([] {
    make_pipe(4);
    Worker reader("Bob", [] {
      vuno_delay_tick(250);
      char buffer[8];
      EXPECT_EQ(pipe_receive(bob, buffer, 8), 8u);
    }, VunoThreadPriorityNormal);
    reader.start();
    EXPECT_EQ(pipe_spaces_available(alice), 4u);
    EXPECT_EQ(pipe_send(alice, "12345678", 8), 8u);
    EXPECT_GE(vuno_get_tick(), 250u);
    reader.join();
    pipe_free(alice);
    pipe_free(bob);
  });
}

TEST(Pipe, SendIntoAFullBrokenPipeReturnsTheBytesTakenAfterOneStep) {
  run_balanced([] {
    make_pipe(4);
    pipe_free(bob);
    const uint32_t start = vuno_get_tick();
    EXPECT_EQ(pipe_send(alice, "12345678", 8), 4u);
    EXPECT_EQ(vuno_get_tick() - start, 100u);
    pipe_free(alice);
  });
}

// Alice lives on an event loop: bytes arrive through the data callback,
// and the broken callback (level-triggered, so it is ready for good) tears
// down the last side of the pipe from inside the loop.
TEST(Pipe, EventLoopCallbacksAndTheLastSideFreedFromItsBrokenCallback) {
  run_balanced([] {
    static std::vector<std::string> trace;
    static VunoEventLoop *loop;
    trace.clear();
    make_pipe(16);
    loop = vuno_event_loop_alloc();
    pipe_attach_to_event_loop(alice, loop);
    pipe_set_callback_context(alice, const_cast<char *>("ctx"));
    pipe_set_data_arrived_callback(alice, [](PipeSide *side, void *context) {
      char buffer[16] = {};
      const size_t got = pipe_receive(side, buffer, pipe_bytes_available(side));
      trace.push_back(std::string(static_cast<char *>(context)) + " data " + std::string(buffer, got));
    }, VunoEventLoopEventFlagEdge);
    pipe_set_space_freed_callback(alice, [](PipeSide *side, void *) {
      trace.push_back("space " + std::to_string(pipe_spaces_available(side)));
      pipe_set_space_freed_callback(side, nullptr, VunoEventLoopEventFlagEdge);
    }, static_cast<VunoEventLoopEvent>(0));
    pipe_set_broken_callback(alice, [](PipeSide *side, void *) {
      trace.push_back("broken");
      pipe_detach_from_event_loop(side);
      pipe_free(side);
      vuno_event_loop_stop(loop);
    }, static_cast<VunoEventLoopEvent>(0));
    Worker peer("Bob", [] {
      vuno_delay_tick(5);
      pipe_send(bob, "xyz", 3);
      vuno_delay_tick(5);
      pipe_free(bob);
    });
    peer.start();
    vuno_event_loop_run(loop);
    peer.join();
    EXPECT_EQ(trace, (std::vector<std::string>{"space 16", "ctx data xyz", "broken"}));
    vuno_event_loop_free(loop);
  });
}

// Each side watches a break on a semaphore of its own, so both sides can
// wait for it on their own loops at once; whichever side goes first, only
// the one left behind hears of it.
struct BreakCase {
  const char *name;
  bool alice_leaves;
};
void PrintTo(const BreakCase &c, std::ostream *os) { *os << c.name; }

class PipeBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(PipeBreak, OnlyTheSideLeftBehindHearsIt) {
  const bool alice_leaves = GetParam().alice_leaves;
  run_balanced([alice_leaves] {
    static std::vector<std::string> heard;
    static VunoEventLoop *stayer_loop;
    static PipeSide *leaver;
    heard.clear();
    make_pipe(16);
    PipeSide *stayer = alice_leaves ? bob : alice;
    leaver = alice_leaves ? alice : bob;
    stayer_loop = vuno_event_loop_alloc();
    pipe_attach_to_event_loop(stayer, stayer_loop);
    pipe_set_broken_callback(stayer, [](PipeSide *side, void *) {
      heard.push_back("stayer");
      pipe_detach_from_event_loop(side);
      pipe_free(side);
      vuno_event_loop_stop(stayer_loop);
    }, static_cast<VunoEventLoopEvent>(0));
    Worker peer("Leaver", [] {
      VunoEventLoop *loop = vuno_event_loop_alloc();
      pipe_attach_to_event_loop(leaver, loop);
      pipe_set_broken_callback(leaver, [](PipeSide *, void *) { heard.push_back("leaver"); },
                               static_cast<VunoEventLoopEvent>(0));
      vuno_delay_tick(5);
      pipe_detach_from_event_loop(leaver);
      pipe_free(leaver);
      vuno_event_loop_free(loop);
    });
    peer.start();
    vuno_event_loop_run(stayer_loop);
    peer.join();
    EXPECT_EQ(heard, (std::vector<std::string>{"stayer"}));
    vuno_event_loop_free(stayer_loop);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, PipeBreak,
                         ::testing::Values(BreakCase{"AliceLeaves", true}, BreakCase{"BobLeaves", false}),
                         [](const ::testing::TestParamInfo<BreakCase> &info) { return std::string(info.param.name); });

TEST(Pipe, ASideServesAsAThreadsStandardStreams) {
  run_balanced([] {
    make_pipe(32);
    static char answer = 0;
    Worker shell("Shell", [] {
      pipe_install_as_stdio(bob);
      vuno_thread_stdout_write("ready\n", 6);
      vuno_thread_stdin_read(&answer, 1, 0);  // the time-out is not used
      pipe_free(bob);
    });
    shell.start();
    char line[7] = {};
    EXPECT_EQ(pipe_receive(alice, line, 6), 6u);
    EXPECT_STREQ(line, "ready\n");
    vuno_delay_tick(50);
    EXPECT_EQ(pipe_send(alice, "y", 1), 1u);
    shell.join();
    EXPECT_EQ(answer, 'y');
    pipe_free(alice);
  });
}

struct EventCase {
  const char *name;
  uint32_t event;
  bool accepted;
};
void PrintTo(const EventCase &c, std::ostream *os) { *os << c.name; }

class PipeCallbackEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(PipeCallbackEvent, OnlyFlagBitsAreAccepted) {
  static uint32_t event;
  event = GetParam().event;
  const auto body = [] {
    make_pipe(4);
    VunoEventLoop *loop = vuno_event_loop_alloc();
    pipe_attach_to_event_loop(alice, loop);
    pipe_set_data_arrived_callback(alice, [](PipeSide *, void *) {}, static_cast<VunoEventLoopEvent>(event));
    pipe_detach_from_event_loop(alice);
    vuno_event_loop_free(loop);
    pipe_free(alice);
    pipe_free(bob);
  };
  if (GetParam().accepted) {
    run_balanced(body);
  } else {
    expect_fatal(body, "vuno_check failed");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PipeCallbackEvent,
                         ::testing::Values(EventCase{"Level", 0, true}, EventCase{"Edge", 4, true},
                                           EventCase{"In", 1, false}, EventCase{"Out", 2, false}),
                         [](const ::testing::TestParamInfo<EventCase> &info) { return std::string(info.param.name); });

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class PipeFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(PipeFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, PipeFatal,
    ::testing::Values(FatalCase{"FreeWhileAttached",
                                [] {
                                  make_pipe(4);
                                  pipe_attach_to_event_loop(alice, vuno_event_loop_alloc());
                                  pipe_free(alice);
                                }},
                      FatalCase{"AttachTwice",
                                [] {
                                  make_pipe(4);
                                  VunoEventLoop *loop = vuno_event_loop_alloc();
                                  pipe_attach_to_event_loop(alice, loop);
                                  pipe_attach_to_event_loop(alice, loop);
                                }},
                      FatalCase{"DetachWhenNotAttached",
                                [] {
                                  make_pipe(4);
                                  pipe_detach_from_event_loop(alice);
                                }},
                      FatalCase{"CallbackWhenNotAttached",
                                [] {
                                  make_pipe(4);
                                  pipe_set_broken_callback(alice, [](PipeSide *, void *) {},
                                                           VunoEventLoopEventFlagEdge);
                                }},
                      FatalCase{"NullSide", [] { pipe_state(nullptr); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
