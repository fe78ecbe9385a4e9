// The device layer's accessor of the one system layer (the port's).
#pragma once

#include "matter/system/layer.h"

namespace chip {
namespace DeviceLayer {

System::Layer &SystemLayer();

}  // namespace DeviceLayer
}  // namespace chip
