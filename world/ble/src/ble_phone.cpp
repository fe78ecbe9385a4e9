/*
 * Turns typed lines into calls on a Central, and the central's changes of state into lines of
 * text. command() posts the line to the simulation's inbox; there run() starts the operation and
 * notes its name in watching_. The central pushes nothing here: poll(), driven by a timed event
 * that renews itself, compares the central with what was last reported and reports the difference.
 * Results therefore arrive through the report callback, later than the command's own return value.
 */
#include "world/ble_phone.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "vcore.h"

namespace world::ble {
namespace {

constexpr uint64_t kPollNs = 10000000;     // 10 ms
constexpr uint64_t kAwakeNs = 2000000000;  // 2 s

// The uuid is compared byte for byte, length included: a two-byte entry does not match the same
// UUID written out in 16 bytes.
struct Known {
  const char *word;
  const char *name;
  Bytes uuid;
};

// 6E4000xx-B5A3-F393-E0A9-E50E24DCCA9E and 0000FFxx-0000-1000-8000-00805F9B34FB, air order.
Bytes nordic(uint8_t low) { return {0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0, 0x93, 0xF3, 0xA3, 0xB5, low, 0x00, 0x40, 0x6E}; }
// The bytes run backwards from the printed form, which puts `low` just before the 0xFF: hm10(0xE1)
// is 0000FFE1-0000-1000-8000-00805F9B34FB.
Bytes hm10(uint8_t low) { return {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00, low, 0xFF, 0x00, 0x00}; }

const std::vector<Known> &known() {
  static const std::vector<Known> table = {
      {"name", "Device Name", {0x00, 0x2A}},
      {"appearance", "Appearance", {0x01, 0x2A}},
      {"preferred", "Preferred Connection Parameters", {0x04, 0x2A}},
      {"serial", "Serial Number", {0x25, 0x2A}},
      {"hardware", "Hardware Revision", {0x27, 0x2A}},
      {"software", "Software Revision", {0x26, 0x2A}},
      {"battery-level", "Battery Level", {0x19, 0x2A}},
      {"battery-status", "Battery Status", {0xED, 0x2B}},
      {"uart-rx", "Uart Rx", nordic(0x02)},
      {"uart-tx", "Uart Tx", nordic(0x03)},
      {"uart-cnt", "Uart Cnt", nordic(0x04)},
      {"hm10-rx", "HM10 Rx", hm10(0xE2)},
      {"hm10-tx", "HM10 Tx", hm10(0xE1)},
  };
  return table;
}

// Text when every byte prints (two bytes or more), else hexadecimal.
std::string shown(const Bytes &value) {
  // A single byte is left in hexadecimal because it is more likely a number: a battery level of 50
  // is 0x32 and shows as 32, not as the character "2".
  bool printable = value.size() >= 2;
  for (uint8_t b : value) printable = printable && std::isprint(b);
  if (printable) return "\"" + std::string(value.begin(), value.end()) + "\"";
  std::string out;
  char buf[4];
  // At most 24 bytes are written out, then " ..." marks the rest. buf holds the longest piece
  // exactly: a space, two digits and the terminator.
  for (size_t n = 0; n < value.size() && n < 24; ++n) {
    std::snprintf(buf, sizeof buf, n ? " %02X" : "%02X", value[n]);
    out += buf;
  }
  if (value.size() > 24) out += " ...";
  return out.empty() ? "(empty)" : out;
}

// The address is stored least significant byte first, hence the printing from index 5 down.
std::string address_text(const BleDeviceAddress &a) {
  char text[40];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a.address[5], a.address[4], a.address[3],
                a.address[2], a.address[1], a.address[0]);
  // The top two bits of the most significant byte tell the kinds of random address apart, and 01
  // is resolvable private: 0x5A & 0xC0 is 0x40, so "(private)", while 0xC3 gives 0xC0, so
  // "(random)".
  const bool rpa = a.type == 1 && (a.address[5] & 0xC0) == 0x40;
  return std::string(text) + (a.type == 0 ? " (public)" : rpa ? " (private)" : " (random)");
}

// The Complete Local Name of advertising data.
std::string advertised_name(const Bytes &data) {
  // Advertising data is a chain of structures: a length, a type, then length - 1 bytes of data.
  // For 03 09 48 4D the length is 3, the type 0x09, and the name runs from offset 2 up to 4: "HM".
  // A zero length ends the chain, and a structure that runs past the end stops the search before
  // it is read.
  for (size_t at = 0; at + 1 < data.size() && data[at] != 0; at += data[at] + 1u) {
    const size_t length = data[at];
    if (at + 1 + length > data.size()) break;
    if (data[at + 1] == 0x09) return std::string(data.begin() + at + 2, data.begin() + at + 1 + length);
  }
  return "";
}

const char kUsage[] =
    "ble scan | connect | discover | mtu | pair | encrypt | read CHAR | write CHAR TEXT | send CHAR TEXT | "
    "subscribe CHAR | indicate CHAR | disconnect | forget | status; CHAR: name, battery-level, battery-status, "
    "serial, hardware, software, uart-rx, uart-tx, uart-cnt, hm10-rx, hm10-tx";

// Carries a command across the inbox. It is allocated in command() and deleted by the posted
// function once run() returns; the Phone must still exist then.
struct Posted {
  Phone *phone;
  std::string line;
};

}  // namespace

std::string characteristic_word(const Bytes &uuid) {
  for (const Known &k : known()) {
    if (k.uuid == uuid) return k.word;
  }
  return "";
}

// Knows just the table's words; whether the connected peripheral has the characteristic is settled
// later, by Central::characteristic().
std::optional<Bytes> characteristic_uuid(const std::string &word) {
  for (const Known &k : known()) {
    if (word == k.word) return k.uuid;
  }
  return std::nullopt;
}

std::string characteristic_name(const Bytes &uuid) {
  for (const Known &k : known()) {
    if (k.uuid == uuid) return k.name;
  }
  return "characteristic";
}

Phone::Phone(Air &air, Report report, CentralConfig config)
    : air_(air), report_(std::move(report)), central_(air, config) {}

Phone::~Phone() {
  // The poll event carries `this` and must not fire after destruction.
  if (poll_id_ != 0) vcore_event_cancel(poll_id_);
}

// "ble: ok" says that the line was posted, not that it was understood or worked; usage errors and
// results come as reports. No member is read or changed here, which keeps the call free of races
// with the simulation's context.
std::string Phone::command(const std::string &line) {
  std::istringstream in(line);
  std::string first;
  in >> first;
  if (first != "ble") return "";
  vcore_inbox_post(
      [](void *context) {
        auto *posted = static_cast<Posted *>(context);
        posted->phone->run(posted->line);
        delete posted;
      },
      new Posted{this, line});
  return "ble: ok";
}

// The phone looks at its central every 10 ms while something goes on (a
// link, an operation), and sleeps otherwise, so an idle world has no timed
// event of its own.
void Phone::on_poll(void *context) {
  Phone *phone = static_cast<Phone *>(context);
  // Cleared first, since keep_polling() books a new event only when no id is held.
  phone->poll_id_ = 0;
  phone->poll();
  const Central &c = phone->central_;
  // A connection request waits for the next advertising event: a while
  // after each command too.
  if (c.connected() || c.busy() || !phone->watching_.empty() || phone->was_connected_ ||
      vcore_now_ns() < phone->awake_until_ns_) {
    phone->keep_polling();
  }
}

void Phone::keep_polling() {
  // However many commands arrive, one poll event is outstanding.
  if (poll_id_ == 0) poll_id_ = vcore_event_after(kPollNs, on_poll, this);
}

// One name is held at a time. Two reads queued together give one report, under the second name,
// once the central is no longer busy.
void Phone::watch(std::string what) { watching_ = std::move(what); }

void Phone::poll() {
  if (central_.connected() != was_connected_) {
    was_connected_ = central_.connected();
    if (was_connected_) {
      report_("ble: connected as " + address_text(central_.address_in_use()));
    } else {
      char reason[8];
      std::snprintf(reason, sizeof reason, "0x%02X", central_.disconnect_reason());
      report_(std::string("ble: disconnected, reason ") + reason);
    }
  }
  const auto &values = central_.received();
  // reported_values_ is an index into the central's list of received values and carries on across
  // links, so it relies on that list only growing.
  for (; reported_values_ < values.size(); ++reported_values_) {
    const ValueReceived &v = values[reported_values_];
    // The handle number stands in when no discovered service has the handle, as before a discovery
    // on this link.
    std::string name = "handle " + std::to_string(v.handle);
    for (const Service &s : central_.services()) {
      for (const Characteristic &c : s.characteristics) {
        if (c.value_handle == v.handle) name = characteristic_name(c.uuid);
      }
    }
    report_(std::string("ble: ") + (v.indication ? "indicated " : "notified ") + name + ": " + shown(v.value));
  }
  if (!watching_.empty() && !central_.busy()) {
    const std::string what = watching_;
    // Cleared so that the end of an operation is reported once and polling can stop.
    watching_.clear();
    if (what == "pair") {
      const PairingOutcome &p = central_.pairing();
      report_(p.ok ? std::string("ble: paired and bonded (") + (p.secure_connections ? "LE Secure Connections" : "legacy") + ")"
                   : "ble: pairing failed");
    } else if (what == "discover") {
      std::string text = "ble: discovered";
      for (const Service &s : central_.services()) {
        text += " [service " + std::to_string(s.start) + "-" + std::to_string(s.end) + ":";
        for (const Characteristic &c : s.characteristics) {
          const std::string word = characteristic_word(c.uuid);
          // A characteristic missing from the table is listed by its value handle, giving text
          // such as "[service 1-7: name 5]".
          text += " " + (word.empty() ? std::to_string(c.value_handle) : word);
        }
        text += "]";
      }
      report_(text);
    } else if (central_.last().ok) {
      // The value is appended only if there is one, so a write prints just its name.
      report_("ble: " + what + (central_.last().value.empty() ? "" : ": " + shown(central_.last().value)));
    } else {
      // Error 0x00 here means that no ATT error code came with the failure, as when the link ended
      // during the operation.
      char error[8];
      std::snprintf(error, sizeof error, "0x%02X", central_.last().att_error);
      report_("ble: " + what + " failed, error " + error);
    }
  }
}

void Phone::run(const std::string &line) {
  // Set by every command, before any check of the verb, so even one that starts nothing keeps the
  // poll going for 2 s.
  awake_until_ns_ = vcore_now_ns() + kAwakeNs;
  keep_polling();
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  const std::string verb = words.size() > 1 ? words[1] : "";
  // Null both for an unknown word and for a characteristic that has not been discovered. It points
  // into the central's own list, so it is used within this call and not kept.
  const Characteristic *target = nullptr;
  if (words.size() > 2) {
    if (const auto uuid = characteristic_uuid(words[2])) target = central_.characteristic(*uuid);
  }
  std::string text;
  // The text is rebuilt from words, so a run of spaces becomes one: "ble write uart-rx a   b"
  // writes "a b".
  for (size_t n = 3; n < words.size(); ++n) text += (n > 3 ? " " : "") + words[n];
  if (verb == "scan") {
    const auto report = central_.scan();
    if (!report) return report_("ble: nothing advertises");
    char interval[48];
    // Advertising intervals count in 0.625 ms: 160 prints as 100.0.
    std::snprintf(interval, sizeof interval, ", every %.1f-%.1f ms", report->interval_min * 0.625,
                  report->interval_max * 0.625);
    return report_("ble: \"" + advertised_name(report->data) + "\" at " + address_text(report->address) + interval +
                   (central_.from_bonded_peripheral(*report) ? ", bonded" : ""));
  }
  if (verb == "connect") {
    // Success prints nothing yet, because the link comes up at a later advertising event and
    // poll() reports it then.
    if (!central_.connect()) return report_("ble: cannot connect now");
    return;
  }
  if (verb == "disconnect") return central_.disconnect();
  if (verb == "forget") {
    central_.forget();
    return report_("ble: bond forgotten");
  }
  if (verb == "status") {
    std::string s = central_.connected() ? "connected" : "not connected";
    if (central_.encrypted()) s += ", encrypted";
    s += ", MTU " + std::to_string(central_.mtu());
    s += central_.bond() ? ", bonded" : ", no bond";
    return report_("ble: " + s);
  }
  // The verbs above work without a link; those below need one, and so does reaching the usage
  // text.
  if (!central_.connected()) return report_("ble: not connected");
  if (verb == "discover") {
    // The operation may end at once, but poll() cannot run before watch() has set the name, as
    // both run in the simulation's context.
    central_.discover();
    return watch("discover");
  }
  if (verb == "mtu") {
    central_.exchange_mtu();
    return watch("mtu exchanged");
  }
  if (verb == "pair") {
    central_.pair();
    return watch("pair");
  }
  if (verb == "encrypt") {
    central_.encrypt();
    return watch("encrypted");
  }
  if (verb == "read" || verb == "write" || verb == "send" || verb == "subscribe" || verb == "indicate") {
    if (target == nullptr) return report_("ble: unknown or undiscovered characteristic (discover first)");
    const std::string name = characteristic_name(target->uuid);
    if (verb == "read") {
      central_.read(target->value_handle);
      return watch("read " + name);
    }
    if (verb == "subscribe" || verb == "indicate") {
      // These are the bits of the client characteristic configuration descriptor: 1 for
      // notifications, 2 for indications.
      central_.subscribe(target->value_handle, verb == "subscribe" ? 1 : 2);
      return watch("subscribed to " + name);
    }
    // "write" waits for the peripheral's response, while "send" is done as soon as the PDU is
    // queued; its "wrote" says nothing about arrival.
    central_.write(target->value_handle, Bytes(text.begin(), text.end()), verb == "write");
    return watch("wrote " + name);
  }
  report_(std::string("ble: usage: ") + kUsage);
}

}  // namespace world::ble
