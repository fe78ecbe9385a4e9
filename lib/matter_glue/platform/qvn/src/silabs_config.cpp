// The numbered configuration store over the NVM wrapper (see qvn/silabs_config.h).
#include "qvn/silabs_config.h"

#include <string.h>

#include "nvm.h"
#include "vuno/record.h"

namespace chip {
namespace DeviceLayer {
namespace Internal {

// Stores typed values, strings, binary data and counters as numbered records, and turns the NVM
// wrapper's true or false results into CHIP errors. Init opens the NVM record and keeps the handle
// in mNvmInstance, which the other calls pass on, so it has to come first. The public overloads
// share the ReadTyped and WriteTyped templates, and both binary reads share ReadBinOfLength. Reads
// report a missing record as CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND, separate from CHIP_ERROR_INTERNAL
// for a record that exists but cannot be read.
Nvm *SilabsConfig::mNvmInstance = nullptr;

namespace {

// The stored length must equal the type's size: a 2-byte record read as uint32_t gives
// CHIP_ERROR_INVALID_ARGUMENT instead of a half-filled value. Reading into a local first leaves
// `val` untouched on every failure, so a caller's default survives.
template <class T>
CHIP_ERROR ReadTyped(Nvm *nvm, SilabsConfig::Key key, T &val) {
  size_t length = 0;
  if (!SilabsConfig::ValidConfigKey(key) || !nvm_exists(nvm, key, &length)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  if (length != sizeof(T)) return CHIP_ERROR_INVALID_ARGUMENT;
  T value;
  if (!nvm_read(nvm, key, &value, sizeof(T))) return CHIP_ERROR_INTERNAL;
  val = value;
  return CHIP_NO_ERROR;
}

// An invalid key gives CHIP_ERROR_INVALID_ARGUMENT here, whereas the string, binary and counter
// writers answer CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND.
template <class T>
CHIP_ERROR WriteTyped(Nvm *nvm, SilabsConfig::Key key, T val) {
  if (!SilabsConfig::ValidConfigKey(key)) return CHIP_ERROR_INVALID_ARGUMENT;
  return nvm_write(nvm, key, &val, sizeof(T)) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

// The binary read once the record's length is known. A record not yet
// seen to exist (`seen` false) costs no lookup of its own on the way to a
// successful read: only a read that fails or reads nothing asks whether the
// record exists, so that a missing record is 0x201 all the same.
CHIP_ERROR ReadBinOfLength(Nvm *nvm, SilabsConfig::Key key, size_t length, bool seen, uint8_t *buf, size_t bufSize,
                           size_t &outLen, size_t offset) {
  // An offset at or past the end leaves 0 bytes instead of wrapping round. For a 100-byte record
  // and a 50-byte buffer, offset 40 leaves 60, copies 50 and returns CHIP_ERROR_BUFFER_TOO_SMALL
  // with outLen 50; offset 90 then leaves 10, copies 10 and succeeds.
  const size_t remaining = offset < length ? length - offset : 0;
  const size_t count = bufSize < remaining ? bufSize : remaining;
  if (buf == nullptr || count == 0) {
    if (!seen && !nvm_exists(nvm, key, nullptr)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
    // A null buffer only asks whether the record exists; outLen keeps the 0 that the callers set.
    if (buf == nullptr) return CHIP_NO_ERROR;
  } else if (!nvm_read_partial(nvm, key, buf, offset, count)) {
    return seen || nvm_exists(nvm, key, nullptr) ? CHIP_ERROR_INTERNAL : CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  }
  // The length is set even when the data is cut short, so a caller can go on from offset + outLen.
  outLen = count;
  return bufSize < remaining ? CHIP_ERROR_BUFFER_TOO_SMALL : CHIP_NO_ERROR;
}

constexpr SilabsConfig::Key CounterKey(uint8_t counterIdx) {
  return SilabsConfig::kMinConfigKey_MatterCounter + counterIdx;
}

}  // namespace

CHIP_ERROR SilabsConfig::Init() {
  mNvmInstance = static_cast<Nvm *>(vuno_record_open("nvm"));
  return CHIP_NO_ERROR;
}

// Two separate ranges pass: from the first factory key to the last key-value store key, bounds
// included, and all numbers below 0x10000.
bool SilabsConfig::ValidConfigKey(Key key) {
  return (key >= kMinConfigKey_MatterFactory && key <= kMaxConfigKey_MatterKvs) || key < 0x10000u;
}

CHIP_ERROR SilabsConfig::ReadConfigValue(Key key, bool &val) { return ReadTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::ReadConfigValue(Key key, uint16_t &val) { return ReadTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::ReadConfigValue(Key key, uint32_t &val) { return ReadTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::ReadConfigValue(Key key, uint64_t &val) { return ReadTyped(mNvmInstance, key, val); }

CHIP_ERROR SilabsConfig::WriteConfigValue(Key key, bool val) { return WriteTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::WriteConfigValue(Key key, uint16_t val) { return WriteTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::WriteConfigValue(Key key, uint32_t val) { return WriteTyped(mNvmInstance, key, val); }
CHIP_ERROR SilabsConfig::WriteConfigValue(Key key, uint64_t val) { return WriteTyped(mNvmInstance, key, val); }

CHIP_ERROR SilabsConfig::ReadConfigValueStr(Key key, char *buf, size_t bufSize, size_t &outLen) {
  outLen = 0;
  size_t length = 0;
  if (!ValidConfigKey(key) || !nvm_exists(mNvmInstance, key, &length)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  // A record of no bytes is not a valid string, since WriteConfigValueStr stores at least one
  // byte.
  if (length == 0) return CHIP_ERROR_INVALID_STRING_LENGTH;
  if (buf != nullptr) {
    // Room for the terminator is required.
    if (length >= bufSize) return CHIP_ERROR_BUFFER_TOO_SMALL;
    if (!nvm_read(mNvmInstance, key, buf, length)) return CHIP_ERROR_INTERNAL;
    // The empty string is stored as its terminator alone.
    if (length == 1 && buf[0] == 0) length = 0;
    outLen = length;
    buf[length] = 0;
    return CHIP_NO_ERROR;
  }
  // Without a buffer only the length is wanted, but a 1-byte record may be a one-character string
  // or the empty string, so its byte has to be read to tell them apart.
  if (length == 1) {
    char first = 0;
    if (!nvm_read(mNvmInstance, key, &first, 1)) return CHIP_ERROR_INTERNAL;
    if (first == 0) length = 0;
  }
  outLen = length;
  return CHIP_NO_ERROR;
}

CHIP_ERROR SilabsConfig::ReadConfigValueBin(Key key, uint8_t *buf, size_t bufSize, size_t &outLen, size_t offset) {
  outLen = 0;
  size_t length = 0;
  if (!ValidConfigKey(key) || !nvm_exists(mNvmInstance, key, &length)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  return ReadBinOfLength(mNvmInstance, key, length, true, buf, bufSize, outLen, offset);
}

// The caller vouches for `recordLength`, which is not compared with the record: one that is too
// small yields a shortened value reported as success. ReadConfigValueBin is the variant that looks
// the length up itself.
CHIP_ERROR SilabsConfig::ReadKnownConfigValueBin(Key key, size_t recordLength, uint8_t *buf, size_t bufSize,
                                                 size_t &outLen, size_t offset) {
  outLen = 0;
  if (!ValidConfigKey(key)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  return ReadBinOfLength(mNvmInstance, key, recordLength, false, buf, bufSize, outLen, offset);
}

CHIP_ERROR SilabsConfig::ReadConfigValueCounter(uint8_t counterIdx, uint32_t &val) {
  const Key key = CounterKey(counterIdx);
  if (!ValidConfigKey(key) || !nvm_exists(mNvmInstance, key, nullptr)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  uint32_t value = 0;
  // The counter has its own read call in the NVM wrapper, paired with nvm_write_counter below; the
  // local keeps `val` unchanged on failure.
  if (!nvm_read_counter(mNvmInstance, key, &value)) return CHIP_ERROR_INTERNAL;
  val = value;
  return CHIP_NO_ERROR;
}

CHIP_ERROR SilabsConfig::WriteConfigValueCounter(uint8_t counterIdx, uint32_t val) {
  const Key key = CounterKey(counterIdx);
  if (!ValidConfigKey(key)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  return nvm_write_counter(mNvmInstance, key, val) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

CHIP_ERROR SilabsConfig::WriteConfigValueStr(Key key, const char *str) { return WriteConfigValueStr(key, str, 0); }

CHIP_ERROR SilabsConfig::WriteConfigValueStr(Key key, const char *str, size_t strLen) {
  if (!ValidConfigKey(key)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  // A null string writes nothing, reports success and leaves an existing record as it was.
  if (str == nullptr) return CHIP_NO_ERROR;
  // A length of 0 means "measure it", so the text must then be terminated; with an explicit length
  // no terminator is needed or stored.
  if (strLen == 0) strLen = strlen(str);
  // The empty string is stored as its terminator.
  static const char kTerminator = 0;
  if (strLen == 0) return nvm_write(mNvmInstance, key, &kTerminator, 1) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
  return nvm_write(mNvmInstance, key, str, strLen) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

CHIP_ERROR SilabsConfig::WriteConfigValueBin(Key key, const uint8_t *data, size_t dataLen) {
  if (!ValidConfigKey(key)) return CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  if (data == nullptr && dataLen != 0) return CHIP_ERROR_INVALID_ARGUMENT;
  // A null pointer is accepted with length 0 alone; this byte gives nvm_write a valid address for
  // the empty record.
  static const uint8_t kNothing = 0;
  return nvm_write(mNvmInstance, key, data != nullptr ? data : &kNothing, dataLen) ? CHIP_NO_ERROR
                                                                                  : CHIP_ERROR_INTERNAL;
}

// Clearing an absent record succeeds, which lets FactoryResetConfig sweep a range with gaps in it.
CHIP_ERROR SilabsConfig::ClearConfigValue(Key key) {
  if (!nvm_exists(mNvmInstance, key, nullptr)) return CHIP_NO_ERROR;
  return nvm_delete(mNvmInstance, key) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

bool SilabsConfig::ConfigValueExists(Key key) { return nvm_exists(mNvmInstance, key, nullptr); }

bool SilabsConfig::ConfigValueExists(Key key, size_t &dataLen) {
  size_t length = 0;
  const bool exists = nvm_exists(mNvmInstance, key, &length);
  dataLen = exists ? length : 0;
  return exists;
}

// Clears the configuration range, last key included, and leaves the factory and key-value store
// ranges alone. The first failed delete ends the sweep, with the later keys still stored.
CHIP_ERROR SilabsConfig::FactoryResetConfig() {
  for (Key key = kMinConfigKey_MatterConfig; key <= kMaxConfigKey_MatterConfig; ++key) {
    ReturnErrorOnFailure(ClearConfigValue(key));
  }
  return CHIP_NO_ERROR;
}

}  // namespace Internal
}  // namespace DeviceLayer
}  // namespace chip
