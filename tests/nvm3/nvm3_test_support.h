// Shared helpers of the NVM3 tests: the lock hooks the firmware would
// supply, a store on a flash model of the default region, and helpers to
// read a store's contents.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "nor_flash.h"
#include "nvm3.h"
#include "nvm3_default.h"

// What the lock hooks saw since the last reset.
struct LockLog {
  int begins = 0;
  int ends = 0;
  int depth = 0;
  int deepest = 0;
};
LockLog &lock_log();

inline constexpr FlashGeometry kRegion = {NVM3_DEFAULT_NVM_ADDRESS, NVM3_DEFAULT_NVM_SIZE, 4096u};

// One object as a caller sees it.
struct Object {
  bool counter = false;
  std::vector<uint8_t> data;  // counters: the 4 bytes of the value
  bool operator==(const Object &) const = default;
};
// The objects under `keys`; a missing key maps to nullopt.
using Contents = std::map<uint32_t, std::optional<Object>>;
Contents read_contents(nvm3_Handle_t *h, const std::vector<uint32_t> &keys);

std::vector<uint8_t> pattern(size_t length, uint8_t seed);
std::vector<uint8_t> flash_image(FlashDriver &flash);
// A flash model of `geometry` holding `image`.
std::unique_ptr<NorFlash> flash_with(const std::vector<uint8_t> &image,
                                     FlashGeometry geometry = kRegion);

// A store on its own flash model of the default region.
class Store {
 public:
  explicit Store(std::unique_ptr<NorFlash> flash = std::make_unique<NorFlash>(kRegion),
                 size_t index_size = NVM3_DEFAULT_INDEX_SIZE);
  ~Store();
  Ecode_t open();
  // Power returns and the store is opened afresh, as after a restart.
  Ecode_t restart();
  nvm3_Handle_t *handle() { return &handle_; }
  NorFlash &flash() { return *flash_; }

 private:
  std::unique_ptr<NorFlash> flash_;
  std::vector<nvm3_IndexEntry_t> index_;
  nvm3_Handle_t handle_{};
};
