// The device around the Matter service for its end-to-end tests and
// benchmark: the services fixture's host link and provisioned chip, "wifi"
// as a pubsub the body publishes on, storage behind it, "network" as the
// network hook leaves it, then the link, the status lights and
// "MatterSrv"; helpers for channel-8 frames as the host sends and sees
// them. Inside a run, call from the body's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include "services_fixture.h"
#include "vuno/pubsub.h"

namespace matter_device {

using services_test::Bytes;

constexpr uint8_t kChannel = 8;
constexpr uint32_t kPasscode = 20202021;
constexpr uint16_t kDiscriminator = 3840;
// The declaration the host's Initialization frame carries by default.
extern const Bytes kDeclaration;

// A 538-byte frame of `type` with `payload` from byte 2.
Bytes frame(uint8_t type, std::initializer_list<uint8_t> payload = {});
// An Initialization frame; `length_field` overrides the length at 536.
Bytes initialization(const Bytes &declaration = kDeclaration, uint16_t length_field = 0xFFFF);

// The frames of one type among `all`, in order.
std::vector<Bytes> frames_of(const std::vector<Bytes> &all, uint8_t type);
// Inside a run: how many of `type` the host has received, waiting for a
// count, the byte at 2 of the last one.
size_t count_of(uint8_t type);
bool wait_for(uint8_t type, size_t count, uint32_t limit_ms = 10000);
uint8_t last_byte_of(uint8_t type);
// The host's Commission: the window opens and the codes come back.
void open_window();
// The PBKDF2 iterations of the verifiers an administrator's window carries.
constexpr uint32_t kVerifierIterations = 1000;
// The serialized SPAKE2+ verifier (w0 then L) for `passcode` and `salt`
// at kVerifierIterations, as OpenCommissioningWindow carries it; empty,
// with a failed check, when it cannot be made. Thread-safe; not
// interrupt-safe.
Bytes passcode_verifier(uint32_t passcode, const Bytes &salt);
// How often `text` appears in what the firmware logged so far.
size_t logged(const char *text);
// Whether the device has opened channel 8 (just before its wait).
bool device_opened_channel();
// The record "wifi" of the running device.
VunoPubSub *wifi();

struct Boot {
  services_test::Setup setup;
  bool send_initialization = true;  // and wait for BackendReady
};
services_test::Outcome run_device(const std::function<void()> &body, Boot boot);

// What one boot left: the host's channel-8 frames, the log, whether it
// halted, whether a check inside the boot failed, the boot count and
// unique id it found, and the flash afterwards.
struct BootResult {
  std::vector<Bytes> frames;
  std::string log;
  bool halted = true;
  bool failed = true;
  uint32_t boot_count = 0;
  std::string unique_id;
  Bytes flash;
};

// Runs one boot in a child process (on `image` when given) and returns
// what it left. A check that fails inside the boot (its message printed by
// the child) fails the test: the child's exit status carries it back. The
// stack's objects live once per process, as on the device, so boots that
// share a flash image each need a process of their own. Call from the
// test's thread, outside a run.
BootResult boot_in_child(const services_test::TestDir &dir, Boot boot, const Bytes &image,
                         const std::function<void()> &body);

}  // namespace matter_device
