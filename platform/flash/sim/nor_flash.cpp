/*
 * Keeps the device's bytes in memory and, when opened on a path, copies each changed range to the
 * image file; reads are served from memory alone. Operations check power first, then the address,
 * then injected failures, so a call refused for power or range uses up no injected failure.
 * Programming and erasing draw on one shared budget when a power cut is scheduled.
 */
#include "nor_flash.h"

#include <cstring>

NorFlash::NorFlash(FlashGeometry geometry) : geometry_(geometry), cells_(geometry.size, 0xFF) {}

std::unique_ptr<NorFlash> NorFlash::open(FlashGeometry geometry, const std::string &path,
                                         std::string *error) {
  std::unique_ptr<NorFlash> device(new NorFlash(geometry));
  // The image loads straight into the cells, which the constructor has already sized to
  // geometry.size bytes.
  device->file_ = FlashImageFile::open(path, geometry.size, device->cells_.data(), error);
  if (!device->file_) return nullptr;
  return device;
}

bool NorFlash::in_range(uint32_t address, uint32_t length) const {
  // Written so that no sum can wrap around 32 bits.
  if (address < geometry_.base) return false;
  uint32_t offset = address - geometry_.base;
  // With base 0x08000000 and size 0x400000, two bytes at 0x083FFFFF give offset 0x3FFFFF with one
  // byte left, so they are refused. Zero length at the very end passes.
  return offset <= geometry_.size && length <= geometry_.size - offset;
}

bool NorFlash::take_injected_failure(FlashOperation op) {
  uint32_t &pending = failures_pending_[static_cast<unsigned>(op)];
  if (pending == 0) return false;
  --pending;
  return true;
}

FlashStatus NorFlash::persist(uint32_t offset, uint32_t length) {
  if (!file_ || length == 0) return FlashStatus::Ok;
  return file_->write(offset, cells_.data() + offset, length) ? FlashStatus::Ok
                                                                : FlashStatus::IoError;
}

FlashStatus NorFlash::read(uint32_t address, void *data, uint32_t length) {
  if (!powered_) return FlashStatus::PowerLost;
  if (!in_range(address, length)) return FlashStatus::OutOfRange;
  if (take_injected_failure(FlashOperation::Read)) return FlashStatus::IoError;
  std::memcpy(data, cells_.data() + (address - geometry_.base), length);
  return FlashStatus::Ok;
}

FlashStatus NorFlash::program(uint32_t address, const void *data, uint32_t length) {
  if (!powered_) return FlashStatus::PowerLost;
  if (!in_range(address, length)) return FlashStatus::OutOfRange;
  if (take_injected_failure(FlashOperation::Program)) return FlashStatus::IoError;
  const uint32_t offset = address - geometry_.base;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  uint32_t done = length;
  // After cut_power_after(3), an 8-byte program stores 3 bytes and reports PowerLost. With a
  // budget of exactly 8 it completes, and the next operation that needs a unit is cut.
  if (cut_scheduled_ && units_before_cut_ < length) done = units_before_cut_;
  bool bad = false;
  if (good_programs_first_ > 0) {
    --good_programs_first_;
  } else if (bad_programs_pending_ > 0) {
    --bad_programs_pending_;
    bad = true;
  }
  for (uint32_t i = 0; i < done; ++i) {
    uint8_t &cell = cells_[offset + i];
    if ((bytes[i] & ~cell) != 0) ++bit_set_attempts_;
    const uint8_t cleared = static_cast<uint8_t>(cell & ~bytes[i]);
    uint8_t kept = 0;
    // Cell 0xFF programmed with 0xF3 should clear 0x0C; the kept bit is 0x04, so 0xF7 is stored.
    // Later bytes of the same call program normally.
    if (bad && cleared != 0) {
      kept = static_cast<uint8_t>(cleared & -cleared);  // the lowest bit to clear stays 1
      bad = false;
    }
    cell = static_cast<uint8_t>((cell & bytes[i]) | kept);
  }
  programmed_bytes_ += done;
  // This comes before the cut is handled, so the file also receives the bytes programmed before
  // the power failed.
  FlashStatus stored = persist(offset, done);
  if (cut_scheduled_) {
    units_before_cut_ -= done;
    if (done < length) {
      powered_ = false;
      return FlashStatus::PowerLost;
    }
  }
  return stored;
}

FlashStatus NorFlash::erase_sector(uint32_t address) {
  if (!powered_) return FlashStatus::PowerLost;
  if (!in_range(address, geometry_.sector_size)) return FlashStatus::OutOfRange;
  const uint32_t offset = address - geometry_.base;
  if (offset % geometry_.sector_size != 0) return FlashStatus::Unaligned;
  if (take_injected_failure(FlashOperation::Erase)) return FlashStatus::IoError;
  // With 4096-byte sectors, bytes 0 to 2047 keep their contents and 2048 to 4095 become 0xFF.
  if (cut_scheduled_ && units_before_cut_ == 0) {
    const uint32_t half = geometry_.sector_size / 2;
    std::memset(cells_.data() + offset + half, 0xFF, geometry_.sector_size - half);
    persist(offset + half, geometry_.sector_size - half);
    powered_ = false;
    return FlashStatus::PowerLost;
  }
  if (cut_scheduled_) --units_before_cut_;
  std::memset(cells_.data() + offset, 0xFF, geometry_.sector_size);
  ++erased_sectors_;
  return persist(offset, geometry_.sector_size);
}

// Replaces the pending count for this kind instead of adding to it, so zero cancels.
void NorFlash::fail_next(FlashOperation op, uint32_t count) {
  failures_pending_[static_cast<unsigned>(op)] = count;
}

void NorFlash::cut_power_after(uint32_t units) {
  cut_scheduled_ = true;
  units_before_cut_ = units;
}

// The programmed, erased and bit-set counters keep running across the restore.
void NorFlash::restore_power() {
  powered_ = true;
  cut_scheduled_ = false;
  units_before_cut_ = 0;
  for (uint32_t &pending : failures_pending_) pending = 0;
  good_programs_first_ = 0;
  bad_programs_pending_ = 0;
}
