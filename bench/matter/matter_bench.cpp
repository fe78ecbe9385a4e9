// The Matter port's costs against their floors, measured in the same run on
// the virtual chip:
// - a key-value get and put through the whole path (the stand-in's
//   interface, the port's key-value store, the configuration store, the
//   NVM wrapper, NVM3, the flash model) against NVM3's own read and write
//   of the same record; goals: at most 2x for a get, 1.5x for a put;
// - the device's side of one SPAKE2+ exchange (the verifier's two rounds
//   and its key confirmation) against the elliptic-curve operations it
//   contains (7 scalar multiplications, 2 of the generator, and 2 point
//   additions) done directly with mbedTLS; goal: at most 1.2x.
//
// Each figure is host time per operation (the best of five runs), printed
// beside its floor and the ratio. Every measured loop is also marked for
// bench/count_instructions, which gives instructions per operation, a
// figure that does not move with the host's load:
//
//   bench/count_instructions build/sim/bench/matter_bench --count
//
// (--count: one shorter run of each loop, as callgrind is slow). Between
// runs virtual time moves on by a tick, so that the core's livelock watch
// sees a run that computes for seconds as alive. The firmware's objects
// live for the process, so the process ends with _exit (as the launcher
// does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "../support/instruction_count.h"
#include "matter/crypto/spake2p.h"
#include "matter/device_layer/key_value_store_manager.h"
#include "matter/device_layer/system_layer.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "mbedtls/ecp.h"
#include "nvm3_default.h"
#include "qvn/key_value_store_manager_impl.h"
#include "qvn/silabs_config.h"
#include "tinycrypt/ecc.h"
#include "vuno/kernel.h"

namespace {

using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using Clock = std::chrono::steady_clock;

// Under bench/count_instructions: two runs of fewer operations, the second
// counted (the first binds the calls and warms the tables).
bool counting = false;
int runs() { return counting ? 2 : 5; }
int counted_run() { return counting ? 1 : 0; }
int store_ops() { return counting ? 200 : 2000; }
int spake_rounds() { return counting ? 2 : 20; }

// The instruction count of one measured stretch, or nothing.
class CountedStretch {
 public:
  CountedStretch(bool count, const char *name, uint64_t operations) {
    if (count) counted_.emplace(name, operations);
  }
  // Leaves out what runs until resume().
  void pause() {
    if (counted_) counted_->pause();
  }
  void resume() {
    if (counted_) counted_->resume();
  }

 private:
  std::optional<bench::InstructionCount> counted_;
};

// Virtual time moves on (the livelock watch); not measured.
void let_time_pass() { vuno_delay_tick(1); }

// The best of five runs of `count` operations (the machine is shared: the
// best run is the one least disturbed).
double ns_per(const char *name, const std::function<void()> &op, int count) {
  double best = 0;
  for (int run = 0; run < runs(); ++run) {
    let_time_pass();
    const auto start = Clock::now();
    {
      CountedStretch counted(run == counted_run(), name, static_cast<uint64_t>(count));
      for (int i = 0; i < count; ++i) op();
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
    if (run == 0 || ns < best) best = ns;
  }
  return best;
}

void report(const char *what, double value, const char *floor_name, double floor, double goal) {
  std::printf("%-34s %12.0f ns   floor (%s) %12.0f ns   ratio %.2f   goal <= %.1f   %s\n", what, value, floor_name, floor,
              value / floor, goal, value / floor <= goal ? "met" : "MISSED");
}

std::mt19937_64 generator(17);
int fast_rng(uint8_t *dest, unsigned size) {
  for (unsigned i = 0; i < size; ++i) dest[i] = static_cast<uint8_t>(generator());
  return static_cast<int>(size);
}
int mbedtls_rng(void *, unsigned char *out, size_t size) { return fast_rng(out, static_cast<unsigned>(size)) ? 0 : -1; }

void key_value_store() {
  // A Matter-like record: a 16-character key and a 64-byte value.
  const char *key = "g/a/1/6/0/keyabc";
  uint8_t value[64];
  memset(value, 0x5A, sizeof value);
  uint8_t record[16 + 64];
  memcpy(record, key, 16);
  memcpy(record + 16, value, 64);
  constexpr uint32_t kRawKey = 0x87600;  // a key of the extended range, for NVM3's own calls
  nvm3_writeData(nvm3_defaultHandle, kRawKey, record, sizeof record);

  // The store runs on the loop thread, as the stack uses it.
  static double kvs_get, nvm3_read, kvs_put, nvm3_write, hash, exists;
  matter_test::on_loop([&] {
  for (int i = 0; i < 40; ++i) {
    char filler[24];
    std::snprintf(filler, sizeof filler, "f/%d/k", i);
    KeyValueStoreMgr().Put(filler, value, 32);
  }
  KeyValueStoreMgr().Put(key, value, sizeof value);

  uint8_t out[sizeof record];
  kvs_get = ns_per("key-value get", [&] { KeyValueStoreMgr().Get(key, out, sizeof value); }, store_ops());
  nvm3_read = ns_per("NVM3 read", [&] { nvm3_readData(nvm3_defaultHandle, kRawKey, out, sizeof record); }, store_ops());
  kvs_put = ns_per("key-value put", [&] { KeyValueStoreMgr().Put(key, value, sizeof value); }, store_ops());
  nvm3_write =
      ns_per("NVM3 write", [&] { nvm3_writeData(nvm3_defaultHandle, kRawKey, record, sizeof record); }, store_ops());
  // Parts of the path, for the reader of the figures.
  hash = ns_per("key hash", [&] { (void)KeyValueStoreManagerImpl::hashKvsKeyString(key); }, store_ops());
  exists = ns_per("record existence check", [&] { (void)SilabsConfig::ConfigValueExists(kRawKey); }, store_ops());
  chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr);
  });

  report("key-value get (64-byte value)", kvs_get, "NVM3 read", nvm3_read, 2.0);
  report("key-value put (update, 64 bytes)", kvs_put, "NVM3 write", nvm3_write, 1.5);
  std::printf("  parts: the key's SHA-256 hash %.0f ns, a record's existence check %.0f ns\n", hash, exists);
}

// One exchange's device side; the prover's work is not timed.
double spake2p_device_side(bool count) {
  const uint8_t context[] = "CHIP PAKE V1 Commissioning";
  const uint8_t salt[] = "SPAKE2P Key Salt";
  uint8_t ws[80];
  chip::Crypto::Spake2pVerifier::ComputeWS(1000, chip::ByteSpan(salt, 16), 20202021, ws, sizeof ws);
  chip::Crypto::Spake2pVerifier verifier;
  verifier.Generate(1000, chip::ByteSpan(salt, 16), 20202021);
  double total = 0;
  CountedStretch counted(count, "SPAKE2+ device side", static_cast<uint64_t>(spake_rounds()));
  for (int round = 0; round < spake_rounds(); ++round) {
    counted.pause();
    let_time_pass();
    chip::Crypto::Spake2p_P256_SHA256_HKDF_HMAC prover, device;
    prover.Init(context, sizeof context - 1);
    prover.BeginProver(nullptr, 0, nullptr, 0, ws, 40, ws + 40, 40);
    uint8_t X[65], Y[65], cA[32], cB[32];
    size_t x_len = 65, y_len = 65, ca_len = 32, cb_len = 32;
    prover.ComputeRoundOne(nullptr, 0, X, &x_len);

    counted.resume();
    auto start = Clock::now();
    device.Init(context, sizeof context - 1);
    device.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, 32, verifier.mL, 65);
    device.ComputeRoundOne(X, x_len, Y, &y_len);
    device.ComputeRoundTwo(X, x_len, cB, &cb_len);
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();

    counted.pause();
    prover.ComputeRoundTwo(Y, y_len, cA, &ca_len);
    counted.resume();
    start = Clock::now();
    if (device.KeyConfirm(cA, ca_len) != CHIP_NO_ERROR) std::printf("SPAKE2+ did not confirm\n");
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  return total / spake_rounds();
}

// The same elliptic-curve operations directly with mbedTLS.
double spake2p_curve_operations(bool count) {
  mbedtls_ecp_group group;
  mbedtls_ecp_group_init(&group);
  mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1);
  mbedtls_mpi scalar, one;
  mbedtls_mpi_init(&scalar);
  mbedtls_mpi_init(&one);
  mbedtls_mpi_lset(&one, 1);
  mbedtls_ecp_point p, q, r;
  mbedtls_ecp_point_init(&p);
  mbedtls_ecp_point_init(&q);
  mbedtls_ecp_point_init(&r);
  mbedtls_ecp_gen_keypair(&group, &scalar, &p, mbedtls_rng, nullptr);  // a point other than G
  double total = 0;
  CountedStretch counted(count, "its curve operations", static_cast<uint64_t>(spake_rounds()));
  for (int round = 0; round < spake_rounds(); ++round) {
    counted.pause();
    let_time_pass();
    counted.resume();
    const auto start = Clock::now();
    mbedtls_ecp_gen_keypair(&group, &scalar, &q, mbedtls_rng, nullptr);  // the random scalar (a G multiple)
    mbedtls_ecp_mul(&group, &q, &scalar, &group.G, mbedtls_rng, nullptr);  // y*G
    mbedtls_ecp_mul(&group, &r, &scalar, &p, mbedtls_rng, nullptr);        // w0*N
    mbedtls_ecp_muladd(&group, &q, &one, &q, &one, &r);                     // Y
    mbedtls_ecp_mul(&group, &r, &scalar, &p, mbedtls_rng, nullptr);        // w0*M
    mbedtls_ecp_mul(&group, &q, &scalar, &p, mbedtls_rng, nullptr);        // y*L
    mbedtls_ecp_mul(&group, &q, &scalar, &p, mbedtls_rng, nullptr);        // y*X
    mbedtls_ecp_mul(&group, &r, &scalar, &p, mbedtls_rng, nullptr);        // y*(-w0*M)
    mbedtls_ecp_muladd(&group, &q, &one, &q, &one, &r);                     // Z
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  counted.pause();
  mbedtls_ecp_point_free(&p);
  mbedtls_ecp_point_free(&q);
  mbedtls_ecp_point_free(&r);
  mbedtls_mpi_free(&scalar);
  mbedtls_mpi_free(&one);
  mbedtls_ecp_group_free(&group);
  return total / spake_rounds();
}

}  // namespace

int main(int argc, char **argv) {
  counting = argc > 1 && std::strcmp(argv[1], "--count") == 0;
  bench::forget_instructions_so_far();
  auto out = matter_test::run([] {
    uECC_set_rng(fast_rng);
    if (SilabsConfig::Init() != CHIP_NO_ERROR) return;
    matter_test::start_loop();
    if (matter_test::start_storage() != 0) return;
    key_value_store();
    // Both sides once, so that tables and caches are warm, then measured.
    double device = 0, curve = 0;
    for (int run = 0; run < runs(); ++run) {
      const double d = spake2p_device_side(run == counted_run());
      const double c = spake2p_curve_operations(run == counted_run());
      if (run == 0 || d < device) device = d;
      if (run == 0 || c < curve) curve = c;
    }
    report("SPAKE2+ device side (one exchange)", device, "its curve operations", curve, 1.2);
  });
  if (out.halted) std::printf("halted: %s\n", out.reason.c_str());
  std::fflush(stdout);
  _exit(out.halted ? 1 : 0);
}
