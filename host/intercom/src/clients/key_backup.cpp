/*
 * Saves, restores or wipes the device's storage area over one channel, one operation at a time. A
 * start method sends the first command, each reply reaches on_event, which checks it and takes the
 * next step, and tick() fails the operation when a reply is late. attach() sets up the channel,
 * and the caller must pass on events and call tick() by deadline(). The outcome stays Pending
 * until finish() or fail() ends the operation.
 */
#include "host_intercom/clients/key_backup.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "wire.h"

namespace host_intercom::key_backup {
namespace {

// Three 4-byte fields: cmd at 0, address at 4, data_size at 8; the data follows at 12.
constexpr size_t kHeadSize = 12;

Event command(Cmd cmd) {
  Event e;
  e.cmd = static_cast<uint32_t>(cmd);
  return e;
}

}  // namespace

// The result always has kEventSize bytes: short data is padded with zeros, long data is cut at
// kDataSize. data_size is written as given, not taken from the data.
std::vector<uint8_t> encode(const Event &event) {
  std::vector<uint8_t> out(kEventSize, 0);
  clients::put_le(out, 0, event.cmd, 4);
  clients::put_le(out, 4, event.address, 4);
  clients::put_le(out, 8, event.data_size, 4);
  std::copy_n(event.data.begin(), std::min(event.data.size(), kDataSize), out.begin() + kHeadSize);
  return out;
}

// `data` gets all the bytes after the head, whatever data_size says, so callers must check that
// field themselves.
std::optional<Event> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kEventSize) return std::nullopt;
  Event e;
  e.cmd = clients::get_le(payload, 0, 4);
  e.address = clients::get_le(payload, 4, 4);
  e.data_size = clients::get_le(payload, 8, 4);
  e.data.assign(payload.begin() + kHeadSize, payload.end());
  return e;
}

void Client::attach(host_intercom::Engine &engine) {
  engine.announce(kChannel);
  engine.records().set_record_size(kChannel, kEventSize);
}

bool Client::begin(host_intercom::Engine &engine, Op op, const Event &first, host_intercom::Time now) {
  if (outcome_ == Outcome::Pending) return false;
  // Nothing is changed before the engine takes the message, so a refused send leaves the last
  // outcome and error in place.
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
  // begin() checks this too, but only after image_ would have been cleared, which would lose the
  // bytes of a running save.
  if (outcome_ == Outcome::Pending) return false;
  image_.clear();
  return begin(engine, Op::Save, command(Cmd::Read), now);
}

bool Client::start_restore(host_intercom::Engine &engine, std::span<const uint8_t> image, host_intercom::Time now) {
  // The exact size matters because send_next_write slices the image without checking its bounds.
  if (outcome_ == Outcome::Pending || image.size() != kAreaSize) return false;
  image_.assign(image.begin(), image.end());
  return begin(engine, Op::Restore, command(Cmd::UserDataWipe), now);
}

bool Client::start_wipe(host_intercom::Engine &engine, host_intercom::Time now) {
  return begin(engine, Op::Wipe, command(Cmd::UserDataWipe), now);
}

// With op_ at None, on_event ignores replies that come in late, so they can't alter the outcome.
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

// writes_done_ must be below kPackets. It also gives the offset: after two finished writes the
// next starts at 2 * kDataSize, in the image and on the device.
bool Client::send_next_write(host_intercom::Engine &engine) {
  Event e = command(Cmd::Write);
  e.address = static_cast<uint32_t>(writes_done_ * kDataSize);
  e.data_size = kDataSize;
  e.data.assign(image_.begin() + e.address, image_.begin() + e.address + kDataSize);
  return engine.send(kChannel, encode(e));
}

Client::Outcome Client::on_event(host_intercom::Engine &engine, const host_intercom::Event &event,
                                 host_intercom::Time now) {
  // A link that fails after the operation has ended doesn't turn Done into Failed.
  if (std::holds_alternative<host_intercom::event::LinkFailed>(event) && op_ != Op::None) {
    return fail("the link failed");
  }
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload || op_ == Op::None) return outcome_;
  const std::optional<Event> reply = decode(*payload);
  if (!reply) return fail("a reply of " + std::to_string(payload->size()) + " bytes");
  // Each reply renews the deadline, so the timeout limits the gap between replies and not the
  // whole transfer.
  deadline_ = now + kReplyTimeout;
  const auto cmd = static_cast<Cmd>(reply->cmd);
  switch (op_) {
    case Op::Save:
      // The first reply must be Ask; the Read packets after it are appended in order of arrival.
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
      // The first Ask answers the wipe and counts no write. With two packets, the first Ask sends
      // write 0, the second makes the count 1 and sends write 1, and the third makes it 2 and
      // finishes.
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
