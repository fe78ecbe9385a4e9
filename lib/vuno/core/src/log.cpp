// The log (see vuno/log.h).
//
// A recursive mutex serialises whole lines between threads and lets a
// handler that logs, or a formatter that writes raw pieces, re-enter.
// Interrupt-context output never blocks: it is written only while no thread
// holds the log, and lost otherwise, so it can never tear a line apart.
#include "vuno/log.h"

#include <string.h>

#include "kernel_calls.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"
#include "vuno/string.h"

namespace {

// Builds log lines and hands their bytes to a list of registered handlers that do the output. The
// formatter, the number printers and the plain text writer all end in vuno_log_tx, which walks the
// list. One static parameter block holds the level, the mutex and the list. vuno_log_init must run
// before handlers are added or removed, because those calls insist on a mutex, while output before
// it is dropped.
struct HandlerNode {
  VunoLogHandler handler;
  HandlerNode *next;
};

struct VunoLogParams {
  // Read without taking the mutex, hence volatile: a new level applies from the next line logged.
  volatile VunoLogLevel log_level;
  VunoMutex *mutex;
  HandlerNode *tx_handlers;  // newest first
};

// The null mutex doubles as the "not initialised" mark that both output paths test.
VunoLogParams vuno_log_params = {VunoLogLevelInfo, nullptr, nullptr};

struct LevelPrefix {
  const char *letter;
  const char *colour;
};

LevelPrefix level_prefix(VunoLogLevel level) {
  switch (level) {
    case VunoLogLevelError:
      return {"E", "\033[0;31m"};
    case VunoLogLevelWarn:
      return {"W", "\033[0;33m"};
    case VunoLogLevelInfo:
      return {"I", "\033[0;32m"};
    case VunoLogLevelDebug:
      return {"D", "\033[0;34m"};
    case VunoLogLevelTrace:
      return {"T", "\033[0;35m"};
    // Levels with no letter of their own, such as none or default, get a blank and a plain colour
    // reset.
    default:
      return {" ", "\033[0m"};
  }
}

void call_handlers(const uint8_t *data, size_t size) {
  for (HandlerNode *node = vuno_log_params.tx_handlers; node != nullptr; node = node->next) {
    node->handler.callback(data, size, node->handler.context);
  }
}

// In an exception the acquire returns VunoStatusErrorISR, so the check fails: handlers can be
// added or removed from threads only.
void lock_forever() {
  vuno_check(vuno_mutex_acquire(vuno_log_params.mutex, VunoWaitForever) == VunoStatusOk);
}

void unlock() { vuno_check(vuno_mutex_release(vuno_log_params.mutex) == VunoStatusOk); }

}  // namespace

extern "C" {

const VunoLogLevelDescription VUNO_LOG_LEVEL_DESCRIPTIONS[7] = {
    {"default", VunoLogLevelDefault}, {"none", VunoLogLevelNone},   {"error", VunoLogLevelError},
    {"warn", VunoLogLevelWarn},       {"info", VunoLogLevelInfo},   {"debug", VunoLogLevelDebug},
    {"trace", VunoLogLevelTrace},
};

void vuno_log_init(void) {
  vuno_log_params.log_level = VunoLogLevelInfo;
  // Must be recursive: the formatter holds it while calling vuno_log_puts and vuno_log_tx, which
  // lock again, and a normal mutex would block on itself there.
  vuno_log_params.mutex = vuno_mutex_alloc(VunoMutexTypeRecursive);
  vuno_log_params.tx_handlers = nullptr;
}

bool vuno_log_add_handler(VunoLogHandler handler) {
  vuno_check(handler.callback != nullptr);
  lock_forever();
  bool added = true;
  for (HandlerNode *node = vuno_log_params.tx_handlers; node != nullptr; node = node->next) {
    // Callback and context together identify a handler, so one callback may be registered twice
    // with different contexts.
    if (node->handler.callback == handler.callback && node->handler.context == handler.context) {
      added = false;
      break;
    }
  }
  if (added) {
    HandlerNode *node = static_cast<HandlerNode *>(memmgr_malloc(sizeof(HandlerNode)));
    node->handler = handler;
    node->next = vuno_log_params.tx_handlers;
    vuno_log_params.tx_handlers = node;
  }
  unlock();
  return added;
}

bool vuno_log_remove_handler(VunoLogHandler handler) {
  lock_forever();
  bool removed = false;
  // Pointing at the link rather than the node lets the head and later nodes be unlinked in the
  // same way.
  HandlerNode **link = &vuno_log_params.tx_handlers;
  while (*link != nullptr) {
    HandlerNode *node = *link;
    if (node->handler.callback == handler.callback && node->handler.context == handler.context) {
      *link = node->next;
      memmgr_free(node);
      removed = true;
    } else {
      // Advance only past a node that stays; after a removal the link already names the successor.
      link = &node->next;
    }
  }
  unlock();
  return removed;
}

void vuno_log_tx(const uint8_t *data, size_t size) {
  // Before vuno_log_init there is no handler to reach (a crash that early
  // prints nothing but still halts).
  if (vuno_log_params.mutex == nullptr) return;
  if (vuno_kernel_is_irq_or_masked()) {
    // The owner is only read, since the mutex cannot be taken in an exception. Any owner counts,
    // even a masked thread's own hold.
    if (vuno_mutex_get_owner(vuno_log_params.mutex) == nullptr) call_handlers(data, size);
    return;
  }
  lock_forever();
  call_handlers(data, size);
  unlock();
}

void vuno_log_puts(const char *text) {
  vuno_check(text != nullptr);
  vuno_log_tx(reinterpret_cast<const uint8_t *>(text), strlen(text));
}

void vuno_log_putu32(uint32_t value) {
  char buffer[11];  // "4294967295" and its terminator
  size_t position = sizeof(buffer) - 1;
  buffer[position] = '\0';
  // Digits are stored backwards from the end: 407 puts 7, 0 and 4 at indices 9, 8 and 7, and
  // printing starts at 7. Testing after the first digit makes 0 print as "0".
  do {
    buffer[--position] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  vuno_log_puts(&buffer[position]);
}

void vuno_log_puthex32(uint32_t value) {
  char buffer[11];
  size_t position = sizeof(buffer) - 1;
  buffer[position] = '\0';
  // Lower case, with no prefix or padding: 0x2F prints "2f" and 0 prints "0".
  do {
    buffer[--position] = "0123456789abcdef"[value & 0xFu];
    value >>= 4;
  } while (value != 0);
  vuno_log_puts(&buffer[position]);
}

void vuno_log_print_vformat(VunoLogLevel level, const char *tag, const char *format, va_list args) {
  if (level > vuno_log_params.log_level) return;
  if (vuno_log_params.mutex == nullptr) return;
  // With no kernel running nothing could release the mutex during a wait, so only one attempt is
  // made. In an exception the acquire fails, which drops the whole line.
  const uint32_t timeout = vuno_kernel_is_running() ? VunoWaitForever : 0;
  if (vuno_mutex_acquire(vuno_log_params.mutex, timeout) != VunoStatusOk) return;
  const LevelPrefix prefix = level_prefix(level);
  VunoString *text = vuno_string_alloc();
  // At tick 1234 an info line tagged "Srv" starts with "1234 [I][Srv] ", green from the bracket
  // until the reset.
  vuno_string_printf(text, "%lu %s[%s][%s] \033[0m", static_cast<unsigned long>(vuno_get_tick()), prefix.colour,
                     prefix.letter, tag);
  vuno_log_puts(vuno_string_get_cstr(text));
  // The prefix has already been sent, so the same string is reused for the message body.
  vuno_string_vprintf(text, format, args);
  vuno_log_tx(reinterpret_cast<const uint8_t *>(vuno_string_get_cstr(text)), vuno_string_size(text));
  // The line goes out in three writes; the lock held around them keeps other threads' output from
  // landing in between.
  vuno_log_puts("\r\n");
  vuno_string_free(text);
  unlock();
}

void vuno_log_print_format(VunoLogLevel level, const char *tag, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vuno_log_print_vformat(level, tag, format, args);
  va_end(args);
}

void vuno_log_set_level(VunoLogLevel level) {
  vuno_check(level <= VunoLogLevelTrace);
  // Default is stored as info, so vuno_log_get_level never returns VunoLogLevelDefault.
  vuno_log_params.log_level = level == VunoLogLevelDefault ? VunoLogLevelInfo : level;
}

VunoLogLevel vuno_log_get_level(void) { return vuno_log_params.log_level; }

// An unknown level returns false and leaves the output untouched.
bool vuno_log_level_to_string(VunoLogLevel level, const char **text) {
  for (const VunoLogLevelDescription &row : VUNO_LOG_LEVEL_DESCRIPTIONS) {
    if (row.level == level) {
      *text = row.str;
      return true;
    }
  }
  return false;
}

// The match is exact and case-sensitive. "default" yields VunoLogLevelDefault itself, which
// vuno_log_set_level then turns into info.
bool vuno_log_level_from_string(const char *text, VunoLogLevel *level) {
  for (const VunoLogLevelDescription &row : VUNO_LOG_LEVEL_DESCRIPTIONS) {
    if (strcmp(row.str, text) == 0) {
      *level = row.level;
      return true;
    }
  }
  return false;
}

}  // extern "C"
