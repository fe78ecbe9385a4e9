/*
 * Turns one line of text into at most one operation on the controller and one answer that begins
 * with "ok" or "error:". run() splits the line into words, chooses the action by the first word
 * and the word count, and checks numbers and paths before anything is sent to the device. Values
 * to write pass through encode_value and values read come back through describe_value; both use
 * the same text forms for booleans, null, numbers and strings. Between lines, commissioned_
 * records whether a commission succeeded with no successful remove-fabric since, and "state" and
 * "remove-fabric" answer from it.
 */
#include "world/controller_commands.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "matter/app/cluster_ids.h"
#include "matter/server/server.h"
#include "matter/tlv/tlv.h"

namespace world_matter {
namespace {

using chip::Protocols::InteractionModel::Status;
namespace OnOff = chip::app::Clusters::OnOff;

// Splits at any run of white space, so a blank line gives no words. Quotes have no meaning here: a
// quoted text with spaces becomes several words, which is why "write" goes back to the raw line
// for its value.
std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Decimal, or hexadecimal after 0x; at most `max`.
bool parse_unsigned(const std::string &text, uint64_t max, uint64_t *value) {
  // "0x" alone is too short to count as hexadecimal; it is then read as decimal and refused at the
  // 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // The longest 64-bit numbers have 16 hexadecimal or 20 decimal digits. Leading zeros count
  // towards the limit.
  if (digits.empty() || digits.size() > (hex ? 16u : 20u)) return false;
  uint64_t v = 0;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    const uint64_t base = hex ? 16 : 10;
    // Tests v * base + d <= max without computing a product that could overflow. With max 65534
    // and v 6553, the digit 4 passes since 65530 / 10 is 6553, but 5 fails since 65529 / 10 is
    // 6552. `max` must be at least the largest digit (9, or 15 for hexadecimal), or the
    // subtraction wraps.
    if (v > (max - static_cast<uint64_t>(d)) / base) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

std::string hex(const Bytes &bytes) {
  std::string out;
  char buf[3];
  for (const uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

std::string status_text(Status status) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "error: status 0x%02X", static_cast<unsigned>(status));
  return buf;
}

struct Path {
  chip::EndpointId endpoint;
  chip::ClusterId cluster;
  chip::AttributeId attribute;
};

// Reads words[1] to words[3], so the caller must have checked the word count first. The endpoint
// stops at 0xFFFE because 0xFFFF is Matter's invalid endpoint id. `path` is written only when all
// three numbers parse.
bool parse_path(const std::vector<std::string> &words, Path *path) {
  uint64_t endpoint, cluster, attribute;
  if (!parse_unsigned(words[1], 0xFFFE, &endpoint) || !parse_unsigned(words[2], 0xFFFFFFFFu, &cluster) ||
      !parse_unsigned(words[3], 0xFFFFFFFFu, &attribute)) {
    return false;
  }
  *path = {static_cast<chip::EndpointId>(endpoint), static_cast<chip::ClusterId>(cluster),
           static_cast<chip::AttributeId>(attribute)};
  return true;
}

}  // namespace

// The text must keep its leading "ok ": run() returns it whole for "help" and skips exactly those
// three characters when it appends the list to an error.
const char *ControllerCommands::help() {
  return "ok commands: commission PASSCODE | on | off | toggle | read EP CLUSTER ATTRIBUTE | "
         "write EP CLUSTER ATTRIBUTE true|false|null|NUMBER|\"TEXT\" | remove-fabric | state | help";
}

// Looks at the first TLV element only. Types without a text form here, such as arrays, structures
// and byte strings, leave the switch and are shown as the hexadecimal of the whole input, as is
// input with no readable element.
std::string describe_value(const Bytes &tlv) {
  chip::TLV::TLVReader reader;
  reader.Init(tlv.data(), tlv.size());
  if (reader.Next() != CHIP_NO_ERROR) return "TLV " + hex(tlv);
  switch (reader.GetType()) {
    case chip::TLV::kTLVType_Boolean: {
      bool v = false;
      if (reader.Get(v) == CHIP_NO_ERROR) return v ? "true" : "false";
      break;
    }
    case chip::TLV::kTLVType_UnsignedInteger: {
      uint64_t v = 0;
      if (reader.Get(v) == CHIP_NO_ERROR) return std::to_string(v);
      break;
    }
    case chip::TLV::kTLVType_SignedInteger: {
      int64_t v = 0;
      if (reader.Get(v) == CHIP_NO_ERROR) return std::to_string(v);
      break;
    }
    case chip::TLV::kTLVType_Null:
      return "null";
    case chip::TLV::kTLVType_UTF8String: {
      chip::CharSpan v;
      if (reader.Get(v) == CHIP_NO_ERROR) return "\"" + std::string(v.data(), v.size()) + "\"";
      break;
    }
    default:
      break;
  }
  return "TLV " + hex(tlv);
}

// The forms are tried in order, and quotes are part of the match: true is a boolean while "true"
// in quotes is a text. A text that does not fit the 128 bytes together with its TLV header is
// refused. `tlv` is changed only on success.
bool encode_value(const std::string &text, Bytes *tlv) {
  Bytes out(128);
  chip::TLV::TLVWriter writer;
  writer.Init(out.data(), out.size());
  const chip::TLV::Tag tag = chip::TLV::AnonymousTag();
  CHIP_ERROR err;
  uint64_t number = 0;
  if (text == "true" || text == "false") {
    err = writer.PutBoolean(tag, text == "true");
  } else if (text == "null") {
    err = writer.PutNull(tag);
  } else if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    // Drops the outer quotes only; a pair of quotes with nothing between them writes an empty
    // string, and quotes inside the text are kept as they are.
    err = writer.PutString(tag, text.data() + 1, text.size() - 2);
  } else if (text.size() > 1 && text[0] == '-' && parse_unsigned(text.substr(1), 1ull << 63, &number)) {
    // The magnitude may be as large as 2^63, so the lowest int64_t can be written. Negating in
    // unsigned arithmetic avoids signed overflow: for "-5", 0 - 5 wraps to 0xFFFFFFFFFFFFFFFB,
    // which converts to -5.
    err = writer.Put(tag, static_cast<int64_t>(0 - number));
  } else if (parse_unsigned(text, UINT64_MAX, &number)) {
    err = writer.Put(tag, number);
  } else {
    return false;
  }
  if (err != CHIP_NO_ERROR || writer.Finalize() != CHIP_NO_ERROR) return false;
  out.resize(writer.GetLengthWritten());
  *tlv = out;
  return true;
}

std::string ControllerCommands::run(const std::string &line) {
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return "error: an empty line";
  const std::string &verb = words[0];
  if (verb == "help" && words.size() == 1) return help();
  // Answered ahead of the server check below, so a client can poll "state" while the device is
  // still starting.
  if (verb == "state" && words.size() == 1) {
    if (!chip::Server::GetInstance().IsInitialized()) return "ok server not running";
    if (!commissioned_) return "ok not commissioned";
    return "ok commissioned, fabric index " + std::to_string(controller_.fabric_index());
  }
  // Nothing serves before the device's server has started: its loop might
  // not even run yet.
  if (!chip::Server::GetInstance().IsInitialized()) return "error: the device's Matter server is not running";
  if (verb == "commission" && words.size() == 2) {
    uint64_t passcode = 0;
    // Zero parses as a number but lies outside the range, so it is tested separately.
    if (!parse_unsigned(words[1], 99999998, &passcode) || passcode == 0) {
      return "error: a passcode is a number from 1 to 99999998";
    }
    if (controller_.commission(static_cast<uint32_t>(passcode)) != CHIP_NO_ERROR) {
      return "error: " + controller_.error();
    }
    // Set only after every commissioning step has passed; a failed attempt leaves the flag as it
    // was.
    commissioned_ = true;
    return "ok commissioned, fabric index " + std::to_string(controller_.fabric_index());
  }
  if ((verb == "on" || verb == "off" || verb == "toggle") && words.size() == 1) {
    const chip::CommandId command = verb == "on"    ? OnOff::Commands::On::Id
                                    : verb == "off" ? OnOff::Commands::Off::Id
                                                    : OnOff::Commands::Toggle::Id;
    // The three commands go to endpoint 1 and carry no fields, so the default empty structure is
    // sent.
    const InvokeResult result = controller_.invoke(1, OnOff::Id, command);
    return result.status == Status::Success ? std::string("ok") : status_text(result.status);
  }
  if (verb == "read" && words.size() == 4) {
    Path path;
    if (!parse_path(words, &path)) return "error: usage: read EP CLUSTER ATTRIBUTE";
    Bytes value;
    const Status status = controller_.read(path.endpoint, path.cluster, path.attribute, &value);
    return status == Status::Success ? "ok " + describe_value(value) : status_text(status);
  }
  // Five words or more, because a quoted text with spaces was split into several words.
  if (verb == "write" && words.size() >= 5) {
    Path path;
    if (!parse_path(words, &path)) return "error: usage: write EP CLUSTER ATTRIBUTE VALUE";
    // A text value may hold spaces: the rest of the line after the path.
    std::istringstream in(line);
    std::string skipped;
    // Steps over the verb and the three path words, then takes the rest of the line unsplit.
    // Spaces inside the value survive: write 0 40 5 "my  lamp" keeps both blanks.
    for (int n = 0; n < 4; ++n) in >> skipped;
    std::string text;
    std::getline(in >> std::ws, text);
    Bytes value;
    if (!encode_value(text, &value)) return "error: a value is true, false, null, a number or \"text\"";
    const Status status = controller_.write(path.endpoint, path.cluster, path.attribute, value);
    return status == Status::Success ? std::string("ok") : status_text(status);
  }
  if (verb == "remove-fabric" && words.size() == 1) {
    if (!commissioned_) return "error: not commissioned";
    const int code = controller_.remove_fabric();
    // The flag stays set when the device refuses, so the command can be sent again.
    if (code != 0) return "error: RemoveFabric answered " + std::to_string(code);
    commissioned_ = false;
    return "ok";
  }
  return std::string("error: unknown command; ") + (help() + 3);
}

}  // namespace world_matter
