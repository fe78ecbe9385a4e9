// User-label lists on the provider's four primitives.
#include "matter/device_layer/device_info_provider.h"

namespace chip {
namespace DeviceLayer {

// Builds whole-list label operations from single-index storage and a separately stored length. New
// labels are written before the length that covers them, so a write that fails partway never
// publishes a count of unwritten labels. Replacing a list clears it first, so the old labels do
// not survive a later failure.
CHIP_ERROR DeviceInfoProvider::ClearUserLabelList(EndpointId endpoint) {
  size_t length = 0;
  const CHIP_ERROR err = GetUserLabelLength(endpoint, length);
  if (err == CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) return CHIP_NO_ERROR;
  ReturnErrorOnFailure(err);
  for (size_t i = 0; i < length; ++i) {
    const CHIP_ERROR deleted = DeleteUserLabelAt(endpoint, i);
    // A label already gone is skipped, so a clear that stopped partway can be run again.
    if (deleted != CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) ReturnErrorOnFailure(deleted);
  }
  return SetUserLabelLength(endpoint, 0);
}

CHIP_ERROR DeviceInfoProvider::SetUserLabelList(EndpointId endpoint, Span<const UserLabelType> labels) {
  ReturnErrorOnFailure(ClearUserLabelList(endpoint));
  for (size_t i = 0; i < labels.size(); ++i) ReturnErrorOnFailure(SetUserLabelAt(endpoint, i, labels[i]));
  return SetUserLabelLength(endpoint, labels.size());
}

CHIP_ERROR DeviceInfoProvider::AppendUserLabel(EndpointId endpoint, const UserLabelType &label) {
  size_t length = 0;
  const CHIP_ERROR err = GetUserLabelLength(endpoint, length);
  if (err != CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND) ReturnErrorOnFailure(err);
  // With a length of 2, the label goes to index 2 and the length becomes 3.
  ReturnErrorOnFailure(SetUserLabelAt(endpoint, length, label));
  return SetUserLabelLength(endpoint, length + 1);
}

}  // namespace DeviceLayer
}  // namespace chip
