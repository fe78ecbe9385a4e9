// The property emitter behind key/value listings such as the device
// information: each property's key parts are joined with a separator, its
// value formatted, and both handed to the caller's output callback.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// Receives one property. The texts are valid only during the call.
typedef void (*PropertyValueCallback)(const char* key, const char* value, bool last,
                                      void* context);

typedef struct {
  VunoString* key;            // reused for each property's joined key
  VunoString* value;          // reused for each formatted value
  PropertyValueCallback out;  // called once per property
  char sep;                   // joins the key's parts
  bool last;                  // passed through to `out`
  void* context;              // passed through to `out`
} PropertyValueContext;

// Emits one property. The first `nparts` variadic arguments are the key's
// parts (const char*), joined into `ctx->key` with `ctx->sep` between them.
// With a `fmt`, the remaining arguments are formatted by it into
// `ctx->value`; without one, the next argument is the value text itself.
// Then calls `ctx->out`(key, value, `ctx->last`, `ctx->context`) once.
// A null context is fatal.
// Thread-safe for distinct contexts (one context serves one thread at a
// time); not interrupt-safe (it formats into heap strings).
void property_value_out(PropertyValueContext* ctx, const char* fmt, size_t nparts, ...);

#ifdef __cplusplus
}
#endif
