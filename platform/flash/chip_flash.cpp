/*
 * Holds the pointer to the installed flash device without owning it.
 */
#include "chip_flash.h"

namespace {
FlashDriver *installed_device = nullptr;
}  // namespace

void chip_flash_install(FlashDriver *device) { installed_device = device; }

FlashDriver *chip_flash() { return installed_device; }
