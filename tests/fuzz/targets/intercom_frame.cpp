// The host link's frame check and dispatch: the input is the byte stream
// as USART0's DMA hands it to the receive thread, cut into 1024-byte frames
// (a short last frame is completed with zeros). Each frame goes through
// the link's own receive handling, intercom_rx_handle_frame: the check, the
// channel callbacks (0..8 have one, 9 and 10 none), the meta channel and
// the unknown channels. A frame that fails the check is dumped with
// intercom_rx_dump_frame and ends the input, as it ends the link.
//
// Faults: a callback handed a payload outside the frame or a size that the
// frame does not hold, a failed check that is not dumped, a dump of a
// channel that carries secrets which shows its data, and every halt.
#include <cstring>
#include <string>

#include "fuzz_device.h"
#include "intercom_internal.h"
#include "vuno/event_flag.h"

namespace {

constexpr uint8_t kChannelsWithCallback = 9;  // 0..8; 9 and 10 have none

Intercom record;
size_t delivered = 0;

void on_payload(const uint8_t *payload, size_t size, void *context) {
  const IntercomFrame &frame = record.rx_frame;
  if (payload != frame.data) fuzz_device::fault("the payload is not the frame's own data");
  if (size != frame.data_size || size > INTERCOM_FRAME_DATA_SIZE) {
    fuzz_device::fault("callback size " + std::to_string(size) + " for a frame of " + std::to_string(frame.data_size));
  }
  if (reinterpret_cast<uintptr_t>(context) != frame.channel_id) fuzz_device::fault("the wrong channel's callback");
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += payload[i];
  ++delivered;
}

bool carries_secrets(uint8_t channel) { return channel == 1 || channel == 6 || channel == 7 || channel > 11; }

void check_dump() {
  const std::string &log = link_test::log();
  const size_t data_at = log.find("data : \r\n");
  const size_t check_at = log.find("\r\ncheck: 0x");
  if (data_at == std::string::npos || check_at == std::string::npos || check_at < data_at) {
    fuzz_device::fault("a frame that failed the check was not dumped");
  }
  if (!carries_secrets(record.rx_frame.channel_id)) return;
  for (size_t i = data_at + 9; i < check_at; ++i) {
    const char c = log[i];
    if (c != '*' && c != ' ' && c != '\r' && c != '\n') fuzz_device::fault("the dump shows data of a secret channel");
  }
}

void setup() {
  for (uint8_t id = 0; id < IntercomChannelIdMax; ++id) {
    record.channels[id].owner = &record;
    record.channels[id].flags = vuno_event_flag_alloc();
    if (id < kChannelsWithCallback) {
      record.channels[id].rx_callback = on_payload;
      record.channels[id].rx_callback_context = reinterpret_cast<void *>(static_cast<uintptr_t>(id));
    }
  }
}

void one_input(const uint8_t *data, size_t size) {
  for (size_t at = 0; at < size; at += INTERCOM_FRAME_SIZE) {
    const size_t n = size - at < INTERCOM_FRAME_SIZE ? size - at : INTERCOM_FRAME_SIZE;
    uint8_t *raw = reinterpret_cast<uint8_t *>(&record.rx_frame);
    memset(raw, 0, INTERCOM_FRAME_SIZE);
    memcpy(raw, data + at, n);
    if (!intercom_rx_handle_frame(&record)) {
      intercom_rx_dump_frame(&record);
      check_dump();
      return;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.setup = setup;
  target.one_input = one_input;
  return fuzz_device::main(argc, argv, target);
}
