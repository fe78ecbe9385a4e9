// The device's Matter data model: two endpoints (0 Root Node, 1 On/Off
// Light) and twelve server cluster instances, as constant tables with the
// RAM images the attribute store keeps their stored attributes in.
//
// Hand it to the store once, before the server starts:
//   chip::app::SetGeneratedDataModel(&matter_generated_data_model());
#pragma once

#include "matter/app/data_model_types.h"

namespace matter_data_model {

constexpr chip::EndpointId kRootEndpoint = 0;
constexpr chip::EndpointId kLightEndpoint = 1;
constexpr size_t kAttributeRowCount = 87;
constexpr size_t kClusterRowCount = 12;

// The whole model (thread-safe: constant but for the RAM images, which only
// the store touches on the Matter loop thread).
const chip::app::GeneratedDataModel &matter_generated_data_model();

}  // namespace matter_data_model
