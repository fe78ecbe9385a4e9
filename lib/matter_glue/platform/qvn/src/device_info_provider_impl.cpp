// User labels, locales and calendar types (see qvn/device_info_provider_impl.h).
#include "qvn/device_info_provider_impl.h"

#include <string.h>

#include "matter/core/memory.h"
#include "matter/device_layer/storage_key_name.h"
#include "matter/tlv/tlv.h"

namespace chip {
namespace DeviceLayer {
namespace {

constexpr const char *kSupportedLocales[] = {"en-US", "zh-CN", "ru-RU"};
constexpr size_t kLocaleBufferSize = 36;
constexpr TLV::Tag kLabelTag = TLV::ContextTag(0);
constexpr TLV::Tag kValueTag = TLV::ContextTag(1);

// Copies at most `max` characters of `from` into `to` (max + 1 bytes).
void CopyCut(const CharSpan &from, char *to, size_t max) {
  const size_t length = from.size() < max ? from.size() : max;
  if (length > 0) memcpy(to, from.data(), length);
  to[length] = 0;
}

}  // namespace

class UserLabelIteratorImpl : public DeviceInfoProvider::UserLabelIterator {
 public:
  UserLabelIteratorImpl(DeviceInfoProviderImpl &provider, EndpointId endpoint)
      : mProvider(provider), mEndpoint(endpoint) {
    size_t total = 0;
    mTotal = mProvider.GetUserLabelLength(mEndpoint, total) == CHIP_NO_ERROR ? total : 0;
  }
  size_t Count() override { return mTotal; }
  bool Next(DeviceInfoProvider::UserLabelType &output) override {
    if (mIndex >= mTotal || mProvider.GetStorageDelegate() == nullptr) return false;
    StorageKeyName key = DefaultStorageKeyAllocator::UserLabelIndexKey(mEndpoint, static_cast<uint32_t>(mIndex));
    uint8_t record[DeviceInfoProviderImpl::kUserLabelTLVMaxSize];
    uint16_t size = sizeof record;
    const CHIP_ERROR err = mProvider.GetStorageDelegate()->SyncGetKeyValue(key.KeyName(), record, size);
    key.Wipe();
    if (err != CHIP_NO_ERROR) return false;

    TLV::TLVReader reader;
    reader.Init(record, size);
    TLV::TLVType outer;
    CharSpan label, value;
    if (reader.Next(TLV::kTLVType_Structure, TLV::AnonymousTag()) != CHIP_NO_ERROR ||
        reader.EnterContainer(outer) != CHIP_NO_ERROR ||
        reader.Next(TLV::kTLVType_UTF8String, kLabelTag) != CHIP_NO_ERROR || reader.Get(label) != CHIP_NO_ERROR ||
        reader.Next(TLV::kTLVType_UTF8String, kValueTag) != CHIP_NO_ERROR || reader.Get(value) != CHIP_NO_ERROR ||
        reader.VerifyEndOfContainer() != CHIP_NO_ERROR || reader.ExitContainer(outer) != CHIP_NO_ERROR) {
      return false;
    }
    CopyCut(label, mLabelNameBuf, DeviceInfoProviderImpl::kMaxLabelNameLength);
    CopyCut(value, mLabelValueBuf, DeviceInfoProviderImpl::kMaxLabelValueLength);
    output.label = CharSpanFromCString(mLabelNameBuf);
    output.value = CharSpanFromCString(mLabelValueBuf);
    ++mIndex;
    return true;
  }
  void Release() override { Platform::Delete(this); }

 private:
  DeviceInfoProviderImpl &mProvider;
  EndpointId mEndpoint;
  size_t mIndex = 0;
  size_t mTotal = 0;
  char mLabelNameBuf[DeviceInfoProviderImpl::kMaxLabelNameLength + 1] = {0};
  char mLabelValueBuf[DeviceInfoProviderImpl::kMaxLabelValueLength + 1] = {0};
};

namespace {

class FixedLabelIteratorImpl : public DeviceInfoProvider::FixedLabelIterator {
 public:
  explicit FixedLabelIteratorImpl(EndpointId endpoint) : mEndpoint(endpoint) {}
  size_t Count() override { return 0; }
  bool Next(DeviceInfoProvider::FixedLabelType &) override { return false; }
  void Release() override { Platform::Delete(this); }

 private:
  EndpointId mEndpoint;
  size_t mIndex = 0;
};

class SupportedLocalesIteratorImpl : public DeviceInfoProvider::SupportedLocalesIterator {
 public:
  size_t Count() override { return sizeof kSupportedLocales / sizeof kSupportedLocales[0]; }
  bool Next(CharSpan &output) override {
    if (mIndex >= Count()) return false;
    const char *locale = kSupportedLocales[mIndex];
    const size_t length = strlen(locale);
    if (length >= sizeof mLocaleBuf) return false;
    memcpy(mLocaleBuf, locale, length + 1);
    output = CharSpan(mLocaleBuf, length);
    ++mIndex;
    return true;
  }
  void Release() override { Platform::Delete(this); }

 private:
  size_t mIndex = 0;
  char mLocaleBuf[kLocaleBufferSize] = {0};
};

class SupportedCalendarTypesIteratorImpl : public DeviceInfoProvider::SupportedCalendarTypesIterator {
 public:
  size_t Count() override { return 1; }
  bool Next(DeviceInfoProvider::CalendarType &output) override {
    if (mIndex >= Count()) return false;
    output = DeviceInfoProvider::CalendarType::kGregorian;
    ++mIndex;
    return true;
  }
  void Release() override { Platform::Delete(this); }

 private:
  size_t mIndex = 0;
};

}  // namespace

DeviceInfoProvider::FixedLabelIterator *DeviceInfoProviderImpl::IterateFixedLabel(EndpointId endpoint) {
  return Platform::New<FixedLabelIteratorImpl>(endpoint);
}

DeviceInfoProvider::UserLabelIterator *DeviceInfoProviderImpl::IterateUserLabel(EndpointId endpoint) {
  return Platform::New<UserLabelIteratorImpl>(*this, endpoint);
}

DeviceInfoProvider::SupportedLocalesIterator *DeviceInfoProviderImpl::IterateSupportedLocales() {
  return Platform::New<SupportedLocalesIteratorImpl>();
}

DeviceInfoProvider::SupportedCalendarTypesIterator *DeviceInfoProviderImpl::IterateSupportedCalendarTypes() {
  return Platform::New<SupportedCalendarTypesIteratorImpl>();
}

CHIP_ERROR DeviceInfoProviderImpl::SetUserLabelLength(EndpointId endpoint, size_t val) {
  VerifyOrReturnError(mStorage != nullptr, CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(val <= UINT32_MAX, CHIP_ERROR_INVALID_ARGUMENT);
  const uint32_t count = static_cast<uint32_t>(val);
  StorageKeyName key = DefaultStorageKeyAllocator::UserLabelLengthKey(endpoint);
  const CHIP_ERROR err = mStorage->SyncSetKeyValue(key.KeyName(), &count, sizeof count);
  key.Wipe();
  return err;
}

CHIP_ERROR DeviceInfoProviderImpl::GetUserLabelLength(EndpointId endpoint, size_t &val) {
  VerifyOrReturnError(mStorage != nullptr, CHIP_ERROR_INCORRECT_STATE);
  uint32_t count = 0;
  uint16_t size = sizeof count;
  StorageKeyName key = DefaultStorageKeyAllocator::UserLabelLengthKey(endpoint);
  const CHIP_ERROR err = mStorage->SyncGetKeyValue(key.KeyName(), &count, size);
  key.Wipe();
  ReturnErrorOnFailure(err);
  VerifyOrReturnError(size == sizeof count, CHIP_ERROR_INCORRECT_STATE);
  val = count;
  return CHIP_NO_ERROR;
}

CHIP_ERROR DeviceInfoProviderImpl::SetUserLabelAt(EndpointId endpoint, size_t index, const UserLabelType &userLabel) {
  VerifyOrReturnError(mStorage != nullptr, CHIP_ERROR_INCORRECT_STATE);
  VerifyOrReturnError(index <= UINT32_MAX, CHIP_ERROR_INVALID_ARGUMENT);
  uint8_t record[kUserLabelTLVMaxSize];
  TLV::TLVWriter writer;
  writer.Init(record, sizeof record);
  TLV::TLVType outer;
  ReturnErrorOnFailure(writer.StartContainer(TLV::AnonymousTag(), TLV::kTLVType_Structure, outer));
  ReturnErrorOnFailure(writer.Put(kLabelTag, userLabel.label));
  ReturnErrorOnFailure(writer.Put(kValueTag, userLabel.value));
  ReturnErrorOnFailure(writer.EndContainer(outer));
  ReturnErrorOnFailure(writer.Finalize());
  StorageKeyName key = DefaultStorageKeyAllocator::UserLabelIndexKey(endpoint, static_cast<uint32_t>(index));
  const CHIP_ERROR err = mStorage->SyncSetKeyValue(key.KeyName(), record, static_cast<uint16_t>(writer.GetLengthWritten()));
  key.Wipe();
  return err;
}

CHIP_ERROR DeviceInfoProviderImpl::DeleteUserLabelAt(EndpointId endpoint, size_t index) {
  VerifyOrReturnError(mStorage != nullptr, CHIP_ERROR_INCORRECT_STATE);
  StorageKeyName key = DefaultStorageKeyAllocator::UserLabelIndexKey(endpoint, static_cast<uint32_t>(index));
  const CHIP_ERROR err = mStorage->SyncDeleteKeyValue(key.KeyName());
  key.Wipe();
  return err;
}

namespace QVN {
DeviceInfoProviderImpl &GetDeviceInfoProvider() {
  static DeviceInfoProviderImpl sProvider;
  return sProvider;
}
}  // namespace QVN

}  // namespace DeviceLayer
}  // namespace chip
