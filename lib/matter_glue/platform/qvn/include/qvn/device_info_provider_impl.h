// DeviceInfoProviderImpl: user labels per endpoint in the key-value store
// (through the persistent storage the server gives it), no fixed labels,
// the locales "en-US", "zh-CN", "ru-RU" and the Gregorian calendar. One
// instance, a function-local static (QVN::GetDeviceInfoProvider).
//
// Called on the loop thread. Iterators are heap objects freed by Release.
#pragma once

#include "matter/device_layer/device_info_provider.h"

namespace chip {
namespace DeviceLayer {

class DeviceInfoProviderImpl final : public DeviceInfoProvider {
 public:
  // A label's TLV record: a structure of two strings.
  static constexpr size_t kUserLabelTLVMaxSize = 42;
  // The iterator's buffers: 16 characters and a terminator.
  static constexpr size_t kMaxLabelNameLength = 16;
  static constexpr size_t kMaxLabelValueLength = 16;

  FixedLabelIterator *IterateFixedLabel(EndpointId endpoint) override;
  UserLabelIterator *IterateUserLabel(EndpointId endpoint) override;
  SupportedLocalesIterator *IterateSupportedLocales() override;
  SupportedCalendarTypesIterator *IterateSupportedCalendarTypes() override;

 protected:
  CHIP_ERROR SetUserLabelAt(EndpointId endpoint, size_t index, const UserLabelType &userLabel) override;
  CHIP_ERROR DeleteUserLabelAt(EndpointId endpoint, size_t index) override;
  CHIP_ERROR SetUserLabelLength(EndpointId endpoint, size_t val) override;
  CHIP_ERROR GetUserLabelLength(EndpointId endpoint, size_t &val) override;

 private:
  friend class UserLabelIteratorImpl;
};

namespace QVN {
DeviceInfoProviderImpl &GetDeviceInfoProvider();
}  // namespace QVN

}  // namespace DeviceLayer
}  // namespace chip
