// NVM3's lock hooks. The firmware defines them (its NVM wrapper takes its
// mutex); NVM3 calls nvm3_lockBegin() before and nvm3_lockEnd() after each
// of its operations, never nested.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void nvm3_lockBegin(void);
void nvm3_lockEnd(void);

#ifdef __cplusplus
}  // extern "C"
#endif
