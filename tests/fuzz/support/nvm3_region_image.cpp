// Writes the NVM3 region of a device that has been in use, for the
// whole-image boot target: objects of several sizes over more than one page
// (one rewritten, one deleted, a counter), the key store's access mode, a
// BLE bond, and the Matter key-value store in today's layout (migration
// counter, key map, slot records). Built by NVM3 itself on a flash model,
// as the unit tests build their stores.
//
//   fuzz_nvm3_region_image FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nvm3_test_support.h"

namespace {

// Keys of the firmware's stores (nvm.h, the Matter configuration's keys).
constexpr uint32_t kBleBond = 0x10001;
constexpr uint32_t kAccessMode = 0x10002;
constexpr uint32_t kMigrationCounter = 0x87403;
constexpr uint32_t kKvsMap = 0x87500;
constexpr uint32_t kKvsFirstSlot = 0x87501;
// Objects of no store.
constexpr uint32_t kOthers = 0x10100;

bool write(nvm3_Handle_t *h, uint32_t key, const std::vector<uint8_t> &data) {
  return nvm3_writeData(h, key, data.data(), data.size()) == ECODE_NVM3_OK;
}

std::vector<uint8_t> text(const char *s) { return std::vector<uint8_t>(s, s + strlen(s)); }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  Store store;
  if (store.open() != ECODE_NVM3_OK) return 1;
  nvm3_Handle_t *h = store.handle();
  bool ok = true;
  const size_t sizes[] = {1, 16, 300, 2500, 4048};
  for (uint32_t i = 0; i < 5; ++i) ok = ok && write(h, kOthers + i, pattern(sizes[i], static_cast<uint8_t>(i)));
  ok = ok && write(h, kOthers + 1, pattern(40, 0x55));
  ok = ok && write(h, kOthers + 9, pattern(8, 9)) && nvm3_deleteObject(h, kOthers + 9) == ECODE_NVM3_OK;
  ok = ok && nvm3_writeCounter(h, kOthers + 0x10, 41) == ECODE_NVM3_OK;
  ok = ok && nvm3_writeCounter(h, kAccessMode, 1) == ECODE_NVM3_OK;  // read-write
  ok = ok && write(h, kBleBond, pattern(116, 0xB0));
  ok = ok && write(h, kMigrationCounter, {4, 0, 0, 0});
  std::vector<uint8_t> map(510, 0);
  map[0] = 0x34, map[1] = 0x12;  // slot 0
  map[6] = 0xEF, map[7] = 0xBE;  // slot 3
  ok = ok && write(h, kKvsMap, map) && write(h, kKvsFirstSlot + 0, text("f/1/nfirst value")) &&
       write(h, kKvsFirstSlot + 3, text("g/gcc/lthe fourth"));
  if (!ok) return 1;
  const std::vector<uint8_t> image = flash_image(store.flash());
  FILE *file = fopen(argv[1], "wb");
  if (file == nullptr || fwrite(image.data(), 1, image.size(), file) != image.size() || fclose(file) != 0) return 1;
  return 0;
}
