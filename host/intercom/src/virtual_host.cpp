/*
 * Lets a caller drive an Engine with its own clock values. Each call that takes a time first
 * starts an idle engine, then does one engine step and drains the resulting events into the sink,
 * in that order; the const queries do neither.
 */
#include "host_intercom/virtual_host.h"

#include <utility>

namespace host_intercom {

EngineVirtualHost::EngineVirtualHost(Engine& engine, EventSink sink)
    : engine_(engine), sink_(std::move(sink)) {}

void EngineVirtualHost::receive(std::span<const uint8_t> bytes, Time now) {
  start_if_idle(now);
  engine_.feed(bytes, now);
  drain(now);
}

void EngineVirtualHost::device_rts_changed(bool asserted, Time now) {
  start_if_idle(now);
  engine_.set_device_rts(asserted, now);
  drain(now);
}

void EngineVirtualHost::advance(Time now) {
  start_if_idle(now);
  engine_.tick(now);
  drain(now);
}

size_t EngineVirtualHost::transmit(std::span<uint8_t> out, Time now) {
  start_if_idle(now);
  const size_t n = engine_.take_output(out, now);
  drain(now);
  return n;
}

bool EngineVirtualHost::rts_asserted() const { return engine_.rts_asserted(); }

std::optional<Time> EngineVirtualHost::next_wakeup() const { return engine_.next_deadline(); }

size_t EngineVirtualHost::quiet_input() const { return engine_.quiet_input(); }

void EngineVirtualHost::start_if_idle(Time now) {
  if (engine_.state() == LinkState::Idle) engine_.start(now);
}

void EngineVirtualHost::drain(Time now) {
  // The queue is emptied even without a sink, so that old events do not pile up in the engine.
  while (std::optional<Event> e = engine_.poll_event()) {
    if (sink_) sink_(*e, now);
  }
}

}  // namespace host_intercom
