// The BLE service's own state and its parts: the record "ble", the system
// mailbox and its command engine, the service queue, and the connection
// reports of the worker.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "ble.h"
#include "ble_service_object.h"
#include "intercom.h"
#include "vuno/event_loop.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/string.h"

// Custom event bits of the service's loop.
typedef enum {
  BleEventTypeInitOnStart = 0x01,
  BleEventTypeEnableOnStart = 0x02,
  BleEventTypeApiCommand = 0x04,
  BleEventTypeFrameReceived = 0x08,
  BleEventTypeDeviceNameChanged = 0x10,
  BleEventTypeIntercomInit = 0x20,
  BleEventTypeIntercomDeinit = 0x40,
  BleEventTypeConnectionChanged = 0x80,  // the worker posted a connection report
} BleEventType;

typedef enum {
  BleCommandEngineExtractFrameSourceCommandBuffer = 0,
  BleCommandEngineExtractFrameSourceIntercomBuffer = 1,
} BleCommandEngineExtractFrameSource;

typedef bool (*BleCommandHandler)(BleIntercomFrameGeneric *frame, Ble *ble);
typedef BleIntercomFrameGeneric *(*BleCommandEngineExtractFrame)(Ble *ble, BleCommandEngineExtractFrameSource source);

typedef struct {
  BleCommandHandler request;
  BleCommandHandler response;
} BleCommandItem;

typedef struct {
  uint8_t commands_count;
  const BleCommandItem *commands;
  BleCommandEngineExtractFrame extract_frame;
  Ble *ble;
} BleCommandEngine;

typedef void (*BleServicePostProcessCallback)(BleServiceObject *service, bool result, void *context);

// One connection change as the worker reported it.
typedef struct {
  bool connected;
  char address[BLE_REMOTE_ADDRESS_TEXT_SIZE];
} BleConnectionReport;

struct Ble {
  volatile uint8_t status;  // BleServiceStatus
  VunoMutex *ble_lock;
  VunoSemaphore *mailbox_lock;
  BleIntercomFrameGeneric mailbox;
  BleCommandEngine *engine;
  VunoMessageQueue *message_queue;
  VunoMessageQueue *reports;
  VunoEventLoop *event_loop;
  Intercom *intercom;
  IntercomChannel *intercom_ch;
  VunoString *error;
  BleServiceObject *services[BleServiceIndexCount];
  char remote_device_address[BLE_REMOTE_ADDRESS_TEXT_SIZE];
  BleServicePostProcessCallback service_post_process_callback;
};

extern const BleCommandItem ble_commands[BleCommandCount];

Ble *ble_alloc(void);

BleCommandEngine *ble_command_engine_alloc(Ble *ble, const BleCommandItem *commands, uint8_t count,
                                           BleCommandEngineExtractFrame extract_frame);
bool ble_command_engine_run(BleCommandEngine *engine, BleCommandEngineExtractFrameSource source);
BleIntercomFrameGeneric *ble_command_extract_frame(Ble *ble, BleCommandEngineExtractFrameSource source);

bool ble_command_common_process(BleIntercomFrameGeneric *frame, Ble *ble, BleIntercomFrameType frame_type);
bool ble_command_request_process(BleIntercomFrameGeneric *frame, Ble *ble);
bool ble_command_response_process(BleIntercomFrameGeneric *frame, Ble *ble);

void ble_invoke_retry_command_on_internal_event(Ble *ble, BleSystemCommand command, BleEventType event,
                                                uint32_t timeout);
void ble_set_service_post_process_callback(Ble *ble, BleServicePostProcessCallback callback);
void ble_check_invoke_service_process_result(Ble *ble, BleServiceObject *service, bool result);

// The worker's connection report (worker thread): queued for the service
// thread, which sends SetStatus; it never waits for the service's locks.
void ble_connection_changed_callback(void *context, bool connected, const char *address);

// The status after Enable and after a disconnection.
BleServiceStatus ble_advertising_status(void);
