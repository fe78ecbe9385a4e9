/*
 * Sends the bytes of a UART line to the terminal, a file or a new pseudo-terminal. open picks the
 * descriptor and starts the sink on it; attach feeds each transmitted byte into that sink.
 */
#include "world/debug_console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace world {

bool DebugConsole::open(Kind kind, const std::string &path, std::string *error) {
  switch (kind) {
    case Kind::Terminal: {
      // The sink closes its descriptor, so it gets a duplicate and stdout itself stays open.
      const int fd = dup(STDOUT_FILENO);
      if (fd < 0) {
        *error = std::string("stdout: ") + std::strerror(errno);
        return false;
      }
      // Left blocking: a duplicate shares its status flags with stdout, so O_NONBLOCK would change
      // both.
      sink_.start(fd, true, false);
      return true;
    }
    case Kind::File: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
      }
      sink_.start(fd, true, false);
      return true;
    }
    case Kind::Pty: {
      const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        *error = std::string("pseudo-terminal: ") + std::strerror(errno);
        // Closed after the message is built, as close may change errno.
        if (fd >= 0) ::close(fd);
        return false;
      }
      pty_name_ = ptsname(fd);
      // Nobody may be reading: what the terminal refuses is dropped.
      sink_.start(fd, true, true);
      return true;
    }
  }
  return false;
}

void DebugConsole::attach(vchip::siwx917::UartLine &line) {
  line.set_peer_baud(kBaud);
  line.set_tx_sink([this](uint8_t byte) { sink_.put(static_cast<char>(byte)); });
}

}  // namespace world
