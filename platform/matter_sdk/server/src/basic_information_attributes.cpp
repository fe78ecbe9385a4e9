// The Basic Information cluster's external attributes, served from the
// device-instance provider (vendor, product, serial number, manufacturing
// date, hardware version, part number, URL, label) and the configuration
// manager (software version, unique id, location). The revisions and
// minima are this stack's own constants. A provider without a value for an
// optional text (0x2D, not implemented) gives an empty text; any other
// failure is the read's answer.
//
// Location is written through the configuration manager's country code: a
// text of exactly two characters (ConstraintError otherwise; a value that
// is no text is InvalidDataType). Without a
// stored code it reads "XX", the unknown country.
#include <stdio.h>
#include <string.h>

#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/device_instance_info_provider.h"

namespace chip {
namespace app {
namespace Clusters {
namespace {

namespace Attributes = BasicInformation::Attributes;
using DeviceLayer::ConfigurationMgr;
using DeviceLayer::DeviceInstanceInfoProvider;

constexpr uint16_t kDataModelRevision = 17;
constexpr uint32_t kMatterReleaseVersion = 0x01030000;
constexpr uint16_t kMaxPathsPerInvoke = 1;
constexpr uint16_t kCaseSessionsPerFabric = 3;
constexpr uint16_t kSubscriptionsPerFabric = 3;
// Write() and ReadLocation() share this length, so a code accepted on write passes the length test
// when it is read back.
constexpr size_t kCountryCodeLength = 2;

// CapabilityMinima: CASE sessions and subscriptions per fabric.
struct CapabilityMinima {
  // The attribute encoder calls this with the tag to write the structure under. StartContainer()
  // saves the enclosing container's type in outer, and EndContainer() needs that same value to
  // resume the enclosing level, so every early return in between leaves the structure unfinished
  // and reports the error.
  CHIP_ERROR Encode(TLV::TLVWriter &writer, TLV::Tag tag) const {
    TLV::TLVType outer;
    ReturnErrorOnFailure(writer.StartContainer(tag, TLV::kTLVType_Structure, outer));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(0), kCaseSessionsPerFabric));
    ReturnErrorOnFailure(writer.Put(TLV::ContextTag(1), kSubscriptionsPerFabric));
    return writer.EndContainer(outer);
  }
};

// Runs a getter that fills a C string and encodes the result without its terminator. capacity
// counts characters only; the getter is told capacity + 1 so that a text of full length still has
// room for the zero. A capacity of 32 therefore gives the getter 33 bytes.
template <class Getter>
CHIP_ERROR EncodeText(AttributeValueEncoder &encoder, size_t capacity, Getter &&get) {
  char text[257] = {0};
  // The comparison is strict to keep one byte for the terminator: 256, the largest capacity used
  // below, just fits the 257-byte buffer, while 257 would be refused.
  VerifyOrReturnError(capacity < sizeof text, CHIP_ERROR_BUFFER_TOO_SMALL);
  const CHIP_ERROR err = get(text, capacity + 1);
  // This test has to come before the general error return, which would otherwise turn an absent
  // text into a failed read.
  if (err == CHIP_ERROR_NOT_IMPLEMENTED) return encoder.Encode(CharSpan());
  ReturnErrorOnFailure(err);
  // The length is searched for only within capacity, so a text that fills the whole field is still
  // bounded.
  return encoder.Encode(CharSpan(text, strnlen(text, capacity)));
}

// T can't be deduced from the lambda, so callers name it, and it fixes the integer type that is
// encoded. Unlike EncodeText(), a getter that reports "not implemented" makes the read fail, since
// a number has no empty form.
template <class T, class Getter>
CHIP_ERROR EncodeNumber(AttributeValueEncoder &encoder, Getter &&get) {
  T value = 0;
  ReturnErrorOnFailure(get(value));
  return encoder.Encode(value);
}

class BasicInformationAttrAccess : public AttributeAccessInterface {
 public:
  // Binds the handler to this one cluster on the root endpoint; the same cluster on another
  // endpoint would not reach it.
  BasicInformationAttrAccess() : AttributeAccessInterface(MakeOptional(kRootEndpointId), BasicInformation::Id) {}

  CHIP_ERROR Read(const ConcreteAttributePath &path, AttributeValueEncoder &encoder) override {
    DeviceInstanceInfoProvider *info = DeviceLayer::GetDeviceInstanceInfoProvider();
    // Checked once ahead of the switch because the lambdas below use info without a test of their
    // own.
    VerifyOrReturnError(info != nullptr, CHIP_ERROR_INCORRECT_STATE);
    switch (path.mAttributeId) {
      case Attributes::DataModelRevision::Id:
        return encoder.Encode(kDataModelRevision);
      case Attributes::VendorName::Id:
        return EncodeText(encoder, 32, [&](char *b, size_t n) { return info->GetVendorName(b, n); });
      case Attributes::VendorID::Id:
        return EncodeNumber<uint16_t>(encoder, [&](uint16_t &v) { return info->GetVendorId(v); });
      case Attributes::ProductName::Id:
        return EncodeText(encoder, 32, [&](char *b, size_t n) { return info->GetProductName(b, n); });
      case Attributes::ProductID::Id:
        return EncodeNumber<uint16_t>(encoder, [&](uint16_t &v) { return info->GetProductId(v); });
      case Attributes::Location::Id:
        return ReadLocation(encoder);
      case Attributes::HardwareVersion::Id:
        return EncodeNumber<uint16_t>(encoder, [&](uint16_t &v) { return info->GetHardwareVersion(v); });
      case Attributes::HardwareVersionString::Id:
        return EncodeText(encoder, 64, [&](char *b, size_t n) { return info->GetHardwareVersionString(b, n); });
      case Attributes::SoftwareVersion::Id:
        return EncodeNumber<uint32_t>(encoder, [](uint32_t &v) { return ConfigurationMgr().GetSoftwareVersion(v); });
      case Attributes::SoftwareVersionString::Id:
        return EncodeText(encoder, 64,
                          [](char *b, size_t n) { return ConfigurationMgr().GetSoftwareVersionString(b, n); });
      case Attributes::ManufacturingDate::Id:
        return ReadManufacturingDate(*info, encoder);
      case Attributes::PartNumber::Id:
        return EncodeText(encoder, 32, [&](char *b, size_t n) { return info->GetPartNumber(b, n); });
      case Attributes::ProductURL::Id:
        return EncodeText(encoder, 256, [&](char *b, size_t n) { return info->GetProductURL(b, n); });
      case Attributes::ProductLabel::Id:
        return EncodeText(encoder, 64, [&](char *b, size_t n) { return info->GetProductLabel(b, n); });
      case Attributes::SerialNumber::Id:
        return EncodeText(encoder, 32, [&](char *b, size_t n) { return info->GetSerialNumber(b, n); });
      case Attributes::UniqueID::Id:
        return EncodeText(encoder, 32, [](char *b, size_t n) { return ConfigurationMgr().GetUniqueId(b, n); });
      case Attributes::CapabilityMinima::Id:
        return encoder.Encode(CapabilityMinima{});
      case Attributes::MatterReleaseVersion::Id:
        return encoder.Encode(kMatterReleaseVersion);
      case Attributes::MaxPathsPerInvoke::Id:
        return encoder.Encode(kMaxPathsPerInvoke);
      default:
        // Returning success with nothing encoded tells the interaction model that this handler did
        // not serve the attribute, so the read falls through to the regular attribute storage.
        return CHIP_NO_ERROR;
    }
  }

  CHIP_ERROR Write(const ConcreteAttributePath &path, AttributeValueDecoder &decoder) override {
    // As in Read(), success with the decoder untouched leaves the write to the regular attribute
    // handling.
    if (path.mAttributeId != Attributes::Location::Id) return CHIP_NO_ERROR;
    CharSpan code;
    VerifyOrReturnError(decoder.Decode(code) == CHIP_NO_ERROR, CHIP_IM_GLOBAL_STATUS(InvalidDataType));
    // The size is counted in bytes: "US" passes, while "USA" and an empty text are refused before
    // the stored code is touched.
    VerifyOrReturnError(code.size() == kCountryCodeLength, CHIP_IM_GLOBAL_STATUS(ConstraintError));
    return ConfigurationMgr().StoreCountryCode(code.data(), code.size());
  }

 private:
  static CHIP_ERROR ReadLocation(AttributeValueEncoder &encoder) {
    char code[kCountryCodeLength + 1] = {0};
    size_t length = 0;
    // A failed lookup and a stored code of another length end the same way, so a location read
    // reports no storage error.
    if (ConfigurationMgr().GetCountryCode(code, sizeof code, length) != CHIP_NO_ERROR ||
        length != kCountryCodeLength) {
      return encoder.Encode(CharSpan("XX", kCountryCodeLength));
    }
    return encoder.Encode(CharSpan(code, kCountryCodeLength));
  }

  // "YYYYMMDD", the form the attribute carries.
  static CHIP_ERROR ReadManufacturingDate(DeviceInstanceInfoProvider &info, AttributeValueEncoder &encoder) {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    const CHIP_ERROR err = info.GetManufacturingDate(year, month, day);
    if (err == CHIP_ERROR_NOT_IMPLEMENTED) return encoder.Encode(CharSpan());
    ReturnErrorOnFailure(err);
    // Eight digits and the terminator. The remainders cap each field at its printed width, so the
    // text is exactly eight characters: 2024, 3 and 5 give "20240305".
    char date[9] = {0};
    (void)snprintf(date, sizeof date, "%04u%02u%02u", static_cast<unsigned>(year % 10000u),
                   static_cast<unsigned>(month % 100u), static_cast<unsigned>(day % 100u));
    return encoder.Encode(CharSpan(date, 8));
  }
};

BasicInformationAttrAccess sBasicInformationAttrAccess;

}  // namespace

// Registration hands over a pointer, not a copy, which is why the handler is an object with static
// lifetime. Until this has run, the reads and writes above are not reached.
void RegisterBasicInformationAttributeAccess() { registerAttributeAccessOverride(&sBasicInformationAttrAccess); }

}  // namespace Clusters
}  // namespace app
}  // namespace chip
