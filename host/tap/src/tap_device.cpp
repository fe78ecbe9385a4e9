/*
 * Opens a TAP device together with a pipe that serves only to interrupt a waiting read(). read()
 * polls both descriptors, so a byte from close_wakeup() ends the wait even when no frame comes.
 */
#include "host_tap/tap_device.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host_tap {

bool TapDevice::open(const std::string &name, std::string *error) {
  close();
  // IFNAMSIZ counts the terminator, so a name of exactly that length is refused; the zeroed
  // request then ends the copied name.
  if (name.empty() || name.size() >= IFNAMSIZ) return *error = "bad interface name \"" + name + "\"", false;
  const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return *error = std::string("/dev/net/tun: ") + std::strerror(errno), false;
  ifreq request = {};
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::memcpy(request.ifr_name, name.c_str(), name.size());
  if (ioctl(fd, TUNSETIFF, &request) < 0) {
    *error = name + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) < 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Non-blocking, so that a read() after poll cannot hang where the wake-up pipe would go
  // unnoticed.
  const int flags = fcntl(fd, F_GETFL);
  (void)fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // Set only once every step has succeeded, so a failed open() leaves the object closed.
  fd_ = fd;
  name_ = name;
  return true;
}

void TapDevice::close() {
  if (fd_ >= 0) ::close(fd_);
  for (int &end : wake_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  fd_ = -1;
}

long TapDevice::read(uint8_t *out, size_t capacity, int timeout_ms) {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    // The wake-up is looked at before the frame and its byte is never taken out, so later reads
    // end here too.
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return -1;
    if (ready == 0) return 0;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
    const ssize_t got = ::read(fd_, out, capacity);
    if (got > 0) return got;
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return -1;
  }
}

bool TapDevice::write(const uint8_t *frame, size_t length) {
  if (fd_ < 0) return false;
  return ::write(fd_, frame, length) == static_cast<ssize_t>(length);
}

void TapDevice::close_wakeup() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    (void)!::write(wake_[1], &byte, 1);
  }
}

}  // namespace host_tap
