// What the kernel reports of a task found by its name, from one refresh of
// the runtime's thread list: for tests that check the threads a module
// starts (name, stack, priority) and where they are (state). Call from a task of a running device.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "vuno/thread_list.h"

namespace device_test {

struct ThreadInfo {
  bool found = false;
  uint8_t priority = 0;
  uint32_t stack_size = 0;  // bytes, as the thread list reads them
  std::string state;        // the kernel's: "Running", "Blocked", "Suspended"...
};

inline ThreadInfo thread_info(const char *name) {
  ThreadInfo info;
  VunoThreadList *list = vuno_thread_list_alloc();
  vuno_thread_enumerate(list);
  for (size_t i = 0; i < vuno_thread_list_size(list); i++) {
    const VunoThreadListItem *item = vuno_thread_list_get_at(list, i);
    if (std::strcmp(item->name, name) != 0) continue;
    info = {true, item->priority, item->stack_size, item->state};
    break;
  }
  vuno_thread_list_free(list);
  return info;
}

}  // namespace device_test
