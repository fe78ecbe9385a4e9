// Both LE security toolboxes, the simulated controller's (nwp_ble, on
// mbedTLS's CMAC) and the central's (world::ble::crypto, its own CMAC),
// against the published sample data: the Bluetooth Core standard,
// Vol 3, Part H, Appendix D, and RFC 4493 section 4 (gathered in
// shared/vectors/ble-security-toolbox.md).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ble_security_toolbox.h"
#include "world/ble_central_crypto.h"

namespace {

namespace central = world::ble::crypto;
using Bytes = std::vector<uint8_t>;

// Spaces are dropped first, so the tables can keep the digits in groups. Two digits make one byte:
// "0dfbaa" gives 0x0d, 0xfb, 0xaa. Empty text gives no bytes, a lone last digit is left out, and a
// pair that does not start with a hex digit makes std::stoul throw, which fails the test.
Bytes hex(std::string text) {
  std::erase(text, ' ');
  Bytes out;
  for (size_t n = 0; n + 1 < text.size(); n += 2) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(n, 2), nullptr, 16)));
  return out;
}

// Turns a hex constant into the fixed-size array a toolbox function takes. The template size is
// the length the function expects, so a mistyped constant shows up as a failure that prints its
// text.
template <size_t N>
std::array<uint8_t, N> arr(const std::string &text) {
  const Bytes b = hex(text);
  // Has to be EXPECT: ASSERT returns without a value and would not compile in a function that
  // returns an array. After a wrong length the code goes on, so the copy below is cut to the
  // shorter size and the rest of the array stays zero.
  EXPECT_EQ(b.size(), N) << text;
  std::array<uint8_t, N> out{};
  std::memcpy(out.data(), b.data(), std::min(N, b.size()));
  return out;
}

// Brings the array types of both toolboxes to one type, so that results can be compared with hex()
// and with each other.
template <size_t N>
Bytes bytes(const std::array<uint8_t, N> &a) {
  return Bytes(a.begin(), a.end());
}

// One toolbox behind a common face, so every case runs through both.
struct Toolbox {
  const char *name;
  // The one entry that takes bytes instead of hex text, because its test cuts messages of several
  // lengths out of one buffer.
  std::function<Bytes(const Bytes &key, const Bytes &message)> cmac;
  std::function<Bytes(const std::string &u, const std::string &v, const std::string &x, uint8_t z)> f4;
  // The pair holds the MAC key first and the long-term key second; both adapters have to keep this
  // order.
  std::function<std::pair<Bytes, Bytes>(const std::string &w, const std::string &n1, const std::string &n2,
                                        const std::string &a1, const std::string &a2)>
      f5;
  std::function<Bytes(const std::string &w, const std::string &n1, const std::string &n2, const std::string &r,
                      const std::string &io, const std::string &a1, const std::string &a2)>
      f6;
  // The full 32-bit value, before it is reduced to the six digits shown to a user.
  std::function<uint32_t(const std::string &u, const std::string &v, const std::string &x, const std::string &y)> g2;
  std::function<Bytes(const std::string &k, const std::string &r)> ah;
  std::function<Bytes(const std::string &k, const std::string &r, const std::string &preq, const std::string &pres,
                      uint8_t iat, const std::string &ia, uint8_t rat, const std::string &ra)>
      c1;
  std::function<Bytes(const std::string &k, const std::string &r1, const std::string &r2)> s1;
};

// The array is taken by reference so that N comes from its declaration: a 7-byte buffer demands 7
// bytes of text. As a pointer the length would be lost.
template <size_t N>
void raw(const std::string &text, uint8_t (&out)[N]) {
  const auto a = arr<N>(text);
  std::memcpy(out, a.data(), N);
}

// Adapts the controller's functions, which take addresses, features and capabilities as plain C
// arrays and return the two f5 keys through pointers. The lambdas capture nothing, so the Toolbox
// can be copied and outlive this call.
Toolbox controller_toolbox() {
  Toolbox t;
  t.name = "controller";
  t.cmac = [](const Bytes &key, const Bytes &message) {
    nwp_ble::Block k;
    // Copies 16 bytes whatever the vector holds, so a caller must pass a key of at least that
    // size.
    std::memcpy(k.data(), key.data(), 16);
    return bytes(nwp_ble::aes_cmac(k, message.data(), message.size()));
  };
  t.f4 = [](auto u, auto v, auto x, uint8_t z) { return bytes(nwp_ble::f4(arr<32>(u), arr<32>(v), arr<16>(x), z)); };
  t.f5 = [](auto w, auto n1, auto n2, auto a1, auto a2) {
    // Seven bytes: the address type, then the six address bytes. In kA1 the type is 00 and the
    // address 561237 37bfce.
    uint8_t b1[7], b2[7];
    raw(a1, b1);
    raw(a2, b2);
    nwp_ble::Block mac, ltk;
    nwp_ble::f5(arr<32>(w), arr<16>(n1), arr<16>(n2), b1, b2, &mac, &ltk);
    return std::make_pair(bytes(mac), bytes(ltk));
  };
  t.f6 = [](auto w, auto n1, auto n2, auto r, auto io, auto a1, auto a2) {
    uint8_t b1[7], b2[7], cap[3];
    raw(a1, b1);
    raw(a2, b2);
    raw(io, cap);
    return bytes(nwp_ble::f6(arr<16>(w), arr<16>(n1), arr<16>(n2), arr<16>(r), cap, b1, b2));
  };
  t.g2 = [](auto u, auto v, auto x, auto y) { return nwp_ble::g2(arr<32>(u), arr<32>(v), arr<16>(x), arr<16>(y)); };
  t.ah = [](auto k, auto r) { return bytes(nwp_ble::ah(arr<16>(k), arr<3>(r))); };
  t.c1 = [](auto k, auto r, auto preq, auto pres, uint8_t iat, auto ia, uint8_t rat, auto ra) {
    uint8_t q[7], s[7], i[6], a[6];
    raw(preq, q);
    raw(pres, s);
    raw(ia, i);
    raw(ra, a);
    return bytes(nwp_ble::c1(arr<16>(k), arr<16>(r), q, s, iat, i, rat, a));
  };
  t.s1 = [](auto k, auto r1, auto r2) { return bytes(nwp_ble::s1(arr<16>(k), arr<16>(r1), arr<16>(r2))); };
  return t;
}

// Adapts the central's functions, which take std::array throughout. The central must not borrow a
// controller function here, or the two implementations would no longer be tested separately.
Toolbox central_toolbox() {
  Toolbox t;
  t.name = "central";
  t.cmac = [](const Bytes &key, const Bytes &message) {
    central::U128 k;
    std::memcpy(k.data(), key.data(), 16);
    return bytes(central::cmac(k, message));
  };
  t.f4 = [](auto u, auto v, auto x, uint8_t z) { return bytes(central::f4(arr<32>(u), arr<32>(v), arr<16>(x), z)); };
  t.f5 = [](auto w, auto n1, auto n2, auto a1, auto a2) {
    const central::F5Keys keys = central::f5(arr<32>(w), arr<16>(n1), arr<16>(n2), arr<7>(a1), arr<7>(a2));
    return std::make_pair(bytes(keys.mac_key), bytes(keys.ltk));
  };
  t.f6 = [](auto w, auto n1, auto n2, auto r, auto io, auto a1, auto a2) {
    return bytes(central::f6(arr<16>(w), arr<16>(n1), arr<16>(n2), arr<16>(r), arr<3>(io), arr<7>(a1), arr<7>(a2)));
  };
  t.g2 = [](auto u, auto v, auto x, auto y) { return central::g2(arr<32>(u), arr<32>(v), arr<16>(x), arr<16>(y)); };
  t.ah = [](auto k, auto r) { return bytes(central::ah(arr<16>(k), arr<3>(r))); };
  t.c1 = [](auto k, auto r, auto preq, auto pres, uint8_t iat, auto ia, uint8_t rat, auto ra) {
    return bytes(central::c1(arr<16>(k), arr<16>(r), arr<7>(preq), arr<7>(pres), iat, arr<6>(ia), rat, arr<6>(ra)));
  };
  t.s1 = [](auto k, auto r1, auto r2) { return bytes(central::s1(arr<16>(k), arr<16>(r1), arr<16>(r2))); };
  return t;
}

// The parameter is a factory, not a Toolbox, so a fresh box is built for every test. GetParam()
// already works in a member initialiser because the framework sets the parameter before it
// constructs the fixture.
class ToolboxTest : public ::testing::TestWithParam<Toolbox (*)()> {
 protected:
  Toolbox box = GetParam()();
};

// Sample data of the Bluetooth Core standard (Appendix D).
const std::string kU = "20b003d2 f297be2c 5e2c83a7 e9f9a5b9 eff49111 acf4fddb cc030148 0e359de6";
const std::string kV = "55188b3d 32f6bb9a 900afcfb eed4e72a 59cb9ac2 f19d7cfb 6b4fdd49 f47fc5fd";
// The same sixteen bytes as kN1: the sample data uses one nonce as the x of f4 and g2 and as the
// n1 of f5 and f6.
const std::string kX = "d5cb8454 d177733e ffffb2ec 712baeab";
const std::string kW = "ec0234a3 57c8ad05 341010a6 0a397d9b 99796b13 b4f866f1 868d34f3 73bfa698";
const std::string kN1 = "d5cb8454 d177733e ffffb2ec 712baeab";
const std::string kN2 = "a6e8e7cc 25a75f6e 216583f7 ff3dc4cf";
const std::string kA1 = "00561237 37bfce";
const std::string kA2 = "00a71370 2dcfc1";
// Both the expected first key of f5 and the key given to f6. As f6 gets this constant and not the
// computed key, a broken f5 does not make f6 fail too.
const std::string kMacKey = "2965f176 a1084a02 fd3f6a20 ce636e20";

TEST_P(ToolboxTest, AesCmacOfRfc4493) {
  const std::string message64 =
      "6bc1bee2 2e409f96 e93d7e11 7393172a ae2d8a57 1e03ac9c 9eb76fac 45af8e51"
      "30c81c46 a35ce411 e5fbc119 1a0a52ef f69f2445 df4f9b17 ad2b417b e66c3710";
  const Bytes key = hex("2b7e1516 28aed2a6 abf71588 09cf4f3c");
  const Bytes full = hex(message64);
  struct Case {
    size_t length;
    std::string mac;
  };
  // The lengths reach both ways CMAC ends a message. 16 and 64 bytes end on a full block; 0 and 40
  // do not (40 is two blocks and 8 bytes), so the last block is padded and the other subkey is
  // used.
  const Case cases[] = {
      {0, "bb1d6929 e9593728 7fa37d12 9b756746"},
      {16, "070a16b4 6b4d4144 f79bdd9d d04a287c"},
      {40, "dfa66747 de9ae630 30ca3261 1497c827"},
      {64, "51f0bebf 7e3b9d92 fc497417 79363cfe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(box.cmac(key, Bytes(full.begin(), full.begin() + c.length)), hex(c.mac)) << box.name;
  }
}

TEST_P(ToolboxTest, SecureConnectionsFunctionsOfAppendixD) {
  EXPECT_EQ(box.f4(kU, kV, kX, 0), hex("f2c916f1 07a9bd1c f1eda1be a974872d")) << box.name;
  const auto [mac_key, ltk] = box.f5(kW, kN1, kN2, kA1, kA2);
  EXPECT_EQ(mac_key, hex(kMacKey)) << box.name;
  EXPECT_EQ(ltk, hex("69867911 69d7cd23 980522b5 94750a38")) << box.name;
  EXPECT_EQ(box.f6(kMacKey, kN1, kN2, "12a3343b b453bb54 08da42d2 0c2d0fc8", "010102", kA1, kA2),
            hex("e3c47398 9cd0e8c5 d26c0b09 da958f61"))
      << box.name;
  const uint32_t value = box.g2(kU, kV, kX, "a6e8e7cc 25a75f6e 216583f7 ff3dc4cf");
  EXPECT_EQ(value, 0x2f9ed5bau) << box.name;
  // 0x2f9ed5ba is 798938554, so the six digits are 938554.
  EXPECT_EQ(value % 1000000u, 0x2f9ed5bau % 1000000u);
}

TEST_P(ToolboxTest, AddressHashOfAppendixD) {
  // The key is the first half of kW, and the hash is three bytes long, like the random part it is
  // made from.
  EXPECT_EQ(box.ah("ec0234a3 57c8ad05 341010a6 0a397d9b", "708194"), hex("0dfbaa")) << box.name;
}

TEST_P(ToolboxTest, LegacyConfirmAndShortTermKey) {
  const std::string zero = "00000000 00000000 00000000 00000000";
  // The address types travel apart from the addresses, here 1 for the initiator and 0 for the
  // responder, so the addresses have six bytes and not the seven of f5 and f6.
  EXPECT_EQ(box.c1(zero, "5783d521 56ad6f0e 6388274e c6702ee0", "07071000 000101", "05000800 000302", 1,
                   "a1a2a3a4 a5a6", 0, "b1b2b3b4 b5b6"),
            hex("1e1e3fef 878988ea d2a74dc5 bef13b86"))
      << box.name;
  // s1 uses the low half of each random number, here 11223344 55667788 and 99aabbcc ddeeff00. The
  // differing high halves would show up in the result if the wrong half were taken.
  EXPECT_EQ(box.s1(zero, "000f0e0d 0c0b0a09 11223344 55667788", "01020304 05060708 99aabbcc ddeeff00"),
            hex("9a1fe1f0 e8b0f49b 5b4216ae 796da062"))
      << box.name;
}

INSTANTIATE_TEST_SUITE_P(Both, ToolboxTest, ::testing::Values(controller_toolbox, central_toolbox),
                         [](const auto &info) { return std::string(info.param().name); });

// P-256: the two sides agree on the shared secret, each with its own code,
// and refuse a point off the curve.
std::mt19937 generator(17);
// Takes the low byte of each generator output. The seed is fixed, so a run draws the same keys
// every time, but the state is shared: adding or moving a draw changes the keys that follow.
void controller_random(uint8_t *out, size_t length) {
  for (size_t n = 0; n < length; ++n) out[n] = static_cast<uint8_t>(generator());
}

TEST(ToolboxP256, ControllerAndCentralAgreeAndRefuseAPointOffTheCurve) {
  nwp_ble::P256KeyPair device;
  ASSERT_TRUE(nwp_ble::p256_generate(&device, controller_random));
  central::KeyPair peer;
  // Wraps the same function for the central, so both sides draw from one sequence and the peer's
  // key comes from later bytes than the device's.
  const central::Random random = [](uint8_t *out, size_t length) { controller_random(out, length); };
  ASSERT_TRUE(central::make_key_pair(random, &peer));
  nwp_ble::Coordinate device_secret;
  central::U256 peer_secret;
  ASSERT_TRUE(nwp_ble::p256_dhkey(device.private_key, peer.x, peer.y, &device_secret, controller_random));
  ASSERT_TRUE(central::shared_secret(peer.secret, device.x, device.y, random, &peer_secret));
  // Has to come before the refusals below, which pass the same two secrets as output again.
  EXPECT_EQ(bytes(device_secret), bytes(peer_secret));

  central::U256 bent_y = peer.y;
  // For one x the curve has at most two y values, so changing a single bit of y takes the point
  // off it. The x stays valid, which means the refusal must come from checking the two coordinates
  // together.
  bent_y[31] ^= 1;
  EXPECT_FALSE(nwp_ble::p256_dhkey(device.private_key, peer.x, bent_y, &device_secret, controller_random));
  nwp_ble::Coordinate bent_device_y = device.y;
  bent_device_y[0] ^= 0x40;
  EXPECT_FALSE(central::shared_secret(peer.secret, device.x, bent_device_y, random, &peer_secret));
}

}  // namespace
