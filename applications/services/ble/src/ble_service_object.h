// The mirror of one GATT service whose values the host holds: its
// descriptor, its characteristics with their state machines, and the frames
// it takes from and sends to the host.
//
// Receive thread: ble_service_process_mailbox only. Service thread: all
// processing under the service's lock. Worker thread: central writes and
// subscriptions, under the same lock. The change token of each
// characteristic is the one thing a central's write and a host's change
// share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ble.h"
#include "intercom.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/string.h"

typedef enum {
  BleServiceIndexDeviceInfo = 0,
  BleServiceIndexBattery = 1,
  BleServiceIndexNordicUart = 2,
  BleServiceIndexHm10Uart = 3,
  BleServiceIndexCount = 4,
} BleServiceIndex;

typedef enum {
  BleServiceCommandInit = 1,
  BleServiceCommandDeinit = 2,
  BleServiceCommandRun = 3,
  BleServiceCommandUpdate = 4,
} BleServiceCommandEnum;

typedef enum {
  BleServiceInitMethodLocal = 0,
  BleServiceInitMethodRemote = 1,
} BleServiceInitMethod;

typedef enum {
  BleCharacteristicStateInit = 0,
  BleCharacteristicStateIdle = 1,
  BleCharacteristicStateModifiedLocal = 2,   // written by the central, not yet sent to the host
  BleCharacteristicStateModifiedRemote = 3,  // set by the host, not yet acknowledged
  BleCharacteristicStateWaitResponse = 4,    // sent to the host, waiting for its confirmation
} BleCharacteristicState;

// GATT characteristic property bits.
enum : uint8_t {
  BleCharPropertyRead = 0x02,
  BleCharPropertyWrite = 0x08,
  BleCharPropertyNotify = 0x10,
  BleCharPropertyIndicate = 0x20,
};

// CCCD bits.
enum : uint8_t {
  BleCccdNotify = 1,
  BleCccdIndicate = 2,
};

typedef struct {
  uint8_t size;  // 2 or 16
  union {
    uint16_t uuid16;
    uint8_t uuid128[16];  // text order: b0 is the first byte of "6E400001-..."
  };
} BleUuid;

typedef struct BleServiceObject BleServiceObject;

typedef struct {
  uint16_t intercom_index;
  BleUuid uuid;
  uint8_t char_properties;
  uint8_t initial_data_size;
  uint8_t security_permissions;
  const char *name;
} BleCharacteristicDescriptor;

typedef struct {
  BleUuid uuid;
  BleServiceIndex index;
  uint8_t char_count;
  BleServiceInitMethod init_method;
  const BleCharacteristicDescriptor *char_descriptors;
  const char *name;
  void (*init)(BleServiceObject *service);  // stored, not called
  void (*run)(BleServiceObject *service);   // stored, not called
} BleServiceDescriptor;

extern const BleServiceDescriptor service_config[BleServiceIndexCount];

// --- Frames ----------------------------------------------------------------------

typedef struct {
  bool pending;  // locked and holding a frame
  VunoSemaphore *lock;
  size_t size;  // capacity of buf
  uint8_t *buf;
  size_t free_offset;
} BleServiceFrame;

BleServiceFrame *ble_service_frame_alloc(void);
// Takes the frame within 500 ticks ("Failed to lock frame" otherwise).
bool ble_service_frame_lock(BleServiceFrame *frame);
// If pending: zero, rewind, release.
void ble_service_frame_unlock(BleServiceFrame *frame);
bool ble_service_frame_pending(BleServiceFrame *frame);
uint8_t *ble_service_frame_get_data_ptr(BleServiceFrame *frame);
size_t ble_service_frame_get_data_size(BleServiceFrame *frame);
// Grows the buffer to exactly what is needed (never shrinks).
void ble_service_frame_append_data(BleServiceFrame *frame, const void *data, size_t size);

// --- Characteristics -------------------------------------------------------------

typedef void (*BleCharacteristicUpdateCallback)(size_t size, const uint8_t *data, void *context);
typedef void (*BleCharacteristicTxDoneCallback)(void *context);

typedef struct {
  VunoSemaphore *lock;  // the change token
  BleCharacteristicState state;
  uint32_t sequence_num;
  uint8_t max_data_size;
  uint8_t data_size;
  uint8_t cccd_value;
  uint16_t cccd_handle;
  uint16_t handle;
  uint8_t *data;
  BleCharacteristicUpdateCallback update_cb;
  void *update_ctx;
  BleCharacteristicTxDoneCallback tx_done_cb;
  void *tx_done_ctx;
  const BleCharacteristicDescriptor *descriptor;
  BleServiceObject *service;
} BleCharacteristicObject;

// The 9-byte record header of the service payload.
typedef struct __attribute__((packed)) {
  uint16_t index;
  uint16_t data_size;
  uint8_t frame_type;
  uint32_t seq_num;
} BleCharacteristicDataHeader;

void ble_characteristic_alloc(BleCharacteristicObject *characteristic, const BleCharacteristicDescriptor *descriptor,
                              BleServiceObject *service);
// Gives the token back in states ModifiedRemote and WaitResponse; state,
// value and sequence number stay.
void ble_characteristic_reset(BleCharacteristicObject *characteristic);
const uint8_t *ble_characteristic_get_data(BleCharacteristicObject *characteristic);
uint8_t ble_characteristic_get_data_size(BleCharacteristicObject *characteristic);
// A central's write (worker thread): false when refused (size, state, token).
bool ble_characteristic_set_data(BleCharacteristicObject *characteristic, const uint8_t *data, size_t size);
// A host's value: false when refused.
bool ble_characteristic_set_data_from_remote(BleCharacteristicObject *characteristic, const uint8_t *data,
                                             size_t size, uint32_t seq_num);
bool ble_characteristic_is_modified(BleCharacteristicObject *characteristic);
// Bytes encode() would write (0: nothing to encode).
size_t ble_characteristic_encoded_size(BleCharacteristicObject *characteristic);
// Writes the record for the present state to `out` and moves the state on.
size_t ble_characteristic_encode(BleCharacteristicObject *characteristic, uint8_t *out);
// Applies one host record; false when refused.
bool ble_characteristic_decode(BleCharacteristicObject *characteristic, const BleCharacteristicDataHeader *header,
                               const uint8_t *value);
void ble_characteristic_tx_done(BleCharacteristicObject *characteristic);
const BleCharacteristicDescriptor *ble_characteristic_get_config(BleCharacteristicObject *characteristic);
// Each handle is set once.
void ble_characteristic_set_handle(BleCharacteristicObject *characteristic, uint16_t handle);
uint16_t ble_characteristic_get_handle(BleCharacteristicObject *characteristic);
void ble_characteristic_set_cccd_handle(BleCharacteristicObject *characteristic, uint16_t handle);
bool ble_characteristic_is_cccd_handle(BleCharacteristicObject *characteristic, uint16_t handle);
// Keeps only the bits the characteristic's properties allow.
void ble_characteristic_set_cccd_value(BleCharacteristicObject *characteristic, uint8_t value);
uint8_t ble_characteristic_get_cccd_value(BleCharacteristicObject *characteristic);
// A null callback clears both callback and context.
void ble_characteristic_register_update_callback(BleCharacteristicObject *characteristic,
                                                 BleCharacteristicUpdateCallback callback, void *context);
void ble_characteristic_register_tx_done_callback(BleCharacteristicObject *characteristic,
                                                  BleCharacteristicTxDoneCallback callback, void *context);

// --- Services --------------------------------------------------------------------

struct BleServiceObject {
  bool ready;
  const BleServiceDescriptor *config;
  BleCharacteristicObject *chars;
  VunoMessageQueue *message_queue;
  VunoMutex *service_lock;
  IntercomChannel *intercom_ch;
  BleServiceFrame *input_frame;
  BleServiceFrame *output_frame;
  VunoString *error;
  void *context;
  uint32_t sequence_num;
  void *service_handler;
  uint16_t handle;
};

BleServiceObject *ble_service_alloc(const BleServiceDescriptor *descriptor, VunoMessageQueue *queue,
                                    IntercomChannel *channel);
bool ble_service_is_ready(BleServiceObject *service);
void ble_service_set_error(BleServiceObject *service, const char *format, ...) __attribute__((format(printf, 2, 3)));
bool ble_service_lock(BleServiceObject *service);
bool ble_service_unlock(BleServiceObject *service);
BleCharacteristicObject *ble_service_get_char(BleServiceObject *service, uint16_t index);

// Receive thread: takes a service frame of `size` received bytes.
void ble_service_process_mailbox(BleServiceObject *service, const uint8_t *frame, size_t size);
// Worker thread: asks the service thread to send the central's writes.
void ble_service_enqueue_run(BleServiceObject *service);
// Service thread: one queued job (a host frame, or a run).
bool ble_service_process(BleServiceObject *service);
void ble_service_deinit(BleServiceObject *service);

bool ble_service_send_data(BleServiceObject *service, BleServiceCommandEnum command, BleIntercomFrameType frame_type,
                           bool modified_only);
bool ble_service_prepare_send_intercom_frame(BleServiceObject *service, BleIntercomFrameType frame_type,
                                             BleServiceCommandEnum command, bool result, size_t data_size,
                                             const uint8_t *data);
bool ble_service_target_execute(BleServiceObject *service, BleIntercomFrameType frame_type, uint8_t command,
                                size_t data_size, const uint8_t *data);
