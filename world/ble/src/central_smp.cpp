// The central's Security Manager as initiator (Just Works, LE Secure
// Connections or legacy), its key distribution and bond, and the
// link-layer encryption start with a key.
#include <algorithm>
#include <cstring>

#include "world/ble_central.h"

namespace world::ble {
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

constexpr uint8_t kConfirmValueFailed = 0x04;
constexpr uint8_t kUnspecifiedReason = 0x08;
constexpr uint8_t kDhKeyCheckFailed = 0x0B;
constexpr uint8_t kEncKey = 0x01;
constexpr uint8_t kIdKey = 0x02;

// SMP carries values least significant byte first.
template <size_t N>
std::array<uint8_t, N> from_air(const Bytes &pdu, size_t at) {
  std::array<uint8_t, N> out;
  // Reverses N bytes starting at pdu[at], giving the most significant byte first as the crypto
  // functions expect: 03 02 01 becomes 01 02 03. It does not check the length, so callers must
  // test the PDU size first.
  for (size_t n = 0; n < N; ++n) out[n] = pdu[at + N - 1 - n];
  return out;
}

template <size_t N>
void to_air(Bytes &pdu, const std::array<uint8_t, N> &value) {
  pdu.insert(pdu.end(), value.rbegin(), value.rend());
}

std::array<uint8_t, 6> msb_first(const BleDeviceAddress &a) {
  std::array<uint8_t, 6> out;
  // BleDeviceAddress keeps its bytes least significant first, while c1, f5 and f6 take them the
  // other way round.
  for (size_t n = 0; n < 6; ++n) out[n] = a.address[5 - n];
  return out;
}

crypto::Addr7 with_type(const BleDeviceAddress &a) {
  const std::array<uint8_t, 6> m = msb_first(a);
  // The type byte goes in front, making the 7-byte address that f5 and f6 take.
  return {a.type, m[0], m[1], m[2], m[3], m[4], m[5]};
}

}  // namespace

void Central::pair() {
  queue([this] {
    // A fresh session drops any nonce, key or received flag left over from an earlier attempt.
    smp_ = Smp{};
    smp_.active = true;
    pairing_ = {};
    // 0x01 asks for bonding and 0x08 for Secure Connections, so auth is 0x09 or 0x01.
    const uint8_t auth = static_cast<uint8_t>(0x01 | (config_.secure_connections ? 0x08 : 0));
    // With Secure Connections both sides derive the long-term key, so the central offers only its
    // identity; legacy pairing also offers an encryption key.
    const uint8_t init = config_.secure_connections ? kIdKey : static_cast<uint8_t>(kEncKey | kIdKey);
    const Bytes request = {kPairingRequest, config_.io_capability, 0, auth, 16, init, kEncKey | kIdKey};
    // The whole request, opcode included, is kept reversed for c1. The opcode lands in preq[6],
    // the I/O capability in preq[5], the OOB flag in preq[4] and auth in preq[3]; the DHKey check
    // relies on these places.
    for (size_t n = 0; n < 7; ++n) smp_.preq[n] = request[6 - n];
    send_frame(kBleCidSmp, request);
  });
}

void Central::encrypt() {
  queue([this] {
    // Without a bond there is no key to start with, so the operation fails at once.
    if (!bond_) return finish({false, 0, {}});
    start_encryption(bond_->ltk, bond_->rand, bond_->ediv);
  });
}

void Central::smp_fail(uint8_t reason, bool tell) {
  if (tell) send_frame(kBleCidSmp, {kPairingFailed, reason});
  // Read before the reset, which clears it, so that the pairing result can still say which kind of
  // pairing failed.
  const bool sc = smp_.sc;
  smp_ = Smp{};
  pairing_ = {true, false, reason, sc};
  // finish() is called only while an operation is running; a failure can also arrive when none is.
  if (running_) finish({false, 0, {}});
}

void Central::smp_in(const Bytes &pdu) {
  if (pdu.empty()) return;
  if (pdu[0] == kPairingFailed) {
    // The peer has already given up, so nothing is sent back. A PDU without a reason byte is
    // recorded as reason 0.
    if (smp_.active) smp_fail(pdu.size() > 1 ? pdu[1] : 0, false);
    return;
  }
  if (!smp_.active) return;
  const crypto::Random random = [this](uint8_t *out, size_t length) { this->random(out, length); };
  switch (pdu[0]) {
    case kPairingResponse: {
      if (pdu.size() != 7) return smp_fail(kUnspecifiedReason, true);
      for (size_t n = 0; n < 7; ++n) smp_.pres[n] = pdu[6 - n];
      // Secure Connections needs both sides: our configuration and bit 0x08 in the peer's auth
      // byte. Otherwise pairing goes on as legacy.
      smp_.sc = config_.secure_connections && (pdu[3] & 0x08) != 0;
      // Key distribution follows the response, not our request; smp_distribute() waits and sends
      // according to these two bytes.
      smp_.init_keys = pdu[5];
      smp_.resp_keys = pdu[6];
      if (smp_.sc) {
        if (!crypto::make_key_pair(random, &smp_.own)) return smp_fail(kUnspecifiedReason, true);
        Bytes key = {kPairingPublicKey};
        to_air(key, smp_.own.x);
        to_air(key, smp_.own.y);
        send_frame(kBleCidSmp, std::move(key));
      } else {
        // Legacy commits to its nonce now, before the peer has sent anything but its response: the
        // confirm goes out first and the nonce itself only after the peer's confirm.
        random(smp_.own_nonce.data(), smp_.own_nonce.size());
        const crypto::U128 confirm = crypto::c1(crypto::U128{}, smp_.own_nonce, smp_.preq, smp_.pres, own_.type,
                                                msb_first(own_), peer_.type, msb_first(peer_));
        Bytes c = {kPairingConfirm};
        to_air(c, confirm);
        send_frame(kBleCidSmp, std::move(c));
      }
      return;
    }
    case kPairingPublicKey: {
      if (!smp_.sc || pdu.size() != 65) return smp_fail(kUnspecifiedReason, true);
      smp_.peer_x = from_air<32>(pdu, 1);
      smp_.peer_y = from_air<32>(pdu, 33);
      // The peer's point is checked on the curve inside shared_secret(), so a bad public key ends
      // the pairing here. On success nothing is sent; the peer's confirm comes next.
      if (!crypto::shared_secret(smp_.own.secret, smp_.peer_x, smp_.peer_y, random, &smp_.dhkey)) {
        return smp_fail(kDhKeyCheckFailed, true);
      }
      return;
    }
    case kPairingConfirm: {
      if (pdu.size() != 17) return smp_fail(kUnspecifiedReason, true);
      smp_.peer_confirm = from_air<16>(pdu, 1);
      smp_.got_confirm = true;
      // Only Secure Connections draws here. A new legacy nonce would no longer match the confirm
      // already sent.
      if (smp_.sc) random(smp_.own_nonce.data(), smp_.own_nonce.size());
      Bytes r = {kPairingRandom};
      to_air(r, smp_.own_nonce);
      send_frame(kBleCidSmp, std::move(r));
      return;
    }
    case kPairingRandom: {
      // Without a stored confirm there is nothing to hold the nonce against, so a random that
      // comes first is refused.
      if (pdu.size() != 17 || !smp_.got_confirm) return smp_fail(kUnspecifiedReason, true);
      smp_.peer_nonce = from_air<16>(pdu, 1);
      if (!smp_.sc) {
        // Recomputes the peer's confirm from the nonce it has now revealed. The addresses keep the
        // initiator-then-responder order used for our own confirm; only the nonce changes.
        const crypto::U128 expected = crypto::c1(crypto::U128{}, smp_.peer_nonce, smp_.preq, smp_.pres, own_.type,
                                                 msb_first(own_), peer_.type, msb_first(peer_));
        if (expected != smp_.peer_confirm) return smp_fail(kConfirmValueFailed, true);
        smp_.key = crypto::s1(crypto::U128{}, smp_.peer_nonce, smp_.own_nonce);
        // Legacy encrypts with the short-term key first, with zero rand and ediv; the peer's
        // long-term key arrives over the encrypted link.
        return start_encryption(smp_.key, {}, 0);
      }
      // The peer made its confirm with its own public X first, then ours, keyed by its nonce, so
      // the arguments follow its view.
      if (crypto::f4(smp_.peer_x, smp_.own.x, smp_.peer_nonce, 0) != smp_.peer_confirm) {
        return smp_fail(kConfirmValueFailed, true);
      }
      // Initiator's nonce and address come before the responder's. The peer must use the same
      // order to reach the same two keys.
      const crypto::F5Keys keys = crypto::f5(smp_.dhkey, smp_.own_nonce, smp_.peer_nonce, with_type(own_), with_type(peer_));
      smp_.mac_key = keys.mac_key;
      smp_.key = keys.ltk;
      // Picks auth, OOB flag and I/O capability out of the reversed request, most significant byte
      // first.
      const std::array<uint8_t, 3> io_a = {smp_.preq[3], smp_.preq[4], smp_.preq[5]};
      const crypto::U128 check =
          crypto::f6(smp_.mac_key, smp_.own_nonce, smp_.peer_nonce, crypto::U128{}, io_a, with_type(own_), with_type(peer_));
      Bytes e = {kPairingDhKeyCheck};
      to_air(e, check);
      send_frame(kBleCidSmp, std::move(e));
      return;
    }
    case kPairingDhKeyCheck: {
      if (!smp_.sc || pdu.size() != 17) return smp_fail(kUnspecifiedReason, true);
      const std::array<uint8_t, 3> io_b = {smp_.pres[3], smp_.pres[4], smp_.pres[5]};
      // The peer's check is the mirror image of ours: nonces, addresses and I/O bytes are all
      // taken from its side. A match shows that both hold the same MAC key and saw the same
      // exchange.
      const crypto::U128 expected = crypto::f6(smp_.mac_key, smp_.peer_nonce, smp_.own_nonce, crypto::U128{}, io_b,
                                               with_type(peer_), with_type(own_));
      if (expected != from_air<16>(pdu, 1)) return smp_fail(kDhKeyCheckFailed, true);
      return start_encryption(smp_.key, {}, 0);
    }
    case kEncryptionInformation:
      // A PDU of the wrong length is skipped without setting its flag, so distribution goes on
      // waiting for that key. The same holds for the three cases below.
      if (pdu.size() == 17) {
        smp_.bond.ltk = from_air<16>(pdu, 1);
        smp_.received |= 0x10;
      }
      break;
    case kCentralIdentification:
      if (pdu.size() == 11) {
        smp_.bond.ediv = static_cast<uint16_t>(pdu[1] | (pdu[2] << 8));
        // Unlike the keys, rand stays in the order it arrived, and start_encryption() later sends
        // it back that way.
        std::memcpy(smp_.bond.rand.data(), pdu.data() + 3, 8);
        smp_.received |= 0x20;
      }
      break;
    case kIdentityInformation:
      if (pdu.size() == 17) {
        smp_.bond.irk = from_air<16>(pdu, 1);
        smp_.received |= 0x40;
      }
      break;
    case kIdentityAddressInformation:
      if (pdu.size() == 8) {
        smp_.bond.identity.type = pdu[1];
        std::memcpy(smp_.bond.identity.address.data(), pdu.data() + 2, 6);
        smp_.received |= 0x80;
      }
      break;
    default:
      return;
  }
  // Reached only from the key distribution cases, so each stored key checks whether the set is
  // complete.
  smp_distribute();
}

// Once encrypted: the peripheral's keys first, then ours, then the bond.
void Central::smp_distribute() {
  // Called after each key and once when encryption starts; it does nothing until the link is
  // encrypted and the expected keys are in, whichever comes last.
  if (!encrypted_ || !smp_.active) return;
  // Flags 0x10 and 0x20 are the peer's key and its ediv with rand, 0x40 and 0x80 its identity key
  // and address. With resp_keys 0x03 all four are needed (0xF0); with 0x02 only 0xC0.
  const bool enc_done = !(smp_.resp_keys & kEncKey) || (smp_.received & 0x30) == 0x30;
  const bool id_done = !(smp_.resp_keys & kIdKey) || (smp_.received & 0xC0) == 0xC0;
  if (!enc_done || !id_done) return;
  if (smp_.init_keys & kEncKey) {
    std::array<uint8_t, 16> ltk;
    random(ltk.data(), ltk.size());
    Bytes info = {kEncryptionInformation};
    info.insert(info.end(), ltk.begin(), ltk.end());
    send_frame(kBleCidSmp, std::move(info));
    Bytes ident = {kCentralIdentification};
    // 2 bytes of ediv and 8 of rand, drawn in one go.
    std::array<uint8_t, 10> rest;
    random(rest.data(), rest.size());
    ident.insert(ident.end(), rest.begin(), rest.end());
    send_frame(kBleCidSmp, std::move(ident));
  }
  if (smp_.init_keys & kIdKey) {
    Bytes info = {kIdentityInformation};
    to_air(info, config_.irk);
    send_frame(kBleCidSmp, std::move(info));
    Bytes address = {kIdentityAddressInformation, config_.identity.type};
    address.insert(address.end(), config_.identity.address.begin(), config_.identity.address.end());
    send_frame(kBleCidSmp, std::move(address));
  }
  Bond bond = smp_.bond;
  bond.secure_connections = smp_.sc;
  // Secure Connections bonds with the derived key, whatever arrived in an encryption PDU, and with
  // zero ediv and rand.
  if (smp_.sc) {
    bond.ltk = smp_.key;
    bond.ediv = 0;
    bond.rand = {};
  }
  // If the peer distributes no identity, the address it connected with serves as its identity.
  if (!(smp_.resp_keys & kIdKey)) bond.identity = peer_;
  bond_ = bond;
  pairing_ = {true, true, 0, smp_.sc};
  // Cleared before finish(), so a late key PDU is ignored and cannot start a second distribution.
  smp_ = Smp{};
  finish();
}

void Central::start_encryption(const crypto::U128 &key, const std::array<uint8_t, 8> &rand, uint16_t ediv) {
  // Resetting the state drops an old session key. Only our half of the diversifier exists yet; the
  // session key has to wait for the peer's half in EncRsp.
  enc_ = Encryption{};
  enc_.active = true;
  enc_.key = key;
  random(enc_.skd_m.data(), enc_.skd_m.size());
  BleLlControl request;
  request.op = BleLlControl::Op::EncReq;
  request.rand = rand;
  request.ediv = ediv;
  request.skd = enc_.skd_m;
  send_control(request);
}

void Central::encryption_in(const BleLlControl &control) {
  if (!enc_.active) return;
  switch (control.op) {
    case BleLlControl::Op::EncRsp: {
      crypto::U128 skd;
      // The peer's half fills the front of the block and ours the last 8 bytes. The order must
      // match on both sides or the session keys differ.
      std::copy(control.skd.begin(), control.skd.end(), skd.begin());
      std::copy(enc_.skd_m.begin(), enc_.skd_m.end(), skd.begin() + 8);
      enc_.session = crypto::e(enc_.key, skd);
      return;
    }
    case BleLlControl::Op::StartEncReq: {
      BleLlControl rsp;
      rsp.op = BleLlControl::Op::StartEncRsp;
      // The first four bytes of a zero block encrypted under the session key go out as proof that
      // we derived it.
      const crypto::U128 check = crypto::e(enc_.session, crypto::U128{});
      std::copy(check.begin(), check.begin() + 4, rsp.check.begin());
      send_control(rsp);
      return;
    }
    case BleLlControl::Op::StartEncRsp:
      enc_ = Encryption{};
      // Must be set before smp_distribute(), which returns at once on an unencrypted link.
      encrypted_ = true;
      // This option drops the link in the middle of pairing: no keys are distributed and no bond
      // is stored on this path.
      if (smp_.active && config_.leave_after_encryption) {
        air_.terminate();
        return;
      }
      if (smp_.active) return smp_distribute();
      finish();
      return;
    case BleLlControl::Op::RejectInd:
      enc_ = Encryption{};
      encryption_failed_ = true;
      // During pairing smp_fail() tells the peer and ends the operation, so finish() must not be
      // called again here. Outside pairing the link layer's error code is passed on.
      if (smp_.active) return smp_fail(kUnspecifiedReason, true);
      finish({false, control.error, {}});
      return;
    default:
      return;
  }
}

}  // namespace world::ble
