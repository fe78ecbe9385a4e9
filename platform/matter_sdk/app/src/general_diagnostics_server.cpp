// The General Diagnostics cluster's commands: TimeSnapshot answers the
// node's monotonic time (no real time is kept, so the POSIX time is null);
// TestEventTrigger needs a test-event key, which this device has none of,
// so every trigger is refused with ConstraintError.
#include "matter/app/cluster_callbacks.h"
#include "matter/app/cluster_objects.h"
#include "matter/system/clock.h"

using chip::Protocols::InteractionModel::Status;
namespace GD = chip::app::Clusters::GeneralDiagnostics::Commands;

bool emberAfGeneralDiagnosticsClusterTestEventTriggerCallback(chip::app::CommandHandler *handler,
                                                              const chip::app::ConcreteCommandPath &path,
                                                              const GD::TestEventTrigger::DecodableType &) {
  handler->AddStatus(path, Status::ConstraintError, "no test-event key");
  return true;
}

bool emberAfGeneralDiagnosticsClusterTimeSnapshotCallback(chip::app::CommandHandler *handler,
                                                          const chip::app::ConcreteCommandPath &path,
                                                          const GD::TimeSnapshot::DecodableType &) {
  GD::TimeSnapshotResponse::Type response;
  response.systemTimeMs = chip::System::SystemClock().GetMonotonicMilliseconds64().count();
  response.posixTimeMs.SetNull();
  handler->AddResponse(path, response);
  return true;
}

// The cluster's attributes, from the diagnostics provider. A provider
// that does not support a value (0x6C) gives zero or an empty list; other
// failures are the read's answer. UpTime the provider has no value for
// (0x86) is the node's monotonic time, which starts at boot.
#include <string.h>

#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/device_layer/diagnostic_data_provider.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

namespace Attributes = GeneralDiagnostics::Attributes;
using DeviceLayer::DiagnosticDataProvider;
using DeviceLayer::NetworkInterface;

constexpr uint16_t kGeneralDiagnosticsRevision = 2;

// NetworkInterface: name, operational, off-premise reachability over IPv4
// and IPv6, hardware address, IPv4 and IPv6 addresses, type.
struct NetworkInterfaceEntry {
  const NetworkInterface &record;
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    TLV::TLVType list;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(0), CharSpan(record.Name, strnlen(record.Name, sizeof record.Name))));
    ReturnErrorOnFailure(writer.PutBoolean(TLV::ContextTag(1), record.isOperational));
    ReturnErrorOnFailure(DataModel::Encode(writer, TLV::ContextTag(2), record.offPremiseServicesReachableIPv4));
    ReturnErrorOnFailure(DataModel::Encode(writer, TLV::ContextTag(3), record.offPremiseServicesReachableIPv6));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(4), ByteSpan(record.MacAddress, record.MacAddressLength)));
    ReturnErrorOnFailure(writer.StartContainer(TLV::ContextTag(5), TLV::kTLVType_Array, list));
    ReturnErrorOnFailure(writer.EndContainer(list));
    ReturnErrorOnFailure(writer.StartContainer(TLV::ContextTag(6), TLV::kTLVType_Array, list));
    for (size_t i = 0; i < record.IPv6AddressCount && i < DeviceLayer::kMaxIPv6Addrs; ++i) {
      ReturnErrorOnFailure(writer.Put(TLV::AnonymousTag(), ByteSpan(record.Ipv6AddressesBuffer[i])));
    }
    ReturnErrorOnFailure(writer.EndContainer(list));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(7), static_cast<uint8_t>(record.type)));
    return writer.EndContainer(outer);
  }
};

template <class T>
CHIP_ERROR EncodeIfSupported(CHIP_ERROR err, const T &value, AttributeValueEncoder &encoder) {
  if (err == CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE) return encoder.Encode(T{0});
  ReturnErrorOnFailure(err);
  return encoder.Encode(value);
}

CHIP_ERROR ReadNetworkInterfaces(DiagnosticDataProvider &provider, AttributeValueEncoder &encoder) {
  NetworkInterface *head = nullptr;
  const CHIP_ERROR err = provider.GetNetworkInterfaces(&head);
  if (err == CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE) return encoder.EncodeEmptyList();
  ReturnErrorOnFailure(err);
  const CHIP_ERROR encoded = encoder.EncodeList([head](AttributeValueEncoder::ListEncoder &list) -> CHIP_ERROR {
    for (const NetworkInterface *record = head; record != nullptr; record = record->Next) {
      ReturnErrorOnFailure(list.Encode(NetworkInterfaceEntry{*record}));
    }
    return CHIP_NO_ERROR;
  });
  provider.ReleaseNetworkInterfaces(head);
  return encoded;
}

class GeneralDiagnosticsAttrAccess : public AttributeAccessInterface {
 public:
  GeneralDiagnosticsAttrAccess() : AttributeAccessInterface(MakeOptional(kRootEndpointId), GeneralDiagnostics::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    DiagnosticDataProvider &provider = DeviceLayer::GetDiagnosticDataProvider();
    switch (path.mAttributeId) {
      case Attributes::NetworkInterfaces::Id:
        return ReadNetworkInterfaces(provider, encoder);
      case Attributes::RebootCount::Id: {
        uint16_t count = 0;
        return EncodeIfSupported(provider.GetRebootCount(count), count, encoder);
      }
      case Attributes::UpTime::Id: {
        uint64_t seconds = 0;
        CHIP_ERROR err = provider.GetUpTime(seconds);
        if (err == CHIP_ERROR_VALUE_UNAVAILABLE) {
          seconds = System::SystemClock().GetMonotonicMilliseconds64().count() / 1000;
          err = CHIP_NO_ERROR;
        }
        return EncodeIfSupported(err, seconds, encoder);
      }
      case Attributes::TestEventTriggersEnabled::Id:
        // No test-event key on this device.
        return encoder.Encode(false);
      case Globals::Attributes::FeatureMap::Id:
        return encoder.Encode(uint32_t{0});
      case Globals::Attributes::ClusterRevision::Id:
        return encoder.Encode(kGeneralDiagnosticsRevision);
      default:
        return CHIP_NO_ERROR;
    }
  }
};

GeneralDiagnosticsAttrAccess sGeneralDiagnosticsAttrAccess;

}  // namespace

void RegisterGeneralDiagnosticsAttributeAccess() { registerAttributeAccessOverride(&sGeneralDiagnosticsAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
