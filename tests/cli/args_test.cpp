// The argument readers and the usage printer as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"
#include "support/runtime_test.h"

namespace {

using runtime_test::run_balanced;

// With ok false the value column is not compared, since the test then expects its own marker back,
// and rest repeats args because a failed read leaves the arguments as they were.
struct IntCase {
  const char *args;
  bool ok;
  int32_t value;
  const char *rest;  // the arguments afterwards
};

// The reader takes digits as far as the base allows, drops what is left of the word and then the
// blanks after it. "09" shows both steps: the leading 0 selects octal, the 9 ends the number at 0
// and goes away with the word, so nothing is left. A leading space, a bare "0x" or a number one
// past the int32_t range fails instead.
TEST(CliArgs, ReadsIntegersWithTheirBasePrefix) {
  const std::vector<IntCase> cases = {
      {"0x1F word", true, 31, "word"},
      {"42", true, 42, ""},
      {"-17  next  ", true, -17, "next"},
      {"017 x", true, 15, "x"},  // a leading 0 is octal
      {"0b101 b", true, 5, "b"},
      {"0b101\tb", true, 5, ""},  // a tab does not end the word: it goes with the number
      {"0", true, 0, ""},
      {"12abc rest", true, 12, "rest"},  // the rest of the word goes with it
      {"2147483647", true, 2147483647, ""},
      {"-2147483648", true, INT32_MIN, ""},
      {"09", true, 0, ""},  // octal stops at the 9, which goes with the word
      {"word 12", false, 0, "word 12"},
      {" 12", false, 0, " 12"},
      {"", false, 0, ""},
      {"2147483648", false, 0, "2147483648"},
      {"0x", false, 0, "0x"},
      {"--5", false, 0, "--5"},
  };
  run_balanced([&] {
    for (const IntCase &c : cases) {
      VunoString *args = vuno_string_alloc_set_str(c.args);
      // No row reads a 7, so finding it again after a failure shows that the output was not
      // written.
      int32_t value = 7;
      EXPECT_EQ(args_read_int_and_trim(args, &value), c.ok) << c.args;
      EXPECT_EQ(value, c.ok ? c.value : 7) << c.args;
      EXPECT_STREQ(vuno_string_get_cstr(args), c.rest) << c.args;
      vuno_string_free(args);
    }
  });
}

// Quotes are ordinary characters here, so the word ends at the first space even between them. The
// word starts out empty, which is why the failing rows expect an empty one.
TEST(CliArgs, ReadsWordsWithoutQuoting) {
  struct Case {
    const char *args;
    bool ok;
    const char *word;
    const char *rest;
  };
  const std::vector<Case> cases = {
      {"scan ssid", true, "scan", "ssid"},
      {"one", true, "one", ""},
      {"\"a b\" c", true, "\"a", "b\" c"},
      {"a  \r\n", true, "a", ""},
      {" lead", false, "", " lead"},
      {"", false, "", ""},
  };
  run_balanced([&] {
    for (const Case &c : cases) {
      VunoString *args = vuno_string_alloc_set_str(c.args);
      VunoString *word = vuno_string_alloc();
      EXPECT_EQ(args_read_string_and_trim(args, word), c.ok) << c.args;
      EXPECT_STREQ(vuno_string_get_cstr(word), c.word) << c.args;
      EXPECT_STREQ(vuno_string_get_cstr(args), c.rest) << c.args;
      vuno_string_free(word);
      vuno_string_free(args);
    }
  });
}

// The first word must have exactly two digits per byte: for a count of 2, four digits pass while
// three or six fail. With a count of 0 the empty text passes and "ff" fails.
TEST(CliArgs, ReadsHexBytesOfTheFirstWord) {
  struct Case {
    const char *args;
    size_t count;
    bool ok;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"0a0B", 2, true, {0x0A, 0x0B}},
      {"0a0B tail", 2, true, {0x0A, 0x0B}},
      {"0a0", 2, false, {}},
      {"0a0B0c", 2, false, {}},
      {"0g0B", 2, false, {}},
      {"", 0, true, {}},
      {"ff", 0, false, {}},
  };
  run_balanced([&] {
    for (const Case &c : cases) {
      VunoString *args = vuno_string_alloc_set_str(c.args);
      uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
      EXPECT_EQ(args_read_hex_bytes(args, bytes, c.count), c.ok) << c.args;
      // The buffer is compared for successful rows alone; what a failed read leaves in it is not
      // fixed here.
      if (c.ok) {
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.count), c.bytes) << c.args;
      }
      EXPECT_STREQ(vuno_string_get_cstr(args), c.args) << "the text is not changed";
      vuno_string_free(args);
    }
  });
}

// A certificate subject holds spaces and commas: it is the rest of the line.
TEST(CliArgs, ReadsTheRestOfTheLine) {
  run_balanced([] {
    VunoString *args = vuno_string_alloc_set_str("0 1 0 CN=Device One, O=Org, C=XX  \r\n");
    int32_t value = 0;
    for (int i = 0; i < 3; i++) ASSERT_TRUE(args_read_int_and_trim(args, &value));
    VunoString *subject = vuno_string_alloc();
    EXPECT_TRUE(args_read_rest_and_trim(args, subject));
    EXPECT_STREQ(vuno_string_get_cstr(subject), "CN=Device One, O=Org, C=XX");
    EXPECT_STREQ(vuno_string_get_cstr(args), "");
    // Blanks alone are no text, so this read fails, and the subject from the read before must
    // survive it.
    vuno_string_set_str(args, " \t ");
    EXPECT_FALSE(args_read_rest_and_trim(args, subject));
    EXPECT_STREQ(vuno_string_get_cstr(subject), "CN=Device One, O=Org, C=XX");
    EXPECT_STREQ(vuno_string_get_cstr(args), " \t ");
    vuno_string_free(subject);
    vuno_string_free(args);
  });
}

TEST(CliArgs, UsageMisuseStopsTheSystem) {
  runtime_test::expect_fatal([] { cli_print_usage(nullptr, "x", nullptr); }, "vuno_check failed");
  runtime_test::expect_fatal([] { cli_print_usage("x", nullptr, nullptr); }, "vuno_check failed");
}

}  // namespace
