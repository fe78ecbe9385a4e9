// The NVM wrapper's counter calls, as the key store's access mode uses them
// (the wrapper itself lives with the NVM service and is reached through the
// record "nvm").
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Nvm Nvm;

bool nvm_read_counter(Nvm *nvm, uint32_t key, uint32_t *value);
bool nvm_write_counter(Nvm *nvm, uint32_t key, uint32_t value);

#ifdef __cplusplus
}
#endif
