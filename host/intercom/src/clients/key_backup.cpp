#include "host_intercom/clients/key_backup.h"

#include <algorithm>
#include <cstdio>
#include <variant>

namespace host_intercom::key_backup {
namespace {

constexpr size_t kHeadSize = 12;

void put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(std::span<const uint8_t> in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return v;
}

std::optional<std::span<const uint8_t>> payload_of(const host_intercom::Event &event) {
  if (const auto *r = std::get_if<host_intercom::event::RecordReceived>(&event)) {
    if (r->channel == kChannel) return std::span<const uint8_t>(r->record);
  } else if (const auto *f = std::get_if<host_intercom::event::FrameReceived>(&event)) {
    if (f->channel == kChannel) return std::span<const uint8_t>(f->payload);
  }
  return std::nullopt;
}

Event command(Cmd cmd) {
  Event e;
  e.cmd = static_cast<uint32_t>(cmd);
  return e;
}

}  // namespace

std::vector<uint8_t> encode(const Event &event) {
  std::vector<uint8_t> out(kEventSize, 0);
  put32(out, 0, event.cmd);
  put32(out, 4, event.address);
  put32(out, 8, event.data_size);
  std::copy_n(event.data.begin(), std::min(event.data.size(), kDataSize), out.begin() + kHeadSize);
  return out;
}

std::optional<Event> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kEventSize) return std::nullopt;
  Event e;
  e.cmd = get32(payload, 0);
  e.address = get32(payload, 4);
  e.data_size = get32(payload, 8);
  e.data.assign(payload.begin() + kHeadSize, payload.end());
  return e;
}

void Client::attach(host_intercom::Engine &engine) {
  engine.announce(kChannel);
  engine.records().set_record_size(kChannel, kEventSize);
}

bool Client::begin(host_intercom::Engine &engine, Op op, const Event &first, host_intercom::Time now) {
  if (outcome_ == Outcome::Pending) return false;
  if (!engine.send(kChannel, encode(first))) return false;
  op_ = op;
  outcome_ = Outcome::Pending;
  acknowledged_ = false;
  writes_done_ = 0;
  error_.clear();
  deadline_ = now + kReplyTimeout;
  return true;
}

bool Client::start_save(host_intercom::Engine &engine, host_intercom::Time now) {
  if (outcome_ == Outcome::Pending) return false;
  image_.clear();
  return begin(engine, Op::Save, command(Cmd::Read), now);
}

bool Client::start_restore(host_intercom::Engine &engine, std::span<const uint8_t> image, host_intercom::Time now) {
  if (outcome_ == Outcome::Pending || image.size() != kAreaSize) return false;
  image_.assign(image.begin(), image.end());
  return begin(engine, Op::Restore, command(Cmd::UserDataWipe), now);
}

bool Client::start_wipe(host_intercom::Engine &engine, host_intercom::Time now) {
  return begin(engine, Op::Wipe, command(Cmd::UserDataWipe), now);
}

Client::Outcome Client::fail(std::string why) {
  error_ = std::move(why);
  op_ = Op::None;
  deadline_.reset();
  outcome_ = Outcome::Failed;
  return outcome_;
}

Client::Outcome Client::finish() {
  op_ = Op::None;
  deadline_.reset();
  outcome_ = Outcome::Done;
  return outcome_;
}

bool Client::send_next_write(host_intercom::Engine &engine) {
  Event e = command(Cmd::Write);
  e.address = static_cast<uint32_t>(writes_done_ * kDataSize);
  e.data_size = kDataSize;
  e.data.assign(image_.begin() + e.address, image_.begin() + e.address + kDataSize);
  return engine.send(kChannel, encode(e));
}

Client::Outcome Client::on_event(host_intercom::Engine &engine, const host_intercom::Event &event,
                                 host_intercom::Time now) {
  if (std::holds_alternative<host_intercom::event::LinkFailed>(event) && op_ != Op::None) {
    return fail("the link failed");
  }
  const auto payload = payload_of(event);
  if (!payload || op_ == Op::None) return outcome_;
  const std::optional<Event> reply = decode(*payload);
  if (!reply) return fail("a reply of " + std::to_string(payload->size()) + " bytes");
  deadline_ = now + kReplyTimeout;
  const auto cmd = static_cast<Cmd>(reply->cmd);
  switch (op_) {
    case Op::Save:
      if (!acknowledged_) {
        if (cmd != Cmd::Ask) return fail("the device refused the read");
        acknowledged_ = true;
        return outcome_;
      }
      if (cmd != Cmd::Read || reply->data_size != kDataSize) return fail("an unexpected packet in the read");
      image_.insert(image_.end(), reply->data.begin(), reply->data.end());
      return image_.size() == kAreaSize ? finish() : outcome_;
    case Op::Wipe:
      return cmd == Cmd::Ask ? finish() : fail("the device refused the wipe");
    case Op::Restore:
      if (cmd != Cmd::Ask) {
        if (!acknowledged_) return fail("the device refused the wipe");
        char where[16];
        std::snprintf(where, sizeof where, "0x%04zx", writes_done_ * kDataSize);
        return fail(std::string("the device refused the write at ") + where);
      }
      if (acknowledged_) ++writes_done_;
      acknowledged_ = true;
      if (writes_done_ == kPackets) return finish();
      if (!send_next_write(engine)) return fail("the link did not take a write");
      return outcome_;
    case Op::None:
      break;
  }
  return outcome_;
}

Client::Outcome Client::tick(host_intercom::Time now) {
  if (op_ != Op::None && deadline_ && now >= *deadline_) return fail("the device did not answer");
  return outcome_;
}

std::optional<host_intercom::Time> Client::deadline() const { return deadline_; }

}  // namespace host_intercom::key_backup
