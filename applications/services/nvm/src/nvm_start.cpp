// The NVM start hook. NVM3 reaches the flash through the network processor,
// so the store opens only once the Wi-Fi service has started it (the record
// "wifi" exists).
#include "nvm.h"

#include "nvm3.h"
#include "nvm3_default.h"
#include "nvm_internal.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno/record.h"

extern "C" void nvm_on_system_start(void) {
  (void)vuno_record_open("wifi");  // kept open
  vuno_check(nvm_instance.lock == nullptr);
  nvm_instance.lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  vuno_check(nvm3_initDefault() == ECODE_NVM3_OK);
  vuno_record_create("nvm", &nvm_instance);
  VUNO_LOG_I("Nvm", "Init OK");
}
