// The process-wide log: a level filter, a line formatter ("<tick> <colour>[L][tag]
// <reset>message\r\n") and a list of output handlers to which every byte is
// fanned out. The log has no sink of its own: the serial-control thread adds
// the debug console's handler. The same raw path carries the crash report
// and the stdout of threads without a stdout callback.
#pragma once

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoLogLevelDefault = 0,
  VunoLogLevelNone = 1,
  VunoLogLevelError = 2,
  VunoLogLevelWarn = 3,
  VunoLogLevelInfo = 4,
  VunoLogLevelDebug = 5,
  VunoLogLevelTrace = 6,
} VunoLogLevel;

typedef void (*VunoLogHandlerCallback)(const uint8_t *data, size_t size, void *context);

typedef struct {
  VunoLogHandlerCallback callback;
  void *context;
} VunoLogHandler;

typedef struct {
  const char *str;
  VunoLogLevel level;
} VunoLogLevelDescription;

extern const VunoLogLevelDescription VUNO_LOG_LEVEL_DESCRIPTIONS[7];

// Level Info, a new recursive mutex, no handlers. Once, before the log is
// used. Not thread-safe, not interrupt-safe.
void vuno_log_init(void);

// Adds `handler` (copied) at the head of the list; false when the same
// callback and context are already listed. A null callback is fatal.
// Thread-safe (takes the log's mutex); NOT interrupt-safe.
bool vuno_log_add_handler(VunoLogHandler handler);
// Removes every identical entry; true if one was removed.
// Thread-safe (takes the log's mutex); NOT interrupt-safe.
bool vuno_log_remove_handler(VunoLogHandler handler);

// Raw bytes to every handler, newest first. Thread-safe; interrupt-safe
// (from an interrupt or with interrupts masked the data is dropped while a
// thread holds the log, never interleaved, never blocking).
void vuno_log_tx(const uint8_t *data, size_t size);
// The text without its terminator; a null text is fatal. As vuno_log_tx.
void vuno_log_puts(const char *text);
// Decimal / lower-case hexadecimal without prefix or leading zeros; format
// on the stack, allocate nothing. As vuno_log_tx.
void vuno_log_putu32(uint32_t value);
void vuno_log_puthex32(uint32_t value);

// One log line at `level` (dropped when above the current level).
// Thread-safe; NOT interrupt-safe (it formats into a heap string).
void vuno_log_print_format(VunoLogLevel level, const char *tag, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void vuno_log_print_vformat(VunoLogLevel level, const char *tag, const char *format, va_list args);

// A level above Trace is fatal; Default is stored as Info.
// Thread-safe and interrupt-safe (one word).
void vuno_log_set_level(VunoLogLevel level);
VunoLogLevel vuno_log_get_level(void);

// Look-ups in VUNO_LOG_LEVEL_DESCRIPTIONS (exact, case-sensitive names).
// Thread-safe and interrupt-safe.
bool vuno_log_level_to_string(VunoLogLevel level, const char **text);
bool vuno_log_level_from_string(const char *text, VunoLogLevel *level);

#define VUNO_LOG_E(tag, format, ...) vuno_log_print_format(VunoLogLevelError, tag, format, ##__VA_ARGS__)
#define VUNO_LOG_W(tag, format, ...) vuno_log_print_format(VunoLogLevelWarn, tag, format, ##__VA_ARGS__)
#define VUNO_LOG_I(tag, format, ...) vuno_log_print_format(VunoLogLevelInfo, tag, format, ##__VA_ARGS__)
#define VUNO_LOG_D(tag, format, ...) vuno_log_print_format(VunoLogLevelDebug, tag, format, ##__VA_ARGS__)
#define VUNO_LOG_T(tag, format, ...) vuno_log_print_format(VunoLogLevelTrace, tag, format, ##__VA_ARGS__)

#ifdef __cplusplus
}
#endif
