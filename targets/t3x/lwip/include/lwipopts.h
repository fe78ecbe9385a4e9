// lwIP options of the firmware: IPv6 only over one Ethernet-type interface,
// the tcpip thread with core locking, statistics on for the netstat command.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
// The firmware heap (vuno/heap.h): zero-filled, never null.
void *memmgr_malloc(size_t size);
void memmgr_free(void *pointer);
void *memmgr_calloc(size_t count, size_t size);
#ifdef __cplusplus
}
#endif

// Operating-system integration (the system port in lwip_glue).
#define NO_SYS 0
#define SYS_LIGHTWEIGHT_PROT 1
#define LWIP_TCPIP_CORE_LOCKING 1
#define LWIP_TCPIP_CORE_LOCKING_INPUT 0
#define TCPIP_THREAD_NAME "LwipWorker"
#define TCPIP_THREAD_STACKSIZE 2048
#define TCPIP_THREAD_PRIO 16
#define TCPIP_MBOX_SIZE 16
#define DEFAULT_THREAD_STACKSIZE 1024
#define DEFAULT_RAW_RECVMBOX_SIZE 8
#define DEFAULT_UDP_RECVMBOX_SIZE 8
#define DEFAULT_TCP_RECVMBOX_SIZE 8
#define DEFAULT_ACCEPTMBOX_SIZE 8
#define LWIP_NETIF_API 0
#define LWIP_NETCONN 1
#define LWIP_SOCKET 0
#define LWIP_COMPAT_SOCKETS 0
#define LWIP_NETCONN_SEM_PER_THREAD 0

// Memory: the heap is the firmware's own (mem_clib_malloc and friends are
// its calls); the pools are static so that netstat can show them.
#define MEM_LIBC_MALLOC 1
#define mem_clib_malloc memmgr_malloc
#define mem_clib_free memmgr_free
#define mem_clib_calloc memmgr_calloc
#define MEMP_MEM_MALLOC 0
#define MEM_ALIGNMENT 4
#define MEMP_NUM_RAW_PCB 2
#define MEMP_NUM_UDP_PCB 8
#define MEMP_NUM_TCP_PCB 8
#define MEMP_NUM_TCP_PCB_LISTEN 4
#define MEMP_NUM_TCP_SEG 16
#define MEMP_NUM_FRAG_PBUF 8
#define MEMP_NUM_NETBUF 4
#define MEMP_NUM_NETCONN 8
#define MEMP_NUM_TCPIP_MSG_API 8
#define MEMP_NUM_TCPIP_MSG_INPKT 16
#define MEMP_NUM_SYS_TIMEOUT (LWIP_NUM_SYS_TIMEOUT_INTERNAL + 8)
#define MEMP_NUM_ND6_QUEUE 8
#define MEMP_NUM_REASSDATA 4
#define MEMP_NUM_MLD6_GROUP 8
#define MEMP_NUM_PBUF 8
#define PBUF_POOL_SIZE 12
#define PBUF_POOL_BUFSIZE 1536

// Protocols.
#define LWIP_IPV4 0
#define LWIP_IPV6 1
#define LWIP_ARP 0
#define LWIP_ETHERNET 1
#define LWIP_RAW 1
#define LWIP_UDP 1
#define LWIP_TCP 1
#define LWIP_ICMP6 1
#define LWIP_IPV6_AUTOCONFIG 1
#define LWIP_IPV6_MLD 1
#define LWIP_IPV6_FRAG 1
#define LWIP_IPV6_REASS 1
#define LWIP_IPV6_DUP_DETECT_ATTEMPTS 1
#define LWIP_IPV6_NUM_ADDRESSES 3
#define LWIP_IPV6_SEND_ROUTER_SOLICIT 1
#define LWIP_ND6_ALLOW_RA_UPDATES 1
#define LWIP_IPV6_DHCP6 0
#define LWIP_DNS 0
#define LWIP_IGMP 0
#define LWIP_DHCP 0
#define LWIP_AUTOIP 0
#define TCP_MSS 1220
#define TCP_WND (4 * TCP_MSS)
#define TCP_SND_BUF (4 * TCP_MSS)
#define TCP_SND_QUEUELEN 16
#define LWIP_NETIF_STATUS_CALLBACK 1
#define LWIP_NETIF_LINK_CALLBACK 1
#define LWIP_NETIF_HOSTNAME 0
#define LWIP_SO_RCVTIMEO 0
#define LWIP_TCP_KEEPALIVE 1
// Listeners count the connections not yet accepted (netstat's Recv-Q of a
// listening socket); the backlog stays lwIP's default, no limit.
#define TCP_LISTEN_BACKLOG 1

// Statistics, read by the network-statistics command.
#define LWIP_STATS 1
#define LWIP_STATS_DISPLAY 0
#define MEM_STATS 1
#define MEMP_STATS 1
#define SYS_STATS 1
#define LINK_STATS 1
#define IP6_STATS 1
#define ICMP6_STATS 1
#define MLD6_STATS 1
#define ND6_STATS 1
#define UDP_STATS 1
#define TCP_STATS 1

// Defined (even as 0) it keeps the pools' names, which netstat prints; every
// module's debug output stays off.
#define LWIP_DEBUG 0
#define LWIP_CHECKSUM_ON_COPY 0
