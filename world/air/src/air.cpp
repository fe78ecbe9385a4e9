// The air: access points and the frames between the station and their
// network.
#include "world/air.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vcore.h"

namespace world {
namespace {

bool same_mac(const sl_mac_address_t &a, const sl_mac_address_t &b) {
  return std::memcmp(a.octet, b.octet, sizeof a.octet) == 0;
}

// Has the void(void *) shape that vcore_inbox_post() takes; changed() posts it without a context.
void run_air_changed(void *) { nwp_sim_air_changed(); }

// Allocated by Air::at() and owned by the pending event: run_scripted() deletes it after the
// action, so one allocation serves exactly one event.
struct Scripted {
  Air *air;
  std::function<void(Air &)> action;
};

void run_scripted(void *context) {
  Scripted *scripted = static_cast<Scripted *>(context);
  scripted->action(*scripted->air);
  delete scripted;
}

}  // namespace

NwpAccessPoint access_point(const std::string &ssid, sl_wifi_security_t security, const std::string &passphrase) {
  NwpAccessPoint ap;
  ap.ssid = ssid;
  // Doubles as the "no address chosen" marker: put() compares against the same six octets and then
  // numbers the last one. Change both places together.
  ap.bssid = {{0x02, 0xA1, 0x00, 0x00, 0x00, 0x00}};
  ap.channel = 6;
  ap.security = security;
  ap.passphrase = passphrase;
  ap.rssi_dbm = -45;
  return ap;
}

std::string mac_text(const sl_mac_address_t &mac) {
  // Six two-digit octets, five colons and the terminator: 12 + 5 + 1 = 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac.octet[0], mac.octet[1], mac.octet[2],
                mac.octet[3], mac.octet[4], mac.octet[5]);
  return text;
}

bool parse_mac(const std::string &text, sl_mac_address_t *mac) {
  unsigned octet[6];
  char tail;
  // The trailing %c catches leftovers: "02:A1:00:00:00:01x" converts seven items and is refused,
  // as is a short address with fewer than six. `*mac` is written only on success.
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &octet[0], &octet[1], &octet[2], &octet[3],
                  &octet[4], &octet[5], &tail) != 6) {
    return false;
  }
  for (size_t n = 0; n < 6; ++n) mac->octet[n] = static_cast<uint8_t>(octet[n]);
  return true;
}

Air::Air() { nwp_sim_set_air(this); }

Air::~Air() { nwp_sim_set_air(nullptr); }

// Posted to the inbox rather than called directly, so the radio's reaction runs from there and not
// inside the caller.
void Air::changed() { vcore_inbox_post(run_air_changed, nullptr); }

void Air::put(const NwpAccessPoint &given) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    NwpAccessPoint ap = given;
    static const sl_mac_address_t kAutomatic = {{0x02, 0xA1, 0x00, 0x00, 0x00, 0x00}};
    if (same_mac(ap.bssid, kAutomatic)) ap.bssid.octet[5] = next_bssid_++;
    // Access points are told apart by address, not name, so two may share an SSID. A known address
    // is replaced in place and keeps its position in the list.
    auto same = std::find_if(aps_.begin(), aps_.end(),
                             [&](const NwpAccessPoint &old) { return same_mac(old.bssid, ap.bssid); });
    if (same != aps_.end()) {
      *same = ap;
    } else {
      aps_.push_back(ap);
    }
  }
  // Called after the inner block has released mutex_.
  changed();
}

bool Air::remove(const std::string &ssid) {
  size_t removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = aps_.size();
    aps_.erase(std::remove_if(aps_.begin(), aps_.end(), [&](const NwpAccessPoint &ap) { return ap.ssid == ssid; }),
               aps_.end());
    // Every access point of that name goes, so the count may exceed one.
    removed = before - aps_.size();
  }
  if (removed != 0) changed();
  return removed != 0;
}

// `edit` runs once for each access point named `ssid`, with mutex_ held. It must not call list(),
// put() or another locking method of this Air, because std::mutex is not recursive.
bool Air::change(const std::string &ssid, const std::function<void(NwpAccessPoint &)> &edit) {
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (NwpAccessPoint &ap : aps_) {
      if (ap.ssid != ssid) continue;
      edit(ap);
      found = true;
    }
  }
  if (found) changed();
  return found;
}

std::vector<NwpAccessPoint> Air::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return aps_;
}

std::vector<NwpAccessPoint> Air::access_points() const { return list(); }

void Air::at(uint64_t at_ms, std::function<void(Air &)> action) {
  // Milliseconds to nanoseconds: 1500 becomes 1,500,000,000.
  vcore_event_at(at_ms * 1000000u, run_scripted, new Scripted{this, std::move(action)});
}

// `frame` must hold at least one octet, because the group bit is read from frame[0].
void Air::station_frame(const sl_mac_address_t &bssid, const uint8_t *frame, size_t length) {
  if (network_ != nullptr) network_->from_station(frame, length);
  // The access point repeats a group-addressed frame to its whole cell, the
  // sender included.
  if ((frame[0] & 1u) != 0) nwp_sim_air_frame(bssid, frame, length);
}

void Air::to_station(const uint8_t *frame, size_t length, std::optional<sl_mac_address_t> bssid) {
  if (bssid) {
    nwp_sim_air_frame(*bssid, frame, length);
    return;
  }
  // Without a bssid each access point sends its own copy. list() returns a snapshot, so mutex_ is
  // not held during the calls.
  for (const NwpAccessPoint &ap : list()) nwp_sim_air_frame(ap.bssid, frame, length);
}

void InProcessPeer::from_station(const uint8_t *frame, size_t length) {
  received_.emplace_back(frame, frame + length);
  if (on_frame) on_frame(*this, received_.back());
}

}  // namespace world
