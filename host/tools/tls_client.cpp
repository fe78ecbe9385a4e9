// vuno-tls-client: a TLS 1.3 client whose certificate is the device's and
// whose private key stays on the device. The client's CertificateVerify
// content goes out on standard output for the device to sign; the DER
// signature comes back on standard input.
//
//   vuno-tls-client --connect HOST:PORT --chain FILE --ca FILE
//
// --chain: the client's chain, PEM, the device certificate first (as the
// device's channel 7 hands it out). --ca: the server's CA, PEM. Lines:
//   out: "sign <hex>"        the content to sign (ECDSA P-256, SHA-256)
//   in:  "signature <hex>"   its DER signature
//   out: "connected <protocol> <cipher>", then "received <text>" with the
//        server's answer to one line sent over the connection, or
//        "failed <reason>"
// Exits 0 when the handshake and the exchange succeeded.
//
// A host program built for the host's own architecture with the system's
// OpenSSL; it uses OpenSSL's method tables (EC_KEY_METHOD, EVP_PKEY_METHOD),
// the library's way to put a key's operations elsewhere.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <netdb.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

int external_key_index = -1;  // EC_KEY ex_data slot marking the device's key

std::string hex(const unsigned char *data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

bool unhex(const std::string &text, std::vector<unsigned char> *out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    char byte[3] = {text[i], text[i + 1], 0};
    char *end = nullptr;
    const long v = std::strtol(byte, &end, 16);
    if (*end != 0) return false;
    out->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

// The method's digestsign: the whole content goes to the device, which
// hashes and signs it itself.
int device_digestsign(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(EVP_MD_CTX_get_pkey_ctx(ctx));
  const EC_KEY *ec = pkey != nullptr ? EVP_PKEY_get0_EC_KEY(pkey) : nullptr;
  if (ec == nullptr || EC_KEY_get_ex_data(ec, external_key_index) == nullptr) return 0;  // not the device's key
  if (sig == nullptr) {
    *siglen = 72;  // the largest DER signature of P-256
    return 1;
  }
  std::cout << "sign " << hex(tbs, tbslen) << std::endl;
  std::string word, value;
  if (!(std::cin >> word >> value) || word != "signature") return 0;
  std::vector<unsigned char> der;
  if (!unhex(value, &der) || der.size() > *siglen) return 0;
  std::memcpy(sig, der.data(), der.size());
  *siglen = der.size();
  return 1;
}

// An EVP_PKEY with the certificate's public key whose signing is the device's.
EVP_PKEY *device_key(X509 *certificate) {
  EVP_PKEY *pub = X509_get_pubkey(certificate);
  const EC_KEY *pub_ec = pub != nullptr ? EVP_PKEY_get0_EC_KEY(pub) : nullptr;
  if (pub_ec == nullptr) return nullptr;
  // A method of its own makes the key "foreign", which sends its operations
  // through the method table below.
  static EC_KEY_METHOD *method = EC_KEY_METHOD_new(EC_KEY_OpenSSL());
  EC_KEY *ec = EC_KEY_new();
  EC_KEY_set_method(ec, method);
  EC_KEY_set_group(ec, EC_KEY_get0_group(pub_ec));
  EC_KEY_set_public_key(ec, EC_KEY_get0_public_key(pub_ec));
  EC_KEY_set_ex_data(ec, external_key_index, reinterpret_cast<void *>(1));
  EVP_PKEY_free(pub);
  EVP_PKEY *pkey = EVP_PKEY_new();
  EVP_PKEY_assign_EC_KEY(pkey, ec);
  return pkey;
}

void install_method() {
  external_key_index = EC_KEY_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  const EVP_PKEY_METHOD *builtin = EVP_PKEY_meth_find(EVP_PKEY_EC);
  EVP_PKEY_METHOD *method = EVP_PKEY_meth_new(EVP_PKEY_EC, 0);
  EVP_PKEY_meth_copy(method, builtin);
  EVP_PKEY_meth_set_digestsign(method, device_digestsign);
  EVP_PKEY_meth_add0(method);
}

int connect_to(const std::string &host, const std::string &port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0) {
      for (addrinfo *a = found; a != nullptr; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
          freeaddrinfo(found);
          return fd;
        }
        if (fd >= 0) close(fd);
      }
      freeaddrinfo(found);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server may not listen yet
  }
  return -1;
}

int fail(const std::string &why) {
  unsigned long e = ERR_get_error();
  char text[256] = "";
  if (e != 0) ERR_error_string_n(e, text, sizeof text);
  std::cout << "failed " << why << (e != 0 ? std::string(": ") + text : std::string()) << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string target, chain, ca;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--connect") target = argv[i + 1];
    else if (arg == "--chain") chain = argv[i + 1];
    else if (arg == "--ca") ca = argv[i + 1];
  }
  const size_t colon = target.rfind(':');
  if (colon == std::string::npos || chain.empty() || ca.empty()) {
    std::fputs("usage: vuno-tls-client --connect HOST:PORT --chain FILE --ca FILE\n", stderr);
    return 2;
  }
  install_method();
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  if (SSL_CTX_use_certificate_chain_file(ctx, chain.c_str()) != 1) return fail("cannot load " + chain);
  EVP_PKEY *key = device_key(SSL_CTX_get0_certificate(ctx));
  if (key == nullptr || SSL_CTX_use_PrivateKey(ctx, key) != 1) return fail("the certificate's key does not fit");
  if (SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1) return fail("cannot load " + ca);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);

  const int fd = connect_to(target.substr(0, colon), target.substr(colon + 1));
  if (fd < 0) return fail("cannot connect to " + target);
  SSL *ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) != 1) return fail("handshake");
  std::cout << "connected " << SSL_get_version(ssl) << " " << SSL_get_cipher_name(ssl) << std::endl;
  const std::string hello = "hello from the device\n";
  if (SSL_write(ssl, hello.data(), static_cast<int>(hello.size())) <= 0) return fail("write");
  std::string answer;
  char buffer[256];
  while (answer.find('\n') == std::string::npos) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return fail("read");
    answer.append(buffer, static_cast<size_t>(n));
  }
  std::cout << "received " << answer.substr(0, answer.find('\n')) << std::endl;
  SSL_shutdown(ssl);
  SSL_free(ssl);
  close(fd);
  SSL_CTX_free(ctx);
  EVP_PKEY_free(key);
  return 0;
}
