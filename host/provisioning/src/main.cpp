// vuno-provision: writes a complete factory key store (a fresh test PKI, the
// AES check keys, the device's own keys and the Matter records) into a
// virtual device's chip flash image.
//
//   vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]
//
// Without --image the launcher's default image is provisioned. The PKI is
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

int usage() {
  std::fprintf(stderr, "usage: vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  provisioning::FactoryOptions options;
  std::string image = default_flash_image_path();
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
  // Both end up in openssl command lines.
  if (options.serial_number.empty() || options.serial_number.find_first_of("'/\\\n") != std::string::npos) {
    std::fprintf(stderr, "vuno-provision: the serial number must be non-empty and hold no quote or slash\n");
    return 2;
  }
  if (keep.find_first_of("'\n") != std::string::npos) {
    std::fprintf(stderr, "vuno-provision: the PKI folder's name must hold no quote\n");
    return 2;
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
  std::string error;
  const bool ok = provisioning::provision_device(options, workdir, image, &error);
  if (keep.empty()) std::filesystem::remove_all(workdir, ec);
  if (!ok) {
    std::fprintf(stderr, "vuno-provision: %s\n", error.c_str());
    return 1;
  }
  std::printf("Provisioned %s into %s\n", options.serial_number.c_str(), image.c_str());
  return 0;
}
