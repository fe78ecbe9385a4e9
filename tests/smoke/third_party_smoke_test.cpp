#include <cstring>

#include <gtest/gtest.h>

#include "lwip/init.h"
#include "lwip/ip6_addr.h"
#include "lwip/memp.h"
#include "lwip/stats.h"
#include "lwip/udp.h"
#include "mbedtls/sha256.h"
#include "psa/crypto.h"
#include "support/sim_run.h"

namespace {

// FIPS 180-2, appendix B.1: SHA-256("abc").
const uint8_t kSha256Abc[32] = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

TEST(ThirdPartySmoke, TargetIs32Bit) {
  EXPECT_EQ(sizeof(void *), 4u);
  EXPECT_EQ(sizeof(long), 4u);
}

TEST(ThirdPartySmoke, MbedtlsSha256OfAbc) {
  uint8_t digest[32];
  ASSERT_EQ(mbedtls_sha256_ret(reinterpret_cast<const unsigned char *>("abc"), 3, digest, 0), 0);
  EXPECT_EQ(std::memcmp(digest, kSha256Abc, sizeof digest), 0);
}

TEST(ThirdPartySmoke, PsaHashOfAbc) {
  ASSERT_EQ(psa_crypto_init(), PSA_SUCCESS);
  uint8_t digest[32];
  size_t length = 0;
  ASSERT_EQ(psa_hash_compute(PSA_ALG_SHA_256, reinterpret_cast<const uint8_t *>("abc"), 3, digest,
                             sizeof digest, &length),
            PSA_SUCCESS);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(std::memcmp(digest, kSha256Abc, sizeof digest), 0);
  mbedtls_psa_crypto_free();
}

TEST(ThirdPartySmoke, LwipCoreInitialisesWithOurOptions) {
  // lwIP's protection and timers need the kernel: initialise it in a task,
  // through the firmware's own system port.
  const sim::Result result = sim::run_in_task([] {
    lwip_init();
    // IPv6 only: the build has no IPv4 at all.
    EXPECT_EQ(LWIP_IPV4, 0);
    EXPECT_EQ(LWIP_IPV6, 1);
    // Statistics are on and the pools start full.
    const stats_mem *udp_pool = lwip_stats.memp[MEMP_UDP_PCB];
    ASSERT_NE(udp_pool, nullptr);
    EXPECT_EQ(udp_pool->avail, MEMP_NUM_UDP_PCB);
    EXPECT_EQ(udp_pool->used, 0);

    udp_pcb *pcb = udp_new_ip_type(IPADDR_TYPE_V6);
    ASSERT_NE(pcb, nullptr);
    EXPECT_EQ(udp_bind(pcb, IP6_ADDR_ANY, 5540), ERR_OK);
    EXPECT_EQ(udp_pool->used, 1);
    udp_remove(pcb);
    EXPECT_EQ(udp_pool->used, 0);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

}  // namespace
