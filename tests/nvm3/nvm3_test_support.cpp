/*
 * Gives the tests their lock hooks, known byte patterns and a Store that ties a flash model, an
 * index and an nvm3 handle together. The hooks count into one process-wide log, while everything
 * else belongs to the Store or is returned by value.
 */
#include "nvm3_test_support.h"

#include "nvm3_lock.h"

LockLog &lock_log() {
  static LockLog log;
  return log;
}

extern "C" void nvm3_lockBegin(void) {
  LockLog &log = lock_log();
  ++log.begins;
  // Depth is raised before the comparison, so two nested begins give a deepest of 2 even after
  // both ends return depth to 0.
  if (++log.depth > log.deepest) log.deepest = log.depth;
}

extern "C" void nvm3_lockEnd(void) {
  LockLog &log = lock_log();
  ++log.ends;
  --log.depth;
}

Contents read_contents(nvm3_Handle_t *h, const std::vector<uint32_t> &keys) {
  Contents contents;
  for (uint32_t key : keys) {
    uint32_t type = 0;
    size_t length = 0;
    // Any error here counts as a missing key, not just key-not-found.
    if (nvm3_getObjectInfo(h, key, &type, &length) != ECODE_NVM3_OK) {
      contents[key] = std::nullopt;
      continue;
    }
    Object object;
    object.counter = type == NVM3_OBJECTTYPE_COUNTER;
    if (object.counter) {
      uint32_t value = 0;
      EXPECT_EQ(nvm3_readCounter(h, key, &value), ECODE_NVM3_OK);
      // Shifts fix the order as low byte first whatever the host's byte order: 1999 gives CF 07 00
      // 00.
      object.data = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    } else {
      object.data.resize(length);
      EXPECT_EQ(nvm3_readData(h, key, object.data.data(), length), ECODE_NVM3_OK);
    }
    contents[key] = object;
  }
  return contents;
}

std::vector<uint8_t> pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  // Values wrap at 256; as 7 is odd, the sequence repeats only after 256 bytes. Seed 9 gives 9,
  // 16, 23.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

std::vector<uint8_t> flash_image(FlashDriver &flash) {
  FlashGeometry geometry = flash.geometry();
  std::vector<uint8_t> image(geometry.size);
  EXPECT_EQ(flash.read(geometry.base, image.data(), geometry.size), FlashStatus::Ok);
  return image;
}

std::unique_ptr<NorFlash> flash_with(const std::vector<uint8_t> &image, FlashGeometry geometry) {
  auto flash = std::make_unique<NorFlash>(geometry);
  EXPECT_EQ(flash->program(geometry.base, image.data(), image.size()), FlashStatus::Ok);
  return flash;
}

Store::Store(std::unique_ptr<NorFlash> flash, size_t index_size)
    : flash_(std::move(flash)), index_(index_size) {}

// Members are destroyed after this body, so the flash and index still exist during the close.
Store::~Store() { nvm3_close(&handle_); }

Ecode_t Store::open() {
  nvm3_Init_t init = {kRegion.base, kRegion.size, flash_.get(), index_.data(), index_.size()};
  return nvm3_open(&handle_, &init);
}

Ecode_t Store::restart() {
  nvm3_close(&handle_);
  flash_->restore_power();
  // The handle is cleared but keeps its address, so pointers from handle() survive a restart.
  handle_ = nvm3_Handle_t{};
  return open();
}
