// VunoString: the inline/heap boundary, the calls against std::string in a
// randomised model test, and the fatal misuses.
#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>

#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/string.h"

namespace {

// Checks VunoString on the simulated core in four ways: heap figures around the inline limit,
// fixed examples of single calls, a hash recomputed independently, and thousands of random
// operations mirrored on a std::string. Nearly all comparisons happen inside a task body, after
// which the run must not have halted. The misuse table is the reverse: each entry receives a
// six-byte string and must halt with the text of the failed check. This helper reads the content
// by its stored size, so the model comparison does not depend on the terminator.
std::string text_of(const VunoString *string) {
  return std::string(vuno_string_get_cstr(string), vuno_string_size(string));
}

TEST(VunoString, SevenBytesStayInlineEightMoveToTheHeap) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    VunoString *string = vuno_string_alloc();
    // Heap use is measured as the drop in free bytes since the start, so the figures do not depend
    // on what the runtime allocated earlier.
    const size_t object = start - memmgr_get_free_heap();
    EXPECT_EQ(object, 24u);  // the 12-byte object and its header, rounded
    // Seven characters and the terminator make 8 bytes, which still fit inside the object, so heap
    // use must not move.
    vuno_string_set_str(string, "1234567");
    EXPECT_EQ(start - memmgr_get_free_heap(), object);
    vuno_string_push_back(string, '8');
    // 9 bytes needed -> a buffer of 13 bytes (24 with header and rounding)
    EXPECT_EQ(start - memmgr_get_free_heap(), object + 24u);
    EXPECT_STREQ(vuno_string_get_cstr(string), "12345678");
    // The reset gives the heap buffer back at once and returns to inline storage; it does not keep
    // the capacity.
    vuno_string_reset(string);
    EXPECT_EQ(start - memmgr_get_free_heap(), object);
    EXPECT_TRUE(vuno_string_empty(string));
    vuno_string_free(string);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(VunoString, FormattingSearchAndCompare) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    VunoString *string = vuno_string_alloc();
    // The return value counts the characters written without the terminator: 8 + 1 + 1 + 1 + 8 =
    // 19. The appending form below counts only its own 9.
    EXPECT_EQ(vuno_string_printf(string, "Starting %d services", 9), 19);
    EXPECT_STREQ(vuno_string_get_cstr(string), "Starting 9 services");
    EXPECT_EQ(vuno_string_cat_printf(string, " in %s", "order"), 9);
    EXPECT_STREQ(vuno_string_get_cstr(string), "Starting 9 services in order");
    EXPECT_EQ(vuno_string_search_str(string, "services", 0), 11u);
    EXPECT_EQ(vuno_string_search_str(string, "absent", 0), VUNO_STRING_NOT_FOUND);
    // The search begins at index 5, so the 'r' at index 3 of "Starting" is passed over and the one
    // in "services" at 13 is found.
    EXPECT_EQ(vuno_string_search_char(string, 'r', 5), 13u);
    // The shorter text is a prefix of the string, so the longer string compares greater.
    EXPECT_EQ(vuno_string_cmp_str(string, "Starting"), 1);
    EXPECT_LT(vuno_string_cmp_str(string, "Z"), 0);
    VunoString *prefix = vuno_string_alloc_set_str("Start");
    EXPECT_TRUE(vuno_string_start_with(string, prefix));
    // The second argument is the prefix; one longer than the string itself gives false.
    EXPECT_FALSE(vuno_string_start_with(prefix, string));
    VunoString *copy = vuno_string_alloc_set(string);
    EXPECT_TRUE(vuno_string_equal(copy, string));
    EXPECT_EQ(vuno_string_hash(copy), vuno_string_hash(string));
    // The object behind copy is gone after this, so it must not be used or freed again. The heap
    // balance at the end would show a leak if the move did not free it.
    vuno_string_move(prefix, copy);  // frees copy
    EXPECT_TRUE(vuno_string_equal(prefix, string));
    vuno_string_set_str(string, "  \t trimmed\r\n ");
    vuno_string_trim(string, " \t\r\n");
    EXPECT_STREQ(vuno_string_get_cstr(string), "trimmed");
    // A length beyond the end leaves the text as it is.
    vuno_string_left(string, 100);
    EXPECT_STREQ(vuno_string_get_cstr(string), "trimmed");
    // Start 1 and length 3 pick "rim" out of "trimmed".
    vuno_string_mid(string, 1, 3);
    EXPECT_STREQ(vuno_string_get_cstr(string), "rim");
    vuno_string_free(prefix);
    vuno_string_free(string);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// The hash of the empty string and of texts that exercise every tail
// length, computed by the documented recipe.
uint32_t reference_hash(const std::string &text) {
  // Valid for n from 1 to 31 only, since a shift by 32 is undefined; the recipe uses 5.
  auto rotl = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
  // Reads n bytes, lowest first, whatever the host's byte order: "ab" loads as 0x6261. The cast to
  // uint8_t keeps characters above 0x7F from being sign-extended into the upper bits.
  auto load = [&](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(text[at + i])) << (8 * i);
    return v;
  };
  uint32_t h = 0x811C9DC5u;
  size_t at = 0;
  // Each round takes 8 bytes, mixing the second word as it is and the first rotated by 5. The
  // subtraction cannot wrap, because at never passes the size.
  for (; text.size() - at >= 8; at += 8) h = (h ^ load(at + 4, 4) ^ rotl(load(at, 4), 5)) * 0xAD3E7u;
  // At most 7 bytes remain, and each chunk size is used at most once. "abcdefg" is taken as
  // "abcd", "ef" and "g"; a 15-byte text does one full round first and then the same three.
  for (size_t n : {4u, 2u, 1u}) {
    if (text.size() - at >= n) {
      h = (h ^ load(at, n)) * 0xAD3E7u;
      at += n;
    }
  }
  return h ^ (h >> 16);
}

TEST(VunoString, HashFollowsTheWordRecipe) {
  const sim::Result result = sim::run_in_task([] {
    for (const char *text : {"", "a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghijklmno", "Wifi"}) {
      VunoString *string = vuno_string_alloc_set_str(text);
      EXPECT_EQ(vuno_string_hash(string), reference_hash(text)) << text;
      vuno_string_free(string);
    }
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// Random operations on a VunoString and a std::string side by side, with
// lengths around the inline boundary and far past it.
TEST(VunoString, MatchesStdStringUnderRandomOperations) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    // The fixed seed repeats the same sequence in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(140);
    VunoString *string = vuno_string_alloc();
    std::string model;
    // Lengths run from 0 to max inclusive. Only six letters are used, which makes search hits and
    // shared prefixes frequent.
    auto random_text = [&](size_t max) {
      std::string text(random() % (max + 1), ' ');
      for (char &c : text) c = static_cast<char>('a' + random() % 6);
      return text;
    };
    for (int step = 0; step < 4000; step++) {
      const size_t size = model.size();
      switch (random() % 11) {
        case 0: {
          const std::string text = random_text(12);
          vuno_string_set_str(string, text.c_str());
          model = text;
          break;
        }
        case 1: {
          const std::string text = random_text(9);
          vuno_string_cat_str(string, text.c_str());
          model += text;
          break;
        }
        case 2: {
          const char c = static_cast<char>('a' + random() % 6);
          vuno_string_push_back(string, c);
          model.push_back(c);
          break;
        }
        case 3: {
          const size_t position = random() % (size + 1);
          // Position plus length never exceeds the size, as the call halts the run otherwise. Both
          // ends are reachable, so pure insertions and appends occur too.
          const size_t length = random() % (size - position + 1);
          const std::string text = random_text(8);
          vuno_string_replace_at(string, position, length, text.c_str());
          model.replace(position, length, text);
          break;
        }
        case 4: {
          const size_t index = random() % (size + 3);
          vuno_string_left(string, index);
          // The index may be up to 2 past the end, where the call changes nothing; resize would
          // pad the model instead.
          if (index < size) model.resize(index);
          break;
        }
        case 5: {
          const size_t index = random() % (size + 3);
          vuno_string_right(string, index);
          // Drops the first index bytes. An index past the end empties the string, but substr
          // would throw there, so that case is handled apart.
          model = index >= size ? std::string() : model.substr(index);
          break;
        }
        case 6: {
          const size_t start_at = random() % (size + 1);
          const std::string needle = random_text(3);
          const size_t expected = model.find(needle, start_at);
          // The two libraries mark a miss with their own constants, so npos is translated. The
          // needle can be empty, in which case the expected answer is the start position.
          EXPECT_EQ(vuno_string_search_str(string, needle.c_str(), start_at),
                    expected == std::string::npos ? VUNO_STRING_NOT_FOUND : expected);
          break;
        }
        case 7: {
          const std::string other = random_text(10);
          const int expected = model.compare(other);
          const int actual = vuno_string_cmp_str(string, other.c_str());
          // Only the sign of the result is compared, because std::string promises no particular
          // magnitude.
          EXPECT_EQ(actual < 0, expected < 0);
          EXPECT_EQ(actual == 0, expected == 0);
          break;
        }
        case 8: {
          VunoString *source = vuno_string_alloc_set(string);
          const size_t offset = random() % (size + 1);
          const size_t length = random() % 12;
          vuno_string_set_n(string, source, offset, length);
          // The length may run past the source and both sides clip it: size 5, offset 3 and length
          // 11 leave 2 bytes.
          model = model.substr(offset, length);
          vuno_string_free(source);
          break;
        }
        case 9: {
          const int value = static_cast<int>(random() % 100000);
          vuno_string_cat_printf(string, "%d", value);
          model += std::to_string(value);
          break;
        }
        default:
          // Clears in only one of eight such steps, so the text has time to grow well past the
          // inline limit.
          if (random() % 8 == 0) {
            vuno_string_reset(string);
            model.clear();
          }
          break;
      }
      // Stops at the first difference, since every later step builds on the same content.
      ASSERT_EQ(text_of(string), model) << "step " << step;
      ASSERT_EQ(vuno_string_size(string), model.size());
    }
    vuno_string_free(string);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

struct FatalCase {
  const char *name;
  void (*misuse)(VunoString *);
  // Compared with the exact source text of the check, so renaming a variable in a checked
  // expression means changing it here as well.
  const char *reason;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class VunoStringFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(VunoStringFatal, CrashesWithTheFailedExpression) {
  const FatalCase c = GetParam();
  const sim::Result result = sim::run_in_task([c] {
    VunoString *string = vuno_string_alloc_set_str("abcdef");
    c.misuse(string);
  });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, c.reason);
}

// The limits differ by call. For the 6-byte text, reading a character at 6 is already refused,
// while a search may start at 6 and fails only from 7. The replace check tests the position first,
// so that the size minus the position cannot wrap.
INSTANTIATE_TEST_SUITE_P(
    Misuse, VunoStringFatal,
    ::testing::Values(
        FatalCase{"GetCharPastTheEnd", [](VunoString *s) { vuno_string_get_char(s, 6); }, "index < text.size()"},
        FatalCase{"NullText", [](VunoString *s) { vuno_string_cat_str(s, nullptr); }, "text != nullptr"},
        FatalCase{"NullString", [](VunoString *) { vuno_string_size(nullptr); }, "string != nullptr"},
        FatalCase{"SearchStartPastTheEnd", [](VunoString *s) { vuno_string_search_char(s, 'a', 7); },
                  "start <= text.size()"},
        FatalCase{"SetNOffsetPastTheSource",
                  [](VunoString *s) {
                    VunoString *other = vuno_string_alloc();
                    vuno_string_set_n(other, s, 7, 1);
                  },
                  "offset <= from.size()"},
        // Equal lengths must be bounded too: 2 bytes at 5 of a 6-byte text.
        FatalCase{"ReplaceEqualLengthsPastTheEnd", [](VunoString *s) { vuno_string_replace_at(s, 5, 2, "xy"); },
                  "position <= self.size() && length <= self.size() - position"},
        FatalCase{"ReplaceGrowingPastTheEnd", [](VunoString *s) { vuno_string_replace_at(s, 4, 3, "xyzw"); },
                  "position <= self.size() && length <= self.size() - position"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
