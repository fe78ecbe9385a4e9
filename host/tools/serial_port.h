// A real serial port for the host link: raw 8N1 at any baud rate (the
// link runs at 11250000, which no standard rate names), with the UART's
// own RTS/CTS flow control. Linux only.
#pragma once

#include <cstdint>
#include <string>

namespace vuno_term {

// Opens `device` raw, non-blocking, with hardware flow control; returns
// the descriptor or -1 with `error` set. Not thread-safe.
int open_serial_port(const std::string &device, uint32_t baud, std::string *error);

}  // namespace vuno_term
