/*
 * Keeps the handle's entry array sorted by key, without duplicates, in storage the caller supplied
 * through init. Find, put and remove all start from the same binary search, and indexUsed bounds
 * the valid entries.
 */
#include "nvm3_index.h"

#include <string.h>

namespace nvm3_internal {
namespace {

// Position of the first entry whose key is not below `key`.
size_t lower_bound(const nvm3_Handle_t *h, nvm3_ObjectKey_t key) {
  size_t low = 0;
  size_t high = h->indexUsed;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (h->init.indexPtr[mid].key < key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // With keys 10, 20, 30, key 20 gives 1, key 25 gives 2 and key 40 gives 3, which equals
  // indexUsed and must not be read as an entry.
  return low;
}

}  // namespace

nvm3_IndexEntry_t *index_find(nvm3_Handle_t *h, nvm3_ObjectKey_t key) {
  size_t at = lower_bound(h, key);
  if (at == h->indexUsed || h->init.indexPtr[at].key != key) return nullptr;
  return &h->init.indexPtr[at];
}

bool index_put(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t address) {
  nvm3_IndexEntry_t *entries = h->init.indexPtr;
  size_t at = lower_bound(h, key);
  if (at < h->indexUsed && entries[at].key == key) {
    entries[at].address = address;
    return true;
  }
  // Checked only after the search for an existing key, so a full index still accepts a new address
  // for a key it holds.
  if (index_full(h)) return false;
  memmove(&entries[at + 1], &entries[at], (h->indexUsed - at) * sizeof(entries[0]));
  entries[at].key = key;
  entries[at].address = address;
  ++h->indexUsed;
  return true;
}

void index_remove(nvm3_Handle_t *h, nvm3_ObjectKey_t key) {
  nvm3_IndexEntry_t *entries = h->init.indexPtr;
  size_t at = lower_bound(h, key);
  if (at == h->indexUsed || entries[at].key != key) return;
  memmove(&entries[at], &entries[at + 1], (h->indexUsed - at - 1) * sizeof(entries[0]));
  --h->indexUsed;
}

bool index_full(const nvm3_Handle_t *h) { return h->indexUsed >= h->init.indexEntryCount; }

}  // namespace nvm3_internal
