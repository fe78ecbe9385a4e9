// The NVM3 region as boot finds it: a valid store (data objects of several
// sizes, a counter, a deleted and a rewritten object, over more than one
// page) corrupted by the input, then opened as at boot.
//
// Input: patch records over the region (flash_patches.h).
//
// The open may change the flash only by erasing whole pages, and every
// page it erases without a valid page header must be in its damage report
// (nvm3_getDamage, which the NVM start logs). An open that fails is boot
// stopping: it must fail for a reason the store documents. An object of the
// valid store that is lost or changed must come with a damage report,
// unless the input erased its record and everything behind it in its page
// (the store cannot tell that from a write that never happened). An open
// that succeeds must give every object it finds whole, take a new write
// and a counter step, and after a restart open again with every object it
// gave before still the same: what the store could read is never lost.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "flash_patches.h"
#include "nor_flash.h"
#include "nvm3.h"
#include "nvm3_default.h"
#include "nvm3_format.h"
#include "nvm3_test_support.h"

namespace {

[[noreturn]] void fault(const char *what, uint32_t key = 0) {
  fprintf(stderr, "fault: %s (key 0x%x)\n", what, key);
  abort();
}

constexpr uint32_t kNewKey = 0x7777;
constexpr uint32_t kCounterKey = 0x100;

// The keys the valid store holds, some it held, and the ends of the range.
std::vector<uint32_t> keys() {
  std::vector<uint32_t> k = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, kCounterKey, 0x1234, kNewKey, NVM3_KEY_MAX};
  return k;
}

struct Valid {
  std::vector<uint8_t> image;
  Contents contents;
  std::map<uint32_t, uint32_t> record_at;  // key -> offset in the region of its newest record
};

const Valid &valid() {
  static const Valid v = [] {
    Store store;
    if (store.open() != ECODE_NVM3_OK) fault("the valid store does not open");
    nvm3_Handle_t *h = store.handle();
    const size_t sizes[] = {1, 7, 16, 100, 300, 1000, 2500, 4048};
    for (uint32_t i = 0; i < 8; ++i) {
      const std::vector<uint8_t> data = pattern(sizes[i], static_cast<uint8_t>(i));
      if (nvm3_writeData(h, i + 1, data.data(), data.size()) != ECODE_NVM3_OK) fault("write", i + 1);
    }
    const std::vector<uint8_t> again = pattern(40, 0x55);
    if (nvm3_writeData(h, 3, again.data(), again.size()) != ECODE_NVM3_OK) fault("rewrite", 3);
    if (nvm3_writeData(h, 0x20, again.data(), 8) != ECODE_NVM3_OK) fault("write", 0x20);
    if (nvm3_deleteObject(h, 0x20) != ECODE_NVM3_OK) fault("delete", 0x20);
    if (nvm3_writeCounter(h, kCounterKey, 41) != ECODE_NVM3_OK) fault("counter", kCounterKey);
    if (nvm3_incrementCounter(h, kCounterKey, nullptr) != ECODE_NVM3_OK) fault("increment", kCounterKey);
    Valid out;
    out.image = flash_image(store.flash());
    out.contents = read_contents(h, keys());
    for (size_t i = 0; i < h->indexUsed; ++i) {
      out.record_at[h->init.indexPtr[i].key] = h->init.indexPtr[i].address - kRegion.base;
    }
    return out;
  }();
  return v;
}

constexpr uint32_t kPage = 4096;

bool erased(const std::vector<uint8_t> &image, size_t from, size_t to) {
  return std::all_of(image.begin() + from, image.begin() + to, [](uint8_t b) { return b == 0xFF; });
}

bool header_valid(const std::vector<uint8_t> &image, size_t page) {
  nvm3_internal::PageKind kind{};
  return nvm3_internal::decode_page_header(&image[page * kPage], &kind) != 0;
}

// The open's changes to the flash: whole pages erased, no other write.
// Returns how many of the erased pages had no valid page header.
uint32_t erased_at_open(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) {
  uint32_t damaged = 0;
  for (size_t page = 0; page < before.size() / kPage; ++page) {
    const size_t from = page * kPage;
    if (std::equal(before.begin() + from, before.begin() + from + kPage, after.begin() + from)) continue;
    if (!erased(after, from, from + kPage)) fault("the open wrote into a page other than by erasing it", page);
    if (!header_valid(before, page)) ++damaged;
  }
  return damaged;
}

// Whether the input erased the valid record of `key` and the rest of its
// page: what a store that never wrote it would hold.
bool erased_by_input(const std::vector<uint8_t> &image, uint32_t key) {
  const auto at = valid().record_at.find(key);
  if (at == valid().record_at.end()) return false;
  const size_t page_end = (at->second / kPage + 1) * kPage;
  return erased(image, at->second, page_end);
}

// Every object under keys(), read whole. What a whole read gives must
// also come from a partial read of the same range, and a read past the
// object's end must be refused.
Contents read_all(nvm3_Handle_t *h) {
  const Contents contents = read_contents(h, keys());
  for (const auto &[key, object] : contents) {
    if (!object) continue;
    if (object->counter) {
      uint32_t value = 0;
      if (nvm3_readCounter(h, key, &value) != ECODE_NVM3_OK) fault("a listed counter does not read", key);
      continue;
    }
    const size_t length = object->data.size();
    if (length > NVM3_MAX_OBJECT_SIZE) fault("an object larger than any write", key);
    std::vector<uint8_t> part(length + 1);
    if (nvm3_readPartialData(h, key, part.data(), 0, length) != ECODE_NVM3_OK) fault("a listed object does not read", key);
    if (!std::equal(object->data.begin(), object->data.end(), part.begin())) fault("two reads differ", key);
    if (nvm3_readPartialData(h, key, part.data(), length, 1) != ECODE_NVM3_ERR_READ_DATA_SIZE) {
      fault("a read past the object's end was not refused", key);
    }
  }
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> image = fuzz_device::patched(valid().image, data, size);
  Store store(flash_with(image));
  const Ecode_t opened = store.open();
  const uint32_t damaged_pages = erased_at_open(image, flash_image(store.flash()));
  if (opened != ECODE_NVM3_OK) {
    // The only refusal a working flash can give: more live objects than
    // the index holds.
    if (opened != ECODE_NVM3_ERR_PARAMETER) fault("the open failed for an undocumented reason", opened);
    return 0;
  }
  nvm3_Handle_t *h = store.handle();
  uint32_t pages = 0;
  uint32_t areas = 0;
  if (nvm3_getDamage(h, &pages, &areas) != ECODE_NVM3_OK) fault("no damage report");
  if (pages != damaged_pages) fault("pages erased without a valid header are not all reported", pages);
  Contents before = read_all(h);
  if (pages == 0 && areas == 0) {
    for (const auto &[key, object] : valid().contents) {
      if (!object) continue;
      const auto found = before.find(key);
      const bool same = found != before.end() && found->second && *found->second == *object;
      if (!same && !erased_by_input(image, key)) fault("an object was lost or changed with no damage reported", key);
    }
  }

  // Writes after such a boot: a new object and a counter step.
  const std::vector<uint8_t> fresh = pattern(64, 0xA5);
  const bool wrote = nvm3_writeData(h, kNewKey, fresh.data(), fresh.size()) == ECODE_NVM3_OK;
  uint32_t counter = 0;
  const bool counted = before[kCounterKey] && before[kCounterKey]->counter &&
                       nvm3_incrementCounter(h, kCounterKey, &counter) == ECODE_NVM3_OK;
  if (wrote) before[kNewKey] = Object{false, fresh};
  if (counted) {
    before[kCounterKey] = Object{true, {uint8_t(counter), uint8_t(counter >> 8), uint8_t(counter >> 16),
                                        uint8_t(counter >> 24)}};
  }

  if (store.restart() != ECODE_NVM3_OK) fault("the store does not open again after a good open");
  const Contents after = read_all(store.handle());
  for (const auto &[key, object] : before) {
    if (!object) continue;
    const auto found = after.find(key);
    if (found == after.end() || !found->second) fault("an object the store gave is lost", key);
    if (!(*found->second == *object)) fault("an object the store gave has changed", key);
  }
  return 0;
}
