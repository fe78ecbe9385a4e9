// The Inet part's error texts.
#include "matter/inet/end_point_manager.h"

namespace chip {
namespace Inet {
namespace {

// Gives Inet errors their text, returning false for codes that belong elsewhere.
bool FormatInetError(char *buf, size_t size, CHIP_ERROR error) {
  if (error == CHIP_ERROR_ENDPOINT_POOL_FULL) {
    FormatError(buf, size, "Inet", error, "Endpoint pool full");
    return true;
  }
  // Bits 8 to 15 must equal 1: in the SDK range, 0x0103 is accepted and 0x0203 declined.
  if (!error.IsRange(ChipError::Range::kSDK) || ((error.AsInteger() >> 8) & 0xFF) != 1) return false;
  FormatError(buf, size, "Inet", error, nullptr);
  return true;
}

ErrorFormatter sInetFormatter = {FormatInetError, nullptr};

}  // namespace

void RegisterLayerErrorFormatter() { RegisterErrorFormatter(&sInetFormatter); }

}  // namespace Inet
}  // namespace chip
