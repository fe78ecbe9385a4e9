// The simulation's NOR flash: erased state 0xFF, sector erase, programming
// that can only clear bits, optional persistence in an image file, and fault
// injection for tests (failed operations and power cuts).
//
// Host-side only (simulation). No call is thread-safe or interrupt-safe:
// every access comes from the single simulated core, one at a time, and
// tests drive the fault injection from that same context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash_driver.h"
#include "flash_image_file.h"

enum class FlashOperation : uint8_t { Read, Program, Erase };

class NorFlash final : public FlashDriver {
 public:
  // An erased device that lives in memory only.
  explicit NorFlash(FlashGeometry geometry);

  // A device kept in the image file at `path`: an existing image of the
  // right size is loaded, a missing file is created erased (with its parent
  // folder). Every change is written through to the file before the
  // operation returns, so a later process that opens the same file sees it.
  // Returns null and sets `error` when the file cannot be used (for
  // instance an image of another size, which is never overwritten).
  static std::unique_ptr<NorFlash> open(FlashGeometry geometry, const std::string &path,
                                        std::string *error);

  FlashGeometry geometry() const override { return geometry_; }
  FlashStatus read(uint32_t address, void *data, uint32_t length) override;
  FlashStatus program(uint32_t address, const void *data, uint32_t length) override;
  FlashStatus erase_sector(uint32_t address) override;

  // Fault injection. The next `count` operations of kind `op` fail with
  // IoError and change nothing.
  void fail_next(FlashOperation op, uint32_t count);

  // After `after` good programs, the next `count` report Ok but are bad: the
  // first bit each was to clear stays 1 (a cell that did not take the
  // charge). A program that clears no bit is stored as asked and still
  // counts. Only a read-back finds it.
  void program_badly_next(uint32_t count, uint32_t after = 0) {
    good_programs_first_ = after;
    bad_programs_pending_ = count;
  }

  // Cuts the power once `units` more units of work have been done: every
  // programmed byte is one unit, every sector erase one unit. The operation
  // during which the budget runs out stops there: a program keeps the bytes
  // programmed so far; an erase leaves the lower half of its sector as it
  // was and the upper half erased (a torn erase). It returns PowerLost, and
  // so does every later operation until restore_power().
  void cut_power_after(uint32_t units);

  // What re-opening the device after a power cut does: the stored bytes stay
  // as they are, and pending faults and power cuts are cleared.
  void restore_power();

  bool powered() const { return powered_; }

  // Counters since construction, for tests and benchmarks.
  uint64_t programmed_bytes() const { return programmed_bytes_; }
  uint64_t erased_sectors() const { return erased_sectors_; }
  // Programmed bytes that asked for a 1 where the flash already held a 0.
  // NOR leaves such bits at 0; a correct user never asks for it.
  uint64_t bit_set_attempts() const { return bit_set_attempts_; }

 private:
  bool in_range(uint32_t address, uint32_t length) const;
  bool take_injected_failure(FlashOperation op);
  FlashStatus persist(uint32_t offset, uint32_t length);

  FlashGeometry geometry_;
  std::vector<uint8_t> cells_;
  std::unique_ptr<FlashImageFile> file_;

  uint32_t failures_pending_[3] = {0, 0, 0};
  uint32_t good_programs_first_ = 0;
  uint32_t bad_programs_pending_ = 0;
  bool cut_scheduled_ = false;
  uint32_t units_before_cut_ = 0;
  bool powered_ = true;

  uint64_t programmed_bytes_ = 0;
  uint64_t erased_sectors_ = 0;
  uint64_t bit_set_attempts_ = 0;
};
