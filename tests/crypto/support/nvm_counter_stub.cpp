// Stands in for the NVM wrapper's counter calls: the access-mode counter is
// the test's (crypto_test::counter()).
#include "crypto_fixture.h"
#include "nvm.h"

// The NVM wrapper's counter calls, answered from the test's counter.
extern "C" bool nvm_read_counter(Nvm *, uint32_t key, uint32_t *value) {
  auto &c = crypto_test::counter();
  if (key != NvmKeyCryptoAccessMode || c.read_fails || !c.present) return false;
  *value = c.value;
  return true;
}

extern "C" bool nvm_write_counter(Nvm *, uint32_t key, uint32_t value) {
  auto &c = crypto_test::counter();
  if (key != NvmKeyCryptoAccessMode || c.write_fails) return false;
  c.present = true;
  c.value = value;
  return true;
}

