// The outside of a UART: its TX and RX lines and the RTS/CTS modem lines, as
// the world (the host, the debug console) sees them. Bytes travel at the
// line's pace in virtual time: one frame (start, data, parity, stop bits) per
// byte.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (device events, the world's inbox handlers)
// or from the host thread while no run is in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vchip::siwx917 {

class UartLine {
 public:
  virtual ~UartLine() = default;

  // Receives each byte the port transmits, when its last stop bit has left
  // the TX line, while the TX pin is in the port's function. A peer whose
  // rate is more than 3 % off the port's receives what its own receiver
  // samples of each frame (off_rate.h): garbage, none or several bytes.
  // Replaces the previous sink; null drops the bytes.
  virtual void set_tx_sink(std::function<void(uint8_t)> sink) = 0;
  // As set_tx_sink, and with a run sink the port may play a steady run of
  // bytes (the transmitter busy back to back, fed from its FIFO and DMA,
  // nothing else touching the port) ahead: the run's bytes then reach
  // `run_sink` together, never before the last of them has left, at the
  // latest when the run ends, something touches the port, or the last of
  // the `quiet()` bytes the peer takes in without acting on them (moving its
  // RTS, sending) has left. The device sees every byte leave at its own
  // time, the peer acts when it would have.
  virtual void set_tx_sinks(std::function<void(uint8_t)> sink, std::function<void(const uint8_t *, size_t)> run_sink,
                            std::function<size_t()> quiet) = 0;
  // Once the simulation has halted (no event runs again): hands the byte in
  // the shifter and the transmit FIFO to the sink at once, as the real line
  // goes on sending after the core stops. Call from the host thread after
  // the run.
  virtual void drain_after_halt() = 0;
  // The rate the port's line runs at now, in bits per second (its reference
  // clock x 4 / divisor in 1/64 units); 0 while it is stopped (no clock, no
  // divisor).
  virtual double line_baud() const = 0;

  // The peer transmits `size` bytes: they are queued and shifted into the
  // port's receiver one frame apart at the peer's rate. A byte that arrives
  // while the port does not receive (no clock, or the RX pin not in the
  // port's function) is lost; one sent more than 3 % off the port's rate is
  // received as the port's receiver samples it (off_rate.h): garbage, with
  // framing errors where a stop bit reads low.
  virtual void peer_send(const uint8_t *data, size_t size) = 0;
  // Bytes queued by peer_send that have not arrived yet.
  virtual size_t peer_pending() const = 0;
  // When on, a steady stream from the peer that the port's DMA drains as it
  // arrives (each byte through the FIFO into memory, nothing else touching
  // the port or the controller) is played as a few events instead of one a
  // byte: one at the DMA's last item (its done interrupt is due then) or at
  // the peer's last queued byte. Anything that touches the port or the DMA
  // controller, or changes the line, first brings the run up to now, and a
  // change ends it (one event a byte from then on), so the device, the peer
  // and flow control see every byte at its exact time. Off by default.
  virtual void set_rx_runs(bool on) = 0;
  // The peer's rate in bits per second (its bytes' pace, and what it can
  // understand); 0 (the default) follows the port's.
  virtual void set_peer_baud(uint32_t baud) = 0;
  // When on, the peer starts a byte only while the port's RTS is asserted.
  virtual void set_peer_flow_control(bool honour_rts) = 0;

  // The port's RTS as the peer sees it: asserted means the port can take
  // more bytes (never while the RTS pin is not in the port's function).
  virtual bool rts() const = 0;
  // Called with the new level on every change of RTS.
  virtual void set_rts_listener(std::function<void(bool)> listener) = 0;
  // The peer's RTS, driving the port's CTS pad: asserted drives it low,
  // deasserted high. Until the first call, and after release_cts(), nothing
  // drives the pad (an unattached line: with the pad's pull-up it reads
  // high, no host).
  virtual void set_cts(bool asserted) = 0;
  virtual void release_cts() = 0;
  // Whether the peer asserts its RTS now.
  virtual bool cts() const = 0;
};

}  // namespace vchip::siwx917
