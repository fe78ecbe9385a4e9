#include "toolbox/property_value.h"

#include <stdarg.h>

#include "vuno/check.h"

extern "C" void property_value_out(PropertyValueContext* ctx, const char* fmt, size_t nparts,
                                   ...) {
  vuno_check(ctx != nullptr);
  va_list args;
  va_start(args, nparts);

  vuno_string_set_str(ctx->key, "");
  for (size_t i = 0; i < nparts; ++i) {
    if (i > 0) vuno_string_push_back(ctx->key, ctx->sep);
    vuno_string_cat_str(ctx->key, va_arg(args, const char*));
  }

  const char* value;
  if (fmt != nullptr) {
    vuno_string_vprintf(ctx->value, fmt, args);
    value = vuno_string_get_cstr(ctx->value);
  } else {
    value = va_arg(args, const char*);
  }
  va_end(args);

  ctx->out(vuno_string_get_cstr(ctx->key), value, ctx->last, ctx->context);
}
