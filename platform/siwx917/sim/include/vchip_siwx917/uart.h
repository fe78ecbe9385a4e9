// A 16550-compatible UART with the vendor's extensions, as the firmware
// programs it: receive/transmit FIFOs of 16 bytes (1 with the FIFOs off),
// divisor latch with the 6-bit fractional divisor (rate = clock x 4 /
// divisor in 1/64 units), line status, the vendor status, software reset,
// shadow FIFO enable and DMA acknowledge registers, automatic RTS/CTS, the
// received-data and line-status interrupts, and the DMA request lines (TX:
// the transmit FIFO has room; RX: the receive FIFO holds a byte).
//
// Without its register clock the UART ignores writes and reads 0; without
// its line clock or a reference clock its line stops.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/off_rate.h"
#include "vchip_siwx917/pin_bank.h"
#include "vchip_siwx917/register_device.h"
#include "vchip_siwx917/uart_line.h"

namespace vchip::siwx917 {

class Uart final : public RegisterDevice, public UartLine {
 public:
  static constexpr uint32_t kWindow = 0x100;

  // How the chip wires one port.
  struct Wiring {
    unsigned irq = 0;
    std::function<bool()> regs_clocked;  // register access clock
    std::function<bool()> line_clocked;  // baud clock gate
    std::function<uint32_t()> clock_hz;  // reference clock, 0 = none
    // The pin functions: whether each line reaches its pad (null: always).
    std::function<bool()> tx_routed, rx_routed, rts_routed;
    // The modem pads (null on a port without them): the port's RTS onto its
    // pad (routed or not, asserted or not), the peer's RTS onto the CTS pad
    // (Open: nothing attached), and the CTS input as the port sees it
    // (asserted: the pad is routed and low).
    std::function<void(bool routed, bool asserted)> rts_pad;
    std::function<void(PinBank::Drive)> cts_pad;
    std::function<bool()> cts_input;
    // The DMA channel feeding the transmit FIFO (null on a port without
    // one): the items it will still move into the transmit register
    // (Udma::items_into) and moving that many at once (Udma::take_items).
    std::function<std::optional<size_t>()> dma_tx_items;
    std::function<void(uint8_t *, size_t)> dma_tx_take;
    // The DMA channel draining the receive FIFO, the same way round
    // (Udma::items_from, Udma::put_items).
    std::function<std::optional<size_t>()> dma_rx_items;
    std::function<void(const uint8_t *, size_t)> dma_rx_put;
  };

  Uart(CoreLink &core, Wiring wiring);

  // DMA handshake.
  bool dma_tx_request() const;
  bool dma_rx_request() const;
  // Called when a request line may have changed.
  void set_dma_listener(std::function<void()> listener) { dma_listener_ = std::move(listener); }

  // Divisor in 1/64 units (latch high << 14 | latch low << 6 | fraction). The
  // line stops while the integer part (latch high and low) is 0.
  uint32_t divisor() const { return (dlh_ << 14) | (dll_ << 6) | dlf_; }
  uint32_t lcr() const { return lcr_; }
  uint32_t mcr() const { return mcr_; }
  bool fifos_enabled() const { return fifo_enabled_; }
  size_t rx_level() const { return rx_.size(); }
  size_t tx_level() const { return tx_.size(); }
  // Register accesses made while the register clock was off.
  unsigned unclocked_accesses() const { return unclocked_accesses_; }

  // UartLine.
  void set_tx_sink(std::function<void(uint8_t)> sink) override { set_tx_sinks(std::move(sink), nullptr, nullptr); }
  void set_tx_sinks(std::function<void(uint8_t)> sink, std::function<void(const uint8_t *, size_t)> run_sink,
                    std::function<size_t()> quiet) override;
  void drain_after_halt() override;
  double line_baud() const override;
  void peer_send(const uint8_t *data, size_t size) override;
  size_t peer_pending() const override;
  void set_rx_runs(bool on) override;
  void set_peer_baud(uint32_t baud) override;
  void set_peer_flow_control(bool honour_rts) override;
  bool rts() const override;
  void set_rts_listener(std::function<void(bool)> listener) override { rts_listener_ = std::move(listener); }
  void set_cts(bool asserted) override;
  void release_cts() override;
  bool cts() const override { return peer_cts_ == PeerCts::Asserted; }

  // Re-evaluates the line after a clock change.
  void clocks_changed();
  // Re-evaluates the line after a change of its pins' functions or of the
  // CTS pad's level.
  void pins_changed();
  // The CTS input as the port sees it (the modem status register's bit).
  bool cts_asserted() const;
  // Brings a transmit run played ahead up to now (it goes on), or ends it
  // (one event a byte from now, before a change or a look at the
  // transmitter's state). The chip calls them before its DMA controller's
  // registers are read or written.
  void catch_up();
  void end_run();
  // The same for a receive run (see set_rx_runs).
  void catch_up_rx(bool arriving_now = true);
  void end_rx_run();

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  unsigned depth() const;
  unsigned rx_trigger() const;
  unsigned frame_bits() const;
  bool line_runs() const;
  CharFormat char_format() const;  // as the line control register sets it
  // Whether the peer runs too far off the port's rate to be understood.
  bool peer_off_rate(double port_baud) const;
  // The port's own RTS output, before its pin.
  bool port_rts() const;
  bool routed(const std::function<bool()> &route) const { return !route || route(); }
  // Frame time at the port's rate, 0 while the line is stopped.
  uint64_t frame_ns() const;
  uint64_t peer_frame_ns() const;
  uint32_t lsr_value() const;
  uint32_t usr_value() const;
  uint32_t iir_value() const;
  void write_fcr(uint32_t value);
  void set_fifo_enabled(bool on);
  void reset_all();
  void tx_kick(bool back_to_back = false);
  void tx_done();
  void start_run();
  void schedule_look(size_t fed);
  void look();
  std::optional<size_t> dma_items() const;
  void deliver(uint8_t byte);  // to the peer
  void peer_kick();
  void peer_arrive();
  void start_rx_run();
  void schedule_rx_look();
  void rx_look();
  size_t rx_run_limit() const;               // bytes a receive run may play from here
  size_t rx_arrived_by(uint64_t now) const;  // run bytes arrived by `now`
  void receive(uint8_t byte, bool framing_error);  // into the receive FIFO
  void changed();  // re-evaluates RTS, the interrupt and the DMA requests

  CoreLink &core_;
  Wiring wiring_;
  // Registers.
  uint32_t ier_ = 0, lcr_ = 0, mcr_ = 0, fcr_ = 0;
  uint32_t dll_ = 0, dlh_ = 0, dlf_ = 0;
  bool fifo_enabled_ = false;
  uint32_t lsr_errors_ = 0;  // OE, PE, FE, BI, latched until LSR is read
  std::deque<uint8_t> rx_, tx_;
  // Transmit shifter.
  CoreLink::EventId tx_event_ = CoreLink::kNoEvent;
  uint8_t shifting_ = 0;
  uint64_t shift_end_ns_ = 0;  // when the byte in the shifter has left
  // A steady run played ahead (tx_event_ is then its next look).
  bool run_ = false;
  bool catching_up_ = false;
  std::vector<uint8_t> run_scratch_;
  // Peer.
  std::deque<uint8_t> peer_queue_;
  CoreLink::EventId peer_event_ = CoreLink::kNoEvent;  // the byte's arrival, or a run's look
  uint64_t peer_end_ns_ = 0;      // when the peer's byte on the wire arrives
  bool peer_continuing_ = false;  // at a byte's end: the next one follows at once
  // A steady receive run played ahead: every byte straight through the
  // FIFO into the DMA's memory (peer_event_ is then its next look).
  bool rx_runs_ = false;
  bool rx_run_ = false;
  bool rx_catching_up_ = false;
  std::vector<uint8_t> rx_scratch_;
  uint32_t peer_baud_ = 0;
  bool peer_flow_ = false;
  enum class PeerCts : uint8_t { Released, Asserted, Deasserted };
  PeerCts peer_cts_ = PeerCts::Released;
  bool last_rts_ = false;
  bool last_rts_routed_ = false;
  uint32_t last_iir_id_ = 0x1;
  unsigned unclocked_accesses_ = 0;
  std::function<void(uint8_t)> tx_sink_;
  std::function<void(const uint8_t *, size_t)> run_sink_;
  std::function<size_t()> run_quiet_;
  std::function<void(bool)> rts_listener_;
  std::function<void()> dma_listener_;
};

}  // namespace vchip::siwx917
