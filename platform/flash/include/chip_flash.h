// The chip's flash as the firmware addresses it, and the one place where the
// device behind it is installed.
//
// The flash spans 4 MiB from 0x08000000: it holds the image (the hardware
// layer reports 0x082CFF58 as the first free address), the 496-byte boot
// record at 0x081F0000 and, at the top, NVM3's 40 KB region 0x083F5000 to
// 0x083FEFFF. 4 MiB is the smallest power of two that covers all of them.
#pragma once

#include <stdint.h>

#include "flash_driver.h"

#ifdef __cplusplus

inline constexpr uint32_t kChipFlashBase = 0x08000000u;
inline constexpr uint32_t kChipFlashSize = 4u * 1024u * 1024u;
inline constexpr uint32_t kChipFlashSectorSize = 4096u;
inline constexpr FlashGeometry kChipFlashGeometry = {kChipFlashBase, kChipFlashSize,
                                                     kChipFlashSectorSize};

// Installs the device behind the chip's flash (null removes it). The virtual
// chip does this once while it is built, before any firmware runs.
// Not thread-safe; not interrupt-safe.
void chip_flash_install(FlashDriver *device);

// The installed device, or null before installation. Thread-safe and
// interrupt-safe once installation is over (a plain pointer read).
FlashDriver *chip_flash();

#endif  // __cplusplus
