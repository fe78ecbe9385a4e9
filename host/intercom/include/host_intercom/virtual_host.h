// The seam between a simulated world and a host that it runs in virtual time.
//
// The world owns the clock and the wire: it calls receive() with the bytes
// the device put on the line, tells the host when the device's RTS changes,
// asks it for bytes to put on the line at the line's pace, reads its RTS, and
// calls advance() no later than next_wakeup().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "host_intercom/engine.h"

namespace host_intercom {

class VirtualTimeHost {
 public:
  virtual ~VirtualTimeHost() = default;

  // Bytes that arrived from the device at `now`. Not thread-safe.
  virtual void receive(std::span<const uint8_t> bytes, Time now) = 0;

  // The device's RTS (the host's CTS) changed at `now`. Not thread-safe.
  virtual void device_rts_changed(bool asserted, Time now) = 0;

  // Virtual time has reached `now`. Not thread-safe.
  virtual void advance(Time now) = 0;

  // Moves up to out.size() bytes that the host sends now into `out`; returns
  // the count. Not thread-safe.
  virtual size_t transmit(std::span<uint8_t> out, Time now) = 0;

  // The host's RTS line (the device's CTS): asserted lets the device send.
  // Not thread-safe.
  virtual bool rts_asserted() const = 0;

  // The latest time for the next advance(); none when only input matters.
  // Not thread-safe.
  virtual std::optional<Time> next_wakeup() const = 0;

  // How many more bytes from the device the host takes in without acting on
  // them (an event, something to send, its RTS); the last of them may make
  // it act. 1 when any byte may. A world may hand that many over together
  // at the end of the last. Not thread-safe.
  virtual size_t quiet_input() const { return 1; }
};

// A VirtualTimeHost over an Engine: every event the engine raises goes to
// `sink` right after the call that raised it, with that call's time. The
// first call starts the engine if it is idle.
class EngineVirtualHost final : public VirtualTimeHost {
 public:
  using EventSink = std::function<void(const Event&, Time)>;

  // `engine` must outlive this object. Not thread-safe.
  EngineVirtualHost(Engine& engine, EventSink sink);

  // The VirtualTimeHost calls, forwarded to the engine. Not thread-safe.
  void receive(std::span<const uint8_t> bytes, Time now) override;
  void device_rts_changed(bool asserted, Time now) override;
  void advance(Time now) override;
  size_t transmit(std::span<uint8_t> out, Time now) override;
  bool rts_asserted() const override;
  std::optional<Time> next_wakeup() const override;
  size_t quiet_input() const override;

 private:
  void start_if_idle(Time now);
  void drain(Time now);

  Engine& engine_;
  EventSink sink_;
};

}  // namespace host_intercom
