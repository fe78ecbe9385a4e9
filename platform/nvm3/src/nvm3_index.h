// The in-memory index of an open instance: for every live object, the
// address of its newest record, sorted by key. Lookups are a binary search;
// inserts and removals shift the tail (a few hundred entries at most).
#pragma once

#include "nvm3.h"

namespace nvm3_internal {

// The entry of `key`, or null.
nvm3_IndexEntry_t *index_find(nvm3_Handle_t *h, nvm3_ObjectKey_t key);
// Sets the address of `key`, adding it when missing; false when full.
bool index_put(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t address);
void index_remove(nvm3_Handle_t *h, nvm3_ObjectKey_t key);
bool index_full(const nvm3_Handle_t *h);

}  // namespace nvm3_internal
