// The NVM start hook. NVM3 reaches the flash through the network processor,
// so the store opens only once the Wi-Fi service has started it (the record
// "wifi" exists). What the open found damaged and discarded is logged; an
// open that fails logs its NVM3 code before the fatal check.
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
  const Ecode_t opened = nvm3_initDefault();
  if (opened != ECODE_NVM3_OK) VUNO_LOG_E("Nvm", "Open failed: 0x%08lx", static_cast<unsigned long>(opened));
  vuno_check(opened == ECODE_NVM3_OK);
  uint32_t pages = 0;
  uint32_t areas = 0;
  (void)nvm3_getDamage(nvm3_defaultHandle, &pages, &areas);
  if (pages != 0 || areas != 0) {
    VUNO_LOG_W("Nvm", "Damaged flash discarded at open: %lu pages erased, %lu areas passed over",
               static_cast<unsigned long>(pages), static_cast<unsigned long>(areas));
  }
  vuno_record_create("nvm", &nvm_instance);
  VUNO_LOG_I("Nvm", "Init OK");
}
