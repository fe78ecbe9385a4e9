// Records (see vuno/record.h).
//
// Each name has an entry {event flag, data, holders}; bit 0 of the flag set
// means the record exists and is never cleared, so any number of openers
// wait on the flag and all wake at the create. An open before the create
// makes the entry the create later fills.
//
// The dictionary stores entries by value and moves them when it grows, so
// nothing read from an entry survives the lock: an open copies the flag
// pointer under the lock, waits outside it, and reads the data again under
// the lock afterwards (a create of another name may have moved the entry
// meanwhile).
#include "vuno/record.h"

#include <stdint.h>

#include <new>

#include "containers/hash_dict.h"
#include "record_internal.h"
#include "vuno/check.h"
#include "vuno/event_flag.h"
#include "vuno/heap.h"
#include "vuno/heap_allocator.h"
#include "vuno/mutex.h"
#include "vuno/status.h"

namespace {

constexpr uint32_t kExists = 1;

struct VunoRecordData {
  VunoEventFlag *flags;
  void *data;
  size_t holders_count;
};

using VunoRecordDataDict =
    containers::HashDict<const char *, VunoRecordData, vuno::HeapAllocator, containers::StringDictTraits>;

struct VunoRecord {
  VunoMutex *mutex;
  VunoRecordDataDict records;
};

VunoRecord *registry = nullptr;

class Lock {
 public:
  Lock() {
    vuno_check(registry != nullptr);
    vuno_check(vuno_mutex_acquire(registry->mutex, VunoWaitForever) == VunoStatusOk);
  }
  ~Lock() { vuno_check(vuno_mutex_release(registry->mutex) == VunoStatusOk); }
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
};

// Inside the lock. The key is a heap copy owned by the dictionary.
VunoRecordData *get_entry(const char *name) {
  VunoRecordData *entry = registry->records.get(name);
  if (entry != nullptr) return entry;
  return registry->records.set(memmgr_strdup(name), VunoRecordData{vuno_event_flag_alloc(), nullptr, 0});
}

}  // namespace

extern "C" {

void vuno_record_init(void) {
  vuno_check(registry == nullptr);
  registry = static_cast<VunoRecord *>(memmgr_malloc(sizeof(VunoRecord)));
  new (registry) VunoRecord{};
  registry->mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
}

void vuno_record_create(const char *name, void *data) {
  vuno_check(registry != nullptr);
  vuno_check(name != nullptr);
  Lock lock;
  VunoRecordData *entry = get_entry(name);
  vuno_check(entry->data == nullptr);
  entry->data = data;
  vuno_event_flag_set(entry->flags, kExists);
}

void *vuno_record_open(const char *name) {
  vuno_check(registry != nullptr);
  vuno_check(name != nullptr);
  VunoEventFlag *flags;
  {
    Lock lock;
    VunoRecordData *entry = get_entry(name);
    entry->holders_count++;
    flags = entry->flags;  // the flag block itself never moves
  }
  vuno_check(vuno_event_flag_wait(flags, kExists, VunoFlagNoClear, VunoWaitForever) == kExists);
  Lock lock;
  VunoRecordData *entry = registry->records.get(name);
  vuno_check(entry != nullptr);
  return entry->data;
}

void vuno_record_close(const char *name) {
  vuno_check(registry != nullptr);
  vuno_check(name != nullptr);
  Lock lock;
  VunoRecordData *entry = registry->records.get(name);
  vuno_check(entry != nullptr);
  entry->holders_count--;
}

void vuno_record_debug_deinit(void) {
  vuno_check(registry != nullptr);
  registry->records.for_each([](const char *name, VunoRecordData &entry) {
    vuno_event_flag_free(entry.flags);
    memmgr_free(const_cast<char *>(name));
  });
  vuno_mutex_free(registry->mutex);
  registry->~VunoRecord();
  memmgr_free(registry);
  registry = nullptr;
}

void vuno_record_debug_reset(void) { registry = nullptr; }

size_t vuno_record_debug_holders(const char *name) {
  Lock lock;
  VunoRecordData *entry = registry->records.get(name);
  return entry == nullptr ? static_cast<size_t>(-1) : entry->holders_count;
}

}  // extern "C"
