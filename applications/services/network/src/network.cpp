// The network start hook and interface names.
#include "network.h"

#include "lwip/netif.h"
#include "lwip/tcpip.h"
#include "vuno/check.h"
#include "vuno/record.h"
#include "vuno/semaphore.h"

const char netif_names[NetworkNetifCount][2] = {
    {'W', 'L'},  // NetworkNetifWifi
    {'E', 'X'},  // NetworkNetifUsb
};

extern "C" {

void network_tcpip_init_done_callback(void *context) {
  vuno_assert(context != nullptr);
  (void)vuno_semaphore_release(static_cast<VunoSemaphore *>(context));
}

void network_on_system_start(void) {
  VunoSemaphore *started = vuno_semaphore_alloc(1, 0);
  tcpip_init(network_tcpip_init_done_callback, started);
  vuno_check(vuno_semaphore_acquire(started, VunoWaitForever) == VunoStatusOk);
  vuno_semaphore_free(started);
  vuno_record_create("network", nullptr);
}

void network_netif_assign_name(struct netif *netif, NetworkNetif kind) {
  vuno_assert(netif != nullptr);
  vuno_assert(static_cast<uint32_t>(kind) < NetworkNetifCount);
  netif->name[0] = netif_names[kind][0];
  netif->name[1] = netif_names[kind][1];
}

void network_init_current_thread(Network *network) { (void)network; }

}  // extern "C"
