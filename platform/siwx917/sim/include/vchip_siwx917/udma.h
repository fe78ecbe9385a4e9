// The micro DMA controller: 32 channels, each driven by its peripheral's
// request line when selected for peripheral requests. It reads the channel
// descriptors from the table whose address the driver wrote (a host address
// on the simulation target), moves one item per request between memory and
// the peripherals' registers, writes the control word back (remaining count,
// and the stop cycle at the end), and at a cycle's end clears the channel's
// enable, sets its done bit and raises line 33. Basic and auto cycles are
// supported; another cycle type, a null table or a null memory address
// stops the channel with the error flag set.
//
// Without its bus clock it moves nothing and ignores register accesses.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vchip_bus.h"
#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Udma final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x1000;

  Udma(CoreLink &core, std::function<bool()> clocked);

  // Wires a channel's request line.
  void connect(unsigned channel, std::function<bool()> request);
  // Makes a register window reachable by transfers: addresses inside it go
  // to `device`, all others to host memory.
  void map_peripheral(uint32_t base, uint32_t size, BusDevice *device);
  // Moves what the active requests allow; call when a request may have
  // changed.
  void service();

  // Items `channel` will still move into the peripheral register at
  // `register_address`, one per request, bytes from memory in steps of one:
  // 0 while the channel would not move (not enabled, masked, not selected,
  // the controller off); nullopt when it is armed for a transfer of another
  // shape, which only its own requests can play.
  std::optional<size_t> items_into(unsigned channel, uint32_t register_address) const;
  // Moves `n` of those items (at most what items_into() gave) into `out` at
  // once, as `n` requests would: the control word counts down, and after
  // the last item the channel stops with its done bit set and line 33
  // raised. For a peripheral that plays a steady transfer ahead.
  void take_items(unsigned channel, uint8_t *out, size_t n);
  // The same for a steady transfer out of a peripheral register: the items
  // `channel` will still move from the register at `register_address` into
  // memory, one per request, bytes into memory in steps of one (0 while it
  // would not move; nullopt for a transfer of another shape), and storing
  // `n` of them (at most what items_from() gave) from `in` at once, as `n`
  // requests would.
  std::optional<size_t> items_from(unsigned channel, uint32_t register_address) const;
  void put_items(unsigned channel, const uint8_t *in, size_t n);
  // Called before every register access from the bus (true: a write), so
  // that a peripheral running a transfer ahead can bring it up to now first.
  void set_access_listener(std::function<void(bool write)> listener) { access_listener_ = std::move(listener); }

  uint32_t done_bits() const { return done_; }
  uint32_t enabled_channels() const { return enable_; }
  bool error() const { return error_; }
  uint32_t table_address() const { return ctrl_base_; }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  bool ready(unsigned channel) const;
  uintptr_t descriptor(unsigned channel) const;
  void finish(unsigned channel, uintptr_t desc, uint32_t cfg);
  // items_into() (`into_register`) and items_from(): the same check of the
  // channel and its descriptor, with the register on the destination or
  // the source side.
  std::optional<size_t> steady_items(unsigned channel, uint32_t register_address, bool into_register) const;
  // Moves one item of `channel`; false when the channel had to be stopped.
  bool step(unsigned channel);
  void fail(unsigned channel);
  bool load(uint32_t address, unsigned width, uint32_t &value);
  bool store(uint32_t address, unsigned width, uint32_t value);
  struct Window {
    uint32_t base, size;
    BusDevice *device;
  };
  const Window *find(uint32_t address) const;

  CoreLink &core_;
  std::function<bool()> clocked_;
  std::function<bool()> request_[32];
  std::function<void(bool)> access_listener_;
  std::vector<Window> windows_;
  bool master_ = false;
  uint32_t ctrl_base_ = 0;
  uint32_t burst_ = 0, req_mask_ = 0, enable_ = 0, alt_ = 0, priority_ = 0;
  uint32_t done_ = 0, periph_select_ = 0;
  bool error_ = false;
  bool servicing_ = false, again_ = false;
};

}  // namespace vchip::siwx917
