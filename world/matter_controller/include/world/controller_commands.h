// The simulated controller driven by lines of text, one answer line per
// command line, as a person or a test gives them over the launcher's
// controller socket:
//
//   commission PASSCODE             PASE with the passcode, then the whole
//                                   commissioning into the controller's fabric
//   on | off | toggle               On/Off command on endpoint 1
//   read EP CLUSTER ATTRIBUTE       the attribute's value
//   write EP CLUSTER ATTRIBUTE V    V: true, false, null, a number or "text"
//   remove-fabric                   RemoveFabric of the controller's fabric
//   state                           the controller's fabric and session
//   help
//
// Numbers are decimal or 0x-hexadecimal. Answers begin with "ok" or
// "error: "; values read are shown as "ok VALUE" (true, 12, -3, null,
// "text", or the element's TLV in hexadecimal for anything else).
//
// run() steps the controller, which waits for the Matter loop: call it from
// one task of the running simulation (never the loop itself); NOT
// thread-safe, NOT interrupt-safe.
#pragma once

#include <string>

#include "world/matter_controller.h"

namespace world_matter {

class ControllerCommands {
 public:
  explicit ControllerCommands(Controller &controller) : controller_(controller) {}

  // One command line; the answer line (without its newline).
  std::string run(const std::string &line);

  static const char *help();

 private:
  Controller &controller_;
  bool commissioned_ = false;  // into the controller's fabric, not removed since
};

// The value of an attribute's TLV element (anonymous tag) as a line shows
// it; Bytes of another form are shown in hexadecimal. Thread-safe, not
// interrupt-safe.
std::string describe_value(const Bytes &tlv);
// The TLV element (anonymous tag) a line's value stands for; false when it
// is none of the forms above. Thread-safe, not interrupt-safe.
bool encode_value(const std::string &text, Bytes *tlv);

}  // namespace world_matter
