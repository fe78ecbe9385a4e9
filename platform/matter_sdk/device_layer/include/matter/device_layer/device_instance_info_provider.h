// DeviceInstanceInfoProvider: the product's identity (vendor, product,
// serial number, manufacturing date, hardware version) for the Basic
// Information cluster and the DNS-SD advertiser. The device's port supplies
// the implementation; the Matter service installs it.
//
// Called on the loop thread (the setters also from the host-link receive
// thread during the start-up wait).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/span.h"

namespace chip {
namespace DeviceLayer {

class DeviceInstanceInfoProvider {
 public:
  enum class ProductFinishEnum : uint8_t { kOther = 0 };
  enum class ColorEnum : uint8_t { kBlack = 0 };

  virtual ~DeviceInstanceInfoProvider() = default;
  virtual CHIP_ERROR GetVendorName(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetVendorId(uint16_t &vendorId) = 0;
  virtual CHIP_ERROR GetProductName(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetProductId(uint16_t &productId) = 0;
  virtual CHIP_ERROR GetPartNumber(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetProductURL(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetProductLabel(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetSerialNumber(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetManufacturingDate(uint16_t &year, uint8_t &month, uint8_t &day) = 0;
  virtual CHIP_ERROR GetHardwareVersion(uint16_t &hardwareVersion) = 0;
  virtual CHIP_ERROR GetHardwareVersionString(char *buf, size_t bufSize) = 0;
  virtual CHIP_ERROR GetRotatingDeviceIdUniqueId(MutableByteSpan &uniqueIdSpan) = 0;
  virtual CHIP_ERROR GetProductFinish(ProductFinishEnum *finish) = 0;
  virtual CHIP_ERROR GetProductPrimaryColor(ColorEnum *primaryColor) = 0;
};

DeviceInstanceInfoProvider *GetDeviceInstanceInfoProvider();
void SetDeviceInstanceInfoProvider(DeviceInstanceInfoProvider *provider);

}  // namespace DeviceLayer
}  // namespace chip
