// Typed client of channel 8, the Matter service. Every frame, both ways,
// is 538 bytes: byte 0 the type, byte 1 padding, then the type's payload,
// zero-filled.
//
//   host to device:
//     0 Initialization  hardware version number (2), its text (3..22,
//                       NUL-terminated), the certification declaration
//                       (24..535) and its length (536, u16 LE, at most 512)
//     2 SwitchState     state (2): 0 unknown, 1 off, 2 on
//     3 StartupMode     mode (2): 0 off, 1 on, 2 toggle, 3 last state
//     4 Reset           factory reset of the Matter node
//     5 Commission      open the commissioning window, answer the codes
//   device to host:
//     1 BackendReady, 2 SwitchState, 6 PairingCodes (success at 2, the QR
//     text at 3..258, the manual code at 259..285), 7 CommissionStatus
//     (2: 0 never started, 1 started, 2 complete, 3 failed),
//     8 FabricCountUpdate (count at 2)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::matter {

inline constexpr uint8_t kChannel = 8;
inline constexpr size_t kFrameSize = 538;
inline constexpr size_t kMaxDeclarationSize = 512;
inline constexpr size_t kMaxHardwareVersionText = 19;

enum class FrameType : uint8_t {
  Initialization = 0,
  BackendReady = 1,
  SwitchState = 2,
  SwitchStartupMode = 3,
  Reset = 4,
  Commission = 5,
  PairingCodes = 6,
  CommissionStatus = 7,
  FabricCountUpdate = 8,
};
enum class SwitchState : uint8_t { Unknown = 0, Off = 1, On = 2 };
enum class StartupMode : uint8_t { Off = 0, On = 1, Toggle = 2, Last = 3 };
enum class CommissioningStatus : uint8_t { NeverStarted = 0, Started = 1, Complete = 2, Failed = 3 };

using Frame = std::vector<uint8_t>;

// Host frames. None for a declaration over 512 bytes or a version text
// over 19 characters. Thread-safe.
std::optional<Frame> initialization(uint8_t hardware_version, const std::string &hardware_version_text,
                                    std::span<const uint8_t> declaration);
Frame switch_state(SwitchState state);
// The certification declaration a test host sends when it has none of its
// own: the header of a CMS SignedData structure only, signed by no one (no
// certification body has certified a virtual device). The world's
// controller reads the attested declaration but does not check it.
// Thread-safe.
const std::vector<uint8_t> &test_declaration();
Frame startup_mode(StartupMode mode);
Frame reset();
Frame commission();

struct BackendReady {};
struct SwitchStateReport {
  SwitchState state = SwitchState::Unknown;
};
struct PairingCodes {
  bool success = false;
  std::string qr_code;
  std::string manual_code;
};
struct CommissionStatus {
  CommissioningStatus status = CommissioningStatus::NeverStarted;
};
struct FabricCount {
  uint8_t count = 0;
};
using Message = std::variant<BackendReady, SwitchStateReport, PairingCodes, CommissionStatus, FabricCount>;

// A device frame; none for another size, a host frame's type or a text
// field without its NUL. Thread-safe.
std::optional<Message> decode(std::span<const uint8_t> payload);
// The message of an engine event on channel 8, if it carries one.
std::optional<Message> from_event(const Event &event);
// One line for a person. Thread-safe.
std::string describe(const Message &message);

// The state the device last reported. Not thread-safe.
class Client {
 public:
  explicit Client(Engine &engine) : engine_(engine) {}
  // True once the device has opened channel 8 and the link is up.
  bool ready() const;
  // Queues a frame; false when the link cannot carry it yet.
  bool send(const Frame &frame);
  // Takes one engine event; returns the message it carried, if any.
  std::optional<Message> on_event(const Event &event);

  bool backend_ready() const { return backend_ready_; }
  std::optional<SwitchState> switch_state() const { return switch_state_; }
  std::optional<uint8_t> fabric_count() const { return fabric_count_; }
  std::optional<CommissioningStatus> commissioning_status() const { return commissioning_status_; }
  const std::optional<PairingCodes> &pairing_codes() const { return pairing_codes_; }

 private:
  Engine &engine_;
  bool backend_ready_ = false;
  std::optional<SwitchState> switch_state_;
  std::optional<uint8_t> fabric_count_;
  std::optional<CommissioningStatus> commissioning_status_;
  std::optional<PairingCodes> pairing_codes_;
};

}  // namespace host_intercom::matter
