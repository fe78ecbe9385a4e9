// The Matter identifier types of the data model and the fabric.
#pragma once

#include <stdint.h>

namespace chip {

using EndpointId = uint16_t;
using ClusterId = uint32_t;
using AttributeId = uint32_t;
using CommandId = uint32_t;
using EventId = uint32_t;
using FabricIndex = uint8_t;
using NodeId = uint64_t;
using VendorId = uint16_t;
using GroupId = uint16_t;
using KeysetId = uint16_t;

constexpr EndpointId kInvalidEndpointId = 0xFFFF;
constexpr EndpointId kRootEndpointId = 0;
constexpr FabricIndex kUndefinedFabricIndex = 0;
constexpr NodeId kUndefinedNodeId = 0;

}  // namespace chip
