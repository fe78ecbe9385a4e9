// A Linux TAP device opened by name in the caller's network namespace: the
// far side of a virtual Ethernet link whose near side is an interface of
// the Linux network stack. One read gives one whole frame (no check
// sequence); one write sends one.
//
// Opening needs CAP_NET_ADMIN unless the device exists and belongs to the
// caller. The device is not created for good: a device made by open() goes
// away when it is closed; one made beforehand (ip tuntap add) stays.
//
// Thread-safety: read() and write() may run on two threads at once; open
// and close on one thread while neither runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host_tap {

class TapDevice {
 public:
  TapDevice() = default;
  ~TapDevice() { close(); }
  TapDevice(const TapDevice &) = delete;
  TapDevice &operator=(const TapDevice &) = delete;

  // Attaches to TAP device `name` (created if it does not exist), without
  // packet information. False with `error` set on failure.
  bool open(const std::string &name, std::string *error);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::string &name() const { return name_; }
  // The device's descriptor, to poll beside others (-1 when closed).
  int fd() const { return fd_; }

  // Waits up to `timeout_ms` (-1: without limit) for a frame and reads it
  // into `out`: its length, 0 on time-out, -1 when the device is gone or
  // close_wakeup() was called.
  long read(uint8_t *out, size_t capacity, int timeout_ms);
  // Sends one frame; false when the kernel did not take it (its queue is
  // full, or the interface is down).
  bool write(const uint8_t *frame, size_t length);

  // Ends a read() that waits, now and for good. Thread-safe.
  void close_wakeup();

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::string name_;
};

}  // namespace host_tap
