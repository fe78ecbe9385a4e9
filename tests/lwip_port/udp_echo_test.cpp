// A real exchange through the port: the stack's thread "LwipWorker", two
// Ethernet interfaces of the stack joined by a test wire, link-local IPv6
// addresses that pass duplicate detection, neighbour discovery, and a UDP
// echo between two netconns on two threads.
#include <gtest/gtest.h>

#include <cstring>

#include "lwip/api.h"
#include "lwip/ethip6.h"
#include "lwip/netif.h"
#include "lwip/pbuf.h"
#include "lwip/tcpip.h"
#include "netif/ethernet.h"
#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/semaphore.h"

namespace {

constexpr u16_t kEchoPort = 7;
constexpr char kQuit[] = "quit";

netif side_a;
netif side_b;
uint32_t frames_on_wire = 0;

// The wire: every frame one side sends arrives at the other's input.
err_t wire_output(netif *from, pbuf *p) {
  netif *to = from == &side_a ? &side_b : &side_a;
  pbuf *copy = pbuf_alloc(PBUF_RAW, p->tot_len, PBUF_RAM);
  if (copy == nullptr) return ERR_MEM;
  pbuf_copy(copy, p);
  frames_on_wire++;
  if (to->input(copy, to) != ERR_OK) pbuf_free(copy);
  return ERR_OK;
}

err_t wire_netif_init(netif *n) {
  const u8_t last = n == &side_a ? 0xA : 0xB;
  n->name[0] = 't';
  n->name[1] = n == &side_a ? 'a' : 'b';
  n->mtu = 1500;
  n->hwaddr_len = ETH_HWADDR_LEN;
  const u8_t mac[ETH_HWADDR_LEN] = {0x02, 0x00, 0x00, 0x00, 0x00, last};
  memcpy(n->hwaddr, mac, sizeof(mac));
  n->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHERNET | NETIF_FLAG_MLD6;
  n->output_ip6 = ethip6_output;
  n->linkoutput = wire_output;
  return ERR_OK;
}

void bring_up(netif *n) {
  LOCK_TCPIP_CORE();
  netif_add_noaddr(n, nullptr, wire_netif_init, tcpip_input);
  netif_create_ip6_linklocal_address(n, 1);
  netif_set_up(n);
  netif_set_link_up(n);
  UNLOCK_TCPIP_CORE();
}

bool address_ready(netif *n) {
  LOCK_TCPIP_CORE();
  const bool ready = ip6_addr_ispreferred(netif_ip6_addr_state(n, 0));
  UNLOCK_TCPIP_CORE();
  return ready;
}

// Side B's echo: every datagram goes back where it came from, until "quit".
void echo_server(void *argument) {
  VunoSemaphore *done = static_cast<VunoSemaphore *>(argument);
  netconn *conn = netconn_new(NETCONN_UDP_IPV6);
  EXPECT_EQ(netconn_bind(conn, netif_ip_addr6(&side_b, 0), kEchoPort), ERR_OK);
  (void)vuno_semaphore_release(done);  // bound
  for (;;) {
    netbuf *buf = nullptr;
    if (netconn_recv(conn, &buf) != ERR_OK) break;
    const bool quit = netbuf_len(buf) == sizeof(kQuit) && memcmp(buf->p->payload, kQuit, sizeof(kQuit)) == 0;
    if (!quit) {
      EXPECT_EQ(netconn_sendto(conn, buf, netbuf_fromaddr(buf), netbuf_fromport(buf)), ERR_OK);
    }
    netbuf_delete(buf);
    if (quit) break;
  }
  netconn_delete(conn);
  (void)vuno_semaphore_release(done);
}

err_t send_text(netconn *conn, const ip_addr_t *to, const void *data, size_t size) {
  netbuf *buf = netbuf_new();
  memcpy(netbuf_alloc(buf, static_cast<u16_t>(size)), data, size);
  const err_t result = netconn_sendto(conn, buf, to, kEchoPort);
  netbuf_delete(buf);
  return result;
}

TEST(LwipPortUdp, EchoOverIpv6BetweenTwoInterfaces) {
  const sim::Result result = sim::run_in_task([] {
    VunoSemaphore *started = vuno_semaphore_alloc(1, 0);
    tcpip_init([](void *context) { (void)vuno_semaphore_release(static_cast<VunoSemaphore *>(context)); }, started);
    ASSERT_EQ(vuno_semaphore_acquire(started, VunoWaitForever), VunoStatusOk);
    vuno_semaphore_free(started);

    bring_up(&side_a);
    bring_up(&side_b);
    // Duplicate detection runs on the stack's timers, once a second.
    for (int i = 0; i < 10 && !(address_ready(&side_a) && address_ready(&side_b)); i++) vuno_delay_tick(500);
    ASSERT_TRUE(address_ready(&side_a));
    ASSERT_TRUE(address_ready(&side_b));

    const size_t heap = memmgr_get_free_heap();
    VunoSemaphore *server_state = vuno_semaphore_alloc(1, 0);
    sys_thread_new("echo", echo_server, server_state, 2048, 0);
    ASSERT_EQ(vuno_semaphore_acquire(server_state, VunoWaitForever), VunoStatusOk);

    netconn *client = netconn_new(NETCONN_UDP_IPV6);
    ASSERT_EQ(netconn_bind(client, netif_ip_addr6(&side_a, 0), 0), ERR_OK);
    // B's link-local address, reached over A's link.
    ip_addr_t to_b;
    ip_addr_copy(to_b, *netif_ip_addr6(&side_b, 0));
    ip6_addr_set_zone(ip_2_ip6(&to_b), netif_get_index(&side_a));

    const uint32_t frames_before = frames_on_wire;
    static const char kPing[] = "ping over IPv6";
    ASSERT_EQ(send_text(client, &to_b, kPing, sizeof(kPing)), ERR_OK);
    netbuf *reply = nullptr;
    ASSERT_EQ(netconn_recv(client, &reply), ERR_OK);
    ASSERT_EQ(netbuf_len(reply), sizeof(kPing));
    char text[sizeof(kPing)] = {};
    netbuf_copy(reply, text, sizeof(text));
    EXPECT_STREQ(text, kPing);
    EXPECT_EQ(netbuf_fromport(reply), kEchoPort);
    EXPECT_TRUE(ip6_addr_cmp_zoneless(ip_2_ip6(netbuf_fromaddr(reply)), netif_ip6_addr(&side_b, 0)));
    netbuf_delete(reply);
    // Neighbour solicitation and advertisement, the datagram and the echo.
    EXPECT_GE(frames_on_wire - frames_before, 2u);

    ASSERT_EQ(send_text(client, &to_b, kQuit, sizeof(kQuit)), ERR_OK);
    ASSERT_EQ(vuno_semaphore_acquire(server_state, VunoWaitForever), VunoStatusOk);
    netconn_delete(client);
    vuno_delay_tick(5);  // "Init" reclaims the server's thread
    vuno_semaphore_free(server_state);
    EXPECT_EQ(memmgr_get_free_heap(), heap);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

}  // namespace
