// The test peer: matter.js's codecs and SPAKE2+ (the pinned test-only
// packages @matter/types and @matter/general that scripts/setup installs),
// driven one command at a time by tests/matter/peer_test.cpp. Each command
// prints its results as "name=value" lines; bytes are hex.
"use strict";

const types = require("@matter/types");
const general = require("@matter/general");
const { Bytes, Spake2p, StandardCrypto, DerCodec, EcdsaSignature } = general;
const {
  TlvObject, TlvField, TlvOptionalField, TlvUInt8, TlvUInt16, TlvUInt32, TlvUInt64, TlvInt8, TlvInt32, TlvBoolean,
  TlvString, TlvByteString, TlvNullable, TlvArray, TlvDouble, QrPairingCodeCodec, ManualPairingCodeCodec,
  DiscoveryCapabilitiesSchema,
} = types;

const crypto = new StandardCrypto();
const hex = (b) => Bytes.toHex(b);
const fromHex = (h) => Bytes.fromHex(h);
const out = (name, value) => process.stdout.write(`${name}=${value}\n`);

// The structure both sides encode.
const Sample = TlvObject({
  a: TlvField(0, TlvUInt8),
  b: TlvField(1, TlvUInt16),
  c: TlvField(2, TlvUInt32),
  d: TlvField(3, TlvUInt64),
  e: TlvField(4, TlvInt8),
  f: TlvField(5, TlvInt32),
  g: TlvField(6, TlvBoolean),
  h: TlvField(7, TlvString),
  i: TlvField(8, TlvByteString),
  j: TlvField(9, TlvNullable(TlvUInt8)),
  k: TlvField(10, TlvArray(TlvUInt16)),
  l: TlvField(11, TlvObject({ x: TlvField(0, TlvString) })),
  m: TlvField(12, TlvDouble),
});
const sampleValue = {
  a: 200, b: 40000, c: 70000, d: BigInt("1099511627776"), e: -17, f: -300000, g: true, h: "kitchen",
  i: Bytes.fromHex("00010203ff"), j: null, k: [1, 300, 65535], l: { x: "room" }, m: 2.5,
};
const UserLabel = TlvObject({ label: TlvField(0, TlvString), value: TlvField(1, TlvString) });

const commands = {
  "tlv-encode-sample": () => out("tlv", hex(Sample.encode(sampleValue))),
  "tlv-decode-sample": (data) => {
    const v = Sample.decode(fromHex(data));
    out("decoded", JSON.stringify({ ...v, d: v.d.toString(), i: hex(v.i) }));
  },
  "tlv-decode-label": (data) => out("decoded", JSON.stringify(UserLabel.decode(fromHex(data)))),
  "qr-encode": (vid, pid, flow, caps, disc, pass) =>
    out("qr", QrPairingCodeCodec.encode([{
      version: 0, vendorId: Number(vid), productId: Number(pid), flowType: Number(flow),
      discoveryCapabilities: Number(caps), discriminator: Number(disc), passcode: Number(pass),
    }])),
  "qr-decode": (text) => {
    const [p] = QrPairingCodeCodec.decode(text);
    out("decoded", JSON.stringify({
      vendorId: p.vendorId ?? 0, productId: p.productId ?? 0, flowType: p.flowType,
      discoveryCapabilities: typeof p.discoveryCapabilities === "number"
        ? p.discoveryCapabilities : DiscoveryCapabilitiesSchema.encode(p.discoveryCapabilities),
      discriminator: p.discriminator, passcode: p.passcode,
    }));
  },
  "manual-encode": (disc, pass, vid, pid) => {
    const data = { discriminator: Number(disc), passcode: Number(pass) };
    if (vid !== undefined) Object.assign(data, { vendorId: Number(vid), productId: Number(pid), flowType: 2 });
    out("manual", ManualPairingCodeCodec.encode(data));
  },
  "manual-decode": (text) => {
    const p = ManualPairingCodeCodec.decode(text);
    out("decoded", JSON.stringify({
      shortDiscriminator: p.shortDiscriminator, passcode: p.passcode, vendorId: p.vendorId ?? 0, productId: p.productId ?? 0,
    }));
  },
  "spake-w0l": async (iterations, salt, pin) => {
    const { w0, L } = await Spake2p.computeW0L(crypto, { iterations: Number(iterations), salt: fromHex(salt) }, Number(pin));
    out("w0", w0.toString(16).padStart(64, "0"));
    out("L", hex(L));
  },
  // The prover's share with a given random x.
  "spake-prover-x": async (iterations, salt, pin, context, x) => {
    const { w0 } = await Spake2p.computeW0W1(crypto, { iterations: Number(iterations), salt: fromHex(salt) }, Number(pin));
    out("X", hex(new Spake2p(crypto, fromHex(context), BigInt("0x" + x), w0).computeX()));
  },
  // The prover's keys and confirmations once it has the verifier's share.
  "spake-prover-finish": async (iterations, salt, pin, context, x, Y) => {
    const { w0, w1 } = await Spake2p.computeW0W1(crypto, { iterations: Number(iterations), salt: fromHex(salt) }, Number(pin));
    const spake = new Spake2p(crypto, fromHex(context), BigInt("0x" + x), w0);
    const X = spake.computeX();
    const { Ke, hAY, hBX } = await spake.computeSecretAndVerifiersFromY(w1, X, fromHex(Y));
    out("Ke", hex(Ke));
    out("cA", hex(hAY));
    out("cB", hex(hBX));
  },
  // A PKCS#10 request: its parts through matter.js's DER codec, its
  // signature through matter.js's crypto.
  "csr-check": async (data) => {
    const der = fromHex(data);
    const root = DerCodec.decode(der);
    const [info, algorithm, signature] = root._elements;
    const [version, subject, spki] = info._elements;
    const rdn = subject._elements[0]._elements[0]._elements;
    out("version", hex(version._bytes));
    out("subjectOid", hex(rdn[0]._bytes));
    out("subject", Bytes.toString(rdn[1]._bytes));
    out("keyAlgorithm", hex(spki._elements[0]._elements[0]._bytes));
    out("curve", hex(spki._elements[0]._elements[1]._bytes));
    // matter.js's bit strings come without their unused-bits byte.
    const publicKey = Bytes.of(spki._elements[1]._bytes);
    out("publicKey", hex(publicKey));
    out("signatureAlgorithm", hex(algorithm._elements[0]._bytes));
    // The signed bytes are the request information's whole DER element.
    const infoStart = 4 - (der[1] === 0x81 ? 1 : 0);
    const infoLength = 2 + der[infoStart + 1];
    const signed = der.slice(infoStart, infoStart + infoLength);
    const sigDer = Bytes.of(signature._bytes);
    const key = { kty: "EC", crv: "P-256", x: Buffer.from(publicKey.slice(1, 33)).toString("base64url"),
                  y: Buffer.from(publicKey.slice(33)).toString("base64url") };
    try {
      await crypto.verifyEcdsa(key, signed, new EcdsaSignature(sigDer, "der"));
      out("verify", "OK");
    } catch (e) {
      out("verify", "FAILED " + e);
    }
  },
  // A signature by matter.js over the message, for the device to check.
  "ecdsa-sign": async (message) => {
    const key = await crypto.createKeyPair();
    const signature = await crypto.signEcdsa(key, fromHex(message));
    out("publicKey", hex(key.publicKey));
    out("signature", hex(signature.bytes));
  },
};

(async () => {
  const [command, ...args] = process.argv.slice(2);
  if (!(command in commands)) throw new Error(`unknown command ${command}`);
  await commands[command](...args);
})().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + "\n");
  process.exit(1);
});
