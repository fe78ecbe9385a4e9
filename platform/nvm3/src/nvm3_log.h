// The log of pages and records behind an open instance (layout in
// nvm3_format.h): rebuilding the in-memory state from flash, appending
// records, reclaiming the oldest page and erasing everything. The callers
// in nvm3.cpp hold the lock and have checked the arguments.
#pragma once

#include "nvm3.h"
#include "nvm3_format.h"

namespace nvm3_internal {

// Rebuilds the handle's state from the flash region: drops retired pages,
// erases dead and damaged ones, indexes the newest record of every object.
// h->init, pageSize and pageCount must be set.
Ecode_t log_scan(nvm3_Handle_t *h);

// Appends a Data, Counter or Deleted record for `key`, reclaiming space
// first when needed, and updates the index.
Ecode_t log_write(nvm3_Handle_t *h, nvm3_ObjectKey_t key, RecordKind kind, const void *data,
                  uint32_t length);

bool log_reclaim_needed(const nvm3_Handle_t *h);
Ecode_t log_reclaim_oldest(nvm3_Handle_t *h);

// Retires every page in one record, then erases them.
Ecode_t log_erase_all(nvm3_Handle_t *h);

}  // namespace nvm3_internal
