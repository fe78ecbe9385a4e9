// The network processor's Wi-Fi station: scans and joins against the air,
// the association with its loss after missed beacons and the reconnection
// tries, the module-state events, and frames through the access point.
//
// Everything runs in the simulation's running context: the driver's calls
// and the timed events of the virtual core. A timed event carries its kind
// and a sequence number; scheduling a kind again, abandoning it or a reset
// moves the number on, so a stale event does nothing.
#include <algorithm>
#include <cstring>

#include "nwp_core.h"
#include "nwp_sim.h"
#include "vcore.h"

namespace {

// Driver calls note a request in the one shared Station record and schedule a timer; its handler
// looks at the air when the time is up, not when the request was made. A scan ends in records and
// an event, a join in an answer under the caller's token and, on success, an association. A change
// in the air can start the beacon-loss count, which leads to the lost state and the retries; a
// successful try, a new join, a disconnect or the retry limit ends those.
constexpr uint64_t kNsPerMs = 1000000u;
constexpr uint64_t kBeaconIntervalNs = 102400000u;  // 100 time units of 1024 us

// The kinds must fit the two low bits of the event code, 0 to 3. A fifth would need a wider shift
// in schedule() and a wider mask in on_timer().
enum Timer : uintptr_t { kScanDone, kJoinDone, kBeaconLoss, kRetry, kTimerCount };

struct Station {
  NwpAir *air = nullptr;
  uint32_t sequence[kTimerCount] = {};
  sl_wifi_advanced_client_configuration_t reconnect = {0xFFFFFFFFu, 5, 40, 0};

  bool scanning = false;
  sl_wifi_scan_configuration_t scan_configuration = {};
  bool scan_by_name = false;
  sl_wifi_ssid_t scan_ssid = {};
  std::vector<sl_wifi_extended_scan_result_t> records;

  bool joining = false;
  // The caller's number for this join: it goes back with the answer, and abandoning needs the same
  // one.
  uint32_t join_token = 0;
  NwpJoinRequest join = {};

  bool associated = false;
  bool reconnecting = false;
  // The beacon-loss timer is running; further changes of the air do not restart it.
  bool loss_pending = false;
  NwpAccessPoint ap;        // the access point joined (or lost)
  NwpJoinRequest network = {};  // what the station keeps to, for the tries
  uint32_t tries = 0;
  uint8_t last_reason = 0;

  // Only the counters are kept up here; nwp_sim_wifi_state fills in the other fields from the
  // station.
  NwpSimWifiState counts = {};
};

Station &station() {
  static Station s;
  return s;
}

void on_timer(void *context);

void schedule(Timer timer, uint64_t delay_ns) {
  Station &s = station();
  // Moving the number on makes an earlier event of this kind stale, so at most one per kind
  // counts.
  const uint32_t sequence = ++s.sequence[timer];
  // The kind sits in the low two bits with the number above: number 3 of kRetry (3) becomes 15.
  const uintptr_t code = (static_cast<uintptr_t>(sequence) << 2) | timer;
  vcore_event_after(delay_ns, on_timer, reinterpret_cast<void *>(code));
}

// The event still fires, but its number no longer matches.
void cancel(Timer timer) { ++station().sequence[timer]; }

bool same_mac(const sl_mac_address_t &a, const sl_mac_address_t &b) {
  return std::memcmp(a.octet, b.octet, sizeof a.octet) == 0;
}

// An all-zero BSSID in a join request stands for no preference.
bool any_mac(const sl_mac_address_t &mac) {
  static const sl_mac_address_t zero = {};
  return same_mac(mac, zero);
}

bool name_is(const NwpAccessPoint &ap, const sl_wifi_ssid_t &ssid) {
  // Comparing the lengths first keeps memcmp inside the name and stops a mere prefix from
  // matching.
  return ap.ssid.size() == ssid.length && std::memcmp(ap.ssid.data(), ssid.value, ssid.length) == 0;
}

// A switched-off WLAN radio hears none.
std::vector<NwpAccessPoint> in_range() {
  const Station &s = station();
  if (s.air == nullptr || !nwp_core().wlan_radio_on) return {};
  return s.air->access_points();
}

// Whether a station asking for `wanted` can join an access point of `offered`.
bool security_fits(sl_wifi_security_t offered, sl_wifi_security_t wanted) {
  // Mixed modes work from either side: an access point offering WPA/WPA2 takes a WPA2 station, and
  // a station asking for WPA/WPA2 joins a WPA2 one. The two mixed modes do not fit each other.
  if (offered == wanted) return true;
  if (offered == SL_WIFI_WPA_WPA2_MIXED) return wanted == SL_WIFI_WPA || wanted == SL_WIFI_WPA2;
  if (offered == SL_WIFI_WPA3_TRANSITION) return wanted == SL_WIFI_WPA2 || wanted == SL_WIFI_WPA3;
  if (wanted == SL_WIFI_WPA_WPA2_MIXED) return offered == SL_WIFI_WPA || offered == SL_WIFI_WPA2;
  if (wanted == SL_WIFI_WPA3_TRANSITION) return offered == SL_WIFI_WPA2 || offered == SL_WIFI_WPA3;
  return false;
}

struct Resolution {
  sl_status_t status;
  NwpAccessPoint ap;
};

// The access point a join of `request` reaches now: the strongest of the
// name (and BSSID, channel), then its security, then the pass phrase.
Resolution resolve(const NwpJoinRequest &request) {
  // `best` points into this vector, so it has to stay alive until the result is copied out.
  const std::vector<NwpAccessPoint> aps = in_range();
  const NwpAccessPoint *best = nullptr;
  for (const NwpAccessPoint &ap : aps) {
    if (!name_is(ap, request.ssid)) continue;
    if (!any_mac(request.bssid) && !same_mac(ap.bssid, request.bssid)) continue;
    if (request.channel != 0 && ap.channel != request.channel) continue;
    // With equal signal the one listed first wins; -40 beats -70.
    if (best == nullptr || ap.rssi_dbm > best->rssi_dbm) best = &ap;
  }
  if (best == nullptr) return {SL_STATUS_SI91X_NO_AP_FOUND, {}};
  // Judged on the strongest match alone: a weaker access point of the same name that would fit is
  // not tried.
  if (!security_fits(best->security, request.security)) return {SL_STATUS_SI91X_SECURITY_MISMATCH, *best};
  if (best->security != SL_WIFI_OPEN) {
    const std::string given(reinterpret_cast<const char *>(request.psk), request.psk_length);
    if (given != best->passphrase) return {SL_STATUS_SI91X_AUTHENTICATION_FAILURE, *best};
  }
  return {SL_STATUS_OK, *best};
}

// The joined access point as the air has it now, if it is still the same
// network (name, security, pass phrase, channel).
const NwpAccessPoint *still_there(const std::vector<NwpAccessPoint> &aps) {
  // Signal strength is not compared, so a weaker signal is no loss. The result points into `aps`;
  // a caller passing a temporary may only test it for null.
  const NwpAccessPoint &joined = station().ap;
  for (const NwpAccessPoint &ap : aps) {
    if (same_mac(ap.bssid, joined.bssid) && ap.ssid == joined.ssid && ap.security == joined.security &&
        ap.passphrase == joined.passphrase && ap.channel == joined.channel) {
      return &ap;
    }
  }
  return nullptr;
}

uint8_t rssi_magnitude(int32_t dbm) {
  // -47 dBm gives 47; a level above 0 dBm gives 0, and one below -255 gives 255.
  const int32_t magnitude = -dbm;
  return static_cast<uint8_t>(std::clamp<int32_t>(magnitude, 0, 255));
}

void post_module_state(uint8_t state_code, uint8_t reason_code) {
  // The access point as it was when joined, still kept after a loss, so the event's channel, RSSI
  // and BSSID date from then.
  const NwpAccessPoint &ap = station().ap;
  NwpEvent event = {};
  event.kind = NwpEventKind::WifiModuleState;
  event.module_state.timestamp = static_cast<uint32_t>(vcore_now_ns() / kNsPerMs);
  event.module_state.state_code = state_code;
  event.module_state.reason_code = reason_code;
  event.module_state.channel = ap.channel;
  event.module_state.rssi = rssi_magnitude(ap.rssi_dbm);
  std::memcpy(event.module_state.bssid, ap.bssid.octet, sizeof ap.bssid.octet);
  nwp_post_event(event);
}

// Shared by a finished join and a successful retry. The access point is stored before the event is
// posted, because the event reads it from the station.
void associate(const NwpAccessPoint &ap, const NwpJoinRequest &network) {
  Station &s = station();
  s.associated = true;
  s.reconnecting = false;
  s.loss_pending = false;
  s.ap = ap;
  s.network = network;
  s.last_reason = 0;
  cancel(kRetry);
  post_module_state(SL_WIFI_MODULE_STATE_ASSOCIATED, 0);
}

void scan_done() {
  Station &s = station();
  s.scanning = false;
  NwpEvent event = {};
  event.kind = NwpEventKind::WifiScanDone;
  // Admission is asked for at the end of the scan, so a fault injected for this command makes a
  // started scan finish with that status and no records.
  event.status = nwp_admit(NwpCommand::WifiScanComplete);
  s.records.clear();
  if (event.status == SL_STATUS_OK) {
    std::vector<NwpAccessPoint> aps = in_range();
    // Stable, so that access points on one channel stay in the air's order.
    std::stable_sort(aps.begin(), aps.end(),
                     [](const NwpAccessPoint &a, const NwpAccessPoint &b) { return a.channel < b.channel; });
    for (const NwpAccessPoint &ap : aps) {
      // Keeps the shift below between 0 and 15.
      if (ap.channel < 1 || ap.channel > 16) continue;
      // Bit 0 is channel 1, so channel 6 needs 0x20 in the bitmap.
      if ((s.scan_configuration.channel_bitmap_2g4 & (1u << (ap.channel - 1))) == 0) continue;
      if (s.scan_by_name && !name_is(ap, s.scan_ssid)) continue;
      sl_wifi_extended_scan_result_t record = {};
      record.rf_channel = ap.channel;
      record.security_mode = static_cast<uint8_t>(ap.security);
      record.rssi = rssi_magnitude(ap.rssi_dbm);
      record.network_type = 1;
      std::memcpy(record.ssid, ap.ssid.data(), std::min<size_t>(ap.ssid.size(), 32));
      std::memcpy(record.bssid, ap.bssid.octet, sizeof record.bssid);
      s.records.push_back(record);
    }
  }
  nwp_post_event(event);
}

void join_done() {
  Station &s = station();
  s.joining = false;
  const Resolution found = resolve(s.join);
  if (found.status == SL_STATUS_OK) {
    // The answer first: the join's caller learns of it before the event.
    nwp_post_answer({s.join_token, SL_STATUS_OK});
    associate(found.ap, s.join);
    return;
  }
  // A failed join gives just this answer: no module-state event and no retries.
  nwp_post_answer({s.join_token, found.status});
}

void beacon_loss() {
  Station &s = station();
  s.loss_pending = false;
  // An access point back unchanged before the count ran out costs nothing: the association goes on
  // and no event is posted.
  if (!s.associated || still_there(in_range()) != nullptr) return;
  s.associated = false;
  // A limit of 0 means no tries: the station stays unassociated until the driver joins again.
  s.reconnecting = s.reconnect.max_retry_attempts != 0;
  s.tries = 0;
  s.last_reason = SL_WIFI_MODULE_REASON_NO_AP_RESPONSE;
  post_module_state(SL_WIFI_MODULE_STATE_UNASSOCIATED, SL_WIFI_MODULE_REASON_NO_AP_RESPONSE);
  if (s.reconnecting) schedule(kRetry, uint64_t{s.reconnect.scan_interval} * 1000u * kNsPerMs);
}

// One reconnection try. A failed one is reported only when its reason
// differs from the last reported, so an access point that stays away does
// not repeat itself every interval.
void retry() {
  Station &s = station();
  if (!s.reconnecting) return;
  const Resolution found = resolve(s.network);
  if (found.status == SL_STATUS_OK) {
    associate(found.ap, s.network);
    return;
  }
  // A security mismatch is reported as a rejected authentication too.
  const uint8_t reason = found.status == SL_STATUS_SI91X_NO_AP_FOUND ? SL_WIFI_MODULE_REASON_AP_NOT_FOUND
                                                                      : SL_WIFI_MODULE_REASON_AUTHENTICATION_REJECTED;
  if (reason != s.last_reason) {
    s.last_reason = reason;
    post_module_state(SL_WIFI_MODULE_STATE_UNASSOCIATED, reason);
  }
  ++s.tries;
  // With a limit of 3, the third failure ends the tries, without an event of its own. 0xFFFFFFFF
  // means no limit.
  if (s.reconnect.max_retry_attempts != 0xFFFFFFFFu && s.tries >= s.reconnect.max_retry_attempts) {
    s.reconnecting = false;
    return;
  }
  schedule(kRetry, uint64_t{s.reconnect.scan_interval} * 1000u * kNsPerMs);
}

void on_timer(void *context) {
  const uintptr_t code = reinterpret_cast<uintptr_t>(context);
  const Timer timer = static_cast<Timer>(code & 3u);
  if (static_cast<uint32_t>(code >> 2) != (station().sequence[timer] & 0x3FFFFFFFu)) return;
  if (!nwp_core().running) return;
  switch (timer) {
    case kScanDone: scan_done(); return;
    case kJoinDone: join_done(); return;
    case kBeaconLoss: beacon_loss(); return;
    case kRetry: retry(); return;
    case kTimerCount: return;
  }
}

// The modes whose pass phrase length nwp_wifi_join checks: whatever is neither open nor WEP.
bool wpa_family(sl_wifi_security_t security) {
  return security != SL_WIFI_OPEN && security != SL_WIFI_WEP;
}

}  // namespace

void nwp_wifi_reset() {
  Station &s = station();
  uint32_t sequence[kTimerCount];
  std::copy(std::begin(s.sequence), std::end(s.sequence), sequence);
  s = Station{};
  // The numbers survive the reset and move on. From 0 again, an event still pending could match a
  // newly scheduled one.
  for (size_t n = 0; n < kTimerCount; ++n) s.sequence[n] = sequence[n] + 1;
  nwp_mailbox() = NwpMailbox{};
}

// The attached air and the counters outlast a power-off; the reconnect settings go back to their
// defaults with the rest.
void nwp_wifi_power_off() {
  Station &s = station();
  NwpAir *air = s.air;
  const NwpSimWifiState counts = s.counts;
  nwp_wifi_reset();
  s.air = air;
  s.counts = counts;
}

sl_status_t nwp_wifi_set_reconnect(const sl_wifi_advanced_client_configuration_t &configuration) {
  // A retry or loss timer already running keeps its old delay; the new values count from the next
  // scheduling or the next failed try.
  station().reconnect = configuration;
  return SL_STATUS_OK;
}

sl_status_t nwp_wifi_scan(const sl_wifi_scan_configuration_t &configuration, const sl_wifi_ssid_t *ssid) {
  Station &s = station();
  if (s.scanning) return SL_STATUS_BUSY;
  s.scanning = true;
  s.scan_configuration = configuration;
  s.scan_by_name = ssid != nullptr;
  // Copied, because the name is compared when the scan ends, after this call has returned.
  if (ssid != nullptr) s.scan_ssid = *ssid;
  ++s.counts.scans;
  schedule(kScanDone, uint64_t{nwp_core().config.scan_time_ms} * kNsPerMs);
  return SL_STATUS_IN_PROGRESS;
}

// Returns how many records there are, not how many were copied: room for 4 out of 10 copies 4 and
// returns 10.
size_t nwp_wifi_scan_records(sl_wifi_extended_scan_result_t *out, size_t capacity) {
  const std::vector<sl_wifi_extended_scan_result_t> &records = station().records;
  std::copy_n(records.begin(), std::min(capacity, records.size()), out);
  return records.size();
}

sl_status_t nwp_wifi_join(const NwpJoinRequest &request, uint32_t token) {
  Station &s = station();
  // Still associated while a loss is being counted, so a join is refused then too.
  if (s.associated) return SL_STATUS_INVALID_STATE;
  if (s.joining) return SL_STATUS_BUSY;
  if (request.ssid.length == 0 || request.ssid.length > 32) return SL_STATUS_INVALID_PARAMETER;
  // resolve() reads psk_length bytes from the array, so the length must not exceed it.
  if (request.psk_length > sizeof request.psk) return SL_STATUS_INVALID_PARAMETER;
  if (wpa_family(request.security) && (request.psk_length < 8 || request.psk_length > 64)) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  if (request.security == SL_WIFI_WEP && request.psk_length == 0) return SL_STATUS_INVALID_PARAMETER;
  // The host's join replaces the station's own tries.
  s.reconnecting = false;
  cancel(kRetry);
  s.joining = true;
  s.join = request;
  s.join_token = token;
  ++s.counts.joins;
  schedule(kJoinDone, uint64_t{nwp_core().config.join_time_ms} * kNsPerMs);
  // Means accepted; the outcome follows in the answer carrying `token`.
  return SL_STATUS_OK;
}

void nwp_wifi_join_abandon(uint32_t token) {
  Station &s = station();
  // A late call with an old token leaves a newer join alone. An abandoned join gets no answer.
  if (!s.joining || s.join_token != token) return;
  s.joining = false;
  cancel(kJoinDone);
}

sl_status_t nwp_wifi_disconnect() {
  Station &s = station();
  // A joining station is neither associated nor retrying, so after dropping the join, without an
  // answer, the call returns SL_STATUS_NOT_READY.
  if (s.joining) {
    s.joining = false;
    cancel(kJoinDone);
  }
  if (!s.associated && !s.reconnecting) return SL_STATUS_NOT_READY;
  s.associated = false;
  s.reconnecting = false;
  s.loss_pending = false;
  cancel(kRetry);
  // A leftover count could otherwise run out early in the next association.
  cancel(kBeaconLoss);
  post_module_state(SL_WIFI_MODULE_STATE_UNASSOCIATED, SL_WIFI_MODULE_REASON_USER_DEASSOCIATION);
  return SL_STATUS_OK;
}

sl_status_t nwp_wifi_interface_info(sl_wifi_interface_info_t *info) {
  const Station &s = station();
  if (!s.associated) return SL_STATUS_NOT_READY;
  *info = {};
  info->wlan_state = 1;
  info->channel_number = s.ap.channel;
  std::memcpy(info->ssid, s.ap.ssid.data(), std::min<size_t>(s.ap.ssid.size(), 32));
  std::memcpy(info->mac_address, nwp_core().config.wifi_mac.octet, sizeof info->mac_address);
  info->sec_type = static_cast<uint8_t>(s.ap.security);
  std::memcpy(info->bssid, s.ap.bssid.octet, sizeof info->bssid);
  return SL_STATUS_OK;
}

sl_status_t nwp_wifi_signal_strength(int32_t *rssi) {
  const Station &s = station();
  if (!s.associated) return SL_STATUS_NOT_READY;
  const std::vector<NwpAccessPoint> aps = in_range();
  const NwpAccessPoint *now = still_there(aps);
  *rssi = now != nullptr ? now->rssi_dbm : s.ap.rssi_dbm;
  return SL_STATUS_OK;
}

sl_status_t nwp_wifi_send_frame(const uint8_t *frame, uint16_t length) {
  Station &s = station();
  if (!s.associated) return SL_STATUS_NOT_READY;
  // 14 bytes are an Ethernet header: two addresses and the type.
  if (length < 14 || length > kNwpMaxFrame) return SL_STATUS_INVALID_PARAMETER;
  // Counted even when no air is attached to take the frame.
  ++s.counts.frames_sent;
  if (s.air != nullptr) s.air->station_frame(s.ap.bssid, frame, length);
  return SL_STATUS_OK;
}

// The pointer is borrowed. Changing it does not recheck the association; nwp_sim_air_changed does.
void nwp_sim_set_air(NwpAir *air) { station().air = air; }

void nwp_sim_air_changed() {
  Station &s = station();
  if (!s.associated || s.loss_pending || still_there(in_range()) != nullptr) return;
  s.loss_pending = true;
  // At least one beacon, so a setting of 0 still waits 102.4 ms; 40 missed beacons make 4.096 s.
  const uint64_t beacons = std::max<uint32_t>(s.reconnect.beacon_missed_count, 1);
  schedule(kBeaconLoss, beacons * kBeaconIntervalNs);
}

void nwp_sim_air_frame(const sl_mac_address_t &bssid, const uint8_t *frame, size_t length) {
  Station &s = station();
  if (!nwp_core().running || !s.associated || !same_mac(bssid, s.ap.bssid)) return;
  // Comes before the address is read, which needs the first 6 bytes.
  if (length < 14 || length > kNwpMaxFrame) return;
  // The lowest bit of the first address byte marks multicast and broadcast.
  const bool group = (frame[0] & 1u) != 0;
  if (!group && std::memcmp(frame, nwp_core().config.wifi_mac.octet, 6) != 0) return;
  if (nwp_post_frame(frame, length)) {
    ++s.counts.frames_received;
  } else {
    ++s.counts.frames_dropped;
  }
}

NwpSimWifiState nwp_sim_wifi_state() {
  const Station &s = station();
  NwpSimWifiState state = s.counts;
  state.associated = s.associated;
  state.reconnecting = s.reconnecting;
  // The last access point joined, even when no longer associated.
  state.bssid = s.ap.bssid;
  state.reconnect = s.reconnect;
  return state;
}

void nwp_sim_inject_module_state(uint8_t state_code, uint8_t reason_code) {
  // Posts the event alone; the association and the retries stay as they are.
  post_module_state(state_code, reason_code);
}

void nwp_sim_inject_scan_done(sl_status_t status) {
  NwpEvent event = {};
  event.kind = NwpEventKind::WifiScanDone;
  event.status = status;
  // Earlier results go even when `status` is a success. A scan in progress goes on and posts its
  // own event later.
  station().records.clear();
  nwp_post_event(event);
}
