// The NVM3 region as boot finds it: a valid store (data objects of several
// sizes, a counter, a deleted and a rewritten object, over more than one
// page) corrupted by the input, then opened as at boot.
//
// Input: patch records over the region (flash_patches.h).
//
// An open that fails is boot stopping with its report. An open that
// succeeds must give every object it finds whole, take a new write and a
// counter step, and after a restart open again with every object it gave
// before still the same: what the store could read is never lost.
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

const std::vector<uint8_t> &valid_image() {
  static const std::vector<uint8_t> image = [] {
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
    return flash_image(store.flash());
  }();
  return image;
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
  Store store(flash_with(fuzz_device::patched(valid_image(), data, size)));
  if (store.open() != ECODE_NVM3_OK) return 0;
  nvm3_Handle_t *h = store.handle();
  Contents before = read_all(h);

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
