// The debug console: the ULP UART's transmit line as text on a chosen sink
// (the terminal, a file or a pseudo-terminal). It never blocks the
// simulation: bytes are queued and written by a host thread.
//
// open() and close() belong to the launcher's thread; the line's bytes
// arrive in the simulation's context.
#pragma once

#include <cstdint>
#include <string>

#include "vchip_siwx917/uart_line.h"
#include "world/byte_sink.h"

namespace world {

class DebugConsole {
 public:
  enum class Kind { Terminal, File, Pty };
  static constexpr uint32_t kBaud = 230400;

  // Opens the sink; false with `error` set when it cannot be opened. For a
  // pseudo-terminal, pty_name() is the device to attach a terminal program to.
  bool open(Kind kind, const std::string &path, std::string *error);
  const std::string &pty_name() const { return pty_name_; }
  // Every byte the line transmits goes to the sink, as a terminal at kBaud
  // hears it: a port programmed to another rate shows garbage.
  void attach(vchip::siwx917::UartLine &line);
  // Writes out what is queued and closes the sink.
  void close() { sink_.finish(); }
  uint64_t dropped() const { return sink_.dropped(); }

 private:
  ByteSink sink_;
  std::string pty_name_;
};

}  // namespace world
