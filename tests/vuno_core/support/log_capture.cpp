/*
 * Collects every piece the log sends into one text; the handler's context pointer leads the static
 * callback back to its object.
 */
#include "log_capture.h"

VunoLogHandler LogCapture::handler() { return VunoLogHandler{&LogCapture::on_data, this}; }

void LogCapture::attach() { vuno_log_add_handler(handler()); }
void LogCapture::detach() { vuno_log_remove_handler(handler()); }

void LogCapture::on_data(const uint8_t *data, size_t size, void *context) {
  auto *self = static_cast<LogCapture *>(context);
  self->text_.append(reinterpret_cast<const char *>(data), size);
  self->pieces_++;
}
