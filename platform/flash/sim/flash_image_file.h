// The file that keeps a simulated flash device's bytes between runs: a raw
// image, byte for byte, of the device.
//
// Host-side only (simulation). No call is thread-safe; none is used from an
// interrupt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FlashImageFile {
 public:
  ~FlashImageFile();
  FlashImageFile(const FlashImageFile &) = delete;
  FlashImageFile &operator=(const FlashImageFile &) = delete;

  // Opens the image at `path`, which must be a regular file of exactly
  // `size` bytes, or creates it erased (0xFF) when nothing is there (its
  // folder must exist). `contents` receives the image. Null with `error`
  // set on failure.
  static std::unique_ptr<FlashImageFile> open(const std::string &path, uint32_t size,
                                              uint8_t *contents, std::string *error);

  // Writes `length` bytes at `offset`; false when the file refused them.
  bool write(uint32_t offset, const uint8_t *data, uint32_t length);

 private:
  explicit FlashImageFile(int fd) : fd_(fd) {}
  int fd_;
};

// Where the launcher keeps a person's device when it is given no path:
// $XDG_STATE_HOME/vuno-sim/chip-flash.bin, or ~/.local/state/vuno-sim/...
// when XDG_STATE_HOME is not set (./vuno-sim-chip-flash.bin without HOME).
// Thread-safe while nothing changes the environment; not interrupt-safe.
std::string default_flash_image_path();
// Creates the default image's folder (and its parents) if missing; false
// with `error` set when that fails. Not thread-safe.
bool create_default_flash_image_folder(std::string *error);
