// The common-flash commands as the key store and the key backup use them:
// program, erase and read in the user-data area, NOR rules, the chip flash by
// bus address, range checks and flash failures.
#include "chip_flash.h"
#include "nwp_test_support.h"
#include "sl_si91x_common_flash.h"

namespace {

// The helpers wrap the two SDK calls; the last argument of the write call chooses between
// programming (0) and erasing (1).
class NwpCommonFlashTest : public NwpTest {
 protected:
  Bytes read(uint32_t address, size_t length) {
    // The 0x5A fill differs from erased flash (0xFF), so bytes the call did not write show up in
    // the comparisons.
    Bytes out(length, 0x5A);
    EXPECT_EQ(sl_si91x_command_to_read_common_flash(address, length, out.data()), SL_STATUS_OK);
    return out;
  }
  sl_status_t program(uint32_t address, const Bytes &data) {
    return sl_si91x_command_to_write_common_flash(address, data.data(),
                                                  static_cast<uint16_t>(data.size()), 0);
  }
  // An erase needs no data, hence the null pointer. The length passes through 16 bits, so it must
  // stay below 65536; the largest used here is 0xA000 (40960).
  sl_status_t erase(uint32_t address, uint32_t length) {
    return sl_si91x_command_to_write_common_flash(address, nullptr, static_cast<uint16_t>(length),
                                                  1);
  }
};

TEST_F(NwpCommonFlashTest, ProgramThenReadBackAndErasePartitions) {
  // Flash that was never programmed reads as all ones.
  EXPECT_EQ(read(0, 28), Bytes(28, 0xFF));
  const Bytes slot = from_hex("4f564154ffff2000");
  ASSERT_EQ(program(0x0000, slot), SL_STATUS_OK);
  ASSERT_EQ(program(0x4000, slot), SL_STATUS_OK);
  // 0x4FF8 + 8 = 0x5000, exactly the end of the user-data area.
  ASSERT_EQ(program(0x4FF8, slot), SL_STATUS_OK);  // the last eight bytes
  EXPECT_EQ(read(0x0000, 8), slot);
  EXPECT_EQ(read(0x4FF8, 8), slot);

  // Main partition: 16384 bytes from 0; User stays.
  ASSERT_EQ(erase(0x0000, 16384), SL_STATUS_OK);
  EXPECT_EQ(read(0x0000, 8), Bytes(8, 0xFF));
  // 16384 is 0x4000, so the erase stops right before this slot.
  EXPECT_EQ(read(0x4000, 8), slot);
  // User partition: 4096 bytes from 0x4000.
  ASSERT_EQ(erase(0x4000, 4096), SL_STATUS_OK);
  EXPECT_EQ(read(0x4000, 8), Bytes(8, 0xFF));
  // 16384 + 4096 = 0x5000: the two erases together cover the whole area, including the slot at
  // 0x4FF8.
  EXPECT_EQ(read(0x0000, 0x5000), Bytes(0x5000, 0xFF));
}

TEST_F(NwpCommonFlashTest, ProgrammingOnlyClearsBits) {
  ASSERT_EQ(program(0x100, {0xF0, 0x0F}), SL_STATUS_OK);
  // NOR programming ANDs new data into old: 0xF0 & 0x3C = 0x30 and 0x0F & 0xFF = 0x0F. Only an
  // erase sets bits again.
  ASSERT_EQ(program(0x100, {0x3C, 0xFF}), SL_STATUS_OK);
  EXPECT_EQ(read(0x100, 2), Bytes({0x30, 0x0F}));
}

TEST_F(NwpCommonFlashTest, UserDataLivesInTheChipFlashBelowNvm3) {
  ASSERT_EQ(program(0x0010, {1, 2, 3}), SL_STATUS_OK);
  Bytes image(3);
  // Goes around the command and looks in the flash model itself, to show where offset 0x10 really
  // lands.
  ASSERT_EQ(flash_->read(kNwpUserDataBase + 0x10, image.data(), 3), FlashStatus::Ok);
  EXPECT_EQ(image, Bytes({1, 2, 3}));
  // The same bytes by their bus address.
  EXPECT_EQ(read(kNwpUserDataBase + 0x10, 3), image);
}

TEST_F(NwpCommonFlashTest, Nvm3RegionEraseByBusAddressKeepsUserData) {
  // The last byte of the user-data area, which an erase that started too early would set back to
  // 0xFF.
  ASSERT_EQ(program(0x4FFF, {0x00}), SL_STATUS_OK);
  const uint8_t object[4] = {0xde, 0xad, 0xbe, 0xef};
  // 0x9FFC + 4 = 0xA000, so these are the last four bytes of the region erased next; finding them
  // at 0xFF shows that the erase reached its end.
  ASSERT_EQ(flash_->program(0x083F5000u + 0x9FFC, object, 4), FlashStatus::Ok);
  ASSERT_EQ(erase(0x083F5000u, 0xA000), SL_STATUS_OK);
  EXPECT_EQ(read(0x083F5000u + 0x9FFC, 4), Bytes(4, 0xFF));
  EXPECT_EQ(read(0x4FFF, 1), Bytes({0x00}));
}

// Each range breaks one rule: 0x4FF8 + 16 passes 0x5000, 0x083FFFF8 + 16 passes 0x08400000, and
// 100 bytes or a start at 0x800 do not fit 4096-byte sectors.
TEST_F(NwpCommonFlashTest, RangesOutsideTheFlashAreRefused) {
  uint8_t buffer[16] = {};
  struct Case {
    const char *name;
    sl_status_t status;
  };
  // The calls are made while this table is being filled; the loop afterwards merely compares the
  // statuses.
  const Case cases[] = {
      {"read across the user-data end",
       sl_si91x_command_to_read_common_flash(0x4FF8, 16, buffer)},
      {"read between the areas", sl_si91x_command_to_read_common_flash(0x5000, 1, buffer)},
      {"read past the chip flash", sl_si91x_command_to_read_common_flash(0x083FFFF8, 16, buffer)},
      {"program across the end", sl_si91x_command_to_write_common_flash(0x4FF8, buffer, 16, 0)},
      {"erase past the area", sl_si91x_command_to_write_common_flash(0x4000, nullptr, 8192, 1)},
      {"erase of part of a sector", sl_si91x_command_to_write_common_flash(0, nullptr, 100, 1)},
      {"erase off a sector start", sl_si91x_command_to_write_common_flash(0x800, nullptr, 4096, 1)},
      {"erase flag 2", sl_si91x_command_to_write_common_flash(0, buffer, 16, 2)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.status, SL_STATUS_INVALID_PARAMETER) << c.name;
  // With a valid range, the missing buffer is what gets reported, by another status than a bad
  // range.
  EXPECT_EQ(sl_si91x_command_to_read_common_flash(0, 16, nullptr), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(sl_si91x_command_to_write_common_flash(0, nullptr, 16, 0), SL_STATUS_NULL_POINTER);
  // The counters show that refused calls were turned down before they changed the flash.
  EXPECT_EQ(flash_->programmed_bytes(), 0u);
  EXPECT_EQ(flash_->erased_sectors(), 0u);
}

// The addresses and lengths are valid, so SL_STATUS_FAIL comes from the flash or the injected
// fault and not from the range check. Each fail_next() covers one operation, which is why it is
// armed again for every kind.
TEST_F(NwpCommonFlashTest, FlashFailuresAndInjectedFaults) {
  flash_->fail_next(FlashOperation::Program, 1);
  EXPECT_EQ(program(0, {0}), SL_STATUS_FAIL);
  flash_->fail_next(FlashOperation::Read, 1);
  uint8_t byte = 0;
  EXPECT_EQ(sl_si91x_command_to_read_common_flash(0, 1, &byte), SL_STATUS_FAIL);
  flash_->fail_next(FlashOperation::Erase, 1);
  EXPECT_EQ(erase(0, 4096), SL_STATUS_FAIL);

  // The third erase is refused; the two before it work.
  nwp_sim_inject_fault(NwpCommand::FlashErase, SL_STATUS_FAIL, 1, 2);
  EXPECT_EQ(erase(0, 4096), SL_STATUS_OK);
  EXPECT_EQ(erase(0, 4096), SL_STATUS_OK);
  // Same arguments as the two erases before it, so the injected fault alone makes the difference.
  EXPECT_EQ(erase(0, 4096), SL_STATUS_FAIL);
}

// The read itself is in range; the missing device is what makes it fail.
TEST_F(NwpCommonFlashTest, NoFlashDeviceFails) {
  chip_flash_install(nullptr);
  uint8_t byte = 0;
  EXPECT_EQ(sl_si91x_command_to_read_common_flash(0, 1, &byte), SL_STATUS_FAIL);
}

}  // namespace
