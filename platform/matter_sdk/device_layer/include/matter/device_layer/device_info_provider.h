// DeviceInfoProvider: user labels per endpoint (kept in the persistent
// storage it is given), fixed labels, supported locales and calendar
// types, for the label and localization clusters. The device's port
// implements the primitives; list replacement and appending are built on
// them here.
//
// Called on the loop thread. Iterators are heap objects, freed by Release.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/ids.h"
#include "matter/core/span.h"
#include "matter/device_layer/persistent_storage_delegate.h"

namespace chip {
namespace DeviceLayer {

class DeviceInfoProvider {
 public:
  struct FixedLabelType {
    CharSpan label;
    CharSpan value;
  };
  using UserLabelType = FixedLabelType;

  enum class CalendarType : uint8_t {
    kBuddhist = 0,
    kChinese = 1,
    kCoptic = 2,
    kEthiopian = 3,
    kGregorian = 4,
  };

  template <class T>
  class Iterator {
   public:
    virtual ~Iterator() = default;
    virtual size_t Count() = 0;
    virtual bool Next(T &item) = 0;
    virtual void Release() = 0;
  };

  using FixedLabelIterator = Iterator<FixedLabelType>;
  using UserLabelIterator = Iterator<UserLabelType>;
  using SupportedLocalesIterator = Iterator<CharSpan>;
  using SupportedCalendarTypesIterator = Iterator<CalendarType>;

  DeviceInfoProvider() = default;
  virtual ~DeviceInfoProvider() = default;

  void SetStorageDelegate(PersistentStorageDelegate *storage) { mStorage = storage; }
  PersistentStorageDelegate *GetStorageDelegate() const { return mStorage; }

  // Replaces the endpoint's user labels with `labels`.
  CHIP_ERROR SetUserLabelList(EndpointId endpoint, Span<const UserLabelType> labels);
  CHIP_ERROR ClearUserLabelList(EndpointId endpoint);
  CHIP_ERROR AppendUserLabel(EndpointId endpoint, const UserLabelType &label);

  virtual FixedLabelIterator *IterateFixedLabel(EndpointId endpoint) = 0;
  virtual UserLabelIterator *IterateUserLabel(EndpointId endpoint) = 0;
  virtual SupportedLocalesIterator *IterateSupportedLocales() = 0;
  virtual SupportedCalendarTypesIterator *IterateSupportedCalendarTypes() = 0;

 protected:
  virtual CHIP_ERROR SetUserLabelAt(EndpointId endpoint, size_t index, const UserLabelType &userLabel) = 0;
  virtual CHIP_ERROR DeleteUserLabelAt(EndpointId endpoint, size_t index) = 0;
  virtual CHIP_ERROR SetUserLabelLength(EndpointId endpoint, size_t val) = 0;
  virtual CHIP_ERROR GetUserLabelLength(EndpointId endpoint, size_t &val) = 0;

  PersistentStorageDelegate *mStorage = nullptr;
};

DeviceInfoProvider *GetDeviceInfoProvider();
void SetDeviceInfoProvider(DeviceInfoProvider *provider);

}  // namespace DeviceLayer
}  // namespace chip
