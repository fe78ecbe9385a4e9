// The input service ("InputSrv", record "input"): turns the three buttons,
// the five-position switch and the knob into input events. Buttons and
// switch are debounced on a 2 ms loop timer woken by their pin interrupts;
// the knob's movements come from the knob decoder. Every event is
// published on the pubsub record "input_events" (message: a pointer to a
// constant InputCommonEvent, valid during the callback) and sent to the
// host on channel 0 as its 4 bytes, one event per frame.
//
// Events pass from interrupts and the debounce pass to the service's loop
// through a queue of 32. When the queue is full (the host does not take
// frames, and events keep coming) the new event is dropped and counted,
// with one Warn per burst; the service goes on when the host catches up.
#pragma once

#include <stdint.h>

#include "vuno_hal/resources.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Input Input;

typedef enum {
  InputActionPress = 0,
  InputActionRelease = 1,
} InputActionValue;
typedef uint8_t InputAction;

// Bit n is InputButton n.
typedef enum {
  InputButtonMaskOk = 1,
  InputButtonMaskBack = 2,
  InputButtonMaskStart = 4,
} InputButtonMaskValue;
typedef uint8_t InputButtonMask;

// The event record, little-endian, the same 4 bytes on the pubsub and in
// the channel-0 payload. The reserved byte, and byte 3 of a switch event,
// are sent as 0.
typedef struct {
  uint8_t device;    // InputDevice
  uint8_t reserved;  // carries nothing
  union {
    struct {
      uint8_t button;  // InputButton
      uint8_t action;  // InputAction
    } button_event;
    uint8_t switch_position;  // InputSwitchPosition entered
    int16_t encoder_delta;    // knob counts since the last event, signed by direction
  };
} InputCommonEvent;

// What is held now: the buttons pressed and the switch position last
// entered (Yaro, 0, until a position has been seen).
typedef struct {
  InputButtonMask buttons;
  uint8_t switch_position;  // InputSwitchPosition
} InputAbsoluteState;

// The service body for the service table; never returns. Its own thread
// only. NOT interrupt-safe.
int32_t input_srv(void *context);

// A copy of the absolute state; a null input is fatal. Thread-safe; NOT
// interrupt-safe (it takes the state holder's lock).
InputAbsoluteState input_get_absolute_state(Input *input);

// Events dropped so far because the queue was full. Thread-safe and
// interrupt-safe (one word).
uint32_t input_get_dropped_events(Input *input);

#ifdef __cplusplus
}
#endif
