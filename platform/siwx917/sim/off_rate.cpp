#include "vchip_siwx917/off_rate.h"

#include <cmath>

namespace vchip::siwx917 {
namespace {

// The sent frame's levels, one per sent bit; time is counted in sent bits
// from the start bit's falling edge.
class SentFrame {
 public:
  SentFrame(uint8_t byte, CharFormat format) {
    bits_[size_++] = false;  // start
    bool ones = false;
    for (unsigned i = 0; i < format.data_bits; ++i) {
      const bool bit = (byte >> i) & 1u;
      bits_[size_++] = bit;
      ones ^= bit;
    }
    if (format.parity) bits_[size_++] = ones;  // even: the ones including it are even
    for (unsigned i = 0; i < format.stop_bits; ++i) bits_[size_++] = true;
  }

  bool level(double t) const {
    if (t < 0.0) return true;
    const double index = std::floor(t);
    return index >= size_ ? true : bits_[static_cast<unsigned>(index)];
  }
  // The first time at or after `t` where the line is at `high`; negative
  // when it never is again (only a low can be missing: the line idles high).
  double next(double t, bool high) const {
    if (level(t) == high) return t;
    for (unsigned k = static_cast<unsigned>(std::floor(t)) + 1; k < size_; ++k) {
      if (bits_[k] == high) return k;
    }
    return high ? static_cast<double>(size_) : -1.0;
  }

 private:
  bool bits_[1 + 8 + 1 + 2] = {};
  unsigned size_ = 0;
};

}  // namespace

size_t receive_at_another_rate(uint8_t byte, CharFormat sent, double sent_baud, CharFormat received,
                               double receiver_baud, ReceivedChar (&out)[kMaxCharsPerFrame]) {
  const SentFrame frame(byte, sent);
  const double bit = sent_baud / receiver_baud;  // one received bit in sent bits
  const unsigned before_stop = 1 + received.data_bits + (received.parity ? 1u : 0u);
  size_t count = 0;
  double at = 0.0;
  bool after_error = false;
  while (count < kMaxCharsPerFrame) {
    if (after_error) at = frame.next(at, true);
    const double start = frame.next(at, false);
    if (start < 0.0) break;
    if (frame.level(start + 0.5 * bit)) {  // a glitch, not a start bit
      at = start + 0.5 * bit;
      after_error = false;
      continue;
    }
    ReceivedChar c;
    for (unsigned i = 0; i < received.data_bits; ++i) {
      if (frame.level(start + (1.5 + i) * bit)) c.byte |= static_cast<uint8_t>(1u << i);
    }
    at = start + (before_stop + 0.5) * bit;
    c.framing_error = !frame.level(at);
    after_error = c.framing_error;
    out[count++] = c;
  }
  return count;
}

}  // namespace vchip::siwx917
