// NVM3's default instance on the chip's flash.
#include "nvm3_default.h"

#include "chip_flash.h"

namespace {
nvm3_IndexEntry_t default_index[NVM3_DEFAULT_INDEX_SIZE];
nvm3_Handle_t default_handle;
// The flash device is filled in by nvm3_initDefault: it is installed only
// when the virtual chip is built.
nvm3_Init_t default_init = {NVM3_DEFAULT_NVM_ADDRESS, NVM3_DEFAULT_NVM_SIZE, nullptr, default_index,
                            NVM3_DEFAULT_INDEX_SIZE};
}  // namespace

extern "C" {

nvm3_Handle_t *nvm3_defaultHandle = &default_handle;
nvm3_Init_t *nvm3_defaultInit = &default_init;

Ecode_t nvm3_initDefault(void) {
  default_init.flash = chip_flash();
  if (default_init.flash == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  return nvm3_open(nvm3_defaultHandle, nvm3_defaultInit);
}

Ecode_t nvm3_deinitDefault(void) { return nvm3_close(nvm3_defaultHandle); }

}  // extern "C"
