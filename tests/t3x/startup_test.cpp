// Start-up with tables of this test's own: services and hooks start in
// table order with their log lines, hooks run, and their threads are
// reclaimed by "Init" after "Startup complete".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "firmware_applications/startup.h"
#include "hal_fixture.h"
#include "task.h"
#include "device_test.h"
#include "vuno/kernel.h"
#include "vuno/record.h"

namespace {

std::vector<std::string> events;

int32_t test_service(void *) {
  events.emplace_back(std::string("service appid ") + vuno_thread_get_appid(vuno_thread_get_current_id()));
  for (;;) vuno_delay_tick(1000);
}

void first_hook() { events.emplace_back("hook 1"); }
void second_hook() { events.emplace_back("hook 2"); }

const TavorinInternalApplication services[] = {{test_service, "TestSrv", "test", 1024}};
const TavorinInternalOnStartHook hooks[] = {{first_hook, 512}, {second_hook, 1024}};

size_t heap_at_startup_done;

int32_t init_body(void *) {
  tavorin_init();
  events.emplace_back("startup done");
  heap_at_startup_done = hal_test::heap_free();
  vuno_background();
}

}  // namespace

extern "C" {
const TavorinInternalApplication *const TAVORIN_SERVICES = services;
const size_t TAVORIN_SERVICES_COUNT = 1;
const TavorinInternalOnStartHook *const TAVORIN_ON_SYSTEM_START = hooks;
const size_t TAVORIN_ON_SYSTEM_START_COUNT = 2;
}

namespace {

TEST(Startup, ServicesThenHooksInTableOrderAndHookThreadsAreReclaimed) {
  static UBaseType_t tasks_before, tasks_after;
  static size_t heap_after;
  auto out = hal_test::run([] {
    tasks_before = uxTaskGetNumberOfTasks();
    VunoThread *init = vuno_thread_alloc_ex("Init", 1024, init_body, nullptr);
    vuno_thread_set_priority(init, VunoThreadPriorityNormal);
    vuno_thread_start(init);
    vTaskDelay(50);
    tasks_after = uxTaskGetNumberOfTasks();
    heap_after = hal_test::heap_free();
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // "Init" and the service stay; both hook tasks are gone, and so are their
  // thread records with the two stacks (512 and 1024 bytes): at "Startup
  // complete" the hook threads exist, later only their memory is back.
  EXPECT_EQ(tasks_after, tasks_before + 2);
  EXPECT_GE(heap_after, heap_at_startup_done + 512 + 1024);
  // Starting does not wait: at equal priority "Init" reaches the end of its
  // start-up before any of them runs.
  EXPECT_EQ(events, (std::vector<std::string>{"startup done", "service appid test", "hook 1", "hook 2"}));

  const char *in_order[] = {"[I][Tavorin] \033[0m\r\n\tFirmware version:",
                            "[I][Tavorin] \033[0mBoot mode 0\r\n",
                            "[I][SvcStartup] \033[0mStarting 1 services\r\n",
                            "[D][SvcStartup] \033[0mStarting service TestSrv\r\n",
                            "[I][SvcStartup] \033[0mRunning 2 startup hooks\r\n",
                            "[I][Tavorin] \033[0mStartup complete\r\n"};
  size_t at = 0;
  for (const char *line : in_order) {
    const size_t found = out.log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out.log;
    at = found;
  }
}

TEST(Startup, VunoInitPreparesTheLogAndTheRecordRegistry) {
  static int value;
  static void *opened;
  device_test::Options options;
  options.main = [] {
    vuno_init();
    vuno_record_create("probe", &value);
    opened = vuno_record_open("probe");
    device_test::finish();
  };
  const device_test::Result result = device_test::run(options);
  EXPECT_FALSE(result.halted) << result.halt_reason;
  EXPECT_EQ(opened, &value);
}

TEST(Startup, VunoRunOnceTheSchedulerRunsIsFatal) {
  auto out = hal_test::run([] { vuno_run(); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

}  // namespace
