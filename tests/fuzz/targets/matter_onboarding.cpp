// The Matter stand-in's onboarding-payload parsers: the input is a text as
// a commissioner would scan or a person type it, given to the QR-code
// parser, the manual-code parser and the Base38 decoder.
//
// Faults, besides sanitizer reports: a payload that parses, is generated
// again and then parses as another payload; Base38 bytes that do not
// encode back to the text's characters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "matter/setup_payload/setup_payload.h"

using namespace chip;

namespace {

[[noreturn]] void fault(const char *what, const std::string &text) {
  fprintf(stderr, "fault: %s for [%s]\n", what, text.c_str());
  abort();
}

bool same(const SetupPayload &a, const SetupPayload &b, bool manual) {
  const bool common = a.setUpPINCode == b.setUpPINCode &&
                      a.discriminator.GetShortValue() == b.discriminator.GetShortValue() &&
                      a.commissioningFlow == b.commissioningFlow;
  if (manual) {
    return common && (a.commissioningFlow != CommissioningFlow::kCustom ||
                      (a.vendorID == b.vendorID && a.productID == b.productID));
  }
  return common && a.version == b.version && a.vendorID == b.vendorID && a.productID == b.productID &&
         a.rendezvousInformation.Raw() == b.rendezvousInformation.Raw() &&
         a.discriminator.GetLongValue() == b.discriminator.GetLongValue();
}

void qr(const std::string &text) {
  SetupPayload parsed;
  if (QRCodeSetupPayloadParser(text.c_str()).populatePayload(parsed) != CHIP_NO_ERROR) return;
  char buf[64];
  MutableCharSpan span(buf);
  if (QRCodeSetupPayloadGenerator(parsed).payloadBase38Representation(span) != CHIP_NO_ERROR) return;
  SetupPayload again;
  if (QRCodeSetupPayloadParser(buf).populatePayload(again) != CHIP_NO_ERROR) fault("a generated QR code is refused", text);
  if (!same(parsed, again, false)) fault("a QR code does not parse back", text);
}

void manual(const std::string &text) {
  SetupPayload parsed;
  if (ManualSetupPayloadParser(text.c_str()).populatePayload(parsed) != CHIP_NO_ERROR) return;
  char buf[32];
  MutableCharSpan span(buf);
  if (ManualSetupPayloadGenerator(parsed).payloadDecimalStringRepresentation(span) != CHIP_NO_ERROR) return;
  SetupPayload again;
  if (ManualSetupPayloadParser(buf).populatePayload(again) != CHIP_NO_ERROR) fault("a generated manual code is refused", text);
  if (!same(parsed, again, true)) fault("a manual code does not parse back", text);
}

void base38(const std::string &text) {
  std::vector<uint8_t> bytes(text.size() + 1);
  MutableByteSpan out(bytes.data(), bytes.size());
  if (base38Decode(text.data(), text.size(), out) != CHIP_NO_ERROR) return;
  std::string encoded(text.size() + 8, '\0');
  MutableCharSpan span(&encoded[0], encoded.size());
  if (base38Encode(ByteSpan(out.data(), out.size()), span) != CHIP_NO_ERROR) fault("decoded bytes do not encode", text);
  // A chunk whose value is beyond its bytes' range must be refused: its
  // bytes would encode as another text.
  if (std::string(span.data(), strnlen(span.data(), span.size())) != text) fault("Base38 does not encode back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));  // the parsers take C strings
  qr(text);
  manual(text);
  base38(text);
  (void)VerhoeffCheckDigit(text.data(), text.size());
  return 0;
}
