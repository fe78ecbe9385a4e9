// What our lwIP options give the rest of the system: the sixteen memory
// pools that the network-statistics command prints, in its order, and
// lwIP's assertions stopping the system with lwIP's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lwip/debug.h"
#include "lwip/memp.h"
#include "lwip/priv/memp_priv.h"
#include "lwip/stats.h"
#include "support/sim_run.h"

namespace {

TEST(LwipOptions, SixteenPoolsInTheStatisticsOrder) {
  const std::vector<std::string> expected = {
      "RAW_PCB",       "UDP_PCB",         "TCP_PCB",     "TCP_PCB_LISTEN", "TCP_SEG",       "FRAG_PBUF",
      "NETBUF",        "NETCONN",         "TCPIP_MSG_API", "TCPIP_MSG_INPKT", "SYS_TIMEOUT", "ND6_QUEUE",
      "IP6_REASSDATA", "MLD6_GROUP",      "PBUF_REF/ROM", "PBUF_POOL"};
  ASSERT_EQ(static_cast<size_t>(MEMP_MAX), expected.size());
  memp_init();  // part of lwip_init
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(memp_pools[i]->desc, expected[i]) << i;
    EXPECT_EQ(lwip_stats.memp[i], memp_pools[i]->stats) << i;
  }
}

TEST(LwipOptions, AssertionStopsWithLwipsMessage) {
  const sim::Result result = sim::run_in_task([] { LWIP_ASSERT("pbuf_free: p->ref > 0", 0); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "pbuf_free: p->ref > 0");
}

}  // namespace
