// vuno-provision: writes a complete factory key store (a fresh test PKI, the
// AES check keys, the device's own keys and the Matter records) into a
// virtual device's chip flash image.
//
//   vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]
//
// Without --image the launcher's default image is provisioned. The serial
// number is 1 to 43 letters, digits and hyphens. --help prints the usage
// and exits 0; bad arguments exit 2. The PKI is
// made in a temporary folder that is removed afterwards, unless --keep-pki
// names a folder to keep it in (its certificates and keys as PEM and DER).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "flash_image_file.h"
#include "provisioning/factory_records.h"

namespace {

constexpr const char *kUsage = "usage: vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]\n";

// The serial number goes into the subject of every device certificate;
// the longest of them, the Matter DAC's "Vuno Test Matter DAC <serial>",
// must fit X.520's 64 characters of a common name.
constexpr size_t kMaxSerialLength = 64 - sizeof("Vuno Test Matter DAC ") + 1;

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Letters, digits and hyphens only: nothing that openssl's subject syntax
// ("/", "+", "=", quotes) or a shell could read as structure.
bool serial_is_valid(const std::string &serial) {
  if (serial.empty() || serial.size() > kMaxSerialLength) return false;
  for (const char c : serial) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  provisioning::FactoryOptions options;
  std::string image;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return usage();
    if (arg == "--image") {
      image = argv[++i];
    } else if (arg == "--serial") {
      options.serial_number = argv[++i];
    } else if (arg == "--keep-pki") {
      keep = argv[++i];
    } else {
      return usage();
    }
  }
  if (!serial_is_valid(options.serial_number)) {
    std::fprintf(stderr, "vuno-provision: the serial number must be 1 to %zu letters, digits or hyphens\n",
                 kMaxSerialLength);
    return 2;
  }
  // The folder name ends up in openssl command lines.
  if (keep.find_first_of("'\n") != std::string::npos) {
    std::fprintf(stderr, "vuno-provision: the PKI folder's name must hold no quote\n");
    return 2;
  }
  // The image's place is checked before the PKI is made: a given path's
  // folder must exist; the default one is the launcher's state folder.
  std::string error;
  if (image.empty()) {
    image = default_flash_image_path();
    if (!create_default_flash_image_folder(&error)) {
      std::fprintf(stderr, "vuno-provision: %s\n", error.c_str());
      return 1;
    }
  } else {
    const std::filesystem::path folder = std::filesystem::path(image).parent_path();
    std::error_code failed;
    if (!folder.empty() && !std::filesystem::is_directory(folder, failed)) {
      std::fprintf(stderr, "vuno-provision: the folder %s does not exist\n", folder.string().c_str());
      return 2;
    }
  }

  std::error_code ec;
  std::string workdir = keep;
  if (workdir.empty()) {
    char pattern[] = "/tmp/vuno-provision-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("vuno-provision: mkdtemp");
      return 1;
    }
    workdir = pattern;
  } else {
    std::filesystem::create_directories(workdir, ec);
  }
  const bool ok = provisioning::provision_device(options, workdir, image, &error);
  if (keep.empty()) std::filesystem::remove_all(workdir, ec);
  if (!ok) {
    std::fprintf(stderr, "vuno-provision: %s\n", error.c_str());
    return 1;
  }
  std::printf("Provisioned %s into %s\n", options.serial_number.c_str(), image.c_str());
  return 0;
}
