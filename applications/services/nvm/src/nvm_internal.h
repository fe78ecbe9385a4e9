// The wrapper's one object, shared by its calls and its start hook.
#pragma once

#include "vuno/mutex.h"

struct Nvm {
  VunoMutex *lock;  // normal; taken by NVM3's lock hooks
};

extern Nvm nvm_instance;
