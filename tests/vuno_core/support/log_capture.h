// A log handler that keeps everything the log sends, for golden-text tests.
#pragma once

#include <string>

#include "vuno/log.h"

class LogCapture {
 public:
  // Adds the handler to the log (the log must be initialised).
  void attach();
  void detach();
  const std::string &text() const { return text_; }
  void clear() { text_.clear(); }
  // The pieces in the order they were sent (one per handler call).
  int pieces() const { return pieces_; }
  VunoLogHandler handler();

 private:
  static void on_data(const uint8_t *data, size_t size, void *context);
  std::string text_;
  int pieces_ = 0;
};
