// The Matter service's two paths in the same run on the virtual chip,
// each beside its floor:
// - commissioning, from the host's Commission frame to its CommissionStatus
//   Complete (the window, PASE, attestation, CSR, the fabric, complete):
//   its virtual time against the link frames it carries; the host time the
//   device's steps took on the Matter loop against the device's crypto
//   operations measured alone (SPAKE2+ verifier, two attestation-key
//   signatures, a key pair with its CSR). Goal: the firmware's share (the
//   loop time beyond its crypto) under 20 percent of the crypto time.
// - an On/Off Toggle from the controller to the host's SwitchState frame:
//   its virtual time against one link frame time (two back-to-back
//   device frames of the same run); firmware code costs no virtual time
//   here, so the firmware's share is measured apart: the processor time
//   every firmware thread used from the invoke to the frame (the kernel's
//   run-time counters, which count the host time each context really ran,
//   in core cycles), at the core's clock. Goal: that share under one frame
//   time.
// One simulation per process: the benchmark runs once and reports
// counters; the process ends with _exit (firmware objects live for good).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "link_fixture.h"
#include "matter/app/cluster_ids.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/crypto/spake2p.h"
#include "matter/device_layer/device_attestation_credentials_provider.h"
#include "matter/device_layer/platform_manager.h"
#include "matter_device.h"
#include "matter_srv.h"
#include "siwx917_vendor_clock.h"
#include "task.h"
#include "services_fixture.h"
#include "world/matter_controller.h"

namespace {

using host_intercom::Time;
using matter_device::Bytes;
using HostClock = std::chrono::steady_clock;

struct Figures {
  double commissioning_us = 0;   // virtual
  double commissioning_frames = 0;
  double frame_us = 0;           // virtual
  double loop_us = 0;            // host time of the device's steps
  double crypto_us = 0;          // host time of its crypto alone
  double invoke_us = 0;          // virtual
  double invoke_firmware_us = 0; // processor time of the firmware's threads
  bool ok = false;
};
Figures figures;

double us(Time t) { return std::chrono::duration<double, std::micro>(t).count(); }
template <class D>
double host_us(D d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

Time host_now() {
  Time now{};
  services_test::act([&](host_intercom::Engine &, Time at) { now = at; });
  return now;
}

// The time of the `n`-th frame of `type` on channel 8 (0-based).
bool frame_time(uint8_t type, size_t n, Time *at) {
  size_t seen = 0;
  for (const auto &[time, event] : link_test::events()) {
    const auto *f = std::get_if<host_intercom::event::FrameReceived>(&event);
    if (f == nullptr || f->channel != matter_device::kChannel || f->payload.empty() || f->payload[0] != type) continue;
    if (seen++ == n) {
      *at = time;
      return true;
    }
  }
  return false;
}

size_t frames_on_channel() {
  size_t count = 0;
  for (const auto &[time, event] : link_test::events()) {
    const auto *f = std::get_if<host_intercom::event::FrameReceived>(&event);
    if (f != nullptr && f->channel == matter_device::kChannel) ++count;
  }
  return count;
}

// The processor cycles every firmware thread but the idle one has run so
// far, read on the Matter loop.
uint64_t firmware_busy_cycles() {
  uint64_t busy = 0;
  world_matter::Controller::run_on_loop([&] {
    TaskStatus_t tasks[32];
    const UBaseType_t count = uxTaskGetSystemState(tasks, 32, nullptr);
    for (UBaseType_t n = 0; n < count; ++n) {
      if (tasks[n].xHandle != xTaskGetIdleTaskHandle()) busy += tasks[n].ulRunTimeCounter;
    }
  });
  return busy;
}

// The device's crypto of one commissioning, alone, on the loop.
double crypto_alone_us() {
  double spent = 0;
  world_matter::Controller::run_on_loop([&] {
    using namespace chip::Crypto;
    uint8_t salt[16] = {1};
    Spake2pVerifier verifier;
    (void)verifier.Generate(1000, chip::ByteSpan(salt), matter_device::kPasscode);
    uint8_t ws[80];
    (void)Spake2pVerifier::ComputeWS(1000, chip::ByteSpan(salt), matter_device::kPasscode, ws, sizeof ws);
    uint8_t context[32] = {2};
    Spake2p_P256_SHA256_HKDF_HMAC prover, device;
    (void)prover.Init(context, sizeof context);
    (void)prover.BeginProver(nullptr, 0, nullptr, 0, ws, 40, ws + 40, 40);
    uint8_t X[65], Y[65], cA[32], cB[32];
    size_t x = 65, y = 65, a = 32, b = 32;
    (void)prover.ComputeRoundOne(nullptr, 0, X, &x);
    const auto start = HostClock::now();
    (void)device.Init(context, sizeof context);
    (void)device.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, 32, verifier.mL, 65);
    (void)device.ComputeRoundOne(X, x, Y, &y);
    (void)device.ComputeRoundTwo(X, x, cB, &b);
    spent += host_us(HostClock::now() - start);
    (void)prover.ComputeRoundTwo(Y, y, cA, &a);
    const auto confirm = HostClock::now();
    (void)device.KeyConfirm(cA, a);
    spent += host_us(HostClock::now() - confirm);

    auto *dac = chip::Credentials::GetDeviceAttestationCredentialsProvider();
    uint8_t message[600] = {3};
    for (int n = 0; n < 2; ++n) {
      uint8_t signature[64];
      chip::MutableByteSpan out(signature);
      const auto sign = HostClock::now();
      (void)dac->SignWithDeviceAttestationKey(chip::ByteSpan(message, 300), out);
      spent += host_us(HostClock::now() - sign);
    }
    const auto keys = HostClock::now();
    P256Keypair pair;
    (void)pair.Initialize(ECPKeyTarget::ECDSA);
    uint8_t csr[256];
    chip::MutableByteSpan csr_span(csr);
    (void)GenerateCertificateSigningRequest(&pair, csr_span);
    spent += host_us(HostClock::now() - keys);
  });
  return spent;
}

void measure(const Bytes &paa) {
  // One frame time: FabricCountUpdate and BackendReady go out back to back.
  Time a{}, b{};
  if (!frame_time(MatterIntercomFrameTypeFabricCountUpdate, 0, &a) ||
      !frame_time(MatterIntercomFrameTypeBackendReady, 0, &b)) {
    return;
  }
  figures.frame_us = us(b - a);

  world_matter::ControllerOptions options;
  options.paa_certificate = paa;
  world_matter::Controller controller(options);
  const size_t frames_before = frames_on_channel();
  const Time start = host_now();
  matter_device::open_window();
  if (controller.commission(matter_device::kPasscode) != CHIP_NO_ERROR) return;
  if (!matter_device::wait_for(MatterIntercomFrameTypeFabricCountUpdate, 2)) return;
  Time complete{};
  if (!frame_time(MatterIntercomFrameTypeCommissionStatus, 1, &complete)) return;
  figures.commissioning_us = us(complete - start);
  figures.commissioning_frames = static_cast<double>(frames_on_channel() - frames_before);
  figures.loop_us = host_us(controller.loop_time());
  figures.crypto_us = crypto_alone_us();

  const size_t states = matter_device::count_of(MatterIntercomFrameTypeSwitchState);
  const uint64_t busy_before = firmware_busy_cycles();
  const Time sent = host_now();
  if (controller.invoke(1, chip::app::Clusters::OnOff::Id, chip::app::Clusters::OnOff::Commands::Toggle::Id).status !=
      chip::Protocols::InteractionModel::Status::Success) {
    return;
  }
  if (!matter_device::wait_for(MatterIntercomFrameTypeSwitchState, states + 1)) return;
  Time echoed{};
  if (!frame_time(MatterIntercomFrameTypeSwitchState, states, &echoed)) return;
  figures.invoke_us = us(echoed - sent);
  const uint64_t busy = firmware_busy_cycles() - busy_before;
  if (busy == 0 || SystemCoreClock == 0) return;
  figures.invoke_firmware_us = 1e6 * static_cast<double>(busy) / SystemCoreClock;
  figures.ok = true;
}

void BM_MatterCommissioningAndInvoke(benchmark::State &state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("matter-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  matter_device::Boot boot;
  std::string error;
  if (!services_test::provision_into(dir, &boot.setup, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Bytes paa;
  {
    FILE *file = fopen((dir + "/pki/paa.der").c_str(), "rb");
    if (file != nullptr) {
      int c;
      while ((c = fgetc(file)) != EOF) paa.push_back(static_cast<uint8_t>(c));
      fclose(file);
    }
  }
  for (auto _ : state) {
    figures = {};
    const auto outcome = matter_device::run_device([&] { measure(paa); }, boot);
    if (outcome.result.halted || !figures.ok) {
      state.SkipWithError(outcome.result.halted ? outcome.result.halt_reason.c_str() : "figures missing");
      break;
    }
  }
  std::filesystem::remove_all(dir);
  state.counters["frame_time_us"] = figures.frame_us;
  state.counters["commissioning_us"] = figures.commissioning_us;
  state.counters["commissioning_frames"] = figures.commissioning_frames;
  state.counters["commissioning_frame_time_us"] = figures.commissioning_frames * figures.frame_us;
  state.counters["device_loop_host_us"] = figures.loop_us;
  state.counters["device_crypto_host_us"] = figures.crypto_us;
  state.counters["firmware_share_of_crypto_percent"] =
      100.0 * (figures.loop_us - figures.crypto_us) / figures.crypto_us;
  state.counters["invoke_us"] = figures.invoke_us;
  state.counters["invoke_latency_beyond_the_frame_in_frame_times"] = (figures.invoke_us - figures.frame_us) / figures.frame_us;
  state.counters["invoke_firmware_cpu_us"] = figures.invoke_firmware_us;
  state.counters["invoke_firmware_share_in_frame_times"] = figures.invoke_firmware_us / figures.frame_us;
}
BENCHMARK(BM_MatterCommissioningAndInvoke)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  _exit(0);
}
