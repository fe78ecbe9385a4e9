// What a UART receiver makes of one character sent at another rate: it
// samples the line at its own pace, as a receiver on a bench does. It finds
// the start bit on a low level, checks it at half a bit (a high there is a
// glitch, ignored), takes each data bit at its middle and the first stop
// bit after them (low: a framing error), then hunts for the next start bit;
// after a framing error it first waits for the line to go high again. A
// faster receiver can find several characters in one sent frame, a slower
// one fewer or none.
//
// Only the one sent frame is on the line: before and after it the line idles
// high. (Back to back frames would put the next frame's bits under a slow
// receiver's late samples; garbage either way.)
//
// Thread-safe and interrupt-safe: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vchip::siwx917 {

struct CharFormat {
  unsigned data_bits = 8;  // 5 to 8
  bool parity = false;     // even parity; not checked by the receiver
  unsigned stop_bits = 1;  // 1 or 2
};

struct ReceivedChar {
  uint8_t byte = 0;
  bool framing_error = false;
};

// At most this many characters come out of one sent frame (one per falling
// edge in it).
constexpr size_t kMaxCharsPerFrame = 8;

// Samples `byte`, sent in `sent` at `sent_baud`, with a receiver in
// `received` at `receiver_baud`; writes what it receives to `out` and
// returns how many.
size_t receive_at_another_rate(uint8_t byte, CharFormat sent, double sent_baud, CharFormat received,
                               double receiver_baud, ReceivedChar (&out)[kMaxCharsPerFrame]);

}  // namespace vchip::siwx917
