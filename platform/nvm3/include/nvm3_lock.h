// NVM3's lock hooks. The firmware defines them (its NVM wrapper takes its
// mutex); NVM3 calls nvm3_lockBegin() before and nvm3_lockEnd() after each
// of its calls, nvm3_open and nvm3_close included, never nested. They must
// be thread-safe; NVM3 never calls them from an interrupt.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void nvm3_lockBegin(void);
void nvm3_lockEnd(void);

#ifdef __cplusplus
}  // extern "C"
#endif
