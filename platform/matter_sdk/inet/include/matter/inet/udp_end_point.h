// UDPEndPoint: a UDP socket of the stack's transport, and
// UDPEndPointImplLwIP, the one over lwIP's raw UDP interface. Received
// datagrams are copied on lwIP's thread and handed to the Matter loop
// through the platform's event queue; the receive callback runs there.
//
// Bind, Listen, SendTo, Close and Free run on the loop thread (or under
// the stack lock); they take lwIP's core lock themselves.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/inet/end_point_manager.h"
#include "matter/inet/inet_interface.h"
#include "matter/system/packet_buffer.h"

struct udp_pcb;
struct pbuf;

namespace chip {
namespace Inet {

// Where a datagram came from and went to.
struct IPPacketInfo {
  IPAddress SrcAddress;
  IPAddress DestAddress;
  InterfaceId Interface;
  uint16_t SrcPort = 0;
  uint16_t DestPort = 0;
};

class UDPEndPoint {
 public:
  using EndPoint = UDPEndPoint;
  using OnMessageReceivedFunct = void (*)(UDPEndPoint *endPoint, System::PacketBufferHandle &&msg,
                                          const IPPacketInfo *pktInfo);
  using OnReceiveErrorFunct = void (*)(UDPEndPoint *endPoint, CHIP_ERROR err, const IPPacketInfo *pktInfo);

  explicit UDPEndPoint(EndPointManager<UDPEndPoint> &manager) : mEndPointManager(manager) {}
  virtual ~UDPEndPoint() = default;
  UDPEndPoint(const UDPEndPoint &) = delete;
  UDPEndPoint &operator=(const UDPEndPoint &) = delete;

  // IPv6 only; port 0 picks one.
  virtual CHIP_ERROR Bind(IPAddressType addressType, const IPAddress &address, uint16_t port,
                          InterfaceId interfaceId = InterfaceId::Null()) = 0;
  virtual CHIP_ERROR Listen(OnMessageReceivedFunct onMessageReceived, OnReceiveErrorFunct onReceiveError,
                            void *appState = nullptr) = 0;
  virtual CHIP_ERROR SendTo(const IPAddress &address, uint16_t port, System::PacketBufferHandle &&msg,
                            InterfaceId interfaceId = InterfaceId::Null()) = 0;
  virtual uint16_t GetBoundPort() const = 0;
  virtual void Close() = 0;
  // Closes and gives the end point back to its pool.
  void Free() {
    Close();
    mEndPointManager.ReleaseEndPoint(this);
  }

  void *mAppState = nullptr;

 protected:
  EndPointManager<UDPEndPoint> &mEndPointManager;
  OnMessageReceivedFunct mOnMessageReceived = nullptr;
  OnReceiveErrorFunct mOnReceiveError = nullptr;
};

class UDPEndPointImplLwIP : public UDPEndPoint {
 public:
  explicit UDPEndPointImplLwIP(EndPointManager<UDPEndPoint> &manager);
  ~UDPEndPointImplLwIP() override;

  CHIP_ERROR Bind(IPAddressType addressType, const IPAddress &address, uint16_t port, InterfaceId interfaceId) override;
  CHIP_ERROR Listen(OnMessageReceivedFunct onMessageReceived, OnReceiveErrorFunct onReceiveError,
                    void *appState) override;
  CHIP_ERROR SendTo(const IPAddress &address, uint16_t port, System::PacketBufferHandle &&msg,
                    InterfaceId interfaceId) override;
  uint16_t GetBoundPort() const override;
  void Close() override;

 private:
  static void LwIPReceive(void *arg, struct udp_pcb *pcb, struct pbuf *p, const void *addr, uint16_t port);
  // On the loop: hands a received datagram to the callback if this end
  // point is still the one that received it.
  static void Deliver(UDPEndPointImplLwIP *endPoint, uint32_t generation, System::PacketBuffer *buffer);

  struct udp_pcb *mUDP = nullptr;
  // Told apart from an earlier end point in the same pool slot.
  uint32_t mGeneration;
  bool mListening = false;
};

}  // namespace Inet
}  // namespace chip
