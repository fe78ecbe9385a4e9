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
// beside its floor and the ratio. The firmware's objects live for the process, so the process ends
// with _exit (as the launcher does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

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

namespace {

using chip::DeviceLayer::Internal::SilabsConfig;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreManagerImpl;
using chip::DeviceLayer::PersistedStorage::KeyValueStoreMgr;
using Clock = std::chrono::steady_clock;

constexpr int kStoreOps = 2000;
constexpr int kSpakeRounds = 20;

// The best of five runs of `count` operations (the machine is shared: the
// best run is the one least disturbed).
double ns_per(const std::function<void()> &op, int count) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) op();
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
  kvs_get = ns_per([&] { KeyValueStoreMgr().Get(key, out, sizeof value); }, kStoreOps);
  nvm3_read = ns_per([&] { nvm3_readData(nvm3_defaultHandle, kRawKey, out, sizeof record); }, kStoreOps);
  kvs_put = ns_per([&] { KeyValueStoreMgr().Put(key, value, sizeof value); }, kStoreOps);
  nvm3_write = ns_per([&] { nvm3_writeData(nvm3_defaultHandle, kRawKey, record, sizeof record); }, kStoreOps);
  // Parts of the path, for the reader of the figures.
  hash = ns_per([&] { (void)KeyValueStoreManagerImpl::hashKvsKeyString(key); }, kStoreOps);
  exists = ns_per([&] { (void)SilabsConfig::ConfigValueExists(kRawKey); }, kStoreOps);
  chip::DeviceLayer::SystemLayer().CancelTimer(KeyValueStoreManagerImpl::OnScheduledKeyMapSave, nullptr);
  });

  report("key-value get (64-byte value)", kvs_get, "NVM3 read", nvm3_read, 2.0);
  report("key-value put (update, 64 bytes)", kvs_put, "NVM3 write", nvm3_write, 1.5);
  std::printf("  parts: the key's SHA-256 hash %.0f ns, a record's existence check %.0f ns\n", hash, exists);
}

// One exchange's device side; the prover's work is not timed.
double spake2p_device_side() {
  const uint8_t context[] = "CHIP PAKE V1 Commissioning";
  const uint8_t salt[] = "SPAKE2P Key Salt";
  uint8_t ws[80];
  chip::Crypto::Spake2pVerifier::ComputeWS(1000, chip::ByteSpan(salt, 16), 20202021, ws, sizeof ws);
  chip::Crypto::Spake2pVerifier verifier;
  verifier.Generate(1000, chip::ByteSpan(salt, 16), 20202021);
  double total = 0;
  for (int round = 0; round < kSpakeRounds; ++round) {
    chip::Crypto::Spake2p_P256_SHA256_HKDF_HMAC prover, device;
    prover.Init(context, sizeof context - 1);
    prover.BeginProver(nullptr, 0, nullptr, 0, ws, 40, ws + 40, 40);
    uint8_t X[65], Y[65], cA[32], cB[32];
    size_t x_len = 65, y_len = 65, ca_len = 32, cb_len = 32;
    prover.ComputeRoundOne(nullptr, 0, X, &x_len);

    auto start = Clock::now();
    device.Init(context, sizeof context - 1);
    device.BeginVerifier(nullptr, 0, nullptr, 0, verifier.mW0, 32, verifier.mL, 65);
    device.ComputeRoundOne(X, x_len, Y, &y_len);
    device.ComputeRoundTwo(X, x_len, cB, &cb_len);
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();

    prover.ComputeRoundTwo(Y, y_len, cA, &ca_len);
    start = Clock::now();
    if (device.KeyConfirm(cA, ca_len) != CHIP_NO_ERROR) std::printf("SPAKE2+ did not confirm\n");
    total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  return total / kSpakeRounds;
}

// The same elliptic-curve operations directly with mbedTLS.
double spake2p_curve_operations() {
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
  for (int round = 0; round < kSpakeRounds; ++round) {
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
  mbedtls_ecp_point_free(&p);
  mbedtls_ecp_point_free(&q);
  mbedtls_ecp_point_free(&r);
  mbedtls_mpi_free(&scalar);
  mbedtls_mpi_free(&one);
  mbedtls_ecp_group_free(&group);
  return total / kSpakeRounds;
}

}  // namespace

int main() {
  auto out = matter_test::run([] {
    uECC_set_rng(fast_rng);
    if (SilabsConfig::Init() != CHIP_NO_ERROR) return;
    matter_test::start_loop();
    if (matter_test::start_storage() != 0) return;
    key_value_store();
    // Both sides once, so that tables and caches are warm, then measured.
    double device = 0, curve = 0;
    for (int run = 0; run < 5; ++run) {
      const double d = spake2p_device_side();
      const double c = spake2p_curve_operations();
      if (run == 0 || d < device) device = d;
      if (run == 0 || c < curve) curve = c;
    }
    report("SPAKE2+ device side (one exchange)", device, "its curve operations", curve, 1.2);
  });
  if (out.halted) std::printf("halted: %s\n", out.reason.c_str());
  std::fflush(stdout);
  _exit(out.halted ? 1 : 0);
}
