// The NVM wrapper's calls and NVM3's lock hooks.
//
// A purge must close and re-open the store around the erase: NVM3 keeps its
// index in memory, and a store left open over an erased region would go on
// serving objects that are gone. The purging thread holds the wrapper's
// mutex throughout, so its own NVM3 calls (close and open) pass the lock
// hooks without taking the mutex again.
#include "nvm.h"

#include "nvm3.h"
#include "nvm3_default.h"
#include "nvm3_lock.h"
#include "nvm_internal.h"
#include "sl_si91x_common_flash.h"
#include "vuno/check.h"
#include "vuno/thread.h"

Nvm nvm_instance = {nullptr};

namespace {

// The thread inside nvm_purge_all, which already holds the mutex.
VunoThreadId volatile purging_thread = nullptr;

bool lock_held_by_purge() { return purging_thread != nullptr && purging_thread == vuno_thread_get_current_id(); }

}  // namespace

extern "C" {

void nvm3_lockBegin(void) {
  vuno_check(nvm_instance.lock != nullptr);
  if (lock_held_by_purge()) return;
  vuno_check(vuno_mutex_acquire(nvm_instance.lock, VunoWaitForever) == VunoStatusOk);
}

void nvm3_lockEnd(void) {
  vuno_check(nvm_instance.lock != nullptr);
  if (lock_held_by_purge()) return;
  vuno_check(vuno_mutex_release(nvm_instance.lock) == VunoStatusOk);
}

bool nvm_exists(Nvm *nvm, uint32_t key, size_t *length) {
  vuno_check(nvm != nullptr);
  uint32_t type = 0;
  size_t scratch = 0;
  return nvm3_getObjectInfo(nvm3_defaultHandle, key, &type, length != nullptr ? length : &scratch) == ECODE_NVM3_OK;
}

bool nvm_read(Nvm *nvm, uint32_t key, void *data, size_t length) {
  vuno_check(nvm != nullptr && data != nullptr);
  return nvm3_readData(nvm3_defaultHandle, key, data, length) == ECODE_NVM3_OK;
}

bool nvm_read_partial(Nvm *nvm, uint32_t key, void *data, size_t offset, size_t length) {
  vuno_check(nvm != nullptr && data != nullptr);
  return nvm3_readPartialData(nvm3_defaultHandle, key, data, offset, length) == ECODE_NVM3_OK;
}

bool nvm_write(Nvm *nvm, uint32_t key, const void *data, size_t length) {
  vuno_check(nvm != nullptr && data != nullptr);
  return nvm3_writeData(nvm3_defaultHandle, key, data, length) == ECODE_NVM3_OK;
}

bool nvm_read_counter(Nvm *nvm, uint32_t key, uint32_t *value) {
  vuno_check(nvm != nullptr && value != nullptr);
  return nvm3_readCounter(nvm3_defaultHandle, key, value) == ECODE_NVM3_OK;
}

bool nvm_write_counter(Nvm *nvm, uint32_t key, uint32_t value) {
  vuno_check(nvm != nullptr);
  return nvm3_writeCounter(nvm3_defaultHandle, key, value) == ECODE_NVM3_OK;
}

bool nvm_increment_counter(Nvm *nvm, uint32_t key, uint32_t *new_value) {
  vuno_check(nvm != nullptr);
  return nvm3_incrementCounter(nvm3_defaultHandle, key, new_value) == ECODE_NVM3_OK;
}

bool nvm_delete(Nvm *nvm, uint32_t key) {
  vuno_check(nvm != nullptr);
  return nvm3_deleteObject(nvm3_defaultHandle, key) == ECODE_NVM3_OK;
}

bool nvm_erase_all(Nvm *nvm) {
  vuno_check(nvm != nullptr);
  return nvm3_eraseAll(nvm3_defaultHandle) == ECODE_NVM3_OK;
}

bool nvm_purge_all(Nvm *nvm) {
  vuno_check(nvm != nullptr && nvm->lock != nullptr);
  vuno_check(vuno_mutex_acquire(nvm->lock, VunoWaitForever) == VunoStatusOk);
  purging_thread = vuno_thread_get_current_id();
  (void)nvm3_deinitDefault();
  const sl_status_t erased =
      sl_si91x_command_to_write_common_flash(NVM3_DEFAULT_NVM_ADDRESS, nullptr, NVM3_DEFAULT_NVM_SIZE, 1);
  const Ecode_t reopened = nvm3_initDefault();
  purging_thread = nullptr;
  vuno_check(vuno_mutex_release(nvm->lock) == VunoStatusOk);
  return erased == SL_STATUS_OK && reopened == ECODE_NVM3_OK;
}

}  // extern "C"
