// NVM3's default instance: the 40 KB region 0x083F5000 to 0x083FEFFF of the
// chip's flash (chip_flash.h), with an index of NVM3_DEFAULT_INDEX_SIZE
// objects.
#pragma once

#include "nvm3.h"

#define NVM3_DEFAULT_NVM_ADDRESS 0x083F5000u
#define NVM3_DEFAULT_NVM_SIZE 0xA000u
// Room for the Matter port's 257 records and the system's own with margin.
#define NVM3_DEFAULT_INDEX_SIZE 512u

#ifdef __cplusplus
extern "C" {
#endif

extern nvm3_Handle_t *nvm3_defaultHandle;
extern nvm3_Init_t *nvm3_defaultInit;

// Opens the default handle on the chip's flash device (chip_flash());
// ECODE_NVM3_ERR_PARAMETER when no device is installed. Thread-safe through
// NVM3's lock like nvm3_open, which it calls; not interrupt-safe.
Ecode_t nvm3_initDefault(void);
// Closes the default handle. Thread-safe through NVM3's lock; not
// interrupt-safe.
Ecode_t nvm3_deinitDefault(void);

#ifdef __cplusplus
}  // extern "C"
#endif
