// The device-information provider on the key-value store: user labels as
// TLV structures under "g/userlbl/<endpoint>/<index>" with the count under
// "g/userlbl/<endpoint>", their iteration (cut to 16 characters, stopping
// at a record it cannot read), list replacement and appending, no fixed
// labels, the three locales and the Gregorian calendar.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hex.h"
#include "matter/device_layer/key_value_store_manager.h"
#include "matter/device_layer/persistent_storage_delegate.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/device_info_provider_impl.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/silabs_config.h"

namespace {

using chip::CharSpan;
using chip::DeviceLayer::DeviceInfoProvider;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using chip::DeviceLayer::QVN::GetDeviceInfoProvider;
using matter_test::on_loop;
using Labels = std::vector<std::pair<std::string, std::string>>;

// Lives at namespace scope because with_provider hands its address to the provider, which goes on
// using it for the whole body; each run initialises it again on that run's store.
chip::KvsPersistentStorageDelegate storage;

// Walks one endpoint's labels on the loop thread and copies each into strings, so the result does
// not depend on the iterator's memory once it is released. The count comes from the iterator's
// Count(), not from the number of labels read, and the two differ when a record is unreadable. A
// failed ASSERT leaves only the lambda, so the caller then gets an empty list.
Labels read_labels(chip::EndpointId endpoint, size_t *count = nullptr) {
  Labels out;
  on_loop([&] {
    DeviceInfoProvider::UserLabelIterator *it = GetDeviceInfoProvider().IterateUserLabel(endpoint);
    ASSERT_NE(it, nullptr);
    if (count != nullptr) *count = it->Count();
    DeviceInfoProvider::UserLabelType label;
    while (it->Next(label)) {
      out.emplace_back(std::string(label.label.data(), label.label.size()), std::string(label.value.data(), label.value.size()));
    }
    it->Release();
  });
  return out;
}

// Replaces the endpoint's whole list. The spans built here only borrow the caller's strings, so
// `labels` and `list` must both live until SetUserLabelList returns, which the wait in on_loop
// ensures.
CHIP_ERROR set_labels(chip::EndpointId endpoint, const Labels &labels) {
  static CHIP_ERROR result;
  on_loop([&] {
    std::vector<DeviceInfoProvider::UserLabelType> list;
    for (const auto &[label, value] : labels) {
      list.push_back({CharSpan(label.data(), label.size()), CharSpan(value.data(), value.size())});
    }
    result = GetDeviceInfoProvider().SetUserLabelList(endpoint, chip::Span<const DeviceInfoProvider::UserLabelType>(
                                                                       list.data(), list.size()));
  });
  return result;
}

// Gives a raw record as hex. An empty string stands for any failed read, a missing key as well as
// a record longer than the 64-byte buffer, so comparing with "" is how the tests check that a
// record is gone.
std::string stored(const char *key) {
  std::string out;
  on_loop([&] {
    uint8_t buf[64];
    size_t read = 0;
    if (KeyValueStoreMgr().Get(key, buf, sizeof buf, &read) == CHIP_NO_ERROR) out = matter_test::to_hex(buf, read);
  });
  return out;
}

// Brings up the layers in the order they depend on each other: the configuration store, the loop,
// the key-value store, and then the delegate through which the provider reaches it. A failed
// ASSERT in the body returns from the body alone, so the timer is still cancelled.
void with_provider(const std::function<void()> &body) {
  auto out = matter_test::run([&] {
    ASSERT_EQ(chip::DeviceLayer::Internal::SilabsConfig::Init(), CHIP_NO_ERROR);
    matter_test::start_loop();
    ASSERT_EQ(matter_test::start_storage(), 0u);
    storage.Init(&KeyValueStoreMgr());
    GetDeviceInfoProvider().SetStorageDelegate(&storage);
    // Marked only after the start-up, so that what the loop and the store allocate for themselves
    // is not counted as a leak of the body.
    matter_test::mark_heap();
    body();
    // Writing or deleting labels can leave a delayed key map save pending, and its timer node
    // would show up in the heap check below.
    on_loop([] { chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr); });
  });
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(DeviceInfo, AnEndpointWithoutLabelsIteratesNone) {
  with_provider([] {
    // Starts at a value other than the expected 0, so the check fails if the count is never
    // written.
    size_t count = 9;
    EXPECT_TRUE(read_labels(1, &count).empty());
    EXPECT_EQ(count, 0u);
  });
}

TEST(DeviceInfo, ALabelReadsBackAsTheSamePair) {
  with_provider([] {
    ASSERT_EQ(set_labels(1, {{"room", "kitchen"}}), CHIP_NO_ERROR);
    size_t count = 0;
    EXPECT_EQ(read_labels(1, &count), (Labels{{"room", "kitchen"}}));
    // The count is the stored one, kept in a record of its own.
    EXPECT_EQ(count, 1u);
    // The records: a structure of context tags 0 and 1, and the count.
    EXPECT_EQ(stored("g/userlbl/1/0"), "152c0004726f6f6d2c01076b69746368656e18");
    // Four bytes, low byte first: a count of 1 is 01 00 00 00.
    EXPECT_EQ(stored("g/userlbl/1"), "01000000");
    EXPECT_TRUE(read_labels(2).empty());
  });
}

TEST(DeviceInfo, ListsAreReplacedAndAppended) {
  with_provider([] {
    // The endpoint appears in the key in lower-case hex without a prefix, so 0x1A is stored under
    // "1a", not "26".
    ASSERT_EQ(set_labels(0x1A, {{"a", "1"}, {"b", "2"}, {"c", "3"}}), CHIP_NO_ERROR);
    EXPECT_EQ(stored("g/userlbl/1a/2"), "152c0001632c01013318");
    // A shorter list must also delete the records past its end; otherwise indexes 1 and 2 of the
    // first list would stay in flash with nothing counting them.
    ASSERT_EQ(set_labels(0x1A, {{"x", "9"}}), CHIP_NO_ERROR);
    EXPECT_EQ(read_labels(0x1A), (Labels{{"x", "9"}}));
    EXPECT_EQ(stored("g/userlbl/1a/2"), "");  // the old records went
    on_loop([] {
      const std::string label = "y", value = "8";
      EXPECT_EQ(GetDeviceInfoProvider().AppendUserLabel(
                    0x1A, {CharSpan(label.data(), label.size()), CharSpan(value.data(), value.size())}),
                CHIP_NO_ERROR);
    });
    // The appended pair follows the existing one, so appending extends the list and keeps its
    // order.
    EXPECT_EQ(read_labels(0x1A), (Labels{{"x", "9"}, {"y", "8"}}));
  });
}

// A label longer than 16 characters reads back cut to 16; a label and a
// value too long together for the 42-byte record are refused.
TEST(DeviceInfo, LongLabelsAreCutAndOversizedOnesRefused) {
  with_provider([] {
    // The record for "room" and "kitchen" above takes 19 bytes for 11 characters, so 8 are
    // framing. Here 21 + 1 + 8 = 30 bytes fit in the 42.
    ASSERT_EQ(set_labels(1, {{"abcdefghijklmnopqrstu", "v"}}), CHIP_NO_ERROR);
    EXPECT_EQ(read_labels(1), (Labels{{"abcdefghijklmnop", "v"}}));
    // 21 + 18 characters and 8 bytes of framing make 47, over the limit of 42.
    EXPECT_EQ(set_labels(2, {{"abcdefghijklmnopqrstu", "vwxyzabcdefghijklm"}}), CHIP_ERROR_BUFFER_TOO_SMALL);
  });
}

// A record that is not a label structure ends the iteration there: a
// value that is not a string, a structure with a third member.
struct BadRecord {
  // Becomes part of the test's name, so gtest allows only letters, digits and underscores in it.
  const char *name;
  std::string hex;
};

class DeviceInfoBadRecord : public ::testing::TestWithParam<BadRecord> {};

TEST_P(DeviceInfoBadRecord, EndsTheIteration) {
  static BadRecord c;
  // Assigned apart from the declaration because an initialiser of a static runs once, which would
  // leave every later case with the first parameter. It is static so that the lambdas without
  // captures can read it.
  c = GetParam();
  with_provider([] {
    ASSERT_EQ(set_labels(1, {{"a", "1"}, {"b", "2"}, {"c", "3"}}), CHIP_NO_ERROR);
    on_loop([] {
      const auto wrong = matter_test::from_hex(c.hex);
      // Only the middle record is replaced. The count still says 3 and the record at index 2 is
      // still good, so the test can tell stopping from skipping.
      ASSERT_EQ(KeyValueStoreMgr().Put("g/userlbl/1/1", wrong.data(), wrong.size()), CHIP_NO_ERROR);
    });
    size_t count = 0;
    // "c" is readable but must not appear, since the iteration ends at the first bad record.
    EXPECT_EQ(read_labels(1, &count), (Labels{{"a", "1"}}));
    EXPECT_EQ(count, 3u);
  });
}

INSTANTIATE_TEST_SUITE_P(Records, DeviceInfoBadRecord,
                         ::testing::Values(BadRecord{"ValueNotAString", "152c00016224010218"},
                                           BadRecord{"ThirdMember", "152c0001622c010132240201" "18"},
                                           BadRecord{"NotAStructure", "162c000162" "18"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceInfo, LocalesCalendarsAndFixedLabels) {
  with_provider([] {
    on_loop([] {
      auto *locales = GetDeviceInfoProvider().IterateSupportedLocales();
      EXPECT_EQ(locales->Count(), 3u);
      std::vector<std::string> seen;
      CharSpan locale;
      while (locales->Next(locale)) seen.emplace_back(locale.data(), locale.size());
      EXPECT_EQ(seen, (std::vector<std::string>{"en-US", "zh-CN", "ru-RU"}));
      // Asking again after the end must keep answering false, not start over.
      EXPECT_FALSE(locales->Next(locale));
      locales->Release();

      auto *calendars = GetDeviceInfoProvider().IterateSupportedCalendarTypes();
      EXPECT_EQ(calendars->Count(), 1u);
      DeviceInfoProvider::CalendarType type;
      ASSERT_TRUE(calendars->Next(type));
      EXPECT_EQ(type, DeviceInfoProvider::CalendarType::kGregorian);
      EXPECT_FALSE(calendars->Next(type));
      calendars->Release();

      // An endpoint without fixed labels still gets an iterator, one that is empty, and it has to
      // be released like the others.
      auto *fixed = GetDeviceInfoProvider().IterateFixedLabel(0);
      EXPECT_EQ(fixed->Count(), 0u);
      DeviceInfoProvider::FixedLabelType label;
      EXPECT_FALSE(fixed->Next(label));
      fixed->Release();
    });
  });
}

}  // namespace
