// The USART0 line between the chip and a host, in virtual time.
//
// A pseudo-terminal or a socket carries no modem lines, so the line models
// them: the host's RTS drives the device's CTS (which the device samples for
// presence and its automatic flow control obeys: a byte leaves only while
// the host lets it), and the device's RTS holds the host off (the host
// starts a byte only while it is asserted). Bytes move at the rate the UART
// is programmed with, one 10-bit frame (8N1) per byte: at 11250000 baud a
// 1024-byte frame takes about 0.91 ms.
//
// The host behind the line is a host_intercom::VirtualTimeHost. The line
// pulls the host's bytes through a host-side FIFO of kHostFifo bytes, so
// that what the host has not put on the wire yet stays with the host; it
// hands each device byte over when its stop bit has left, tells the host of
// every settled change of the device's RTS, and calls advance() at the
// host's next_wakeup().
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (device events, inbox handlers) or from the
// host thread while no run is in progress.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_intercom/virtual_host.h"
#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/uart_line.h"

namespace world::hostlink {

class HostLine {
 public:
  static constexpr unsigned kBitsPerByte = 10;  // start, 8 data, stop
  static constexpr size_t kHostFifo = 16;       // the host UART's transmit FIFO
  static constexpr uint32_t kHostBaud = 11250000;  // the host link's rate

  // Takes over the line's transmit sink, RTS listener, peer flow control
  // and peer rate (the host's UART at `baud`); the host's first advance()
  // runs at the next simulation point. `line`, `core` and `host` must
  // outlive the line. Build it after the chip and before the run. Not
  // thread-safe.
  HostLine(vchip::siwx917::UartLine &line, vchip::siwx917::CoreLink &core, host_intercom::VirtualTimeHost &host,
           uint32_t baud = kHostBaud);
  // Releases the line's sink and listener and cancels the line's events.
  // Destroy it after the run (or from the running context). Not
  // thread-safe.
  ~HostLine();
  HostLine(const HostLine &) = delete;
  HostLine &operator=(const HostLine &) = delete;

  // From now on the host hears a steady run of the device's bytes (a DMA
  // transfer at the line's pace) at once, when the run ends, something
  // touches the port or the host may act on what it heard (its
  // quiet_input()), instead of byte by byte; and what the host sends into
  // the device's DMA is played as runs too (UartLine::set_rx_runs): far less
  // work, and the same for the device and the host. Not thread-safe.
  void hear_runs_at_once();

  // The host's state changed outside the line's own calls (its RTS, new
  // bytes to send, a new wake-up time): carries it to the line now. Not
  // thread-safe.
  void host_changed();

  // Bytes the host put on the line and bytes the device delivered to it.
  // Not thread-safe.
  uint64_t bytes_to_device() const { return bytes_to_device_; }
  uint64_t bytes_to_host() const { return bytes_to_host_; }

  // The virtual time in the host's units. Not thread-safe.
  host_intercom::Time host_now() const;

 private:
  using EventId = vchip::siwx917::CoreLink::EventId;

  void start();
  void device_byte(uint8_t byte);
  void device_run(const uint8_t *bytes, size_t size);
  void device_rts_moved();
  void settle_device_rts();
  void wake();
  void after_host_call();
  void pump();
  void schedule_pump(uint64_t at_ns);
  void schedule_wakeup();

  vchip::siwx917::UartLine &line_;
  vchip::siwx917::CoreLink &core_;
  host_intercom::VirtualTimeHost &host_;
  const uint64_t frame_ns_;  // one byte at the host's rate
  EventId start_event_ = vchip::siwx917::CoreLink::kNoEvent;
  EventId settle_event_ = vchip::siwx917::CoreLink::kNoEvent;
  EventId pump_event_ = vchip::siwx917::CoreLink::kNoEvent;
  uint64_t pump_at_ns_ = 0;
  EventId wake_event_ = vchip::siwx917::CoreLink::kNoEvent;
  uint64_t wake_at_ns_ = 0;
  bool told_device_rts_ = false;  // what the host last heard
  bool in_pump_ = false;
  uint64_t bytes_to_device_ = 0;
  uint64_t bytes_to_host_ = 0;
};

}  // namespace world::hostlink
