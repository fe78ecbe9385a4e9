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
#include <filesystem>
#include <string>
#include <vector>

#include "flash_image_file.h"
#include "provisioning/factory_records.h"
#include "tool_options.h"

namespace {

constexpr const char *kUsage = "usage: vuno-provision [--image PATH] [--serial NUMBER] [--keep-pki DIR]\n";

}  // namespace

int main(int argc, char **argv) {
  provisioning::ToolOptions tool;
  switch (provisioning::parse_tool_options(std::vector<std::string>(argv + 1, argv + argc), &tool)) {
    case provisioning::ToolOptionsError::kNone:
      break;
    case provisioning::ToolOptionsError::kUsage:
      std::fputs(kUsage, stderr);
      return 2;
    case provisioning::ToolOptionsError::kSerial:
      std::fprintf(stderr, "vuno-provision: the serial number must be 1 to %zu letters, digits or hyphens\n",
                   provisioning::kMaxSerialLength);
      return 2;
    case provisioning::ToolOptionsError::kPkiFolder:
      std::fprintf(stderr, "vuno-provision: the PKI folder's name must hold no quote\n");
      return 2;
  }
  if (tool.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const provisioning::FactoryOptions &options = tool.factory;
  std::string image = tool.image;
  const std::string &keep = tool.keep_pki;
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
