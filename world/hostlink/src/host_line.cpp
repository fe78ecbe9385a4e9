#include "world_hostlink/host_line.h"

#include <array>

namespace world::hostlink {

using vchip::siwx917::CoreLink;

HostLine::HostLine(vchip::siwx917::UartLine &line, CoreLink &core, host_intercom::VirtualTimeHost &host,
                   uint32_t baud)
    : line_(line), core_(core), host_(host), frame_ns_((kBitsPerByte * 1000000000ull + baud / 2) / baud) {
  line_.set_peer_baud(baud);
  line_.set_peer_flow_control(true);
  line_.set_tx_sink([this](uint8_t byte) { device_byte(byte); });
  line_.set_rts_listener([this](bool) { device_rts_moved(); });
  line_.set_cts(host_.rts_asserted());
  start_event_ = core_.schedule_at(core_.now_ns(), [this] { start(); });
}

HostLine::~HostLine() {
  line_.set_tx_sink(nullptr);
  line_.set_rts_listener(nullptr);
  line_.release_cts();  // unplugged
  for (EventId id : {start_event_, settle_event_, pump_event_, wake_event_}) {
    if (id != CoreLink::kNoEvent) core_.cancel(id);
  }
}

host_intercom::Time HostLine::host_now() const { return host_intercom::Time(core_.now_ns() / 1000); }

void HostLine::host_changed() { after_host_call(); }

void HostLine::start() {
  start_event_ = CoreLink::kNoEvent;
  host_.advance(host_now());
  told_device_rts_ = line_.rts();
  if (told_device_rts_) host_.device_rts_changed(true, host_now());
  after_host_call();
}

void HostLine::device_byte(uint8_t byte) {
  ++bytes_to_host_;
  host_.receive(std::span<const uint8_t>(&byte, 1), host_now());
  after_host_call();
}

void HostLine::hear_runs_at_once() {
  line_.set_tx_sinks([this](uint8_t byte) { device_byte(byte); },
                     [this](const uint8_t *bytes, size_t size) { device_run(bytes, size); },
                     [this] { return host_.quiet_input(); });
  line_.set_rx_runs(true);
}

void HostLine::device_run(const uint8_t *bytes, size_t size) {
  bytes_to_host_ += size;
  host_.receive(std::span<const uint8_t>(bytes, size), host_now());
  after_host_call();
}

// The UART's RTS can drop and rise again within one instant (a byte arrives
// and DMA takes it at once); the host only hears the level it settles at.
void HostLine::device_rts_moved() {
  if (settle_event_ == CoreLink::kNoEvent) {
    settle_event_ = core_.schedule_at(core_.now_ns(), [this] { settle_device_rts(); });
  }
}

void HostLine::settle_device_rts() {
  settle_event_ = CoreLink::kNoEvent;
  const bool rts = line_.rts();
  if (rts == told_device_rts_) return;
  told_device_rts_ = rts;
  host_.device_rts_changed(rts, host_now());
  after_host_call();
}

void HostLine::wake() {
  wake_event_ = CoreLink::kNoEvent;
  host_.advance(host_now());
  after_host_call();
}

void HostLine::after_host_call() {
  line_.set_cts(host_.rts_asserted());
  pump();
  line_.set_cts(host_.rts_asserted());
  schedule_wakeup();
}

// Tops the host's FIFO up from the host. While the host may have more, looks
// again when one byte is left in the FIFO, so the wire never idles between
// the host's bytes.
void HostLine::pump() {
  if (in_pump_) return;
  in_pump_ = true;
  const size_t pending = line_.peer_pending();
  bool more = false;
  if (pending < kHostFifo) {
    std::array<uint8_t, kHostFifo> buffer;
    const size_t want = kHostFifo - pending;
    const size_t n = host_.transmit(std::span<uint8_t>(buffer.data(), want), host_now());
    if (n > 0) {
      line_.peer_send(buffer.data(), n);
      bytes_to_device_ += n;
    }
    more = n == want;
  } else {
    more = true;  // the FIFO is full; the host has not been asked
  }
  in_pump_ = false;
  if (!more || !line_.rts()) return;  // the RTS listener pumps again
  const size_t queued = line_.peer_pending();
  schedule_pump(core_.now_ns() + frame_ns_ * (queued > 1 ? queued - 1 : 1));
}

void HostLine::schedule_pump(uint64_t at_ns) {
  if (pump_event_ != CoreLink::kNoEvent) {
    if (pump_at_ns_ <= at_ns) return;
    core_.cancel(pump_event_);
  }
  pump_at_ns_ = at_ns;
  pump_event_ = core_.schedule_at(at_ns, [this] {
    pump_event_ = CoreLink::kNoEvent;
    after_host_call();
  });
}

void HostLine::schedule_wakeup() {
  const std::optional<host_intercom::Time> wakeup = host_.next_wakeup();
  if (!wakeup) {
    if (wake_event_ != CoreLink::kNoEvent) core_.cancel(wake_event_);
    wake_event_ = CoreLink::kNoEvent;
    return;
  }
  // A wake-up that is already due runs a microsecond on, never in a loop at
  // the same instant.
  const uint64_t now = core_.now_ns();
  uint64_t at = static_cast<uint64_t>(wakeup->count()) * 1000;
  if (at <= now) at = now + 1000;
  if (wake_event_ != CoreLink::kNoEvent) {
    if (wake_at_ns_ == at) return;
    core_.cancel(wake_event_);
  }
  wake_at_ns_ = at;
  wake_event_ = core_.schedule_at(at, [this] { wake(); });
}

}  // namespace world::hostlink
