// UDP end points over lwIP's raw interface (see matter/inet/udp_end_point.h).
#include <string.h>

#include "lwip/ip6_addr.h"
#include "lwip/tcpip.h"
#include "lwip/udp.h"
#include "matter/device_layer/system_layer.h"
#include "matter/inet/udp_end_point.h"

namespace chip {
namespace Inet {
namespace {

// Carries UDP datagrams between lwIP's raw callbacks and the Matter loop. Bind creates and binds
// the pcb, and Listen, which needs it, hooks up reception. Each datagram is copied out of lwIP
// with its addressing in front, then handed to the loop, where Deliver unpacks it for the handler.
// SendTo goes the other way, straight into lwIP under the core lock. Generation numbers drawn from
// this one counter tie a queued datagram to the binding it arrived on.
uint32_t sNextGeneration = 1;

// A received datagram's buffer carries its packet information in front.
constexpr size_t kInfoSize = sizeof(IPPacketInfo);

ip_addr_t ToLwIP(const IPAddress &address) {
  ip_addr_t out;
  memset(&out, 0, sizeof out);
  IP_SET_TYPE_VAL(out, IPADDR_TYPE_V6);
  memcpy(ip_2_ip6(&out)->addr, address.Addr, sizeof address.Addr);
  return out;
}

// lwIP's codes are zero or negative, so the sign is dropped: ERR_USE (-8) becomes 8 in the kLwIP
// range.
CHIP_ERROR FromLwIP(err_t err) {
  return err == ERR_OK ? CHIP_NO_ERROR : ChipError(ChipError::Range::kLwIP, static_cast<uint32_t>(-err));
}

}  // namespace

UDPEndPointImplLwIP::UDPEndPointImplLwIP(EndPointManager<UDPEndPoint> &manager)
    : UDPEndPoint(manager), mGeneration(sNextGeneration++) {}

UDPEndPointImplLwIP::~UDPEndPointImplLwIP() { Close(); }

CHIP_ERROR UDPEndPointImplLwIP::Bind(IPAddressType addressType, const IPAddress &address, uint16_t port,
                                     InterfaceId interfaceId) {
  VerifyOrReturnError(addressType == IPAddressType::kIPv6 || addressType == IPAddressType::kAny,
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(mUDP == nullptr, CHIP_ERROR_INCORRECT_STATE);
  LOCK_TCPIP_CORE();
  mUDP = udp_new_ip_type(IPADDR_TYPE_V6);
  // Stays ERR_MEM if no pcb could be allocated, which the return turns into CHIP_ERROR_NO_MEMORY.
  err_t err = ERR_MEM;
  if (mUDP != nullptr) {
    const ip_addr_t local = ToLwIP(address);
    err = udp_bind(mUDP, &local, port);
    if (err == ERR_OK && interfaceId.IsPresent()) udp_bind_netif(mUDP, interfaceId.GetPlatformInterface());
    // A failed bind leaves mUDP null again, so Bind can be retried and Listen and SendTo refuse.
    if (err != ERR_OK) {
      udp_remove(mUDP);
      mUDP = nullptr;
    }
  }
  UNLOCK_TCPIP_CORE();
  return err == ERR_MEM ? CHIP_ERROR_NO_MEMORY : FromLwIP(err);
}

CHIP_ERROR UDPEndPointImplLwIP::Listen(OnMessageReceivedFunct onMessageReceived, OnReceiveErrorFunct onReceiveError,
                                       void *appState) {
  VerifyOrReturnError(mUDP != nullptr, CHIP_ERROR_INCORRECT_STATE);
  // The handlers are set before udp_recv, since a datagram may arrive as soon as the callback is
  // registered.
  mOnMessageReceived = onMessageReceived;
  mOnReceiveError = onReceiveError;
  mAppState = appState;
  mListening = true;
  LOCK_TCPIP_CORE();
  udp_recv(
      mUDP,
      [](void *arg, struct udp_pcb *pcb, struct pbuf *p, const ip_addr_t *addr, u16_t port) {
        LwIPReceive(arg, pcb, p, addr, port);
      },
      this);
  UNLOCK_TCPIP_CORE();
  return CHIP_NO_ERROR;
}

// lwIP calls this with the core lock held, so it only copies and schedules. It owns `p` and must
// free it.
void UDPEndPointImplLwIP::LwIPReceive(void *arg, struct udp_pcb *pcb, struct pbuf *p, const void *addr, uint16_t port) {
  auto *self = static_cast<UDPEndPointImplLwIP *>(arg);
  System::PacketBufferHandle buffer = System::PacketBufferHandle::New(kInfoSize + p->tot_len);
  IPPacketInfo info;
  memcpy(info.SrcAddress.Addr, ip_2_ip6(static_cast<const ip_addr_t *>(addr))->addr, sizeof info.SrcAddress.Addr);
  // lwIP keeps the current destination and input netif only for the duration of this callback, so
  // they are recorded now.
  memcpy(info.DestAddress.Addr, ip_2_ip6(ip_current_dest_addr())->addr, sizeof info.DestAddress.Addr);
  info.Interface = InterfaceId(ip_current_input_netif());
  info.SrcPort = port;
  info.DestPort = pcb->local_port;
  memcpy(buffer->Start(), &info, kInfoSize);
  // tot_len spans the whole pbuf chain: 100 payload bytes give a data length of kInfoSize + 100.
  pbuf_copy_partial(p, buffer->Start() + kInfoSize, p->tot_len, 0);
  buffer->SetDataLength(kInfoSize + p->tot_len);
  pbuf_free(p);

  // The lambda captures a plain pointer, so ownership travels outside any handle until Deliver
  // adopts it.
  System::PacketBuffer *raw = buffer.UnsafeRelease();
  const uint32_t generation = self->mGeneration;
  const CHIP_ERROR err =
      DeviceLayer::SystemLayer().ScheduleLambda([self, generation, raw] { Deliver(self, generation, raw); });
  if (err != CHIP_NO_ERROR) System::PacketBufferHandle::Adopt(raw);  // dropped: freed here
}

// Adopting first means each early return also frees the buffer.
void UDPEndPointImplLwIP::Deliver(UDPEndPointImplLwIP *endPoint, uint32_t generation, System::PacketBuffer *raw) {
  System::PacketBufferHandle buffer = System::PacketBufferHandle::Adopt(raw);
  // The pool's storage outlives its objects, so the generation can be read
  // even when the end point has gone meanwhile.
  if (endPoint->mGeneration != generation || !endPoint->mListening || endPoint->mOnMessageReceived == nullptr) return;
  IPPacketInfo info;
  memcpy(&info, buffer->Start(), kInfoSize);
  const size_t length = buffer->DataLength() - kInfoSize;
  System::PacketBufferHandle message = System::PacketBufferHandle::NewWithData(buffer->Start() + kInfoSize, length);
  // `info` lives on this stack frame, so the handler must copy what it wants to keep.
  endPoint->mOnMessageReceived(endPoint, static_cast<System::PacketBufferHandle &&>(message), &info);
}

CHIP_ERROR UDPEndPointImplLwIP::SendTo(const IPAddress &address, uint16_t port, System::PacketBufferHandle &&msg,
                                       InterfaceId interfaceId) {
  VerifyOrReturnError(mUDP != nullptr, CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(!msg.IsNull(), CHIP_ERROR_INVALID_ARGUMENT);
  // From here the message is consumed whether or not the send works; the checks above leave it
  // with the caller.
  System::PacketBufferHandle message = static_cast<System::PacketBufferHandle &&>(msg);
  LOCK_TCPIP_CORE();
  // PBUF_TRANSPORT leaves headroom for the lower headers, and PBUF_RAM gives one contiguous block,
  // so a single memcpy fills it.
  struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, static_cast<u16_t>(message->DataLength()), PBUF_RAM);
  err_t err = ERR_MEM;
  if (p != nullptr) {
    memcpy(p->payload, message->Start(), message->DataLength());
    const ip_addr_t to = ToLwIP(address);
    err = interfaceId.IsPresent() ? udp_sendto_if(mUDP, p, &to, port, interfaceId.GetPlatformInterface())
                                  : udp_sendto(mUDP, p, &to, port);
    // udp_sendto does not take over the pbuf, so it is freed here on success and failure alike.
    pbuf_free(p);
  }
  UNLOCK_TCPIP_CORE();
  return err == ERR_MEM ? CHIP_ERROR_NO_MEMORY : FromLwIP(err);
}

// After a Bind to port 0 this is the port lwIP picked.
uint16_t UDPEndPointImplLwIP::GetBoundPort() const { return mUDP != nullptr ? mUDP->local_port : 0; }

void UDPEndPointImplLwIP::Close() {
  mListening = false;
  mOnMessageReceived = nullptr;
  mOnReceiveError = nullptr;
  // A repeated Close, or the destructor after one, stops here.
  if (mUDP == nullptr) return;
  LOCK_TCPIP_CORE();
  udp_remove(mUDP);
  UNLOCK_TCPIP_CORE();
  mUDP = nullptr;
  // A datagram still on its way to the loop is dropped at delivery.
  mGeneration = sNextGeneration++;
}

}  // namespace Inet
}  // namespace chip
