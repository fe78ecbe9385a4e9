/*
 * Builds certificate chains by running openssl in one folder, then reads the results back as DER
 * bytes and raw key numbers. make_factory_pki writes extensions.cnf first, because the request and
 * signing commands refer to it, and makes each CA before anything it signs. The steps return bool
 * and are joined with &&, so the first failure stops the run with its message in the caller's
 * error string. They find each other's files by base name: NAME.key.pem, NAME.key.der, NAME.pem
 * and NAME.der.
 */
#include "provisioning/factory_pki.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mbedtls/ecp.h"
#include "mbedtls/pk.h"

namespace provisioning {
namespace {

// Extensions of the certificates the PKI issues.
constexpr const char *kExtensions = R"(oid_section = oids
[oids]
matterVendorId = 1.3.6.1.4.1.37244.2.1
matterProductId = 1.3.6.1.4.1.37244.2.2
[req]
distinguished_name = subject
[subject]
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tls]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth, serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

// Keeps the caller's error pointer, which must outlive the object. The folder and the subjects
// stand inside single quotes in a shell command, so they must not contain one; file names stand
// there bare and must need no quoting.
class Workdir {
 public:
  Workdir(std::string dir, std::string *error) : dir_(std::move(dir)), error_(error) {}

  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // Runs `openssl <arguments>` in the folder; its messages go to a log.
  bool openssl(const std::string &arguments) {
    // The cd takes place in the child shell, so this process keeps its own current folder while
    // the arguments can use plain file names. The log is appended to, not replaced.
    const std::string command = "cd '" + dir_ + "' && openssl " + arguments + " >>openssl.log 2>&1";
    if (std::system(command.c_str()) == 0) return true;
    Bytes log;
    // The log covers the commands run so far in this folder, so the message can be long, with the
    // failing command's output last. If the log cannot be read, the message still names the
    // command.
    read_file(path("openssl.log"), &log);
    *error_ = "openssl " + arguments + " failed: " + std::string(log.begin(), log.end());
    return false;
  }

  bool new_key(const std::string &name) {
    // The key is kept in two forms: PEM for the openssl commands that sign with it, DER for
    // read_key.
    return openssl("ecparam -name prime256v1 -genkey -noout -out " + name + ".key.pem") &&
           openssl("ec -in " + name + ".key.pem -outform DER -out " + name + ".key.der");
  }

  bool self_signed(const std::string &name, const std::string &subject) {
    return new_key(name) &&
           openssl("req -new -x509 -sha256 -days 7300 -config extensions.cnf -extensions ca -key " + name +
                   ".key.pem -subj '" + subject + "' -set_serial 1 -out " + name + ".pem") &&
           to_der(name);
  }

  // A new key for `name` and its certificate from `issuer` with the
  // extension section `section`.
  bool issued(const std::string &name, const std::string &subject, const std::string &issuer,
              const std::string &section, int serial) {
    // The issuer's .pem and .key.pem must already be in the folder. The subject comes from the
    // request, the extensions from the named section at signing. For example, issuing
    // "intermediate" from "root" signs intermediate.csr.pem with root.key.pem and leaves
    // intermediate.pem and intermediate.der.
    return new_key(name) &&
           openssl("req -new -sha256 -config extensions.cnf -key " + name + ".key.pem -subj '" + subject +
                   "' -out " + name + ".csr.pem") &&
           openssl("x509 -req -sha256 -days 7300 -in " + name + ".csr.pem -CA " + issuer + ".pem -CAkey " + issuer +
                   ".key.pem -set_serial " + std::to_string(serial) + " -extfile extensions.cnf -extensions " +
                   section + " -out " + name + ".pem") &&
           to_der(name);
  }

  bool to_der(const std::string &name) {
    return openssl("x509 -in " + name + ".pem -outform DER -out " + name + ".der");
  }

  bool read(const std::string &name, Bytes *out) {
    if (read_file(path(name), out)) return true;
    *error_ = "cannot read " + path(name);
    return false;
  }

  bool read_key(const std::string &name, KeyPair *pair) {
    Bytes der;
    if (!read(name + ".key.der", &der)) return false;
    mbedtls_pk_context pk;
    mbedtls_pk_init(&pk);
    // The type is checked before mbedtls_pk_ec is used, since that accessor is only meaningful for
    // an EC key.
    bool ok = mbedtls_pk_parse_key(&pk, der.data(), der.size(), nullptr, 0) == 0 &&
              mbedtls_pk_get_type(&pk) == MBEDTLS_PK_ECKEY;
    if (ok) {
      const mbedtls_ecp_keypair *ec = mbedtls_pk_ec(pk);
      pair->private_key.assign(32, 0);
      pair->public_key.assign(65, 0);
      size_t written = 0;
      // Both numbers are written big-endian at full width: a scalar with 31 significant bytes gets
      // one leading zero, and one that needs more than 32 fails. The point must fill exactly 65
      // bytes (1 + 32 + 32), so a key on a curve of another size is refused.
      ok = mbedtls_mpi_write_binary(&ec->d, pair->private_key.data(), 32) == 0 &&
           mbedtls_ecp_point_write_binary(&ec->grp, &ec->Q, MBEDTLS_ECP_PF_UNCOMPRESSED, &written,
                                          pair->public_key.data(), 65) == 0 &&
           written == 65;
    }
    // Reached on success and failure alike, so the parsed key is released either way.
    mbedtls_pk_free(&pk);
    if (!ok) *error_ = "cannot take the P-256 key apart: " + path(name + ".key.der");
    return ok;
  }

 private:
  std::string dir_;
  std::string *error_;
};

std::string hex4(uint16_t value) {
  char text[8];
  // Pads to four upper-case digits, the form Matter's subject attributes use: 0xFFF1 gives "FFF1"
  // and 10 gives "000A".
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

bool read_file(const std::string &path, Bytes *out) {
  std::ifstream file(path, std::ios::binary);
  // On this return *out is unchanged; otherwise its old contents are replaced.
  if (!file) return false;
  out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool random_bytes(const std::string &workdir, size_t count, Bytes *out, std::string *error) {
  Workdir dir(workdir, error);
  // Each call overwrites random.bin and reads it back at once. The size check turns a short file
  // into a failure, though without a message of its own.
  return dir.openssl("rand -out random.bin " + std::to_string(count)) && dir.read("random.bin", out) &&
         out->size() == count;
}

bool make_factory_pki(const std::string &workdir, const std::string &serial_number, uint16_t vendor_id,
                      uint16_t product_id, FactoryPki *pki, std::string *error) {
  Workdir dir(workdir, error);
  {
    // The enclosing block closes the stream, so the text is on disk before openssl reads it.
    std::ofstream extensions(dir.path("extensions.cnf"));
    extensions << kExtensions;
    if (!extensions) {
      *error = "cannot write " + dir.path("extensions.cnf");
      return false;
    }
  }
  // Matter's subject attributes for the vendor and product ids.
  const std::string vid = "/matterVendorId=" + hex4(vendor_id);
  // These attribute names are known to openssl only through the [oids] section of extensions.cnf.
  // Vendor 0xFFF1 and product 0x8000 give "/matterVendorId=FFF1/matterProductId=8000".
  const std::string pid = "/matterProductId=" + hex4(product_id);
  // The order matters: root, intermediate, then the device and service leaves; PAA, PAI, then DAC.
  // The DER request for the device is a separate one made with the same key and subject, so it
  // must follow the step that creates device.key.pem.
  const bool made =
      dir.self_signed("root", "/O=Vuno/CN=Vuno Test Root CA") &&
      dir.issued("intermediate", "/O=Vuno/CN=Vuno Test Intermediate CA", "root", "ca", 2) &&
      dir.issued("device", "/O=Vuno/CN=" + serial_number, "intermediate", "tls", 3) &&
      dir.openssl("req -new -sha256 -config extensions.cnf -key device.key.pem -subj '/O=Vuno/CN=" + serial_number +
                  "' -outform DER -out device.csr.der") &&
      dir.issued("service0", "/O=Vuno/OU=Service 0/CN=" + serial_number, "intermediate", "leaf", 10) &&
      dir.issued("service1", "/O=Vuno/OU=Service 1/CN=" + serial_number, "intermediate", "leaf", 11) &&
      dir.issued("service2", "/O=Vuno/OU=Service 2/CN=" + serial_number, "intermediate", "leaf", 12) &&
      dir.self_signed("paa", "/CN=Vuno Test Matter PAA" + vid) &&
      dir.issued("pai", "/CN=Vuno Test Matter PAI" + vid + pid, "paa", "ca", 20) &&
      dir.issued("dac", "/CN=Vuno Test Matter DAC " + serial_number + vid + pid, "pai", "leaf", 21);
  if (!made) return false;
  // Starts only when every command has succeeded. A failed read leaves *pki partly filled, so it
  // is usable only after a true result.
  return dir.read("root.der", &pki->root_certificate) &&
         dir.read("intermediate.der", &pki->intermediate_certificate) && dir.read_key("device", &pki->device_key) &&
         dir.read("device.csr.der", &pki->device_csr) && dir.read("device.der", &pki->device_certificate) &&
         dir.read_key("service0", &pki->service_keys[0]) && dir.read("service0.der", &pki->service_certificates[0]) &&
         dir.read_key("service1", &pki->service_keys[1]) && dir.read("service1.der", &pki->service_certificates[1]) &&
         dir.read_key("service2", &pki->service_keys[2]) && dir.read("service2.der", &pki->service_certificates[2]) &&
         dir.read("paa.der", &pki->paa_certificate) && dir.read("pai.der", &pki->pai_certificate) &&
         dir.read_key("dac", &pki->dac_key) && dir.read("dac.der", &pki->dac_certificate);
}

}  // namespace provisioning
