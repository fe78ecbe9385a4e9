// The NVM wrapper: its start on "wifi", NVM3's answers as true/false, the
// lock serialising threads, purge with the store re-opened, and data that
// survives a restart on the same flash image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "chip_flash.h"
#include "nor_flash.h"
#include "nvm.h"
#include "nvm3_default.h"
#include "nvm3_lock.h"
#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/log_capture.h"
#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

// Drives the NVM wrapper on a simulated device whose flash is a NorFlash object owned by the test.
// A run resets the network processor, installs the flash, starts Wi-Fi, creates the "wifi" record
// and then runs the NVM start hook, which waits for that record; the store is then reached through
// the record "nvm". Most tests go through the fixture's boot(), while those that watch the start
// or the restart spell the sequence out. This object's address is what the "wifi" record holds.
int wifi_record = 0;

sl_wifi_device_configuration_t client_configuration() {
  sl_wifi_device_configuration_t configuration{};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  return configuration;
}

// A device with the network processor running and the NVM hook done: the
// body gets the record's object.
class NvmTest : public ::testing::Test {
 protected:
  // A new flash for each test, so that no objects carry over from one test to the next.
  void SetUp() override { flash_ = std::make_unique<NorFlash>(kChipFlashGeometry); }

  // The order matters: the flash is installed before the run, and "wifi" exists before the hook is
  // called, because the hook blocks until that record appears and would otherwise hold up this
  // very task. A failed ASSERT in the lambda leaves only the lambda, so `body` is skipped and the
  // caller still gets a result.
  sim::Result boot(const std::function<void(Nvm *)> &body) {
    nwp_sim_reset();
    chip_flash_install(flash_.get());
    return sim::run_in_task(
        [&] {
          const sl_wifi_device_configuration_t configuration = client_configuration();
          ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
          vuno_record_create("wifi", &wifi_record);
          nvm_on_system_start();
          body(static_cast<Nvm *>(vuno_record_open("nvm")));
        },
        [] { vuno_record_init(); });
  }

  // Runs `body` and checks the heap is back where it started.
  void run_balanced(const std::function<void(Nvm *)> &body) {
    // The starting level is taken after the hook has run, so what the start itself allocates does
    // not count. A failed ASSERT in `body` returns to this lambda, and the heap is still compared.
    const sim::Result result = boot([&](Nvm *nvm) {
      const size_t start = memmgr_get_free_heap();
      body(nvm);
      EXPECT_EQ(memmgr_get_free_heap(), start);
    });
    EXPECT_FALSE(result.halted) << result.reason;
  }

  // The chip flash is given the bare pointer, so this owner has to outlive the run.
  std::unique_ptr<NorFlash> flash_;
};

TEST_F(NvmTest, ExistsAnswersWithAndWithoutALengthCell) {
  run_balanced([](Nvm *nvm) {
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(nvm_write(nvm, NvmTestKeyData, data, sizeof(data)));
    EXPECT_TRUE(nvm_exists(nvm, NvmTestKeyData, nullptr));
    size_t length = 0;
    EXPECT_TRUE(nvm_exists(nvm, NvmTestKeyData, &length));
    EXPECT_EQ(length, sizeof(data));
    // A counter reports a length as well: the 4 bytes of its uint32_t value.
    ASSERT_TRUE(nvm_write_counter(nvm, NvmKeyCryptoAccessMode, 1));
    EXPECT_TRUE(nvm_exists(nvm, NvmKeyCryptoAccessMode, &length));
    EXPECT_EQ(length, 4u);
  });
}

// Reading, incrementing and deleting a key with no object are ordinary failures: they return false
// and do not halt. In particular, an increment does not create the counter.
TEST_F(NvmTest, NeverWrittenKeyIsFalseEverywhere) {
  run_balanced([](Nvm *nvm) {
    uint8_t data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t value = 0;
    size_t length = 0;
    EXPECT_FALSE(nvm_exists(nvm, NvmKeyBlePairingData, &length));
    EXPECT_FALSE(nvm_exists(nvm, NvmKeyBlePairingData, nullptr));
    EXPECT_FALSE(nvm_read(nvm, NvmKeyBlePairingData, data, sizeof(data)));
    EXPECT_FALSE(nvm_read_partial(nvm, NvmKeyBlePairingData, data, 0, 1));
    EXPECT_FALSE(nvm_read_counter(nvm, NvmKeyBlePairingData, &value));
    EXPECT_FALSE(nvm_increment_counter(nvm, NvmKeyBlePairingData, &value));
    EXPECT_FALSE(nvm_delete(nvm, NvmKeyBlePairingData));
  });
}

TEST_F(NvmTest, DataReadsWholePartialAndRefusesTheWrongSize) {
  run_balanced([](Nvm *nvm) {
    const char text[] = "bonding record";
    // The stored object is 15 bytes: 14 characters and the terminator.
    ASSERT_TRUE(nvm_write(nvm, NvmKeyBlePairingData, text, sizeof(text)));
    char whole[sizeof(text)] = {};
    EXPECT_TRUE(nvm_read(nvm, NvmKeyBlePairingData, whole, sizeof(whole)));
    EXPECT_STREQ(whole, text);
    char part[7] = {};
    // Offset 8 skips "bonding " and 6 bytes give "record"; the seventh byte of `part` stays zero
    // and ends the string.
    EXPECT_TRUE(nvm_read_partial(nvm, NvmKeyBlePairingData, part, 8, 6));
    EXPECT_STREQ(part, "record");
    char larger[sizeof(text) + 1] = {};
    // A whole read needs the exact size: 16 bytes asked of a 15-byte object fail, even though the
    // buffer could hold the object.
    EXPECT_FALSE(nvm_read(nvm, NvmKeyBlePairingData, larger, sizeof(larger)));
    // Bytes 10 to 15 are asked for, but the last one stored is byte 14, so the read fails instead
    // of being cut short.
    EXPECT_FALSE(nvm_read_partial(nvm, NvmKeyBlePairingData, part, 10, 6));
    uint32_t value = 0;
    // Data and counters are distinct kinds of object: a data object cannot be read as a counter.
    EXPECT_FALSE(nvm_read_counter(nvm, NvmKeyBlePairingData, &value));
    EXPECT_TRUE(nvm_delete(nvm, NvmKeyBlePairingData));
    EXPECT_FALSE(nvm_exists(nvm, NvmKeyBlePairingData, nullptr));
  });
}

TEST_F(NvmTest, CountersWriteIncrementAndRead) {
  run_balanced([](Nvm *nvm) {
    ASSERT_TRUE(nvm_write_counter(nvm, NvmTestKeyCounter, 41));
    uint32_t value = 0;
    EXPECT_TRUE(nvm_increment_counter(nvm, NvmTestKeyCounter, &value));
    EXPECT_EQ(value, 42u);
    // The cell for the new value is optional; the increment still takes place, from 42 to 43.
    EXPECT_TRUE(nvm_increment_counter(nvm, NvmTestKeyCounter, nullptr));
    EXPECT_TRUE(nvm_read_counter(nvm, NvmTestKeyCounter, &value));
    EXPECT_EQ(value, 43u);
    uint8_t data[4];
    // The size matches the counter's 4 bytes, so it is the kind of object that makes this read
    // fail.
    EXPECT_FALSE(nvm_read(nvm, NvmTestKeyCounter, data, sizeof(data)));
    // Erasing everything takes counters too, and the store stays usable without being opened
    // again.
    EXPECT_TRUE(nvm_erase_all(nvm));
    EXPECT_FALSE(nvm_read_counter(nvm, NvmTestKeyCounter, &value));
  });
}

// While one thread is inside NVM3 (holding its lock), another's call waits
// and runs once the lock is given back.
TEST_F(NvmTest, LockSerialisesThreads) {
  run_balanced([](Nvm *nvm) {
    // Static so that the writer's lambda, which must be a plain function pointer, can reach them;
    // both are set again at each run.
    static Nvm *shared = nullptr;
    static volatile bool written = false;
    shared = nvm;
    written = false;
    VunoThread *writer = vuno_thread_alloc_ex("writer", 2048, [](void *) -> int32_t {
      written = nvm_write_counter(shared, NvmTestKeyCounter, 7);
      return 0;
    }, nullptr);
    // The raised priority keeps the writer from simply lacking its turn, so a false `written`
    // after the delay points to the lock.
    vuno_thread_set_priority(writer, VunoThreadPriorityHigh);
    // Taken before the writer starts, so that the writer cannot get into NVM3 first.
    nvm3_lockBegin();
    vuno_thread_start(writer);
    vuno_delay_tick(20);
    EXPECT_FALSE(written);
    // Has to come before the join: the writer needs the lock to finish, and joining while holding
    // it would never return.
    nvm3_lockEnd();
    vuno_thread_join(writer);
    vuno_thread_free(writer);
    EXPECT_TRUE(written);
    uint32_t value = 0;
    EXPECT_TRUE(nvm_read_counter(nvm, NvmTestKeyCounter, &value));
    EXPECT_EQ(value, 7u);
  });
}

// After a purge the store is empty and in normal use: the objects that were
// there are gone, new ones are written, and they are in the flash.
TEST_F(NvmTest, PurgeThenNormalUse) {
  run_balanced([](Nvm *nvm) {
    const uint32_t old_value = 0xAAAA5555;
    ASSERT_TRUE(nvm_write(nvm, NvmTestKeyData, &old_value, sizeof(old_value)));
    ASSERT_TRUE(nvm_write_counter(nvm, NvmTestKeyCounter, 9));
    EXPECT_TRUE(nvm_purge_all(nvm));
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyData, nullptr));
    uint32_t value = 0;
    EXPECT_FALSE(nvm_read_counter(nvm, NvmTestKeyCounter, &value));
    const uint32_t new_value = 0x12345678;
    ASSERT_TRUE(nvm_write(nvm, NvmTestKeyData, &new_value, sizeof(new_value)));
    EXPECT_TRUE(nvm_read(nvm, NvmTestKeyData, &value, sizeof(value)));
    EXPECT_EQ(value, new_value);
    // Opened afresh, the store reads the flash and finds only the new object.
    ASSERT_EQ(nvm3_deinitDefault(), ECODE_NVM3_OK);
    ASSERT_EQ(nvm3_initDefault(), ECODE_NVM3_OK);
    // Cleared so that the match below comes from the new read and not from the earlier one.
    value = 0;
    EXPECT_TRUE(nvm_read(nvm, NvmTestKeyData, &value, sizeof(value)));
    EXPECT_EQ(value, new_value);
    EXPECT_FALSE(nvm_exists(nvm, NvmTestKeyCounter, nullptr));
  });
}

// The purge depends on the network processor. With Wi-Fi shut down it returns false, and the store
// must still be open with its object intact, which the read afterwards shows.
TEST_F(NvmTest, PurgeWithTheNetworkProcessorOffFailsAndKeepsTheStore) {
  run_balanced([](Nvm *nvm) {
    const uint32_t kept = 5;
    ASSERT_TRUE(nvm_write(nvm, NvmTestKeyData, &kept, sizeof(kept)));
    ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    EXPECT_FALSE(nvm_purge_all(nvm));
    uint32_t value = 0;
    EXPECT_TRUE(nvm_read(nvm, NvmTestKeyData, &value, sizeof(value)));
    EXPECT_EQ(value, kept);
  });
}

// Does not use boot(), which creates "wifi" before calling the hook. Here the hook runs in a
// thread of its own and "wifi" comes late, so that the wait can be seen.
TEST_F(NvmTest, StartWaitsForWifiAndLogsInitOk) {
  nwp_sim_reset();
  chip_flash_install(flash_.get());
  // Static because the run's lambda captures nothing; the text is read after the run has ended.
  static LogCapture log;
  const sim::Result result = sim::run_in_task(
      [] {
        log.attach();
        static volatile bool opened = false;
        opened = false;
        VunoThread *hook = vuno_thread_alloc_ex("Hook thread", 2560, [](void *) -> int32_t {
          nvm_on_system_start();
          return 0;
        }, nullptr);
        VunoThread *user = vuno_thread_alloc_ex("user", 1024, [](void *) -> int32_t {
          opened = vuno_record_open("nvm") != nullptr;
          return 0;
        }, nullptr);
        vuno_thread_start(hook);
        vuno_thread_start(user);
        // Time enough for both threads to block: the hook on "wifi", the user on "nvm". The user
        // can only go on once the hook has created its record.
        vuno_delay_tick(50);
        EXPECT_FALSE(opened);
        const sl_wifi_device_configuration_t configuration = client_configuration();
        ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
        vuno_record_create("wifi", &wifi_record);
        vuno_thread_join(hook);
        vuno_thread_join(user);
        EXPECT_TRUE(opened);
        vuno_thread_free(hook);
        vuno_thread_free(user);
        log.detach();
      },
      [] { vuno_record_init(); });
  EXPECT_FALSE(result.halted) << result.reason;
  // The escape sequence resets the terminal colour between the tag and the message, so it is part
  // of the text searched for.
  EXPECT_NE(log.text().find("[I][Nvm] \x1b[0mInit OK\r\n"), std::string::npos) << log.text();
}

// What the open found damaged is named by a Warn at the start; a clean
// store gives none.
struct DamageCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // letters and digits.
  const char *name;
  int64_t offset;    // in the NVM3 region: a byte 0x00 written there before boot; -1: none
  const char *line;  // the Warn expected, or null for none
};

// NvmTest already derives from ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class NvmDamage : public NvmTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(NvmDamage, IsNamedAtStart) {
  const uint8_t zero = 0;
  // Tested before the cast, as -1 would turn into a huge unsigned offset. Programming NOR flash
  // can only clear bits, so a 0x00 byte shows up in an erased page, where the bytes read 0xFF.
  if (GetParam().offset >= 0) {
    ASSERT_EQ(flash_->program(NVM3_DEFAULT_NVM_ADDRESS + static_cast<uint32_t>(GetParam().offset), &zero, 1),
              FlashStatus::Ok);
  }
  nwp_sim_reset();
  chip_flash_install(flash_.get());
  static LogCapture log;
  // The static capture outlives each case; without this, the damage line of one case could be
  // found in the next.
  log.clear();
  const sim::Result result = sim::run_in_task(
      [] {
        log.attach();
        const sl_wifi_device_configuration_t configuration = client_configuration();
        ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
        vuno_record_create("wifi", &wifi_record);
        nvm_on_system_start();
        log.detach();
      },
      [] { vuno_record_init(); });
  EXPECT_FALSE(result.halted) << result.reason;
  EXPECT_NE(log.text().find("Init OK"), std::string::npos) << log.text();
  // The clean case must not mention damage at all; the other must give the exact line, counts
  // included. One stray byte at offset 4196 costs one erased page and no area passed over.
  if (GetParam().line == nullptr) {
    EXPECT_EQ(log.text().find("Damaged"), std::string::npos) << log.text();
  } else {
    EXPECT_NE(log.text().find(std::string("[W][Nvm] \x1b[0m") + GetParam().line + "\r\n"), std::string::npos)
        << log.text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NvmDamage,
    ::testing::Values(DamageCase{"Clean", -1, nullptr},
                      DamageCase{"StrayByteInAnErasedPage", 4096 + 100,
                                 "Damaged flash discarded at open: 1 pages erased, 0 areas passed over"}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

// `body` is a plain function pointer, so the cases are lambdas without captures; boot() wraps it
// in its std::function.
struct FatalCase {
  const char *name;
  void (*body)(Nvm *nvm);
};

class NvmFatal : public NvmTest, public ::testing::WithParamInterface<FatalCase> {};

// Uses boot() and not run_balanced(), since the halt is the expected end here and the heap
// comparison would not be reached.
TEST_P(NvmFatal, Stops) {
  const sim::Result result = boot(GetParam().body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
}

// Each case breaks one precondition on a device that has started normally. For "SecondStart",
// boot() has already run the hook once, so the call in the body is the second one.
INSTANTIATE_TEST_SUITE_P(
    Misuse, NvmFatal,
    ::testing::Values(FatalCase{"NullNvm", [](Nvm *) { (void)nvm_exists(nullptr, NvmTestKeyData, nullptr); }},
                      FatalCase{"NullReadBuffer", [](Nvm *nvm) { (void)nvm_read(nvm, NvmTestKeyData, nullptr, 4); }},
                      FatalCase{"NullPartialReadBuffer",
                                [](Nvm *nvm) { (void)nvm_read_partial(nvm, NvmTestKeyData, nullptr, 0, 4); }},
                      FatalCase{"NullNvmOnPurge", [](Nvm *) { (void)nvm_purge_all(nullptr); }},
                      FatalCase{"NullWriteBuffer", [](Nvm *nvm) { (void)nvm_write(nvm, NvmTestKeyData, nullptr, 4); }},
                      FatalCase{"NullCounterCell", [](Nvm *nvm) { (void)nvm_read_counter(nvm, NvmTestKeyCounter, nullptr); }},
                      FatalCase{"SecondStart", [](Nvm *) { nvm_on_system_start(); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return info.param.name; });

// A restart of the launcher: a first process writes through a flash image
// file and ends; this process opens the same file and finds the data.
std::string image_path() { return ::testing::TempDir() + "nvm_restart_" + std::to_string(getpid()) + ".bin"; }

// Runs in the child process and never returns; the exit code is its only report: 2 when the image
// cannot be opened, 1 when the run halts or a write fails, 0 when all is stored.
void first_boot_writes(const std::string &path) {
  std::string error;
  std::unique_ptr<NorFlash> flash = NorFlash::open(kChipFlashGeometry, path, &error);
  if (flash == nullptr) std::exit(2);
  nwp_sim_reset();
  chip_flash_install(flash.get());
  bool ok = false;
  const sim::Result result = sim::run_in_task(
      [&] {
        const sl_wifi_device_configuration_t configuration = client_configuration();
        // Leaves `ok` false, so the process ends with code 1.
        if (sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler) != SL_STATUS_OK) return;
        vuno_record_create("wifi", &wifi_record);
        nvm_on_system_start();
        Nvm *nvm = static_cast<Nvm *>(vuno_record_open("nvm"));
        const char text[] = "kept across restarts";
        // The counter is written as 3 and incremented to 4, the value the second process expects.
        // The chain stops at the first failure.
        ok = nvm_write(nvm, NvmTestKeyData, text, sizeof(text)) && nvm_write_counter(nvm, NvmTestKeyCounter, 3) &&
             nvm_increment_counter(nvm, NvmTestKeyCounter, nullptr);
      },
      [] { vuno_record_init(); });
  // std::exit does not destroy local objects, so the destructor of `flash` does not run: the
  // writes must reach the file without it.
  std::exit(!result.halted && ok ? 0 : 1);
}

TEST(NvmRestart, DataSurvivesARestartOnTheSameFlashFile) {
  // The child is a fork: no device has run in this process yet.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Worked out once, before the fork: the name holds the process id, so calling image_path() in
  // the child would give a different file.
  const std::string path = image_path();
  // Removes a leftover of the same name, so that the child starts from a new image.
  std::remove(path.c_str());
  // Waits for the child to end, so its writes are complete before this process opens the file.
  EXPECT_EXIT(first_boot_writes(path), ::testing::ExitedWithCode(0), "");

  std::string error;
  std::unique_ptr<NorFlash> flash = NorFlash::open(kChipFlashGeometry, path, &error);
  ASSERT_NE(flash, nullptr) << error;
  nwp_sim_reset();
  chip_flash_install(flash.get());
  // Exactly the stored size, 20 characters and the terminator, because nvm_read refuses any other
  // length.
  char text[21] = {};
  uint32_t counter = 0;
  const sim::Result result = sim::run_in_task(
      [&] {
        const sl_wifi_device_configuration_t configuration = client_configuration();
        ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
        vuno_record_create("wifi", &wifi_record);
        nvm_on_system_start();
        Nvm *nvm = static_cast<Nvm *>(vuno_record_open("nvm"));
        EXPECT_TRUE(nvm_read(nvm, NvmTestKeyData, text, sizeof(text)));
        EXPECT_TRUE(nvm_read_counter(nvm, NvmTestKeyCounter, &counter));
      },
      [] { vuno_record_init(); });
  // Takes the pointer out of the chip flash before `flash` is destroyed at the end of the test.
  chip_flash_install(nullptr);
  std::remove(path.c_str());
  EXPECT_FALSE(result.halted) << result.reason;
  EXPECT_STREQ(text, "kept across restarts");
  EXPECT_EQ(counter, 4u);
}

}  // namespace
