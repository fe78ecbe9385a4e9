// The controller's Security Manager as responder: a central's pairing
// request goes to the firmware, whose answer sets the IO capability; then
// Just Works with LE Secure Connections when both sides ask for it, else
// legacy Just Works; encryption with the new key; key distribution both
// ways; the keys to the firmware.
//
// Keys cross the driver least significant byte first, as SMP carries
// them; the toolbox works on them most significant first.
#include <algorithm>
#include <cstring>

#include "ble_controller.h"

namespace nwp_ble {
namespace {

enum : uint8_t {
  kPairingRequest = 0x01,
  kPairingResponse = 0x02,
  kPairingConfirm = 0x03,
  kPairingRandom = 0x04,
  kPairingFailed = 0x05,
  kEncryptionInformation = 0x06,
  kCentralIdentification = 0x07,
  kIdentityInformation = 0x08,
  kIdentityAddressInformation = 0x09,
  kPairingPublicKey = 0x0C,
  kPairingDhKeyCheck = 0x0D,
};

enum : uint8_t {
  kFailedConfirmValue = 0x04,
  kFailedUnspecified = 0x08,
  kFailedInvalidParameters = 0x0A,
  kFailedDhKeyCheck = 0x0B,
};

constexpr uint8_t kAuthBonding = 0x01;
constexpr uint8_t kAuthMitm = 0x04;
constexpr uint8_t kAuthSecureConnections = 0x08;
constexpr uint8_t kKeyEnc = 0x01;
constexpr uint8_t kKeyId = 0x02;

// The pairing is part of the link's state, so the handlers share one object, and the phase one of
// them leaves decides what the next accepts.
Pairing &pairing() { return controller().link.pairing; }

// Reads N bytes from `air` without a bounds check, so callers test the PDU's size first.
template <size_t N>
std::array<uint8_t, N> reversed(const uint8_t *air) {
  std::array<uint8_t, N> out;
  for (size_t n = 0; n < N; ++n) out[n] = air[N - 1 - n];
  return out;
}

template <size_t N>
void append_reversed(Bytes &pdu, const std::array<uint8_t, N> &value) {
  pdu.insert(pdu.end(), value.rbegin(), value.rend());
}

void send(Bytes pdu) { send_frame(kBleCidSmp, std::move(pdu)); }

// Ends the pairing from any phase. `tell_central` is false when the central itself reported the
// failure, so that one Pairing Failed is not answered with another. The reset also clears the
// object behind any Pairing reference the caller holds, so callers return at once.
void fail(uint8_t reason, bool tell_central) {
  if (tell_central) send({kPairingFailed, reason});
  pairing() = Pairing{};
  NwpBleEvent event = make_event(NwpBleEventKind::SmpFailed);
  fill_address(event.smp_failed.dev_addr, controller().link.central.address);
  event.status = reason;
  post_event(event);
}

// An address as f5, f6 and c1 take it: the type, then the address most
// significant first.
std::array<uint8_t, 7> address7(const BleDeviceAddress &a) {
  return {a.type, a.address[5], a.address[4], a.address[3], a.address[2], a.address[1], a.address[0]};
}

std::array<uint8_t, 6> address6(const BleDeviceAddress &a) {
  return {a.address[5], a.address[4], a.address[3], a.address[2], a.address[1], a.address[0]};
}

// Accepted in any phase: a new request discards the pairing under way. The pairing then rests in
// WaitResponse until nwp_ble_pair_response is called, because the response carries the firmware's
// IO capability.
void pairing_request(const Bytes &pdu) {
  if (pdu.size() != 7) return fail(kFailedInvalidParameters, true);
  Pairing &p = pairing();
  p = Pairing{};
  // The PDU is the 56-bit value c1 takes, least significant byte first.
  for (size_t n = 0; n < 7; ++n) p.preq[n] = pdu[6 - n];
  p.phase = Pairing::Phase::WaitResponse;
  NwpBleEvent event = make_event(NwpBleEventKind::SmpResponse);
  rsi_bt_event_smp_resp_t &e = event.smp_response;
  const Link &link = controller().link;
  fill_address(e.dev_addr, link.identity ? link.identity->address : link.central.address);
  e.io_cap = pdu[1];
  e.oob_data = pdu[2];
  e.auth_req = pdu[3];
  e.min_req_key_size = pdu[4];
  e.ini_key_distrb = pdu[5];
  e.resp_key_distrb = pdu[6];
  post_event(event);
}

// The PDU is 65 bytes: the opcode, x in bytes 1 to 32, y in bytes 33 to 64. The own key pair was
// made in nwp_ble_pair_response; the shared secret stays in the pairing until dhkey_check derives
// the keys from it.
void public_key(const Bytes &pdu) {
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::PublicKey || pdu.size() != 65) return fail(kFailedUnspecified, true);
  p.peer_x = reversed<32>(pdu.data() + 1);
  p.peer_y = reversed<32>(pdu.data() + 33);
  if (!p256_dhkey(p.own.private_key, p.peer_x, p.peer_y, &p.dhkey, random_bytes)) {
    return fail(kFailedDhKeyCheck, true);
  }
  Bytes own = {kPairingPublicKey};
  append_reversed(own, p.own.x);
  append_reversed(own, p.own.y);
  send(std::move(own));
  // The nonce must stay unchanged until random_value sends it, since the central recomputes this
  // confirm value from it. The last argument of f4 is 0 because Just Works has no passkey bits to
  // commit to.
  random_bytes(p.own_nonce.data(), p.own_nonce.size());
  const Block confirm = f4(p.own.x, p.peer_x, p.own_nonce, 0);
  Bytes c = {kPairingConfirm};
  append_reversed(c, confirm);
  send(std::move(c));
  p.phase = Pairing::Phase::Random;
}

// c1 of `nonce` over this pairing's PDUs and the link's two addresses.
Block legacy_confirm_value(const Pairing &p, const Block &nonce) {
  const Link &link = controller().link;
  const auto ia = address6(link.central);
  const auto ra = address6(link.own);
  uint8_t ia_raw[6], ra_raw[6];
  std::copy(ia.begin(), ia.end(), ia_raw);
  std::copy(ra.begin(), ra.end(), ra_raw);
  return c1(Block{}, nonce, p.preq, p.pres, link.central.type, ia_raw, link.own.type, ra_raw);
}

// smp_receive has already checked the phase. The central's confirm value is only stored, because
// the nonce needed to check it arrives with the next PDU, in random_value.
void legacy_confirm(const Bytes &pdu) {
  Pairing &p = pairing();
  if (pdu.size() != 17) return fail(kFailedInvalidParameters, true);
  p.peer_confirm = reversed<16>(pdu.data() + 1);
  random_bytes(p.own_nonce.data(), p.own_nonce.size());
  Bytes c = {kPairingConfirm};
  append_reversed(c, legacy_confirm_value(p, p.own_nonce));
  send(std::move(c));
  p.phase = Pairing::Phase::Random;
}

// Both flows answer with the own nonce. In legacy pairing the central's nonce must first match its
// earlier confirm value, so on a mismatch the own nonce is not sent. With Secure Connections the
// central sent no confirm value, and the mutual check follows in dhkey_check.
void random_value(const Bytes &pdu) {
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::Random || pdu.size() != 17) return fail(kFailedUnspecified, true);
  p.peer_nonce = reversed<16>(pdu.data() + 1);
  if (!p.secure_connections) {
    if (legacy_confirm_value(p, p.peer_nonce) != p.peer_confirm) return fail(kFailedConfirmValue, true);
    // This short-term key only encrypts the link for the distribution; the LTK, EDIV and Rand
    // drawn below are what smp_encrypted hands to the central.
    p.key = s1(Block{}, p.own_nonce, p.peer_nonce);
    random_bytes(p.dist_ltk.data(), p.dist_ltk.size());
    uint8_t ediv[2];
    random_bytes(ediv, sizeof ediv);
    p.dist_ediv = static_cast<uint16_t>(ediv[0] | (ediv[1] << 8));
    random_bytes(p.dist_rand.data(), p.dist_rand.size());
    p.phase = Pairing::Phase::Encrypt;
  } else {
    p.phase = Pairing::Phase::DhKeyCheck;
  }
  Bytes r = {kPairingRandom};
  append_reversed(r, p.own_nonce);
  send(std::move(r));
}

// Derives the MAC key and the link key from the shared secret, both nonces and both addresses. The
// central's check value is tested first, so a mismatch ends the pairing before the own one is
// sent.
void dhkey_check(const Bytes &pdu) {
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::DhKeyCheck || pdu.size() != 17) return fail(kFailedUnspecified, true);
  const Link &link = controller().link;
  const auto a1 = address7(link.central);
  const auto a2 = address7(link.own);
  uint8_t a1_raw[7], a2_raw[7];
  std::copy(a1.begin(), a1.end(), a1_raw);
  std::copy(a2.begin(), a2.end(), a2_raw);
  f5(p.dhkey, p.peer_nonce, p.own_nonce, a1_raw, a2_raw, &p.mac_key, &p.key);
  // IOcap: AuthReq, OOB flag, IO capability, most significant first.
  const uint8_t io_a[3] = {p.preq[3], p.preq[4], p.preq[5]};
  const uint8_t io_b[3] = {p.pres[3], p.pres[4], p.pres[5]};
  const Block expected = f6(p.mac_key, p.peer_nonce, p.own_nonce, Block{}, io_a, a1_raw, a2_raw);
  if (expected != reversed<16>(pdu.data() + 1)) return fail(kFailedDhKeyCheck, true);
  // The sender's own values go first in a check value, so compared with `expected` the nonces and
  // addresses swap places and io_b replaces io_a.
  const Block check = f6(p.mac_key, p.own_nonce, p.peer_nonce, Block{}, io_b, a2_raw, a1_raw);
  Bytes e = {kPairingDhKeyCheck};
  append_reversed(e, check);
  send(std::move(e));
  p.phase = Pairing::Phase::Encrypt;
}

// Closes the pairing with a single event. The 16-byte keys turn from toolbox order to driver
// order, byte 15 becoming byte 0, while remote_rand is copied straight because key_from_central
// kept it in air order.
void post_keys() {
  Pairing &p = pairing();
  const Controller &c = controller();
  NwpBleEvent event = make_event(NwpBleEventKind::SecurityKeys);
  rsi_bt_event_le_security_keys_t &k = event.keys;
  fill_address(k.dev_addr, c.link.central.address);
  k.dev_addr_type = c.link.central.type;
  for (size_t n = 0; n < 16; ++n) {
    k.local_irk[n] = c.local_irk[15 - n];
    k.remote_irk[n] = p.remote_irk[15 - n];
    k.remote_ltk[n] = p.remote_ltk[15 - n];
    k.remote_rand[n] = p.remote_rand[n];
  }
  k.remote_ediv = p.remote_ediv;
  k.Identity_addr_type = p.remote_identity.type;
  fill_address(k.Identity_addr, p.remote_identity.address);
  p.phase = Pairing::Phase::Done;
  post_event(event);
}

// Collects the central's keys in whatever order they come, each setting its bit in keys_received.
// A PDU of the wrong size or with an unknown opcode is dropped without failing the pairing.
void key_from_central(const Bytes &pdu) {
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::Distribute) return;
  switch (pdu[0]) {
    case kEncryptionInformation:
      if (pdu.size() != 17) return;
      p.remote_ltk = reversed<16>(pdu.data() + 1);
      p.keys_received |= 0x10;
      break;
    case kCentralIdentification:
      if (pdu.size() != 11) return;
      p.remote_ediv = static_cast<uint16_t>(pdu[1] | (pdu[2] << 8));
      std::memcpy(p.remote_rand.data(), pdu.data() + 3, 8);
      p.keys_received |= 0x20;
      break;
    case kIdentityInformation:
      if (pdu.size() != 17) return;
      p.remote_irk = reversed<16>(pdu.data() + 1);
      p.keys_received |= 0x40;
      break;
    case kIdentityAddressInformation:
      if (pdu.size() != 8) return;
      p.remote_identity.type = pdu[1];
      std::memcpy(p.remote_identity.address.data(), pdu.data() + 2, 6);
      p.keys_received |= 0x80;
      break;
    default: return;
  }
  // Encryption keys need bits 0x10 and 0x20, identity keys 0x40 and 0x80; a group absent from
  // init_keys counts as done. With init_keys 0x02, 0xC0 is enough; with 0x03 it takes 0xF0.
  // post_keys leaves the Distribute phase, so a repeated PDU does not post the event again.
  const bool enc_done = !(p.init_keys & kKeyEnc) || (p.keys_received & 0x30) == 0x30;
  const bool id_done = !(p.init_keys & kKeyId) || (p.keys_received & 0xC0) == 0xC0;
  if (enc_done && id_done) post_keys();
}

}  // namespace

void smp_receive(const Bytes &pdu) {
  if (pdu.empty()) return;
  const Pairing &p = pairing();
  switch (pdu[0]) {
    case kPairingRequest: return pairing_request(pdu);
    case kPairingPublicKey: return public_key(pdu);
    case kPairingConfirm:
      if (p.phase == Pairing::Phase::Confirm) return legacy_confirm(pdu);
      return fail(kFailedUnspecified, true);
    case kPairingRandom: return random_value(pdu);
    case kPairingDhKeyCheck: return dhkey_check(pdu);
    case kPairingFailed:
      if (p.phase != Pairing::Phase::Idle && p.phase != Pairing::Phase::Done) fail(pdu.size() > 1 ? pdu[1] : 0, false);
      return;
    default: return key_from_central(pdu);
  }
}

void smp_link_down() { pairing() = Pairing{}; }

// Yields the short-term key of legacy pairing or the LTK of Secure Connections, but only from the
// end of the exchange until smp_encrypted moves the phase on.
std::optional<Block> smp_fresh_key() {
  const Pairing &p = pairing();
  if (p.phase != Pairing::Phase::Encrypt) return std::nullopt;
  return p.key;
}

// To be called once the link is encrypted with the key from smp_fresh_key. The phase moves before
// the own keys go out, since key_from_central drops PDUs in any other phase.
void smp_encrypted() {
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::Encrypt) return;
  p.phase = Pairing::Phase::Distribute;
  const Controller &c = controller();
  if (p.resp_keys & kKeyEnc) {
    Bytes info = {kEncryptionInformation};
    append_reversed(info, p.dist_ltk);
    send(std::move(info));
    Bytes ident = {kCentralIdentification, static_cast<uint8_t>(p.dist_ediv), static_cast<uint8_t>(p.dist_ediv >> 8)};
    ident.insert(ident.end(), p.dist_rand.begin(), p.dist_rand.end());
    send(std::move(ident));
  }
  if (p.resp_keys & kKeyId) {
    Bytes info = {kIdentityInformation};
    append_reversed(info, c.local_irk);
    send(std::move(info));
    Bytes address = {kIdentityAddressInformation, 0};
    const BleAddress own = public_address();
    address.insert(address.end(), own.begin(), own.end());
    send(std::move(address));
  }
  // With nothing due from the central, no key PDU would trigger post_keys, so it is called here.
  if (p.init_keys == 0) post_keys();
}

}  // namespace nwp_ble

using namespace nwp_ble;

// The firmware's answer to the SmpResponse event. A call refused for its phase or capability
// leaves the pairing as it was, so it can be repeated while the phase is still WaitResponse.
int32_t nwp_ble_pair_response(const uint8_t *address, uint8_t io_capability, uint8_t mitm) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  Pairing &p = pairing();
  if (p.phase != Pairing::Phase::WaitResponse || io_capability > 4) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  // preq, most significant first: resp keys, init keys, max key, auth, oob, io, opcode.
  const uint8_t central_auth = p.preq[3];
  p.secure_connections = (central_auth & kAuthSecureConnections) != 0;
  // Secure Connections derives the LTK on both sides, so encryption keys are not distributed. If
  // the central offers 0x07 in both directions, init_keys and resp_keys become 0x03 in legacy
  // pairing and 0x02 with Secure Connections.
  const uint8_t mask = p.secure_connections ? kKeyId : static_cast<uint8_t>(kKeyEnc | kKeyId);
  p.init_keys = p.preq[1] & mask;
  p.resp_keys = p.preq[0] & mask;
  const uint8_t auth = static_cast<uint8_t>(kAuthBonding | (mitm ? kAuthMitm : 0) |
                                            (p.secure_connections ? kAuthSecureConnections : 0));
  const Bytes response = {kPairingResponse, io_capability, 0, auth, 16, p.init_keys, p.resp_keys};
  for (size_t n = 0; n < 7; ++n) p.pres[n] = response[6 - n];
  send(response);
  if (p.secure_connections) {
    // A failed key generation reaches the central as Pairing Failed and the firmware as an event,
    // so the call itself still returns 0.
    if (!p256_generate(&p.own, random_bytes)) {
      fail(kFailedUnspecified, true);
      return 0;
    }
    p.phase = Pairing::Phase::PublicKey;
  } else {
    p.phase = Pairing::Phase::Confirm;
  }
  return 0;
}
