#include "vchip_siwx917/uart.h"

#include <algorithm>
#include <cmath>

#include "siwx917_regs.h"
#include "vchip_siwx917/off_rate.h"

namespace vchip::siwx917 {
namespace {
constexpr double kRateTolerance = 0.03;
constexpr uint32_t kLsrErrors = SIWX917_UART_LSR_OE | SIWX917_UART_LSR_PE | SIWX917_UART_LSR_FE | SIWX917_UART_LSR_BI;
constexpr CharFormat kPeerFormat{};  // the world's ends talk 8N1
}  // namespace

Uart::Uart(CoreLink &core, Wiring wiring) : core_(core), wiring_(std::move(wiring)) {}

unsigned Uart::depth() const { return fifo_enabled_ ? SIWX917_UART_FIFO_DEPTH : 1u; }

unsigned Uart::rx_trigger() const {
  if (!fifo_enabled_) return 1;
  static constexpr unsigned kLevels[4] = {1, SIWX917_UART_FIFO_DEPTH / 4, SIWX917_UART_FIFO_DEPTH / 2,
                                          SIWX917_UART_FIFO_DEPTH - 2};
  return kLevels[(fcr_ & SIWX917_UART_FCR_RT_Msk) >> SIWX917_UART_FCR_RT_Pos];
}

unsigned Uart::frame_bits() const {
  return 1u + 5u + (lcr_ & SIWX917_UART_LCR_DLS_Msk) + ((lcr_ & SIWX917_UART_LCR_PEN) ? 1u : 0u) +
         ((lcr_ & SIWX917_UART_LCR_STOP) ? 2u : 1u);
}

CharFormat Uart::char_format() const {
  return CharFormat{5u + (lcr_ & SIWX917_UART_LCR_DLS_Msk), (lcr_ & SIWX917_UART_LCR_PEN) != 0,
                    (lcr_ & SIWX917_UART_LCR_STOP) ? 2u : 1u};
}

bool Uart::peer_off_rate(double port) const {
  return peer_baud_ != 0 && std::fabs(static_cast<double>(peer_baud_) - port) > kRateTolerance * port;
}

bool Uart::line_runs() const {
  // An integer divisor of 0 stops the baud clock whatever the fraction.
  return wiring_.line_clocked() && (dll_ | dlh_) != 0 && wiring_.clock_hz() != 0;
}

double Uart::line_baud() const {
  if (!line_runs()) return 0.0;
  uint32_t clk = wiring_.clock_hz();
  uint32_t d = divisor();
  return static_cast<double>(clk) * 4.0 / static_cast<double>(d);
}

uint64_t Uart::frame_ns() const {
  if (!line_runs()) return 0;
  uint64_t clk = wiring_.clock_hz();
  uint64_t d = divisor();
  return (frame_bits() * 1000000000ull * d + 2 * clk) / (4 * clk);
}

uint64_t Uart::peer_frame_ns() const {
  if (peer_baud_ == 0) return frame_ns();
  return (frame_bits() * 1000000000ull + peer_baud_ / 2) / peer_baud_;
}

bool Uart::dma_tx_request() const { return wiring_.regs_clocked() && tx_.size() < depth(); }
bool Uart::dma_rx_request() const { return wiring_.regs_clocked() && !rx_.empty(); }

bool Uart::port_rts() const {
  if (!(mcr_ & SIWX917_UART_MCR_RTS)) return false;
  if (mcr_ & SIWX917_UART_MCR_AFCE) return rx_.size() < rx_trigger();
  return true;
}

bool Uart::rts() const { return port_rts() && routed(wiring_.rts_routed); }

bool Uart::cts_asserted() const {
  if (wiring_.cts_input) return wiring_.cts_input();
  return peer_cts_ != PeerCts::Deasserted;  // a port without a CTS pin
}

uint32_t Uart::lsr_value() const {
  uint32_t v = lsr_errors_;
  if (!rx_.empty()) v |= SIWX917_UART_LSR_DR;
  if (tx_.empty()) v |= SIWX917_UART_LSR_THRE;
  if (tx_.empty() && tx_event_ == CoreLink::kNoEvent) v |= SIWX917_UART_LSR_TEMT;
  if (lsr_errors_ & (SIWX917_UART_LSR_PE | SIWX917_UART_LSR_FE | SIWX917_UART_LSR_BI)) v |= SIWX917_UART_LSR_RFE;
  return v;
}

uint32_t Uart::usr_value() const {
  uint32_t v = 0;
  if (tx_event_ != CoreLink::kNoEvent || !tx_.empty()) v |= SIWX917_UART_USR_BUSY;
  if (tx_.size() < depth()) v |= SIWX917_UART_USR_TFNF;
  if (tx_.empty()) v |= SIWX917_UART_USR_TFE;
  if (!rx_.empty()) v |= SIWX917_UART_USR_RFNE;
  if (rx_.size() >= depth()) v |= SIWX917_UART_USR_RFF;
  return v;
}

uint32_t Uart::iir_value() const {
  uint32_t id = SIWX917_UART_IIR_ID_NONE;
  if ((ier_ & SIWX917_UART_IER_ELSI) && lsr_errors_)
    id = SIWX917_UART_IIR_ID_LINE_STATUS;
  else if ((ier_ & SIWX917_UART_IER_ERBFI) && rx_.size() >= rx_trigger())
    id = SIWX917_UART_IIR_ID_RX_DATA;
  return id | (fifo_enabled_ ? SIWX917_UART_IIR_FIFOS_Msk : 0u);
}

uint32_t Uart::read32(uint32_t offset) {
  // Only the received data says nothing of the transmitter. Any other read
  // may be a wait on the transmitter's state, which changes at every byte's
  // end: those ends are events again, so that a wait loop skipped ahead
  // stops at them.
  catch_up_rx();  // a look at the receiver: the run goes on
  if (offset == SIWX917_UART_RBR_OFF && !(lcr_ & SIWX917_UART_LCR_DLAB)) {
    catch_up();
  } else {
    end_run();
  }
  if (!wiring_.regs_clocked()) {
    ++unclocked_accesses_;
    return 0;
  }
  bool dlab = lcr_ & SIWX917_UART_LCR_DLAB;
  switch (offset) {
    case SIWX917_UART_RBR_OFF: {
      if (dlab) return dll_;
      if (rx_.empty()) return 0;
      uint8_t b = rx_.front();
      rx_.pop_front();
      changed();
      return b;
    }
    case SIWX917_UART_IER_OFF: return dlab ? dlh_ : ier_;
    case SIWX917_UART_IIR_OFF: return iir_value();
    case SIWX917_UART_LCR_OFF: return lcr_;
    case SIWX917_UART_MCR_OFF: return mcr_;
    case SIWX917_UART_LSR_OFF: {
      uint32_t v = lsr_value();
      lsr_errors_ = 0;
      changed();
      return v;
    }
    case SIWX917_UART_MSR_OFF: return cts_asserted() ? SIWX917_UART_MSR_CTS : 0u;
    case SIWX917_UART_USR_OFF: return usr_value();
    case SIWX917_UART_SFE_OFF: return fifo_enabled_ ? 1u : 0u;
    case SIWX917_UART_DLF_OFF: return dlf_;
    default: return 0;
  }
}

void Uart::write32(uint32_t offset, uint32_t value) {
  end_rx_run();
  end_run();
  if (!wiring_.regs_clocked()) {
    ++unclocked_accesses_;
    return;
  }
  bool dlab = lcr_ & SIWX917_UART_LCR_DLAB;
  switch (offset) {
    case SIWX917_UART_THR_OFF:
      if (dlab) {
        dll_ = value & 0xFFu;
      } else if (tx_.size() < depth()) {
        tx_.push_back(static_cast<uint8_t>(value));
      }
      break;
    case SIWX917_UART_IER_OFF:
      if (dlab)
        dlh_ = value & 0xFFu;
      else
        ier_ = value & 0x0Fu;
      break;
    case SIWX917_UART_FCR_OFF: write_fcr(value); break;
    case SIWX917_UART_LCR_OFF: lcr_ = value & 0xFFu; break;
    case SIWX917_UART_MCR_OFF: mcr_ = value & 0x3Fu; break;
    case SIWX917_UART_SRR_OFF:
      if (value & SIWX917_UART_SRR_UR) reset_all();
      if (value & SIWX917_UART_SRR_RFR) rx_.clear();
      if (value & SIWX917_UART_SRR_XFR) tx_.clear();
      break;
    case SIWX917_UART_SFE_OFF: set_fifo_enabled(value & 1u); break;
    case SIWX917_UART_DLF_OFF: dlf_ = value & SIWX917_UART_DLF_Msk; break;
    default: break;  // DMA acknowledge: no handshake state to end
  }
  tx_kick();
  peer_kick();
  changed();
}

void Uart::write_fcr(uint32_t value) {
  fcr_ = value & 0xF8u;
  set_fifo_enabled(value & SIWX917_UART_FCR_FIFOE);
  if (value & SIWX917_UART_FCR_RFIFOR) rx_.clear();
  if (value & SIWX917_UART_FCR_XFIFOR) tx_.clear();
}

void Uart::set_fifo_enabled(bool on) {
  if (on == fifo_enabled_) return;
  // Switching the FIFOs on or off empties them.
  rx_.clear();
  tx_.clear();
  fifo_enabled_ = on;
}

void Uart::reset_all() {
  ier_ = lcr_ = mcr_ = fcr_ = dll_ = dlh_ = dlf_ = 0;
  fifo_enabled_ = false;
  lsr_errors_ = 0;
  rx_.clear();
  tx_.clear();
}

void Uart::set_peer_baud(uint32_t baud) {
  end_rx_run();
  end_run();
  peer_baud_ = baud;
  peer_kick();
}

void Uart::set_peer_flow_control(bool honour_rts) {
  end_rx_run();
  peer_flow_ = honour_rts;
  peer_kick();
}

void Uart::set_cts(bool asserted) {
  const PeerCts now = asserted ? PeerCts::Asserted : PeerCts::Deasserted;
  if (now == peer_cts_) return;
  end_run();  // the peer may hear bytes here and move its RTS itself
  if (now == peer_cts_) return;
  peer_cts_ = now;
  // The pad's level reaches the port through pins_changed().
  if (wiring_.cts_pad) wiring_.cts_pad(asserted ? PinBank::Drive::Low : PinBank::Drive::High);
  tx_kick();
}

void Uart::release_cts() {
  if (peer_cts_ == PeerCts::Released) return;
  end_run();
  if (peer_cts_ == PeerCts::Released) return;
  peer_cts_ = PeerCts::Released;
  if (wiring_.cts_pad) wiring_.cts_pad(PinBank::Drive::Open);
  tx_kick();
}

void Uart::pins_changed() {
  end_rx_run();
  end_run();
  tx_kick();
  peer_kick();
  changed();
}

void Uart::clocks_changed() {
  end_rx_run();
  end_run();
  tx_kick();
  peer_kick();
  changed();
}

void Uart::peer_send(const uint8_t *data, size_t size) {
  catch_up_rx(false);
  peer_queue_.insert(peer_queue_.end(), data, data + size);
  if (rx_run_) {  // the run goes on over the new bytes
    core_.cancel(peer_event_);
    schedule_rx_look();
    return;
  }
  peer_kick();
  start_rx_run();
}

void Uart::set_rx_runs(bool on) {
  if (!on) end_rx_run();
  rx_runs_ = on;
  start_rx_run();
}

// A byte arriving at the very instant of the call counts as not yet arrived:
// the peer asks from its own events, which byte by byte come before the
// arrival scheduled after them.
size_t Uart::peer_pending() const {
  const uint64_t now = core_.now_ns();
  if (!rx_run_ || now == 0) return peer_queue_.size();
  return peer_queue_.size() - rx_arrived_by(now - 1);
}

// A byte waiting when the one before leaves starts at that byte's end, on the
// line's own clock, however late the core gets to the event.
void Uart::tx_kick(bool back_to_back) {
  if (tx_event_ != CoreLink::kNoEvent || tx_.empty()) return;
  if ((mcr_ & SIWX917_UART_MCR_AFCE) && !cts_asserted()) return;
  uint64_t ns = frame_ns();
  if (ns == 0) return;
  shifting_ = tx_.front();
  tx_.pop_front();
  shift_end_ns_ = (back_to_back ? shift_end_ns_ : core_.now_ns()) + ns;
  tx_event_ = core_.schedule_at(shift_end_ns_, [this] { tx_done(); });
  changed();
}

void Uart::tx_done() {
  tx_event_ = CoreLink::kNoEvent;
  deliver(shifting_);
  tx_kick(true);
  changed();
  start_run();
}

void Uart::set_tx_sinks(std::function<void(uint8_t)> sink, std::function<void(const uint8_t *, size_t)> run_sink,
                        std::function<size_t()> quiet) {
  end_run();
  tx_sink_ = std::move(sink);
  run_sink_ = std::move(run_sink);
  run_quiet_ = std::move(quiet);
}

// A steady run: the shifter busy, the next bytes in the FIFO and, when the
// DMA feeds it, the FIFO full and topped up by one at every byte's end.
// Nothing but the run's own pace moves it until something touches the
// port, so it is played as one look at the moment the DMA moves its last
// item (its done interrupt is due then), one where the peer may act on what
// it heard, and one at the run's end.
void Uart::start_run() {
  if (!run_sink_ || run_ || tx_event_ == CoreLink::kNoEvent || !routed(wiring_.tx_routed)) return;
  if (peer_off_rate(line_baud())) return;  // each byte is sampled on its own
  if ((mcr_ & SIWX917_UART_MCR_AFCE) && !cts_asserted()) return;
  const std::optional<size_t> fed = dma_items();
  if (!fed) return;
  if (*fed > 0 ? tx_.size() < depth() : tx_.empty()) return;
  core_.cancel(tx_event_);
  tx_event_ = CoreLink::kNoEvent;
  run_ = true;
  schedule_look(*fed);
}

std::optional<size_t> Uart::dma_items() const {
  return wiring_.dma_tx_items ? wiring_.dma_tx_items() : std::optional<size_t>(0);
}

void Uart::schedule_look(size_t fed) {
  const uint64_t frame = frame_ns();
  size_t last = fed > 0 ? fed - 1 : tx_.size();  // byte ends after the shifter's
  if (run_quiet_) last = std::min(last, std::max<size_t>(run_quiet_(), 1) - 1);
  tx_event_ = core_.schedule_at(shift_end_ns_ + last * frame, [this] { look(); });
}

void Uart::look() {
  tx_event_ = CoreLink::kNoEvent;
  catch_up();
  if (!run_) return;
  const std::optional<size_t> fed = dma_items();
  if (fed && !tx_.empty()) {
    schedule_look(*fed);
    return;
  }
  run_ = false;
  tx_event_ = core_.schedule_at(shift_end_ns_, [this] { tx_done(); });
}

// Plays every byte end of the run up to now: the bytes that have left go to
// the run sink, the DMA's items to the FIFO, the next byte to the shifter.
void Uart::catch_up() {
  if (!run_ || catching_up_) return;
  const uint64_t now = core_.now_ns();
  if (now < shift_end_ns_) return;
  catching_up_ = true;
  const uint64_t frame = frame_ns();
  const size_t fed = dma_items().value_or(0);
  const size_t total = 1 + tx_.size() + fed;
  const size_t ends = static_cast<size_t>(std::min<uint64_t>((now - shift_end_ns_) / frame + 1, total));
  const size_t taken = std::min(fed, ends);
  if (taken > 0) {
    run_scratch_.resize(taken);
    wiring_.dma_tx_take(run_scratch_.data(), taken);
    tx_.insert(tx_.end(), run_scratch_.begin(), run_scratch_.end());
  }
  run_scratch_.clear();
  run_scratch_.push_back(shifting_);
  run_scratch_.insert(run_scratch_.end(), tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(ends - 1));
  tx_.erase(tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(ends - 1));
  if (ends < total) {
    shifting_ = tx_.front();
    tx_.pop_front();
    shift_end_ns_ += ends * frame;
  } else {  // the line is idle
    run_ = false;
    if (tx_event_ != CoreLink::kNoEvent) core_.cancel(tx_event_);
    tx_event_ = CoreLink::kNoEvent;
  }
  catching_up_ = false;
  run_sink_(run_scratch_.data(), run_scratch_.size());
  changed();
}

// Back to one event a byte, from now on.
void Uart::end_run() {
  catch_up();
  if (!run_) return;
  core_.cancel(tx_event_);
  run_ = false;
  tx_event_ = core_.schedule_at(shift_end_ns_, [this] { tx_done(); });
}

// A peer at another rate hears what its receiver samples of the byte.
void Uart::deliver(uint8_t byte) {
  if (!tx_sink_ || !routed(wiring_.tx_routed)) return;
  const double port = line_baud();
  if (!peer_off_rate(port)) {
    tx_sink_(byte);
    return;
  }
  ReceivedChar heard[kMaxCharsPerFrame];
  const size_t n = receive_at_another_rate(byte, char_format(), port, kPeerFormat, peer_baud_, heard);
  for (size_t i = 0; i < n; ++i) tx_sink_(heard[i].byte);
}

void Uart::drain_after_halt() {
  end_run();
  if (!routed(wiring_.tx_routed)) return;
  if (tx_event_ != CoreLink::kNoEvent) {
    core_.cancel(tx_event_);
    tx_event_ = CoreLink::kNoEvent;
    deliver(shifting_);
  }
  for (uint8_t byte : tx_) deliver(byte);
  tx_.clear();
}

// A byte that follows the one before at once starts at that byte's end, on
// the peer's own clock, however late the core gets to the event.
void Uart::peer_kick() {
  if (peer_event_ != CoreLink::kNoEvent || peer_queue_.empty()) return;
  if (peer_flow_ && !rts()) return;
  uint64_t ns = peer_frame_ns();
  if (ns == 0) return;
  peer_end_ns_ = (peer_continuing_ ? peer_end_ns_ : core_.now_ns()) + ns;
  peer_event_ = core_.schedule_at(peer_end_ns_, [this] { peer_arrive(); });
}

void Uart::peer_arrive() {
  peer_event_ = CoreLink::kNoEvent;
  peer_continuing_ = true;  // the peer may start its next byte right now
  uint8_t b = peer_queue_.front();
  peer_queue_.pop_front();
  double port = line_baud();
  if (port > 0.0 && routed(wiring_.rx_routed)) {  // a stopped or unconnected receiver loses the byte
    if (!peer_off_rate(port)) {
      receive(b, false);
    } else {
      ReceivedChar got[kMaxCharsPerFrame];
      const size_t n = receive_at_another_rate(b, kPeerFormat, peer_baud_, char_format(), port, got);
      for (size_t i = 0; i < n; ++i) receive(got[i].byte, got[i].framing_error);
    }
    changed();
  }
  peer_kick();
  peer_continuing_ = false;
  start_rx_run();
}

// A steady run: the peer's bytes back to back, each drained by the DMA the
// moment it arrives, so the FIFO stays empty, RTS and the interrupts stay
// as they are, and only the DMA's count and memory move. The run plays
// every byte but the last of the DMA's items and of the peer's queue; that
// one arrives as an event of its own, scheduled a byte ahead as byte by byte,
// so it meets the peer's own events and the DMA's done interrupt in the
// same order and at the same instant.
void Uart::start_rx_run() {
  if (!rx_runs_ || rx_run_ || peer_event_ == CoreLink::kNoEvent || !wiring_.dma_rx_items) return;
  if (!wiring_.regs_clocked() || !routed(wiring_.rx_routed) || !rx_.empty()) return;
  const double port = line_baud();
  if (port <= 0.0 || peer_off_rate(port)) return;
  if (rx_run_limit() < 2) return;
  core_.cancel(peer_event_);
  rx_run_ = true;
  schedule_rx_look();
}

size_t Uart::rx_run_limit() const {
  const size_t items = wiring_.dma_rx_items ? wiring_.dma_rx_items().value_or(0) : 0;
  const size_t limit = std::min(items, peer_queue_.size());
  return limit > 0 ? limit - 1 : 0;
}

size_t Uart::rx_arrived_by(uint64_t now) const {
  if (now < peer_end_ns_) return 0;
  return static_cast<size_t>(std::min<uint64_t>((now - peer_end_ns_) / peer_frame_ns() + 1, rx_run_limit()));
}

// The look comes a nanosecond after the run's last arrival, so that it
// never plays an arrival ahead of the events due at that very instant,
// which byte by byte come first (the peer's, scheduled a frame or more
// ahead) or see it as arrived anyway (the firmware's, after the due events).
void Uart::schedule_rx_look() {
  const size_t limit = rx_run_limit();
  const uint64_t at = peer_end_ns_ + (limit > 0 ? limit - 1 : 0) * peer_frame_ns() + 1;
  peer_event_ = core_.schedule_at(at, [this] { rx_look(); });
}

void Uart::rx_look() {
  peer_event_ = CoreLink::kNoEvent;
  catch_up_rx();
  if (rx_run_) schedule_rx_look();
}

// Plays every arrival of the run up to now (without one due at this very
// instant for the peer, whose own events come before it byte by byte): the
// bytes go into the DMA's memory as its requests would have moved them, and
// the next byte is on the wire. With only the last byte left, it arrives as
// an event of its own.
void Uart::catch_up_rx(bool arriving_now) {
  if (!rx_run_ || rx_catching_up_) return;
  const uint64_t now = core_.now_ns();
  if (!arriving_now && now == 0) return;
  const size_t arrived = rx_arrived_by(arriving_now ? now : now - 1);
  if (arrived == 0) return;
  rx_catching_up_ = true;
  rx_scratch_.assign(peer_queue_.begin(), peer_queue_.begin() + static_cast<std::ptrdiff_t>(arrived));
  peer_queue_.erase(peer_queue_.begin(), peer_queue_.begin() + static_cast<std::ptrdiff_t>(arrived));
  wiring_.dma_rx_put(rx_scratch_.data(), arrived);
  peer_end_ns_ += arrived * peer_frame_ns();
  if (rx_run_limit() == 0) {
    rx_run_ = false;
    if (peer_event_ != CoreLink::kNoEvent) core_.cancel(peer_event_);
    peer_event_ = core_.schedule_at(peer_end_ns_, [this] { peer_arrive(); });
  }
  rx_catching_up_ = false;
  changed();
}

// Back to one event a byte, from now on.
void Uart::end_rx_run() {
  catch_up_rx();
  if (!rx_run_) return;
  core_.cancel(peer_event_);
  rx_run_ = false;
  peer_event_ = core_.schedule_at(peer_end_ns_, [this] { peer_arrive(); });
}

void Uart::receive(uint8_t byte, bool framing_error) {
  if (rx_.size() >= depth()) {
    lsr_errors_ |= SIWX917_UART_LSR_OE;
    return;
  }
  rx_.push_back(byte);
  if (framing_error) lsr_errors_ |= SIWX917_UART_LSR_FE;
}

void Uart::changed() {
  const bool rts_routed = routed(wiring_.rts_routed);
  const bool r = port_rts() && rts_routed;
  if (r != last_rts_ || rts_routed != last_rts_routed_) {
    const bool moved = r != last_rts_;
    last_rts_ = r;
    last_rts_routed_ = rts_routed;
    if (wiring_.rts_pad) wiring_.rts_pad(rts_routed, r);
    if (moved && rts_listener_) rts_listener_(r);
    if (moved && r) peer_kick();
  }
  uint32_t id = iir_value() & SIWX917_UART_IIR_ID_Msk;
  if (id != SIWX917_UART_IIR_ID_NONE && last_iir_id_ == SIWX917_UART_IIR_ID_NONE) core_.raise_irq(wiring_.irq);
  last_iir_id_ = id;
  if (dma_listener_) dma_listener_();
}

}  // namespace vchip::siwx917
