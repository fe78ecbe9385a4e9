// The NOR flash model: erased state, bit-clearing programming, sector erase,
// range checks, fault injection, power cuts and the image file.
#include "nor_flash.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "chip_flash.h"

namespace {

constexpr FlashGeometry kSmall = {0x08000000u, 4 * 4096u, 4096u};
constexpr uint32_t kBase = kSmall.base;

std::vector<uint8_t> read_back(NorFlash &flash, uint32_t address, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  EXPECT_EQ(flash.read(address, bytes.data(), length), FlashStatus::Ok);
  return bytes;
}

std::vector<uint8_t> filled(uint32_t length, uint8_t value) { return std::vector<uint8_t>(length, value); }

// A folder of its own under the test's temporary directory.
class TempDir {
 public:
  TempDir() {
    std::string pattern = testing::TempDir() + "nor_flash_XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const char *name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(NorFlash, ChipGeometryCoversTheBootRecordAndTheNvm3Region) {
  NorFlash flash(kChipFlashGeometry);
  EXPECT_EQ(flash.geometry().base, 0x08000000u);
  uint8_t record[496];
  EXPECT_EQ(flash.read(0x081F0000u, record, sizeof record), FlashStatus::Ok);
  EXPECT_EQ(flash.erase_sector(0x083F5000u + 9 * 4096u), FlashStatus::Ok);
  EXPECT_EQ(read_back(flash, kChipFlashBase + kChipFlashSize - 16, 16), filled(16, 0xFF));
}

TEST(NorFlash, ProgrammingOnlyClearsBits) {
  struct Case {
    uint8_t first, second, stored;
    uint64_t bit_set_attempts;
  };
  const Case cases[] = {
      {0xA5, 0xA5, 0xA5, 0},  // the same value again changes nothing
      {0xF0, 0x30, 0x30, 0},  // clearing more bits
      {0xF0, 0x0F, 0x00, 1},  // asks for 1s where 0s are: they stay 0
      {0x00, 0xFF, 0x00, 1},
      {0xFF, 0xFF, 0xFF, 0},  // 0xFF programs nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.first) << " then " << int(c.second));
    NorFlash flash(kSmall);
    ASSERT_EQ(flash.program(kBase + 7, &c.first, 1), FlashStatus::Ok);
    ASSERT_EQ(flash.program(kBase + 7, &c.second, 1), FlashStatus::Ok);
    EXPECT_EQ(read_back(flash, kBase + 7, 1)[0], c.stored);
    EXPECT_EQ(flash.bit_set_attempts(), c.bit_set_attempts);
    EXPECT_EQ(read_back(flash, kBase + 6, 1)[0], 0xFF);
    EXPECT_EQ(read_back(flash, kBase + 8, 1)[0], 0xFF);
  }
}

TEST(NorFlash, EraseResetsExactlyOneSector) {
  NorFlash flash(kSmall);
  std::vector<uint8_t> zeros = filled(3 * 4096, 0x00);
  ASSERT_EQ(flash.program(kBase, zeros.data(), zeros.size()), FlashStatus::Ok);
  ASSERT_EQ(flash.erase_sector(kBase + 4096), FlashStatus::Ok);
  EXPECT_EQ(read_back(flash, kBase + 4095, 1)[0], 0x00);
  EXPECT_EQ(read_back(flash, kBase + 4096, 4096), filled(4096, 0xFF));
  EXPECT_EQ(read_back(flash, kBase + 8192, 1)[0], 0x00);
  EXPECT_EQ(flash.erased_sectors(), 1u);
  EXPECT_EQ(flash.programmed_bytes(), zeros.size());
}

TEST(NorFlash, RefusesAccessesOutsideTheDeviceAndUnalignedErases) {
  NorFlash flash(kSmall);
  uint8_t byte = 0;
  const uint32_t end = kBase + kSmall.size;
  EXPECT_EQ(flash.read(kBase - 1, &byte, 1), FlashStatus::OutOfRange);
  EXPECT_EQ(flash.read(end - 1, &byte, 2), FlashStatus::OutOfRange);
  EXPECT_EQ(flash.program(end, &byte, 1), FlashStatus::OutOfRange);
  EXPECT_EQ(flash.program(kBase + 1, &byte, 0xFFFFFFFFu), FlashStatus::OutOfRange);
  EXPECT_EQ(flash.erase_sector(end), FlashStatus::OutOfRange);
  EXPECT_EQ(flash.erase_sector(kBase + 512), FlashStatus::Unaligned);
  EXPECT_EQ(flash.read(end - 1, &byte, 1), FlashStatus::Ok);
}

TEST(NorFlash, InjectedFailuresChangeNothingAndPassAfterTheirCount) {
  NorFlash flash(kSmall);
  const uint8_t zero = 0;
  flash.fail_next(FlashOperation::Program, 2);
  EXPECT_EQ(flash.program(kBase, &zero, 1), FlashStatus::IoError);
  EXPECT_EQ(flash.program(kBase, &zero, 1), FlashStatus::IoError);
  EXPECT_EQ(read_back(flash, kBase, 1)[0], 0xFF);
  EXPECT_EQ(flash.program(kBase, &zero, 1), FlashStatus::Ok);

  flash.fail_next(FlashOperation::Erase, 1);
  EXPECT_EQ(flash.erase_sector(kBase), FlashStatus::IoError);
  EXPECT_EQ(read_back(flash, kBase, 1)[0], 0x00);

  uint8_t byte = 0x55;
  flash.fail_next(FlashOperation::Read, 1);
  EXPECT_EQ(flash.read(kBase, &byte, 1), FlashStatus::IoError);
  EXPECT_EQ(byte, 0x55);
  EXPECT_EQ(flash.read(kBase, &byte, 1), FlashStatus::Ok);
}

TEST(NorFlash, ABadProgramReportsOkButLeavesTheFirstBitToClearSet) {
  NorFlash flash(kSmall);
  const uint8_t data[3] = {0xFF, 0xF0, 0x00};
  flash.program_badly_next(1, 1);
  EXPECT_EQ(flash.program(kBase, data, 1), FlashStatus::Ok);  // the good one first
  EXPECT_EQ(flash.program(kBase + 1, data, 3), FlashStatus::Ok);
  // 0xFF clears nothing; of 0xF0's four bits to clear the lowest stays 1.
  EXPECT_EQ(read_back(flash, kBase + 1, 3), (std::vector<uint8_t>{0xFF, 0xF1, 0x00}));
  EXPECT_EQ(flash.program(kBase + 4, data + 2, 1), FlashStatus::Ok);  // the count is used up
  EXPECT_EQ(read_back(flash, kBase + 4, 1)[0], 0x00);
}

TEST(NorFlash, PowerCutKeepsTheBytesProgrammedSoFarAndStopsEverything) {
  NorFlash flash(kSmall);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  flash.cut_power_after(2 + 3);
  ASSERT_EQ(flash.program(kBase, data, 2), FlashStatus::Ok);
  EXPECT_EQ(flash.program(kBase + 16, data, 8), FlashStatus::PowerLost);
  EXPECT_FALSE(flash.powered());
  uint8_t byte = 0;
  EXPECT_EQ(flash.read(kBase, &byte, 1), FlashStatus::PowerLost);
  EXPECT_EQ(flash.erase_sector(kBase), FlashStatus::PowerLost);

  flash.restore_power();
  EXPECT_EQ(read_back(flash, kBase, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(read_back(flash, kBase + 16, 8), (std::vector<uint8_t>{1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(flash.program(kBase + 19, data + 3, 5), FlashStatus::Ok);
}

TEST(NorFlash, PowerCutDuringAnEraseTearsTheSector) {
  NorFlash flash(kSmall);
  std::vector<uint8_t> zeros = filled(4096, 0x00);
  ASSERT_EQ(flash.program(kBase, zeros.data(), zeros.size()), FlashStatus::Ok);
  flash.cut_power_after(0);
  EXPECT_EQ(flash.erase_sector(kBase), FlashStatus::PowerLost);
  flash.restore_power();
  EXPECT_EQ(read_back(flash, kBase, 2048), filled(2048, 0x00));
  EXPECT_EQ(read_back(flash, kBase + 2048, 2048), filled(2048, 0xFF));
}

TEST(NorFlash, ImageFileKeepsTheContentsForTheNextProcess) {
  TempDir dir;
  const std::string path = dir.file("flash.bin");
  const uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
  std::string error;
  {
    std::unique_ptr<NorFlash> flash = NorFlash::open(kSmall, path, &error);
    ASSERT_NE(flash, nullptr) << error;
    EXPECT_EQ(read_back(*flash, kBase, 16), filled(16, 0xFF));
    ASSERT_EQ(flash->program(kBase + 4096, data, 4), FlashStatus::Ok);
    flash->cut_power_after(2);
    EXPECT_EQ(flash->program(kBase + 8192, data, 4), FlashStatus::PowerLost);
  }
  std::unique_ptr<NorFlash> flash = NorFlash::open(kSmall, path, &error);
  ASSERT_NE(flash, nullptr) << error;
  EXPECT_TRUE(flash->powered());
  EXPECT_EQ(read_back(*flash, kBase + 4096, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(read_back(*flash, kBase + 8192, 4), (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFF}));
  ASSERT_EQ(flash->erase_sector(kBase + 4096), FlashStatus::Ok);
  flash.reset();
  flash = NorFlash::open(kSmall, path, &error);
  EXPECT_EQ(read_back(*flash, kBase + 4096, 4), filled(4, 0xFF));
}

TEST(NorFlash, ImageOfAnotherSizeIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::string path = dir.file("flash.bin");
  { std::ofstream(path) << "not a flash image"; }
  std::string error;
  EXPECT_EQ(NorFlash::open(kSmall, path, &error), nullptr);
  EXPECT_NE(error.find("holds 17 bytes"), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size(path), 17u);
}

// Only a path with nothing at it becomes a new, erased device; what is
// already there must be a whole image, and a missing folder is not made.
struct RefusedImageCase {
  const char *name;
  std::function<std::string(TempDir &)> prepare;  // gives the path
  const char *message;
};
void PrintTo(const RefusedImageCase &c, std::ostream *os) { *os << c.name; }

class NorFlashRefusedImage : public ::testing::TestWithParam<RefusedImageCase> {};

TEST_P(NorFlashRefusedImage, IsNotTakenForANewDevice) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  std::string error;
  EXPECT_EQ(NorFlash::open(kSmall, path, &error), nullptr);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NorFlashRefusedImage,
    ::testing::Values(
        RefusedImageCase{"EmptyFile",
                         [](TempDir &dir) {
                           const std::string path = dir.file("empty.bin");
                           std::ofstream{path};
                           return path;
                         },
                         "holds 0 bytes"},
        RefusedImageCase{"DevNull", [](TempDir &) { return std::string("/dev/null"); }, "is not a regular file"},
        RefusedImageCase{"AFolder",
                         [](TempDir &dir) {
                           const std::string path = dir.file("folder");
                           std::filesystem::create_directory(path);
                           return path;
                         },
                         "Is a directory"},
        RefusedImageCase{"MissingFolder", [](TempDir &dir) { return dir.file("missing/flash.bin"); },
                         "No such file or directory"}),
    [](const ::testing::TestParamInfo<RefusedImageCase> &info) { return std::string(info.param.name); });

TEST(NorFlash, DefaultImagePathFollowsTheStateFolder) {
  setenv("XDG_STATE_HOME", "/tmp/state", 1);
  EXPECT_EQ(default_flash_image_path(), "/tmp/state/vuno-sim/chip-flash.bin");
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(default_flash_image_path(), "/home/someone/.local/state/vuno-sim/chip-flash.bin");
}

TEST(ChipFlash, InstalledDeviceIsTheOneReturned) {
  EXPECT_EQ(chip_flash(), nullptr);
  NorFlash flash(kChipFlashGeometry);
  chip_flash_install(&flash);
  EXPECT_EQ(chip_flash(), &flash);
  chip_flash_install(nullptr);
  EXPECT_EQ(chip_flash(), nullptr);
}

}  // namespace
