// Stream buffers (stream_buffer.h).
//
// A ring of `length` bytes with a read index (tail) and a write index
// (head); one slot always stays free so that head == tail means empty, which
// is why a buffer of N bytes holds N - 1. The writer only moves the head
// and the reader only moves the tail, each after its bytes are copied, so
// one writer and one reader need no lock for the data itself.
//
// At most one task waits per side, so instead of event lists the buffer
// keeps the waiting reader and writer and wakes them through task
// notification word 0: the wait costs the task nothing beyond its own
// notification state, and the waker's test-and-notify runs in a short
// critical section.
#include <string.h>

#include "FreeRTOS.h"
#include "kernel_private.h"
#include "stream_buffer.h"
#include "task.h"

// "STRB": marks a live stream buffer.
#define STREAM_BUFFER_CHECK_VALUE 0x53545242u
#define NOTIFY_INDEX 0

struct StreamBufferDef_t {
  uint32_t check;
  uint8_t *storage;
  size_t length;  // storage bytes; capacity is length - 1
  size_t trigger_level;
  volatile size_t tail;  // next byte to read
  volatile size_t head;  // next byte to write
  TaskHandle_t volatile waiting_to_receive;
  TaskHandle_t volatile waiting_to_send;
};
typedef struct StreamBufferDef_t StreamBuffer_t;

_Static_assert(sizeof(StreamBuffer_t) <= sizeof(StaticStreamBuffer_t),
               "StaticStreamBuffer_t is too small for the stream buffer");

static StreamBuffer_t *checked(StreamBufferHandle_t buffer) {
  configASSERT(buffer != NULL);
  configASSERT(buffer->check == STREAM_BUFFER_CHECK_VALUE);
  return buffer;
}

static size_t bytes_in(const StreamBuffer_t *sb) {
  size_t head = sb->head;
  size_t tail = sb->tail;
  return head >= tail ? head - tail : sb->length - tail + head;
}

static size_t spaces(const StreamBuffer_t *sb) { return sb->length - 1 - bytes_in(sb); }

static size_t min_size(size_t a, size_t b) { return a < b ? a : b; }

static size_t write_bytes(StreamBuffer_t *sb, const uint8_t *data, size_t length) {
  size_t count = min_size(length, spaces(sb));
  if (count == 0) return 0;  // data may be null then
  size_t head = sb->head;
  size_t first = min_size(count, sb->length - head);
  memcpy(sb->storage + head, data, first);
  memcpy(sb->storage, data + first, count - first);
  portMEMORY_BARRIER();
  head += count;
  sb->head = head >= sb->length ? head - sb->length : head;
  return count;
}

static size_t read_bytes(StreamBuffer_t *sb, uint8_t *data, size_t length) {
  size_t count = min_size(length, bytes_in(sb));
  if (count == 0) return 0;  // data may be null then
  size_t tail = sb->tail;
  size_t first = min_size(count, sb->length - tail);
  memcpy(data, sb->storage + tail, first);
  memcpy(data + first, sb->storage, count - first);
  portMEMORY_BARRIER();
  tail += count;
  sb->tail = tail >= sb->length ? tail - sb->length : tail;
  return count;
}

StreamBufferHandle_t xStreamBufferGenericCreateStatic(size_t size, size_t trigger_level,
                                                      BaseType_t is_message_buffer, uint8_t *storage,
                                                      StaticStreamBuffer_t *buffer_block,
                                                      StreamBufferCallbackFunction_t send_completed,
                                                      StreamBufferCallbackFunction_t receive_completed) {
  configASSERT(buffer_block != NULL);
  configASSERT(storage != NULL);
  configASSERT(size > 0);
  configASSERT(trigger_level <= size);
  configASSERT(is_message_buffer == pdFALSE);
  configASSERT(send_completed == NULL && receive_completed == NULL);
  StreamBuffer_t *sb = (StreamBuffer_t *)buffer_block;
  memset(sb, 0, sizeof(*sb));
  sb->storage = storage;
  sb->length = size;
  sb->trigger_level = trigger_level == 0 ? 1 : trigger_level;
  sb->check = STREAM_BUFFER_CHECK_VALUE;
  return sb;
}

void vStreamBufferDelete(StreamBufferHandle_t buffer) {
  StreamBuffer_t *sb = checked(buffer);
  taskENTER_CRITICAL();
  sb->check = 0;
  taskEXIT_CRITICAL();
}

// Blocks the calling task on its notification word until woken or `ticks`
// pass. `slot` must already name the caller (set in the same critical
// section that found the buffer wanting); it is cleared afterwards.
static void wait_for_wake(TaskHandle_t volatile *slot, TickType_t ticks) {
  (void)xTaskGenericNotifyWait(NOTIFY_INDEX, 0, 0, NULL, ticks);
  taskENTER_CRITICAL();
  *slot = NULL;
  taskEXIT_CRITICAL();
}

static void claim_slot(TaskHandle_t volatile *slot) {
  (void)xTaskGenericNotifyStateClear(NULL, NOTIFY_INDEX);
  configASSERT(*slot == NULL);  // one reader and one writer at a time
  *slot = xTaskGetCurrentTaskHandle();
}

static void wake_from_task(TaskHandle_t volatile *slot) {
  if (*slot != NULL) {
    (void)xTaskGenericNotify(*slot, NOTIFY_INDEX, 0, eNoAction, NULL);
    *slot = NULL;
  }
}

static void wake_from_isr(TaskHandle_t volatile *slot, BaseType_t *woken) {
  if (*slot != NULL) {
    (void)xTaskGenericNotifyFromISR(*slot, NOTIFY_INDEX, 0, eNoAction, NULL, woken);
    *slot = NULL;
  }
}

size_t xStreamBufferSend(StreamBufferHandle_t buffer, const void *data, size_t length, TickType_t ticks) {
  StreamBuffer_t *sb = checked(buffer);
  configASSERT(data != NULL || length == 0);
  // A length beyond the capacity can never fit whole: waiting for the
  // buffer to empty is the most a wait can achieve.
  size_t required = min_size(length, sb->length - 1);
  if (ticks != 0) {
    TimeOut_t timeout;
    vTaskSetTimeOutState(&timeout);
    do {
      taskENTER_CRITICAL();
      if (spaces(sb) >= required) {
        taskEXIT_CRITICAL();
        break;
      }
      claim_slot(&sb->waiting_to_send);
      taskEXIT_CRITICAL();
      wait_for_wake(&sb->waiting_to_send, ticks);
    } while (!xTaskCheckForTimeOut(&timeout, &ticks));
  }
  size_t written = write_bytes(sb, data, length);
  if (written > 0) {
    taskENTER_CRITICAL();
    if (bytes_in(sb) >= sb->trigger_level) wake_from_task(&sb->waiting_to_receive);
    taskEXIT_CRITICAL();
  }
  return written;
}

size_t xStreamBufferSendFromISR(StreamBufferHandle_t buffer, const void *data, size_t length,
                                BaseType_t *woken) {
  StreamBuffer_t *sb = checked(buffer);
  configASSERT(data != NULL || length == 0);
  size_t written = write_bytes(sb, data, length);
  if (written > 0) {
    UBaseType_t saved = portSET_INTERRUPT_MASK_FROM_ISR();
    if (bytes_in(sb) >= sb->trigger_level) wake_from_isr(&sb->waiting_to_receive, woken);
    portCLEAR_INTERRUPT_MASK_FROM_ISR(saved);
  }
  return written;
}

size_t xStreamBufferReceive(StreamBufferHandle_t buffer, void *data, size_t length, TickType_t ticks) {
  StreamBuffer_t *sb = checked(buffer);
  configASSERT(data != NULL || length == 0);
  if (ticks != 0) {
    taskENTER_CRITICAL();
    BaseType_t empty = bytes_in(sb) == 0;
    if (empty) claim_slot(&sb->waiting_to_receive);
    taskEXIT_CRITICAL();
    // One wait: the writer wakes us at the trigger level; on a time-out we
    // take whatever arrived below it.
    if (empty) wait_for_wake(&sb->waiting_to_receive, ticks);
  }
  size_t read = read_bytes(sb, data, length);
  if (read > 0) {
    taskENTER_CRITICAL();
    wake_from_task(&sb->waiting_to_send);
    taskEXIT_CRITICAL();
  }
  return read;
}

size_t xStreamBufferReceiveFromISR(StreamBufferHandle_t buffer, void *data, size_t length,
                                   BaseType_t *woken) {
  StreamBuffer_t *sb = checked(buffer);
  configASSERT(data != NULL || length == 0);
  size_t read = read_bytes(sb, data, length);
  if (read > 0) {
    UBaseType_t saved = portSET_INTERRUPT_MASK_FROM_ISR();
    wake_from_isr(&sb->waiting_to_send, woken);
    portCLEAR_INTERRUPT_MASK_FROM_ISR(saved);
  }
  return read;
}

size_t xStreamBufferBytesAvailable(StreamBufferHandle_t buffer) { return bytes_in(checked(buffer)); }

size_t xStreamBufferSpacesAvailable(StreamBufferHandle_t buffer) { return spaces(checked(buffer)); }

size_t xStreamBufferGetTriggerLevel(StreamBufferHandle_t buffer) { return checked(buffer)->trigger_level; }

BaseType_t xStreamBufferReset(StreamBufferHandle_t buffer) {
  StreamBuffer_t *sb = checked(buffer);
  BaseType_t result = pdFAIL;
  taskENTER_CRITICAL();
  if (sb->waiting_to_receive == NULL && sb->waiting_to_send == NULL) {
    sb->head = 0;
    sb->tail = 0;
    result = pdPASS;
  }
  taskEXIT_CRITICAL();
  return result;
}
