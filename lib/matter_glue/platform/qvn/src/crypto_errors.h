// The crypto backend's one way of turning a library result into a CHIP
// error: 0 is success; anything else is logged with the library's text
// and becomes 0xAC.
#pragma once

#include "matter/core/error.h"

namespace chip {
namespace Crypto {
namespace Internal {

CHIP_ERROR FromMbedTLS(int result);

}  // namespace Internal
}  // namespace Crypto
}  // namespace chip
