// Error texts: a list of formatters, each knowing one part of the errors.
#include "matter/core/error.h"

#include <stdio.h>

namespace chip {
namespace {

ErrorFormatter *sFormatterList = nullptr;
char sErrorText[128];

struct Description {
  ChipError::StorageType error;
  const char *text;
};

constexpr Description kCoreDescriptions[] = {
    {0x03, "Incorrect state"},
    {0x0B, "No memory"},
    {0x0F, "Wrong key type"},
    {0x13, "Integrity check failed"},
    {0x14, "Invalid signature"},
    {0x19, "Buffer too small"},
    {0x1A, "Duplicate key id"},
    {0x1C, "Uninitialized"},
    {0x1E, "Invalid string length"},
    {0x21, "End of TLV"},
    {0x22, "TLV underrun"},
    {0x23, "Invalid TLV element"},
    {0x24, "Invalid TLV tag"},
    {0x26, "Wrong TLV type"},
    {0x27, "TLV container open"},
    {0x2D, "Not Implemented"},
    {0x2F, "Invalid argument"},
    {0x32, "Timeout"},
    {0x33, "Not found"},
    {0x53, "Certificate not found"},
    {0x6C, "Unsupported CHIP feature"},
    {0x86, "Value unavailable"},
    {0x8F, "Invalid integer value"},
    {0x9F, "Persisted storage failed"},
    {0xA0, "Persisted storage value not found"},
    {0xAC, "Internal error"},
    {0xAF, "Write failed"},
    {0xBF, "Real time not synchronized"},
    {0xD8, "MAC address unavailable"},
};

bool FormatFromTable(char *buf, size_t size, CHIP_ERROR error, const char *subsys, const Description *table,
                     size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].error == error.AsInteger()) {
      FormatError(buf, size, subsys, error, table[i].text);
      return true;
    }
  }
  return false;
}

bool FormatCoreError(char *buf, size_t size, CHIP_ERROR error) {
  return FormatFromTable(buf, size, error, "CHIP", kCoreDescriptions,
                         sizeof(kCoreDescriptions) / sizeof(kCoreDescriptions[0]));
}

bool FormatDeviceLayerError(char *buf, size_t size, CHIP_ERROR error) {
  if (error == CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND) {
    FormatError(buf, size, "Device Layer", error, "Config not found");
    return true;
  }
  return false;
}

ErrorFormatter sCoreFormatter = {FormatCoreError, nullptr};
ErrorFormatter sDeviceLayerFormatter = {FormatDeviceLayerError, nullptr};

}  // namespace

void RegisterErrorFormatter(ErrorFormatter *formatter) {
  for (ErrorFormatter *f = sFormatterList; f != nullptr; f = f->Next) {
    if (f == formatter) return;
  }
  formatter->Next = sFormatterList;
  sFormatterList = formatter;
}

void DeregisterAllErrorFormatters() {
  while (sFormatterList != nullptr) {
    ErrorFormatter *next = sFormatterList->Next;
    sFormatterList->Next = nullptr;
    sFormatterList = next;
  }
}

void FormatError(char *buf, size_t size, const char *subsys, CHIP_ERROR error, const char *desc) {
  const char *separator = subsys != nullptr ? ":" : "";
  snprintf(buf, size, "%s%sError 0x%08lX%s%s", subsys != nullptr ? subsys : "", separator,
           static_cast<unsigned long>(error.AsInteger()), desc != nullptr ? ": " : "", desc != nullptr ? desc : "");
}

const char *ErrorStr(CHIP_ERROR error) {
  if (error.IsSuccess()) return "No Error";
  for (ErrorFormatter *f = sFormatterList; f != nullptr; f = f->Next) {
    if (f->FormatError(sErrorText, sizeof(sErrorText), error)) return sErrorText;
  }
  FormatError(sErrorText, sizeof(sErrorText), nullptr, error, nullptr);
  return sErrorText;
}

const char *ChipError::AsString() const { return ErrorStr(*this); }

void RegisterCHIPLayerErrorFormatter() { RegisterErrorFormatter(&sCoreFormatter); }
void RegisterDeviceLayerErrorFormatter() { RegisterErrorFormatter(&sDeviceLayerFormatter); }

}  // namespace chip
