/*
 * Models a DMA controller whose registers are bit masks with one bit per channel and whose
 * transfers are described by records in memory at ctrl_base_. A clocked register write ends in
 * service(), which runs rounds over the ready channels; step() moves one item and counts it off in
 * the descriptor, and finish() or fail() disables the channel. A second path moves bytes in bulk:
 * items_into() or items_from() reports how many items are left, then take_items() or put_items()
 * copies some and updates the same descriptor, so both paths can continue each other's transfer.
 */
#include "vchip_siwx917/udma.h"

#include <cstring>

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
constexpr uint32_t off(uint32_t reg) { return reg - SIWX917_UDMA0_BASE; }
constexpr uint32_t kCycleBasic = 1, kCycleAuto = 2;

// memcpy rather than a pointer cast, so neither alignment nor aliasing rules constrain the
// address.
uint32_t load_word(uintptr_t address) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const void *>(address), sizeof v);
  return v;
}
void store_word(uintptr_t address, uint32_t v) { std::memcpy(reinterpret_cast<void *>(address), &v, sizeof v); }
}  // namespace

Udma::Udma(CoreLink &core, std::function<bool()> clocked) : core_(core), clocked_(std::move(clocked)) {}

void Udma::connect(unsigned channel, std::function<bool()> request) { request_[channel] = std::move(request); }

void Udma::map_peripheral(uint32_t base, uint32_t size, BusDevice *device) { windows_.push_back({base, size, device}); }

const Udma::Window *Udma::find(uint32_t address) const {
  for (const Window &w : windows_)
    if (address - w.base < w.size) return &w;
  return nullptr;
}

uint32_t Udma::read32(uint32_t offset) {
  // Called before the clock check, so the listener also hears of accesses that a stopped clock
  // turns into no-ops; it gets false for a read and true for a write.
  if (access_listener_) access_listener_(false);
  if (!clocked_()) return 0;
  switch (offset) {
    case off(SIWX917_UDMA_STATUS_REG): return (master_ ? SIWX917_UDMA_STATUS_MASTER_EN : 0u) | (31u << 16);
    case off(SIWX917_UDMA_CTRL_BASE_REG): return ctrl_base_;
    case off(SIWX917_UDMA_ALT_CTRL_BASE_REG): return ctrl_base_ + SIWX917_UDMA_TABLE_SIZE / 2;
    case off(SIWX917_UDMA_USEBURST_SET_REG):
    case off(SIWX917_UDMA_USEBURST_CLR_REG): return burst_;
    case off(SIWX917_UDMA_REQ_MASK_SET_REG):
    case off(SIWX917_UDMA_REQ_MASK_CLR_REG): return req_mask_;
    case off(SIWX917_UDMA_ENABLE_SET_REG):
    case off(SIWX917_UDMA_ENABLE_CLR_REG): return enable_;
    case off(SIWX917_UDMA_PRI_ALT_SET_REG):
    case off(SIWX917_UDMA_PRI_ALT_CLR_REG): return alt_;
    case off(SIWX917_UDMA_PRIORITY_SET_REG):
    case off(SIWX917_UDMA_PRIORITY_CLR_REG): return priority_;
    case off(SIWX917_UDMA_ERR_CLR_REG): return error_ ? 1u : 0u;
    case off(SIWX917_UDMA_DONE_STATUS_REG): return done_;
    case off(SIWX917_UDMA_PERIPH_SELECT_REG): return periph_select_;
    default: return 0;
  }
}

void Udma::write32(uint32_t offset, uint32_t value) {
  if (access_listener_) access_listener_(true);
  if (!clocked_()) return;
  switch (offset) {
    case off(SIWX917_UDMA_CFG_REG): master_ = value & SIWX917_UDMA_CFG_MASTER_EN; break;
    // Rounds the base down to the table alignment. A result of 0 counts as no table, which step()
    // answers with fail().
    case off(SIWX917_UDMA_CTRL_BASE_REG): ctrl_base_ = value & ~(SIWX917_UDMA_TABLE_ALIGN - 1u); break;
    case off(SIWX917_UDMA_USEBURST_SET_REG): burst_ |= value; break;
    case off(SIWX917_UDMA_USEBURST_CLR_REG): burst_ &= ~value; break;
    case off(SIWX917_UDMA_REQ_MASK_SET_REG): req_mask_ |= value; break;
    case off(SIWX917_UDMA_REQ_MASK_CLR_REG): req_mask_ &= ~value; break;
    case off(SIWX917_UDMA_ENABLE_SET_REG): enable_ |= value; break;
    case off(SIWX917_UDMA_ENABLE_CLR_REG): enable_ &= ~value; break;
    case off(SIWX917_UDMA_PRI_ALT_SET_REG): alt_ |= value; break;
    case off(SIWX917_UDMA_PRI_ALT_CLR_REG): alt_ &= ~value; break;
    case off(SIWX917_UDMA_PRIORITY_SET_REG): priority_ |= value; break;
    case off(SIWX917_UDMA_PRIORITY_CLR_REG): priority_ &= ~value; break;
    case off(SIWX917_UDMA_ERR_CLR_REG):
      if (value & 1u) error_ = false;
      break;
    case off(SIWX917_UDMA_DONE_STATUS_REG): done_ &= ~value; break;
    case off(SIWX917_UDMA_PERIPH_SELECT_REG): periph_select_ = value; break;
    default: break;
  }
  // Enabling, unmasking or selecting a channel may make a waiting request eligible, so transfers
  // run before the write returns.
  service();
}

bool Udma::ready(unsigned channel) const {
  uint32_t bit = 1u << channel;
  // The request callback is asked last, once the register bits allow the channel; a channel with
  // nothing connected is never ready.
  return (enable_ & bit) && !(req_mask_ & bit) && (periph_select_ & bit) && request_[channel] && request_[channel]();
}

void Udma::service() {
  // A device access or request callback made during a transfer can lead back here. The nested call
  // only leaves a note in again_, and the outer loop then runs another round instead of recursing.
  if (servicing_) {
    again_ = true;
    return;
  }
  servicing_ = true;
  bool progress;
  do {
    again_ = false;
    progress = false;
    // Tested in each round, because a transfer may itself have switched off the master enable or
    // the clock.
    if (!master_ || !clocked_()) break;
    // One item per ready channel per round, lowest channel first.
    for (uint32_t armed = enable_ & ~req_mask_ & periph_select_; armed != 0; armed &= armed - 1) {
      unsigned ch = static_cast<unsigned>(__builtin_ctz(armed));
      if (ready(ch) && step(ch)) progress = true;
    }
  } while (progress || again_);
  servicing_ = false;
}

// Clearing the enable bit keeps service() from retrying a bad descriptor forever. The error stays
// set until 1 is written to bit 0 of the error register; no done bit is set and no interrupt
// raised.
void Udma::fail(unsigned channel) {
  enable_ &= ~(1u << channel);
  error_ = true;
}

bool Udma::load(uint32_t address, unsigned width, uint32_t &value) {
  if (const Window *w = find(address)) {
    value = w->device->read(address - w->base, width);
    return true;
  }
  // Outside the windows an address is used directly as a host pointer, so 0 is refused as null; a
  // window covering 0 would already have matched.
  if (address == 0) return false;
  // Items of one or two bytes overwrite only part of the word, so the rest must be zero
  // beforehand.
  value = 0;
  std::memcpy(&value, reinterpret_cast<const void *>(static_cast<uintptr_t>(address)), width);
  return true;
}

bool Udma::store(uint32_t address, unsigned width, uint32_t value) {
  if (const Window *w = find(address)) {
    w->device->write(address - w->base, width, value);
    return true;
  }
  if (address == 0) return false;
  std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(address)), &value, width);
  return true;
}

uintptr_t Udma::descriptor(unsigned channel) const {
  return static_cast<uintptr_t>(ctrl_base_) + ((alt_ & (1u << channel)) ? SIWX917_UDMA_TABLE_SIZE / 2 : 0u) +
         channel * SIWX917_UDMA_DESC_SIZE;
}

void Udma::finish(unsigned channel, uintptr_t desc, uint32_t cfg) {
  // With the cycle field at 0 the descriptor is spent: enabling the channel again without
  // rewriting it makes step() fail. Descriptor, enable and done bits are all updated before the
  // interrupt is raised.
  store_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF, cfg & ~(SIWX917_UDMA_CFG_N_MINUS_1_Msk | SIWX917_UDMA_CFG_CYCLE_Msk));
  enable_ &= ~(1u << channel);
  done_ |= 1u << channel;
  core_.raise_irq(SIWX917_IRQ_UDMA0);
}

// Returns 0 when the registers hold the channel off, and nullopt when the descriptor does not suit
// a bulk copy. Otherwise the result is the number of items left, at least 1. The request callback
// is not consulted.
std::optional<size_t> Udma::steady_items(unsigned channel, uint32_t register_address, bool into_register) const {
  const uint32_t bit = 1u << channel;
  if (!master_ || !clocked_() || !(enable_ & bit) || (req_mask_ & bit) || !(periph_select_ & bit)) return 0;
  if (ctrl_base_ == 0) return std::nullopt;
  const uintptr_t desc = descriptor(channel);
  const uint32_t src_end = load_word(desc + SIWX917_UDMA_DESC_SRC_END_OFF);
  const uint32_t dst_end = load_word(desc + SIWX917_UDMA_DESC_DST_END_OFF);
  const uint32_t cfg = load_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF);
  const uint32_t cycle = cfg & SIWX917_UDMA_CFG_CYCLE_Msk;
  const uint32_t shape = cfg >> SIWX917_UDMA_CFG_SRC_SIZE_Pos;  // sizes and steps
  // Bytes on both sides, memory in steps of one, the register's side fixed.
  const uint32_t fixed_inc_pos = into_register ? SIWX917_UDMA_CFG_DST_INC_Pos : SIWX917_UDMA_CFG_SRC_INC_Pos;
  // Size code 0 is one byte and step code 0 is one byte, so the only nonzero field allowed is
  // INC_NONE on the register's side. Comparing the whole shifted word also rejects any other bit
  // set above the size field.
  const uint32_t bytes_with_one_register = SIWX917_UDMA_INC_NONE << (fixed_inc_pos - SIWX917_UDMA_CFG_SRC_SIZE_Pos);
  const uint32_t register_end = into_register ? dst_end : src_end;
  const uint32_t memory_end = into_register ? src_end : dst_end;
  if ((cycle != kCycleBasic && cycle != kCycleAuto) || shape != bytes_with_one_register ||
      register_end != register_address) {
    return std::nullopt;
  }
  const uint32_t n_minus_1 = (cfg & SIWX917_UDMA_CFG_N_MINUS_1_Msk) >> SIWX917_UDMA_CFG_N_MINUS_1_Pos;
  const uint32_t memory = memory_end - n_minus_1;
  // Peripheral windows need a device call per item, which a plain memory copy would bypass.
  if (memory == 0 || find(memory) || find(memory_end)) return std::nullopt;
  return static_cast<size_t>(n_minus_1) + 1;
}

std::optional<size_t> Udma::items_into(unsigned channel, uint32_t register_address) const {
  return steady_items(channel, register_address, true);
}

// n must not exceed the count items_into() just gave for the unchanged descriptor; it is not
// checked here. The caller delivers the bytes to the register itself.
void Udma::take_items(unsigned channel, uint8_t *out, size_t n) {
  if (n == 0) return;
  const uintptr_t desc = descriptor(channel);
  const uint32_t src_end = load_word(desc + SIWX917_UDMA_DESC_SRC_END_OFF);
  const uint32_t cfg = load_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF);
  const uint32_t n_minus_1 = (cfg & SIWX917_UDMA_CFG_N_MINUS_1_Msk) >> SIWX917_UDMA_CFG_N_MINUS_1_Pos;
  std::memcpy(out, reinterpret_cast<const void *>(static_cast<uintptr_t>(src_end - n_minus_1)), n);
  if (n > n_minus_1) {
    finish(channel, desc, cfg);
  } else {
    // Subtracts n inside the count field: with n_minus_1 at 9, taking 4 leaves 5, meaning six
    // items, and the next copy starts at src_end - 5. As n is at most n_minus_1 here, no borrow
    // reaches the neighbouring bits.
    store_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF, cfg - (static_cast<uint32_t>(n) << SIWX917_UDMA_CFG_N_MINUS_1_Pos));
  }
}

std::optional<size_t> Udma::items_from(unsigned channel, uint32_t register_address) const {
  return steady_items(channel, register_address, false);
}

// The mirror of take_items(), with the same limit on n from items_from(); the caller has already
// obtained the bytes from the register.
void Udma::put_items(unsigned channel, const uint8_t *in, size_t n) {
  if (n == 0) return;
  const uintptr_t desc = descriptor(channel);
  const uint32_t dst_end = load_word(desc + SIWX917_UDMA_DESC_DST_END_OFF);
  const uint32_t cfg = load_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF);
  const uint32_t n_minus_1 = (cfg & SIWX917_UDMA_CFG_N_MINUS_1_Msk) >> SIWX917_UDMA_CFG_N_MINUS_1_Pos;
  std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(dst_end - n_minus_1)), in, n);
  if (n > n_minus_1) {
    finish(channel, desc, cfg);
  } else {
    store_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF, cfg - (static_cast<uint32_t>(n) << SIWX917_UDMA_CFG_N_MINUS_1_Pos));
  }
}

// Returns true only if an item moved, which is what makes service() run another round.
bool Udma::step(unsigned channel) {
  if (ctrl_base_ == 0) {
    fail(channel);
    return false;
  }
  uintptr_t desc = descriptor(channel);
  uint32_t src_end = load_word(desc + SIWX917_UDMA_DESC_SRC_END_OFF);
  uint32_t dst_end = load_word(desc + SIWX917_UDMA_DESC_DST_END_OFF);
  uint32_t cfg = load_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF);
  uint32_t cycle = cfg & SIWX917_UDMA_CFG_CYCLE_Msk;
  uint32_t src_size = (cfg >> SIWX917_UDMA_CFG_SRC_SIZE_Pos) & 3u;
  uint32_t src_inc = (cfg >> SIWX917_UDMA_CFG_SRC_INC_Pos) & 3u;
  uint32_t dst_size = (cfg >> SIWX917_UDMA_CFG_DST_SIZE_Pos) & 3u;
  uint32_t dst_inc = (cfg >> SIWX917_UDMA_CFG_DST_INC_Pos) & 3u;
  if ((cycle != kCycleBasic && cycle != kCycleAuto) || src_size == 3 || dst_size == 3) {
    fail(channel);
    return false;
  }
  uint32_t n_minus_1 = (cfg & SIWX917_UDMA_CFG_N_MINUS_1_Msk) >> SIWX917_UDMA_CFG_N_MINUS_1_Pos;
  // End pointers name the last item, so the current address follows from the remaining count. With
  // src_end 0x2000000C, n_minus_1 3 and src_inc 2 it is 0x20000000, and one item later 0x20000004.
  // Without an increment the end pointer is itself the address.
  uint32_t src = src_inc == SIWX917_UDMA_INC_NONE ? src_end : src_end - (n_minus_1 << src_inc);
  uint32_t dst = dst_inc == SIWX917_UDMA_INC_NONE ? dst_end : dst_end - (n_minus_1 << dst_inc);
  uint32_t value = 0;
  if (!load(src, 1u << src_size, value) || !store(dst, 1u << dst_size, value)) {
    fail(channel);
    return false;
  }
  if (n_minus_1 == 0) {
    finish(channel, desc, cfg);
  } else {
    store_word(desc + SIWX917_UDMA_DESC_CONFIG_OFF, cfg - (1u << SIWX917_UDMA_CFG_N_MINUS_1_Pos));
  }
  return true;
}

}  // namespace vchip::siwx917
