// The device's own network interface on the Wi-Fi link: its creation, up
// and down with the link and the wait for its link-local IPv6 address, the
// frames to and from the stack, and calls run on the stack's thread.
#include <string.h>

#include "lwip/ethip6.h"
#include "lwip/ip6_addr.h"
#include "lwip/pbuf.h"
#include "lwip/tcpip.h"
#include "netif/ethernet.h"
#include "network.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "wifi_internal.h"

namespace {

constexpr uint32_t kIpv6WaitMs = 5000;
constexpr uint16_t kMtu = 1500;
constexpr uint8_t kFlags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_IGMP | NETIF_FLAG_MLD6;
static_assert(kFlags == 0x6A, "broadcast, ARP, IGMP, MLD");

bool netif_created = false;

// The stack's frames gathered into one (the stack's thread only).
uint8_t gathered[WIFI_NET_FRAME_MAX];

Wifi *owner() {
  Wifi *wifi = wifi_instance();
  vuno_check(wifi != nullptr && netif_created);
  return wifi;
}

err_t wifi_net_tcpip_output_callback(struct netif *netif, struct pbuf *p) {
  const uint8_t *frame = static_cast<const uint8_t *>(p->payload);
  if (p->next != nullptr) {
    if (p->tot_len > sizeof gathered) return ERR_IF;
    (void)pbuf_copy_partial(p, gathered, p->tot_len, 0);
    frame = gathered;
  }
  return sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, frame, p->tot_len) == SL_STATUS_OK ? ERR_OK : ERR_IF;
}

err_t wifi_net_tcpip_netif_init_callback(struct netif *netif) {
  vuno_assert(netif != nullptr);
  network_netif_assign_name(netif, NetworkNetifWifi);
  netif->output_ip6 = ethip6_output;
  netif->linkoutput = wifi_net_tcpip_output_callback;
  netif->mtu = kMtu;
  netif->flags = kFlags;
  return ERR_OK;
}

void wifi_net_tcpip_add_netif_callback(void *context) {
  const uint8_t *mac = static_cast<const uint8_t *>(context);
  vuno_assert(mac != nullptr);
  Wifi *wifi = owner();
  (void)netif_add(&wifi->netif, nullptr, wifi_net_tcpip_netif_init_callback, tcpip_input);
  netif_set_default(&wifi->netif);
  wifi->netif.hwaddr_len = 6;
  memcpy(wifi->netif.hwaddr, mac, 6);
  wifi_net_tcpip_unlock();
}

// Signals the waiting bring-up. The signal may be given already (the
// address went valid and then duplicated): that is no error.
void signal_ipv6_ready(Wifi *wifi) {
  const VunoStatus status = vuno_semaphore_release(wifi->ipv6_ready_semaphore);
  vuno_check(status == VunoStatusOk || status == VunoStatusErrorResource);
}

void wifi_net_tcpip_netif_status_callback(struct netif *netif) {
  vuno_check(netif != nullptr);
  const uint8_t state = netif_ip6_addr_state(netif, 0);
  VUNO_LOG_D(WIFI_TAG, "Netif ipv6 addr status changed: 0x%02x", state);
  if (state & IP6_ADDR_VALID) {
    VUNO_LOG_D(WIFI_TAG, "IPv6 address is valid");
    signal_ipv6_ready(owner());
  } else if (state == IP6_ADDR_DUPLICATED) {
    VUNO_LOG_W(WIFI_TAG, "Duplicate IPv6 address detected (possible false positive)");
    signal_ipv6_ready(owner());
  }
}

void netif_up_callback(void *context) {
  struct netif *netif = static_cast<struct netif *>(context);
  // What the address was before the link went away is no news: it must
  // pass duplicate detection again, and the wait must see it do so.
  netif_ip6_addr_set_state(netif, 0, IP6_ADDR_INVALID);
  netif_set_up(netif);
  netif_set_link_up(netif);
  netif_set_ip6_autoconfig_enabled(netif, 1);
  netif_create_ip6_linklocal_address(netif, 1);
  wifi_net_tcpip_unlock();
}

void netif_down_callback(void *context) {
  struct netif *netif = static_cast<struct netif *>(context);
  netif_set_link_down(netif);
  netif_set_down(netif);
  wifi_net_tcpip_unlock();
}

}  // namespace

void wifi_net_tcpip_unlock(void) {
  Wifi *wifi = wifi_instance();
  vuno_check(wifi != nullptr);
  vuno_check(vuno_semaphore_release(wifi->tcpip_done) == VunoStatusOk);
}

void wifi_net_tcpip_callback(void (*callback)(void *context), void *context) {
  Wifi *wifi = wifi_instance();
  vuno_check(wifi != nullptr);
  vuno_check(vuno_mutex_acquire(wifi->tcpip_lock, VunoWaitForever) == VunoStatusOk);
  vuno_check(tcpip_callback(callback, context) == ERR_OK);
  vuno_check(vuno_semaphore_acquire(wifi->tcpip_done, VunoWaitForever) == VunoStatusOk);
  vuno_check(vuno_mutex_release(wifi->tcpip_lock) == VunoStatusOk);
}

void wifi_net_tcpip_init(Wifi *wifi, const uint8_t *mac) {
  vuno_check(wifi == wifi_instance() && !netif_created);
  netif_created = true;
  wifi_net_tcpip_callback(wifi_net_tcpip_add_netif_callback, const_cast<uint8_t *>(mac));
}

void wifi_net_tcpip_netif_up(Wifi *instance) {
  struct netif *netif = &owner()->netif;
  // A signal left from an earlier bring-up would end this wait at once.
  while (vuno_semaphore_acquire(instance->ipv6_ready_semaphore, 0) == VunoStatusOk) {
  }
  LOCK_TCPIP_CORE();
  netif_set_status_callback(netif, wifi_net_tcpip_netif_status_callback);
  UNLOCK_TCPIP_CORE();
  wifi_net_tcpip_callback(netif_up_callback, netif);
  const VunoStatus waited = vuno_semaphore_acquire(instance->ipv6_ready_semaphore, kIpv6WaitMs);
  LOCK_TCPIP_CORE();
  netif_set_status_callback(netif, nullptr);
  UNLOCK_TCPIP_CORE();
  if (waited == VunoStatusErrorTimeout) {
    VUNO_LOG_W(WIFI_TAG, "IPv6 configuration failed in %d ms, continuing anyway", (int)kIpv6WaitMs);
  } else {
    vuno_check(waited == VunoStatusOk);
  }
  LOCK_TCPIP_CORE();
  char text[IP6ADDR_STRLEN_MAX];
  (void)ip6addr_ntoa_r(netif_ip6_addr(netif, 0), text, sizeof text);
  UNLOCK_TCPIP_CORE();
  VUNO_LOG_I(WIFI_TAG, "IPv6 link-local addr: %s", text);
}

void wifi_net_tcpip_netif_down(Wifi *instance) { wifi_net_tcpip_callback(netif_down_callback, &owner()->netif); }

void wifi_net_tcpip_input(const uint8_t *data, size_t length) {
  Wifi *wifi = owner();
  struct netif *netif = &wifi->netif;
  // The network processor echoes the device's own group frames; while the
  // link-local address is still being checked they would look like another
  // host claiming it.
  if (netif_ip6_addr_state(netif, 0) != IP6_ADDR_PREFERRED && memcmp(data + 6, netif->hwaddr, 6) == 0 &&
      memcmp(data, netif->hwaddr, 6) != 0) {
    VUNO_LOG_W(WIFI_TAG, "Dropping packet");
    return;
  }
  struct pbuf *chain = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(length), PBUF_POOL);
  if (chain == nullptr) return;
  size_t offset = 0;
  for (struct pbuf *q = chain; q != nullptr; q = q->next) {
    memcpy(q->payload, data + offset, q->len);
    offset += q->len;
  }
  if (netif->input(chain, netif) != ERR_OK) pbuf_free(chain);
}
