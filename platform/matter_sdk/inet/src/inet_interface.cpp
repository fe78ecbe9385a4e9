// Addresses, ids and interface iterators over lwIP.
#include "matter/inet/inet_interface.h"

#include <stdio.h>
#include <string.h>

#include "lwip/ip6_addr.h"
#include "lwip/netif.h"
#include "lwip/tcpip.h"

namespace chip {
namespace Inet {

// Implements the address conversions and the walks over lwIP's interface list. Addresses move as
// raw 16-byte copies in network order, so no byte swapping takes place. Both iterators hold a bare
// pointer into the list and take the core lock while advancing it; the address iterator adds a
// slot index within the current interface.
const IPAddress IPAddress::Any = IPAddress();

bool IPAddress::IsIPv6LinkLocal() const {
  uint8_t bytes[16];
  ToBytes(bytes);
  // Matches fe80::/10, where just the top two bits of the second byte count: 0xBF masks to 0x80
  // and passes, 0xC0 stays 0xC0 and fails.
  return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
}

bool IPAddress::operator==(const IPAddress &other) const { return memcmp(Addr, other.Addr, sizeof Addr) == 0; }

void IPAddress::ToBytes(uint8_t out[16]) const { memcpy(out, Addr, 16); }

IPAddress IPAddress::FromBytes(const uint8_t bytes[16]) {
  IPAddress address;
  memcpy(address.Addr, bytes, 16);
  return address;
}

char *IPAddress::ToString(char *buf, size_t bufSize) const {
  ip6_addr_t lwip;
  memcpy(lwip.addr, Addr, sizeof Addr);
  // The copy fills only the address words, so any zone field must be cleared before lwIP formats
  // it.
  ip6_addr_clear_zone(&lwip);
  // When the text does not fit, the result is an empty string; a zero-sized buffer is not touched.
  if (ip6addr_ntoa_r(&lwip, buf, static_cast<int>(bufSize)) == nullptr && bufSize > 0) buf[0] = 0;
  return buf;
}

bool IPAddress::FromString(const char *str, IPAddress &out) {
  ip6_addr_t lwip;
  if (ip6addr_aton(str, &lwip) == 0) return false;
  // Reached only after a successful parse, so `out` keeps its old value on bad text. A parsed zone
  // is not carried over.
  memcpy(out.Addr, lwip.addr, sizeof out.Addr);
  return true;
}

namespace {

CHIP_ERROR NameOf(const struct netif *n, char *nameBuf, size_t nameBufSize) {
  if (n == nullptr) return CHIP_ERROR_INVALID_ARGUMENT;
  const int length = snprintf(nameBuf, nameBufSize, "%c%c%u", n->name[0], n->name[1], static_cast<unsigned>(n->num));
  // snprintf returns the length without the terminator: "WL0" gives 3, so a 4-byte buffer passes
  // and a 3-byte one is reported too small.
  return length >= 0 && static_cast<size_t>(length) < nameBufSize ? CHIP_NO_ERROR : CHIP_ERROR_BUFFER_TOO_SMALL;
}

}  // namespace

CHIP_ERROR InterfaceId::GetInterfaceName(char *nameBuf, size_t nameBufSize) const {
  return NameOf(mPlatformInterface, nameBuf, nameBufSize);
}

InterfaceIterator::InterfaceIterator() {
  LOCK_TCPIP_CORE();
  mCurNetif = netif_list;
  UNLOCK_TCPIP_CORE();
}

bool InterfaceIterator::Next() {
  if (mCurNetif == nullptr) return false;
  LOCK_TCPIP_CORE();
  mCurNetif = mCurNetif->next;
  UNLOCK_TCPIP_CORE();
  return mCurNetif != nullptr;
}

CHIP_ERROR InterfaceIterator::GetInterfaceName(char *nameBuf, size_t nameBufSize) const {
  return NameOf(mCurNetif, nameBuf, nameBufSize);
}

bool InterfaceIterator::IsUp() const { return mCurNetif != nullptr && netif_is_up(mCurNetif); }

bool InterfaceIterator::SupportsMulticast() const {
  return mCurNetif != nullptr && (mCurNetif->flags & NETIF_FLAG_MLD6) != 0;
}

CHIP_ERROR InterfaceIterator::GetInterfaceType(InterfaceType &) const { return CHIP_ERROR_NOT_IMPLEMENTED; }

CHIP_ERROR InterfaceIterator::GetHardwareAddress(uint8_t *addressBuffer, uint8_t &addressSize,
                                                 uint8_t addressBufferSize) const {
  VerifyOrReturnError(addressBuffer != nullptr && mCurNetif != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(addressBufferSize >= mCurNetif->hwaddr_len, CHIP_ERROR_BUFFER_TOO_SMALL);
  // Written only once both checks pass, so callers must not read the size after an error.
  addressSize = mCurNetif->hwaddr_len;
  memcpy(addressBuffer, mCurNetif->hwaddr, addressSize);
  return CHIP_NO_ERROR;
}

// Index -1 lets the first increment in Next() land on slot 0. The lock is released before that
// call because Next() takes it itself.
InterfaceAddressIterator::InterfaceAddressIterator() : mCurAddrIndex(-1) {
  LOCK_TCPIP_CORE();
  mCurNetif = netif_list;
  UNLOCK_TCPIP_CORE();
  Next();
}

bool InterfaceAddressIterator::Valid() const {
  // The slot's state is read afresh each time, so an address that lapses after Next() makes
  // GetAddress() fail.
  return mCurNetif != nullptr && mCurAddrIndex >= 0 && mCurAddrIndex < LWIP_IPV6_NUM_ADDRESSES &&
         ip6_addr_isvalid(netif_ip6_addr_state(mCurNetif, mCurAddrIndex));
}

bool InterfaceAddressIterator::HasCurrent() { return Valid(); }

bool InterfaceAddressIterator::Next() {
  LOCK_TCPIP_CORE();
  while (mCurNetif != nullptr) {
    ++mCurAddrIndex;
    if (mCurAddrIndex >= LWIP_IPV6_NUM_ADDRESSES) {
      // Past the last slot, the walk moves on and restarts at -1: with 3 slots, index 2 becomes 3,
      // then slot 0 of the next interface is tried. At the list's end the pointer is null and
      // Next() keeps returning false.
      mCurNetif = mCurNetif->next;
      mCurAddrIndex = -1;
      continue;
    }
    if (ip6_addr_isvalid(netif_ip6_addr_state(mCurNetif, mCurAddrIndex))) break;
  }
  UNLOCK_TCPIP_CORE();
  return Valid();
}

CHIP_ERROR InterfaceAddressIterator::GetAddress(IPAddress &outIPAddress) {
  VerifyOrReturnError(Valid(), CHIP_ERROR_INCORRECT_STATE);
  const ip6_addr_t *address = netif_ip6_addr(mCurNetif, mCurAddrIndex);
  memcpy(outIPAddress.Addr, address->addr, sizeof outIPAddress.Addr);
  return CHIP_NO_ERROR;
}

InterfaceId InterfaceAddressIterator::GetInterfaceId() { return Valid() ? InterfaceId(mCurNetif) : InterfaceId::Null(); }

}  // namespace Inet
}  // namespace chip
