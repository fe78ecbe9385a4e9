// mbedTLS is one library for the firmware and for the models of the
// network processor and the world around the chip (the BLE controller's
// pairing, the central's, the crypto engines). The firmware points its
// allocator at the M4's heap; a model's work in a device event may run at
// any simulation point, inside an interrupt handler included, where the M4's
// heap refuses to serve (and where a model has no business taking the
// firmware's memory: the network processor has memory of its own).
//
// The firmware's call that sets the allocator is wrapped at link time
// (--wrap, set by this library): mbedTLS gets a pair that serves a device
// event from the host's heap and everything else from the firmware's
// allocator, and gives each block back to the heap it came from.
#include <cstddef>
#include <cstdlib>
#include <unordered_set>

#include "vcore.h"

extern "C" void __real_mbedtls_platform_set_calloc_free(void *(*calloc_func)(size_t, size_t),
                                                       void (*free_func)(void *));

namespace {

void *(*firmware_calloc)(size_t, size_t) = nullptr;
void (*firmware_free)(void *) = nullptr;

// Blocks handed out to models; models run on the core's thread only.
std::unordered_set<void *> &model_blocks() {
  static auto *blocks = new std::unordered_set<void *>();
  return *blocks;
}

void *model_aware_calloc(size_t count, size_t size) {
  if (!vcore_in_device_event()) return firmware_calloc(count, size);
  void *block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block != nullptr) model_blocks().insert(block);
  return block;
}

void model_aware_free(void *block) {
  if (block == nullptr) return;
  if (model_blocks().erase(block) != 0) {
    std::free(block);
    return;
  }
  firmware_free(block);
}

}  // namespace

extern "C" void __wrap_mbedtls_platform_set_calloc_free(void *(*calloc_func)(size_t, size_t),
                                                       void (*free_func)(void *)) {
  firmware_calloc = calloc_func;
  firmware_free = free_func;
  __real_mbedtls_platform_set_calloc_free(model_aware_calloc, model_aware_free);
}
