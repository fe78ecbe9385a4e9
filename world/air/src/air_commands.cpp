// The air's command lines ("ap ...").
#include <sstream>

#include "world/air.h"

namespace world {
namespace {

struct SecurityName {
  const char *name;
  sl_wifi_security_t security;
};

// Read in both directions, by parse_security() and security_name(), so each name and each value
// should appear once.
constexpr SecurityName kSecurities[] = {
    {"open", SL_WIFI_OPEN},       {"wpa", SL_WIFI_WPA},
    {"wpa2", SL_WIFI_WPA2},       {"wep", SL_WIFI_WEP},
    {"mixed", SL_WIFI_WPA_WPA2_MIXED}, {"wpa3", SL_WIFI_WPA3},
    {"transition", SL_WIFI_WPA3_TRANSITION},
};

const char *security_name(sl_wifi_security_t security) {
  for (const SecurityName &known : kSecurities) {
    if (known.security == security) return known.name;
  }
  return "other";
}

bool parse_security(const std::string &text, sl_wifi_security_t *security) {
  for (const SecurityName &known : kSecurities) {
    if (text == known.name) {
      *security = known.security;
      return true;
    }
  }
  return false;
}

// Accepts only a whole decimal number within [low, high]: "6x" stops after one of two characters
// and fails. std::stol throws on empty, non-numeric or overflowing text, which the catch turns
// into false. `*value` is untouched on failure.
bool parse_int(const std::string &text, long low, long high, long *value) {
  try {
    size_t used = 0;
    const long parsed = std::stol(text, &used, 10);
    if (used != text.size() || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
  } catch (...) {
    return false;
  }
}

const char kUsage[] =
    "ap add SSID open|wpa|wpa2|wpa3|wep|mixed|transition [PASSPHRASE] [channel N] [rssi DBM] [bssid MAC] | "
    "ap remove SSID | ap set SSID rssi DBM|channel N|passphrase TEXT | ap list";

std::string describe(const NwpAccessPoint &ap) {
  std::ostringstream out;
  // The cast makes a byte-wide channel print as a number instead of a character.
  out << '"' << ap.ssid << "\" " << mac_text(ap.bssid) << " channel " << int(ap.channel) << ' '
      << security_name(ap.security) << " rssi " << ap.rssi_dbm;
  return out.str();
}

// The optional "KEY VALUE" pairs of an access point.
bool parse_options(const std::vector<std::string> &words, size_t from, NwpAccessPoint *ap, std::string *error) {
  // Pairs are applied as they are read, so those before a bad one have already changed `*ap` when
  // this returns false.
  for (size_t n = from; n < words.size(); n += 2) {
    if (n + 1 >= words.size()) return *error = "missing value for " + words[n], false;
    const std::string &key = words[n];
    const std::string &value = words[n + 1];
    long number = 0;
    // A known key with an unusable value fails its condition and falls through to the last branch,
    // so "channel 14" answers "bad channel 14". The bssid branch is empty because parse_mac() has
    // already stored the address.
    if (key == "channel" && parse_int(value, 1, 13, &number)) {
      ap->channel = static_cast<uint8_t>(number);
    } else if (key == "rssi" && parse_int(value, -120, 0, &number)) {
      ap->rssi_dbm = static_cast<int32_t>(number);
    } else if (key == "bssid" && parse_mac(value, &ap->bssid)) {
    } else if (key == "passphrase") {
      ap->passphrase = value;
    } else {
      return *error = "bad " + key + " " + value, false;
    }
  }
  return true;
}

}  // namespace

std::string Air::command(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Words split at white space and quotes mean nothing, so a name or pass phrase given here cannot
  // contain a space.
  for (std::string word; in >> word;) words.push_back(word);
  // An empty answer means the line is not an "ap" command.
  if (words.empty() || words[0] != "ap") return "";
  const std::string verb = words.size() > 1 ? words[1] : "";
  if (verb == "list") {
    const std::vector<NwpAccessPoint> aps = list();
    if (aps.empty()) return "ap: none";
    std::string answer = "ap:";
    for (const NwpAccessPoint &ap : aps) answer += " [" + describe(ap) + "]";
    return answer;
  }
  if (words.size() < 3) return std::string("usage: ") + kUsage;
  const std::string &ssid = words[2];
  std::string error;
  if (verb == "add") {
    if (ssid.size() > 32) return "ap: a name has at most 32 bytes";
    NwpAccessPoint ap = access_point(ssid, SL_WIFI_OPEN);
    if (words.size() < 4 || !parse_security(words[3], &ap.security)) return std::string("usage: ") + kUsage;
    // Index of the first option word. In "ap add Lab open channel 11" it is 4; in "ap add Lab wpa2
    // PASSPHRASE channel 11" word 4 is the pass phrase and options start at 5.
    size_t next = 4;
    if (ap.security != SL_WIFI_OPEN) {
      if (words.size() < 5) return "ap: a secured network needs a pass phrase";
      ap.passphrase = words[4];
      next = 5;
    }
    if (!parse_options(words, next, &ap, &error)) return "ap: " + error;
    // Without a bssid option the address is still the automatic one, which put() numbers.
    put(ap);
    return "ap added";
  }
  if (verb == "remove") return remove(ssid) ? "ap removed" : "ap: no access point " + ssid;
  if (verb == "set") {
    // A rehearsal on a scratch access point: "ap set Lab rssi -60 channel 99" fails here, before
    // the valid rssi could reach the real one.
    NwpAccessPoint probe;
    // An odd word count already fails in parse_options(), so the size test catches "ap set Lab",
    // where no pairs parse successfully and `error` stays empty.
    if (!parse_options(words, 3, &probe, &error) || words.size() < 5) {
      return "ap: " + (error.empty() ? std::string("nothing to set") : error);
    }
    const std::vector<std::string> edits(words.begin() + 3, words.end());
    // The result can be ignored because the same words passed on the probe. The lambda runs under
    // Air's lock and touches only the access point it is given.
    const bool found = change(ssid, [&](NwpAccessPoint &ap) { (void)parse_options(edits, 0, &ap, &error); });
    return found ? "ap changed" : "ap: no access point " + ssid;
  }
  return std::string("usage: ") + kUsage;
}

}  // namespace world
