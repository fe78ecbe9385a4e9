// IPv6 addresses, interface ids and the iterators over lwIP's network
// interfaces and their addresses.
//
// Addresses and ids are plain values. The iterators read lwIP's interface
// list under the stack's core lock (each step takes it); interfaces must
// not be removed while an iterator points at one. NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/verify.h"

struct netif;

namespace chip {
namespace Inet {

enum class IPAddressType : uint8_t {
  kUnknown = 0,
  kIPv6 = 2,
  kAny = 3,
};

class IPAddress {
 public:
  static constexpr size_t kMaxStringLength = 46;

  uint32_t Addr[4] = {0, 0, 0, 0};  // network byte order, as lwIP keeps them

  static const IPAddress Any;

  bool IsIPv6LinkLocal() const;
  bool operator==(const IPAddress &other) const;
  bool operator!=(const IPAddress &other) const { return !(*this == other); }
  // The textual form (RFC 5952); returns `buf`.
  char *ToString(char *buf, size_t bufSize) const;
  static bool FromString(const char *str, IPAddress &out);
  // The 16 address bytes.
  void ToBytes(uint8_t out[16]) const;
  static IPAddress FromBytes(const uint8_t bytes[16]);
};

// One lwIP interface (null: none).
class InterfaceId {
 public:
  using PlatformType = struct netif *;
  constexpr InterfaceId() : mPlatformInterface(nullptr) {}
  explicit constexpr InterfaceId(PlatformType interface) : mPlatformInterface(interface) {}
  static constexpr InterfaceId Null() { return InterfaceId(); }
  bool IsPresent() const { return mPlatformInterface != nullptr; }
  PlatformType GetPlatformInterface() const { return mPlatformInterface; }
  bool operator==(const InterfaceId &other) const { return mPlatformInterface == other.mPlatformInterface; }
  bool operator!=(const InterfaceId &other) const { return !(*this == other); }
  // The lwIP name and number ("WL0"); 0x19 when it does not fit.
  CHIP_ERROR GetInterfaceName(char *nameBuf, size_t nameBufSize) const;

 private:
  PlatformType mPlatformInterface;
};

// The kinds of interface the General Diagnostics cluster knows.
enum class InterfaceType : uint8_t {
  Unknown = 0,
  WiFi = 1,
  Ethernet = 2,
  Cellular = 3,
  Thread = 4,
};

class InterfaceIterator {
 public:
  static constexpr size_t kMaxIfNameLength = 13;

  InterfaceIterator();
  bool HasCurrent() const { return mCurNetif != nullptr; }
  bool Next();
  InterfaceId GetInterfaceId() const { return InterfaceId(mCurNetif); }
  CHIP_ERROR GetInterfaceName(char *nameBuf, size_t nameBufSize) const;
  bool IsUp() const;
  bool SupportsMulticast() const;
  // lwIP keeps no kind of interface: 0x2D (not implemented).
  CHIP_ERROR GetInterfaceType(InterfaceType &type) const;
  // The link address into `addressBuffer`; 0x19 when it holds fewer than
  // the address's bytes, 0x2F without a current interface.
  CHIP_ERROR GetHardwareAddress(uint8_t *addressBuffer, uint8_t &addressSize, uint8_t addressBufferSize) const;

 private:
  struct netif *mCurNetif;
};

// Every valid IPv6 address of every interface, interface by interface.
class InterfaceAddressIterator {
 public:
  InterfaceAddressIterator();
  bool HasCurrent();
  bool Next();
  CHIP_ERROR GetAddress(IPAddress &outIPAddress);
  InterfaceId GetInterfaceId();

 private:
  bool Valid() const;
  struct netif *mCurNetif;
  int mCurAddrIndex;
};

}  // namespace Inet
}  // namespace chip
