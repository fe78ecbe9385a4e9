// The device-information start hook.
#include "sl_info.h"

#include <string.h>

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/status.h"
#include "vuno_hal/info.h"

static_assert(sizeof(SlInfoIntercomFrame) == 259, "the channel-9 payload is 259 bytes");

namespace {

constexpr const char *kTag = "SlInfo";

// Copies at most 128 characters and always terminates; the rest stays zero.
void copy_field(char (&field)[SL_INFO_FIELD_SIZE], const char *text) {
  strncpy(field, text, SL_INFO_FIELD_SIZE - 1);
}

}  // namespace

extern "C" {

void sl_info_property_callback(const char *key, const char *value, bool is_last, void *channel) {
  vuno_assert(channel != nullptr);
  // On the heap: the hook thread's stack is small and the frame is not.
  auto *frame = static_cast<SlInfoIntercomFrame *>(memmgr_malloc(sizeof(SlInfoIntercomFrame)));
  copy_field(frame->key, key);
  copy_field(frame->value, value);
  frame->is_last = is_last ? 1 : 0;
  const size_t sent =
      intercom_tx(static_cast<IntercomChannel *>(channel), frame, sizeof(SlInfoIntercomFrame), VunoWaitForever);
  memmgr_free(frame);
  vuno_check(sent == sizeof(SlInfoIntercomFrame));
}

void sl_info_send_data(IntercomChannel *channel) {
  VUNO_LOG_D(kTag, "Sending info ...");
  vuno_hal_info_get(sl_info_property_callback, '_', channel);
  VUNO_LOG_D(kTag, "Info sent");
}

void sl_info_on_system_start(void) {
  auto *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdSlInfo, nullptr, nullptr);
  sl_info_send_data(channel);
  vuno_record_close("intercom");
}

}  // extern "C"
