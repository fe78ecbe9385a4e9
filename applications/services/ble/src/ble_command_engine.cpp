// The command engine: a system frame in the mailbox to its handler, and the
// answer sent back as the same frame.
#include "ble_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace {
constexpr uint32_t kTxTimeout = 1000;
}  // namespace

BleCommandEngine *ble_command_engine_alloc(Ble *ble, const BleCommandItem *commands, uint8_t count,
                                           BleCommandEngineExtractFrame extract_frame) {
  vuno_assert(ble != nullptr);
  vuno_assert(commands != nullptr);
  vuno_assert(count != 0);
  vuno_assert(extract_frame != nullptr);
  BleCommandEngine *engine = static_cast<BleCommandEngine *>(memmgr_calloc(1, sizeof(BleCommandEngine)));
  engine->ble = ble;
  engine->commands = commands;
  engine->commands_count = count;
  engine->extract_frame = extract_frame;
  return engine;
}

bool ble_command_engine_run(BleCommandEngine *engine, BleCommandEngineExtractFrameSource source) {
  vuno_assert(engine != nullptr);
  BleIntercomFrameGeneric *frame = engine->extract_frame(engine->ble, source);
  const uint8_t command = frame->header.command;
  if (command == BleCommandUnknown || command >= engine->commands_count) return false;
  const BleCommandItem &item = engine->commands[command];
  switch (frame->header.frame_type) {
    case BleIntercomFrameTypeRequest: return item.request != nullptr && item.request(frame, engine->ble);
    case BleIntercomFrameTypeResponse: return item.response != nullptr && item.response(frame, engine->ble);
    default: return false;
  }
}

BleIntercomFrameGeneric *ble_command_extract_frame(Ble *ble, BleCommandEngineExtractFrameSource source) {
  vuno_check(source == BleCommandEngineExtractFrameSourceIntercomBuffer);
  return &ble->mailbox;
}

bool ble_command_common_process(BleIntercomFrameGeneric *frame, Ble *ble, BleIntercomFrameType frame_type) {
  frame->header.source = BleIntercomFrameSourceSystem;
  frame->header.frame_type = static_cast<uint8_t>(frame_type);
  // Every answer stays within what a frame may carry.
  vuno_check(frame->header.data_size <= BLE_INTERCOM_FRAME_MAX_SIZE - BLE_INTERCOM_FRAME_HEADER_SIZE);
  const size_t size = BLE_INTERCOM_FRAME_HEADER_SIZE + frame->header.data_size;
  return intercom_tx(ble->intercom_ch, frame, size, kTxTimeout) == size;
}

bool ble_command_request_process(BleIntercomFrameGeneric *frame, Ble *ble) {
  return ble_command_common_process(frame, ble, BleIntercomFrameTypeRequest);
}

bool ble_command_response_process(BleIntercomFrameGeneric *frame, Ble *ble) {
  return ble_command_common_process(frame, ble, BleIntercomFrameTypeResponse);
}
