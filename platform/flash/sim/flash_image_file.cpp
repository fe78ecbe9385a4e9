/*
 * Opens or creates the image file, fills the caller's buffer from it, and then passes later writes
 * through to it by offset. The two transfer loops turn partial reads and writes into an
 * all-or-failure result, and both opening and writing rely on them. The open descriptor belongs to
 * the returned object, whose destructor closes it. The folder function takes its folder from the
 * default path, so the two cannot disagree while the environment stays the same.
 */
#include "flash_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string describe(const std::string &what, const std::string &path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A short write continues where it stopped, and one interrupted by a signal is retried. On false,
// a leading part of the data may already be in the file.
bool write_all(int fd, uint32_t offset, const uint8_t *data, uint32_t length) {
  while (length > 0) {
    ssize_t n = ::pwrite(fd, data, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += static_cast<uint32_t>(n);
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

bool read_all(int fd, uint8_t *data, uint32_t length) {
  uint32_t offset = 0;
  while (offset < length) {
    ssize_t n = ::pread(fd, data + offset, length - offset, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early; that fails too, so a partly filled buffer is never reported
    // as a whole image.
    if (n <= 0) return false;
    offset += static_cast<uint32_t>(n);
  }
  return true;
}

}  // namespace

FlashImageFile::~FlashImageFile() { ::close(fd_); }

std::unique_ptr<FlashImageFile> FlashImageFile::open(const std::string &path, uint32_t size,
                                                     uint8_t *contents, std::string *error) {
  // Only a file this call creates starts erased; anything already at the
  // path must be a whole image. An empty file or a device such as
  // /dev/null would otherwise pass for a new device and lose every write.
  bool created = true;
  // O_EXCL makes the existence check and the creation one step. EEXIST alone leads to the second
  // open, which cannot create a file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    *error = describe("cannot open flash image", path);
    return nullptr;
  }
  // From here the object owns the descriptor, so each early return below also closes it.
  std::unique_ptr<FlashImageFile> file(new FlashImageFile(fd));
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    *error = describe("cannot stat flash image", path);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "flash image " + path + " is not a regular file";
    return nullptr;
  }
  if (created) {
    // A new device leaves the factory erased.
    std::memset(contents, 0xFF, size);
    if (!write_all(fd, 0, contents, size)) {
      *error = describe("cannot create flash image", path);
      ::unlink(path.c_str());  // no partial image left behind
      return nullptr;
    }
    return file;
  }
  if (static_cast<uint64_t>(info.st_size) != size) {
    *error = "flash image " + path + " holds " + std::to_string(info.st_size) +
             " bytes, the device has " + std::to_string(size);
    return nullptr;
  }
  if (!read_all(fd, contents, size)) {
    *error = describe("cannot read flash image", path);
    return nullptr;
  }
  return file;
}

bool FlashImageFile::write(uint32_t offset, const uint8_t *data, uint32_t length) {
  return write_all(fd_, offset, data, length);
}

bool create_default_flash_image_folder(std::string *error) {
  const std::filesystem::path folder = std::filesystem::path(default_flash_image_path()).parent_path();
  // The bare file name used when neither variable is set has no parent folder, so there is nothing
  // to create.
  if (folder.empty()) return true;
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) {
    *error = "cannot create " + folder.string() + ": " + failed.message();
    return false;
  }
  return true;
}

std::string default_flash_image_path() {
  const char *state = std::getenv("XDG_STATE_HOME");
  // A variable that is set but empty counts as unset; otherwise the path would start at the root
  // folder.
  if (state != nullptr && state[0] != '\0') return std::string(state) + "/vuno-sim/chip-flash.bin";
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/vuno-sim/chip-flash.bin";
  return "vuno-sim-chip-flash.bin";
}
