#include "vchip_bus.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cm4.h"
#include "mmio.h"
#include "vcore.h"

namespace vchip {
namespace {

struct Window {
  uint32_t base;
  uint32_t size;
  BusDevice *device;
};

// Few windows (tens); a linear scan with the last hit cached is faster than
// a tree at this size.
std::vector<Window> &windows() {
  static std::vector<Window> w;
  return w;
}
const Window *last_hit = nullptr;
BusAccessHook access_hook = nullptr;

// An access nobody answers is a precise bus fault on the core: BFAR holds
// the address, and the firmware's fault handler (or the default halt) runs.
void default_fault(uint32_t address, bool is_write) {
  std::fprintf(stderr, "vchip: unmapped %s at 0x%08x\n", is_write ? "write" : "read", (unsigned)address);
  vcore_fault(VCORE_EXC_BUSFAULT, CM4_SCB_CFSR_PRECISERR | CM4_SCB_CFSR_BFARVALID, address);
}
BusFaultHandler fault_handler = default_fault;

const Window *find(uint32_t address) {
  if (last_hit && address - last_hit->base < last_hit->size) return last_hit;
  for (const Window &w : windows()) {
    if (address - w.base < w.size) {
      last_hit = &w;
      return &w;
    }
  }
  return nullptr;
}

}  // namespace

void bus_map(uint32_t base, uint32_t size, BusDevice *device) {
  for (const Window &w : windows()) {
    if (base < w.base + w.size && w.base < base + size) {
      std::fprintf(stderr, "vchip: window 0x%08x overlaps 0x%08x\n", (unsigned)base, (unsigned)w.base);
      std::abort();
    }
  }
  windows().push_back({base, size, device});
  last_hit = nullptr;
}

void bus_reset() {
  windows().clear();
  last_hit = nullptr;
}

void bus_set_fault_handler(BusFaultHandler handler) { fault_handler = handler ? handler : default_fault; }
void bus_set_access_hook(BusAccessHook hook) { access_hook = hook; }

}  // namespace vchip

extern "C" uint32_t vchip_bus_read(uint32_t address, unsigned size) {
  using namespace vchip;
  if (access_hook) access_hook();
  const Window *w = find(address);
  if (!w) {
    fault_handler(address, false);
    return 0;
  }
  return w->device->read(address - w->base, size);
}

extern "C" void vchip_bus_write(uint32_t address, unsigned size, uint32_t value) {
  using namespace vchip;
  if (access_hook) access_hook();
  const Window *w = find(address);
  if (!w) {
    fault_handler(address, true);
    return;
  }
  w->device->write(address - w->base, size, value);
}
