// Host client of the device's key-backup server (channel 6): save the
// network processor's 20 KiB key area into an image, write an image back
// (a wipe, then 40 Writes of 512 bytes at ascending addresses, each
// acknowledged before the next), or wipe the area.
//
// Wire format (little-endian), both directions, 524 bytes: cmd u32,
// address u32, data_size u32, 512 data bytes.
//
// The image holds the device's private keys in the clear: whoever keeps it
// keeps the device's identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::key_backup {

inline constexpr uint8_t kChannel = 6;
inline constexpr size_t kEventSize = 524;
inline constexpr size_t kDataSize = 512;
inline constexpr size_t kAreaSize = 0x5000;
inline constexpr size_t kPackets = kAreaSize / kDataSize;  // 40

enum class Cmd : uint32_t {
  Read = 0,
  Write = 1,
  NwpInit = 2,
  NwpDeinit = 3,
  UserDataWipe = 4,
  Ask = 5,  // acknowledge
  Nack = 6,
  Error = 0xFFFFFFFF,
};

struct Event {
  uint32_t cmd = 0;  // Cmd, or any value
  uint32_t address = 0;
  uint32_t data_size = 0;
  std::vector<uint8_t> data;  // at most 512 bytes are carried
};

// The 524 bytes of an event. Thread-safe.
std::vector<uint8_t> encode(const Event &event);
// An event, or nothing when the payload is not 524 bytes. Thread-safe.
std::optional<Event> decode(std::span<const uint8_t> payload);

// One operation at a time. Not thread-safe: one thread drives the client
// with its engine.
class Client {
 public:
  enum class Outcome : uint8_t { Pending, Done, Failed };

  // Longest wait for the device's next reply before an operation fails.
  static constexpr host_intercom::Time kReplyTimeout = std::chrono::milliseconds(3000);

  // Announces channel 6 and sets its record size; before engine.start().
  static void attach(host_intercom::Engine &engine);

  // Start an operation; false (nothing sent) while one runs, for an image
  // that is not 20480 bytes, or when the engine cannot send yet.
  bool start_save(host_intercom::Engine &engine, host_intercom::Time now);
  bool start_restore(host_intercom::Engine &engine, std::span<const uint8_t> image, host_intercom::Time now);
  bool start_wipe(host_intercom::Engine &engine, host_intercom::Time now);

  // Takes one engine event (and sends the operation's next command).
  Outcome on_event(host_intercom::Engine &engine, const host_intercom::Event &event, host_intercom::Time now);
  // Fails the operation when the device has not answered in time.
  Outcome tick(host_intercom::Time now);
  // The next time tick() has something to do.
  std::optional<host_intercom::Time> deadline() const;

  Outcome outcome() const { return outcome_; }
  // After a save: the whole area.
  const std::vector<uint8_t> &image() const { return image_; }
  // After a failure: what went wrong.
  const std::string &error() const { return error_; }
  // Restore: Writes acknowledged so far.
  size_t writes_done() const { return writes_done_; }

 private:
  enum class Op : uint8_t { None, Save, Restore, Wipe };
  bool begin(host_intercom::Engine &engine, Op op, const Event &first, host_intercom::Time now);
  Outcome fail(std::string why);
  Outcome finish();
  bool send_next_write(host_intercom::Engine &engine);

  Op op_ = Op::None;
  Outcome outcome_ = Outcome::Done;
  bool acknowledged_ = false;  // save: the Ask before the packets
  std::vector<uint8_t> image_;
  size_t writes_done_ = 0;
  std::optional<host_intercom::Time> deadline_;
  std::string error_;
};

}  // namespace host_intercom::key_backup
