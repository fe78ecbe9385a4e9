// The glue as firmware reaches it: calls from a firmware object, bound to
// the glue at link time, arrive at the calling thread's stream hooks.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "fake_thread_streams.h"
#include "firmware_calls.h"

namespace {

class PrintGlue : public testing::Test {
 protected:
  void SetUp() override { fake::streams = {}; }
};

TEST_F(PrintGlue, PrintfSendsEachCharacterToStdout) {
  EXPECT_EQ(fw_printf_number(-17), 10);
  const std::vector<std::string> expected = {"v", "a", "l", "u", "e", "=", "-", "1", "7", "\n"};
  EXPECT_EQ(fake::streams.writes, expected);
}

TEST_F(PrintGlue, PutsWritesTextThenNewline) {
  EXPECT_EQ(fw_puts("hello"), 6);
  EXPECT_EQ(fake::streams.writes, (std::vector<std::string>{"hello", "\n"}));
}

TEST_F(PrintGlue, PutsOfEmptyTextFlushesAndWritesNewline) {
  EXPECT_EQ(fw_puts(""), 1);
  EXPECT_EQ(fake::streams.flushes, 1);
  EXPECT_EQ(fake::streams.output(), "\n");
}

TEST_F(PrintGlue, PutcharWritesTheLowByte) {
  EXPECT_EQ(fw_putchar(0x141), 1);
  EXPECT_EQ(fake::streams.output(), "A");
}

TEST_F(PrintGlue, PutcIgnoresTheStream) {
  EXPECT_EQ(fw_putc_stderr('z'), 1);
  EXPECT_EQ(fake::streams.output(), "z");
}

TEST_F(PrintGlue, FflushActsOnStdoutOnly) {
  EXPECT_EQ(fw_fflush(stderr), 0);
  EXPECT_EQ(fake::streams.flushes, 0);
  EXPECT_EQ(fw_fflush(stdout), 0);
  EXPECT_EQ(fake::streams.flushes, 1);
}

TEST_F(PrintGlue, CharacterReadsComeFromStdinAsUnsignedBytes) {
  fake::streams.input = std::string("a\xFF\x80", 3);
  EXPECT_EQ(fw_fgetc(stdin), 'a');
  EXPECT_EQ(fw_getchar(), 0xFF) << "0xFF must not read as end of file";
  EXPECT_EQ(fw_getc_stdin(), 0x80);
  EXPECT_EQ(fw_fgetc(stdin), -1) << "a read that gives nothing";
  EXPECT_EQ(fake::streams.reads, 4);
}

TEST_F(PrintGlue, ReadsFromOtherStreamsFailWithoutReading) {
  fake::streams.input = "x";
  EXPECT_EQ(fw_fgetc(stderr), -1);
  EXPECT_EQ(fake::streams.reads, 0);
}

TEST_F(PrintGlue, OnlyFirmwareObjectsAreBound) {
  char firmware[16];
  char host[16];
  EXPECT_EQ(fw_snprintf_null_pointer(firmware, sizeof firmware), 3);
  EXPECT_STREQ(firmware, "0x0");
  // This test's own call is host code: the C library's snprintf.
  snprintf(host, sizeof host, "%p", static_cast<void*>(nullptr));
  EXPECT_STREQ(host, "(nil)");
  printf("host output stays on the process's stdout\n");
  EXPECT_TRUE(fake::streams.writes.empty());
}

TEST(PrintGlueDeathTest, FailedLibraryAssertionCrashesWithItsExpression) {
  EXPECT_DEATH(fw_assert_positive(0), "\\[CRASH\\] value > 0");
}

// The firmware's abort is the target's crash hook, not the host's abort
// (which would end the process without a report).
TEST(PrintGlueDeathTest, FirmwareAbortCrashesWithAbortHandler) {
  EXPECT_DEATH(fw_abort(), "\\[CRASH\\] AbortHandler");
}

// The C library's low-level write is bound to the SDK hook, which crashes:
// output that went around the glue would reach no thread's stdout.
TEST(PrintGlueDeathTest, LowLevelWriteIsBoundToTheCrashingHook) {
  EXPECT_DEATH(fw_write_r("x"), "\\[CRASH\\] write_r\\(\\)");
}

}  // namespace
