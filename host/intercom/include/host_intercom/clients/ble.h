// Typed client of channel 5: the BLE service's system frames (bring the
// radio up and down, status, forget the bond, rename) and service frames
// (the host's GATT values and the central's writes), with the host's copy of
// the four mirrored services.
//
// Every frame is a 14-byte header, little-endian, then `data_size` bytes:
//   0 result (1 success)  1 command  2-3 service index  4-7 sequence number
//   8 source (1 system, 2 service)  9 frame type (1 request, 2 response)
//   10-13 data size
// A whole frame is at most 1004 bytes. A service frame's data is a u32
// record count, then records of a 9-byte header (u16 characteristic index,
// u16 value size, u8 frame type, u32 sequence number) and the value.
//
// Each characteristic keeps a sequence number on both sides: a host value
// carries it and the device's acknowledgement returns it; a central's
// write carries the device's and the host confirms it with the same
// number. Both sides then count one up.
//
// Everything here is thread-safe except Mirror and Client, which belong to
// one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::ble {

inline constexpr uint8_t kChannel = 5;
inline constexpr size_t kHeaderSize = 14;
inline constexpr size_t kMaxFrameSize = 1004;
inline constexpr size_t kRecordHeaderSize = 9;
inline constexpr size_t kStateSize = 19;
inline constexpr size_t kServiceCount = 4;

enum class Source : uint8_t { Unknown = 0, System = 1, Service = 2 };
enum class FrameType : uint8_t { Unknown = 0, Request = 1, Response = 2 };

enum class SystemCommand : uint8_t {
  Unknown = 0,
  Init = 1,
  Deinit = 2,
  Enable = 3,
  Disable = 4,
  GetStatus = 5,
  SetStatus = 6,
  ForgetPairing = 7,
  SetDeviceName = 8,
};

enum class ServiceCommand : uint8_t { Init = 1, Deinit = 2, Run = 3, Update = 4 };

enum class Service : uint16_t { DeviceInfo = 0, Battery = 1, NordicUart = 2, Hm10Uart = 3 };

enum class Status : uint8_t {
  Reset = 0,
  Initialization = 1,
  Ready = 2,
  Advertising = 3,
  Connectable = 4,
  Connected = 5,
  Error = 6,
};

struct Header {
  bool result = true;
  uint8_t command = 0;
  uint16_t service_index = 0;
  uint32_t num = 0;
  Source source = Source::Unknown;
  FrameType frame_type = FrameType::Unknown;
  uint32_t data_size = 0;  // encode() writes data.size() here
  bool operator==(const Header &) const = default;
};

struct Frame {
  Header header;
  std::vector<uint8_t> data;
  bool operator==(const Frame &) const = default;
};

// The frame's bytes; data_size is the data's size.
std::vector<uint8_t> encode(const Frame &frame);
// None for fewer than 14 bytes or a data size that passes the payload;
// bytes after the data are ignored.
std::optional<Frame> decode(std::span<const uint8_t> payload);

struct Record {
  uint16_t index = 0;
  FrameType type = FrameType::Request;
  uint32_t seq = 0;
  std::vector<uint8_t> value;
  bool operator==(const Record &) const = default;
};
std::vector<uint8_t> encode_records(const std::vector<Record> &records);
// None when a record passes the data's end or the count does not match.
std::optional<std::vector<Record>> decode_records(std::span<const uint8_t> data);

struct State {
  Status status = Status::Reset;
  std::string central;  // "AA:BB:CC:DD:EE:FF", empty when none
  bool operator==(const State &) const = default;
};
std::optional<State> decode_state(std::span<const uint8_t> data);

// A system request: source System, type Request, result 1, num 0.
Frame system_request(SystemCommand command, std::vector<uint8_t> data = {});
// SetDeviceName with the name's bytes, no terminating zero.
Frame rename_request(std::string_view name);

const char *status_name(Status status);
const char *command_name(SystemCommand command);

// The four services' characteristics as the device defines them.
struct CharacteristicInfo {
  const char *name;
  uint8_t max_size;     // the most a value may hold
  bool central_writes;  // the central may write it
};
std::span<const CharacteristicInfo> characteristics(Service service);
const char *service_name(Service service);
// "battery", "nordic", "hm10", "info" (and the full names), for a person.
std::optional<Service> service_from_word(std::string_view word);

// The host's copy of the mirrored services.
class Mirror {
 public:
  struct Value {
    std::vector<uint8_t> bytes;
    uint32_t seq = 0;      // the next sequence number both sides expect
    bool pending = false;  // sent, not yet acknowledged
  };
  // A write of the central that reached the host.
  struct Written {
    Service service;
    uint16_t index;
    std::vector<uint8_t> value;
  };
  struct Outcome {
    std::vector<Written> written;
    std::optional<Frame> reply;  // a confirmation to send back
    std::optional<State> state;  // a status the device reported
    bool service_ready = false;  // the device acknowledged a service Init
  };

  Mirror();

  // The service Init frame: Request records for the given values (the
  // rest keep their zero-filled start).
  Frame init_frame(Service service, const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &values);
  // An Update frame with one new value; none for an index the service
  // lacks or a value of 0 bytes or more than the characteristic holds.
  std::optional<Frame> update_frame(Service service, uint16_t index, std::vector<uint8_t> value);
  // Handles a frame from the device: acknowledgements move the sequence
  // numbers on; a central's write is kept and confirmed; system answers
  // and status reports update the state.
  Outcome on_device_frame(const Frame &frame);

  const Value &value(Service service, uint16_t index) const;
  const State &state() const { return state_; }
  bool ready(Service service) const { return ready_[static_cast<size_t>(service)]; }

 private:
  uint32_t next_num(Service service) { return num_[static_cast<size_t>(service)]++; }
  std::array<std::vector<Value>, kServiceCount> values_;
  std::array<uint32_t, kServiceCount> num_{};
  std::array<bool, kServiceCount> ready_{};
  State state_;
};

// Sends frames over an engine. Not thread-safe (one engine, one thread).
class Client {
 public:
  explicit Client(Engine &engine) : engine_(engine) {}
  // True once the device has opened channel 5 and the link is up.
  bool ready() const;
  // Queues the frame; false when the link cannot carry it yet.
  bool send(const Frame &frame);

 private:
  Engine &engine_;
};

// One line for a person: "status Connected, central 11:22:33:44:55:66",
// "central wrote Uart Rx (5 bytes): hello", "Enable answered: Advertising".
std::string describe(const Frame &frame);
// The frame on channel 5 carried by an event, if it is one.
std::optional<Frame> from_event(const Event &event);

}  // namespace host_intercom::ble
