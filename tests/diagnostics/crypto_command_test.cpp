// "crypto" in a shell on a device with the simulated NWP, its flash and the
// access mode in NVM: every sub-command's exact output, in sessions where
// each line runs after the ones before it, and CSRs that openssl verifies.
#include <gtest/gtest.h>

#include <string>

#include "crypto_command.h"
#include "services_fixture.h"
#include "support/tool_session.h"
#include "vuno_hal/crypto_storage.h"

namespace {

using diag_test::Lines;
using diag_test::run_line;

// Runs the "crypto" command in a simulated device and compares its printed lines, stored keys and
// CSRs with independently computed results. with_crypto() builds a fresh device, registry and
// terminal for each test body and checks afterwards that the heap is back where it began. Most
// tests feed a table of lines through run_rows(), where each line sees the keys and access mode
// left by the earlier ones. slot_crc() recomputes the checksum that a read should print, and
// stored_der() turns a printed key back into bytes so that openssl can judge it.
const char kWriteUsage[] =
    "crypto write <partition> <type> <id: in HEX> <wrap: 0 or 1> <size> <data: in Byte> Write key to NWP flash";
// 32 hex digits, so 16 bytes, which matches the size argument of 16 in the write lines that use
// it.
const char kAesKey[] = "00112233445566778899aabbccddeeff";

// One typed line and its complete output. The comparison is for equality, so an extra, missing or
// reordered line fails the row.
struct Row {
  std::string line;
  Lines printed;
};

// Runs `body` with a terminal whose shell has "crypto" as the table does.
void with_crypto(const std::function<void(cli_test::Terminal &)> &body, bool key_wrapping = true) {
  services_test::Setup setup;
  setup.announce = {};
  setup.key_wrapping = key_wrapping;
  const services_test::Outcome outcome = services_test::run(
      [&] {
        // Measured before the registry exists and compared after it is freed, so a command that
        // leaks memory in any row fails the test that ran it.
        const size_t heap = services_test::heap_free();
        {
          CliRegistry *registry = cli_registry_alloc();
          cli_registry_add_command_ex(registry, "crypto", CliCommandFlagDefault, crypto_command, nullptr, 4096);
          {
            // The inner scope destroys the terminal before the registry it was built on is freed.
            // Freeing the registry first would leave the terminal holding a dead pointer.
            cli_test::Terminal terminal(registry);
            body(terminal);
          }
          cli_registry_free(registry);
        }
        EXPECT_EQ(services_test::heap_free(), heap);
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

// Rows run in table order on one terminal. A mismatch is reported with its line and the rest still
// run, so one failed write can also make later reads and lists fail.
void run_rows(cli_test::Terminal &terminal, const std::vector<Row> &rows) {
  for (const Row &row : rows) EXPECT_EQ(run_line(terminal, row.line, "917"), row.printed) << row.line;
}

// CRC-32 (IEEE 802.3, reflected, as zlib), bit by bit.
uint32_t crc32_of(const std::vector<uint8_t> &data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : data) {
    crc ^= byte;
    // 0 - (crc & 1) is 0xFFFFFFFF when the low bit is set and 0 when it is clear, so the
    // polynomial is mixed in just for a set bit, without a branch.
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends the low byte first: 0x5441564F becomes 4F 56 41 54, the order the dump test expects in
// flash.
void put32(std::vector<uint8_t> &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The slot CRC: header bytes 0..23, then the data zero-padded to 996.
uint32_t slot_crc(uint32_t type, uint32_t flags, uint32_t id, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> covered;
  // The fields follow the order in which "crypto read" prints them: magic, two reserved 0xFF
  // bytes, a 16-bit size, type, flags, id and a reserved word of ones. That makes 4 + 2 + 2 + 4 +
  // 4 + 4 + 4 = 24 bytes.
  put32(covered, 0x5441564Fu);
  covered.push_back(0xFF);
  covered.push_back(0xFF);
  // The size is the real key length, not the padded one, low byte first: 996 is 0x03E4 and gives
  // E4 03.
  covered.push_back(static_cast<uint8_t>(data.size()));
  covered.push_back(static_cast<uint8_t>(data.size() >> 8));
  put32(covered, type);
  put32(covered, flags);
  put32(covered, id);
  put32(covered, 0xFFFFFFFFu);
  covered.insert(covered.end(), data.begin(), data.end());
  // The checksum runs over 1020 bytes whatever the key's length. A 3-byte key is followed by 993
  // zeros, and leaving them out would give another CRC.
  covered.resize(24 + 996, 0);
  return crc32_of(covered);
}

// Eight upper-case digits, as the command prints ids, flags and checksums: 0x1A gives
// "0x0000001A". The cast makes the argument match %lX whatever type uint32_t is.
std::string hex8(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

TEST(CryptoCommand, WriteReadListAndTheirErrors) {
  // The same bytes as kAesKey, in binary for slot_crc().
  const std::vector<uint8_t> aes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  // Used for two rows in succession: the first stores the key and the second must be refused as a
  // duplicate.
  const std::string write = std::string("crypto write 0 0 1 0 16 ") + kAesKey;
  // The rejected writes also show which check answers first. Size 997 with one data byte reports
  // the length rather than the data, and partition 2 is refused before its short data is looked
  // at. None of them may leave a key behind, which the later "crypto list 0" proves by showing
  // just ids 1 and 1A. Reading 1a after writing 1A shows that the case of the hex id does not
  // matter.
  const std::vector<Row> rows = {
      {"crypto list 1", {"\t<part>\t<type>\t<id>", "RET: 0"}},
      {"crypto read 0 0 1", {"Key 0:0:1 read ERROR: Key not found", "RET: 1"}},
      {write, {"Key 0:0:1 write SUCCESS", "RET: 0"}},
      {write, {"Key 0:0:1 write ERROR: Duplicate key", kWriteUsage, "RET: 1"}},
      // The same pair in the other partition is another key.
      {std::string("crypto write 1 0 1 0 16 ") + kAesKey, {"Key 1:0:1 write SUCCESS", "RET: 0"}},
      {"crypto write 0 0 2 0 15 00112233445566778899aabbccddee",
       {"Invalid data length for selected key type", kWriteUsage, "RET: 1"}},
      {"crypto write 0 0 2 0 0 00", {"Invalid data length", kWriteUsage, "RET: 1"}},
      {"crypto write 0 0 2 0 997 00", {"Invalid data length", kWriteUsage, "RET: 1"}},
      {"crypto write 0 0 2 0 16 0011", {"Invalid data: 16 bytes of hex text expected", kWriteUsage, "RET: 1"}},
      {"crypto write 0 0 2 0 16", {"Invalid data: 16 bytes of hex text expected", kWriteUsage, "RET: 1"}},
      {"crypto write 0 0 2 0", {kWriteUsage, "RET: 1"}},
      {"crypto write 0 zero 2 0 16 00", {kWriteUsage, "RET: 1"}},
      {"crypto write 2 0 1 0 16 00",
       {"crypto write: illegal option -- 2", "usage: crypto write <partition> 0-partition_main, 1-partition_user",
        "RET: 1"}},
      {"crypto write", {kWriteUsage, "RET: 1"}},
      // Id in hex, written as the key store's header says.
      {"crypto write 0 4 1A 0 3 a1b2c3", {"Key 0:4:1A write SUCCESS", "RET: 0"}},
      {"crypto read 0 0 1",
       {"partition: 0", "magic_number: 0x5441564f", "key_reserved: 0xFFFF", "key_size: 16", "key_type: 0",
        "key_type_name: VunoHalCryptoKeyTypeAes128", "key_flags: 0x00000000", "key_id: 0x00000001",
        "key_reserved1: 0xFFFFFFFF", "key_crc32: " + hex8(slot_crc(0, 0, 1, aes)), "key_data:",
        "00000000: 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff ", "Key 0:0:1 read SUCCESS", "RET: 0"}},
      {"crypto read 0 4 1a",
       {"partition: 0", "magic_number: 0x5441564f", "key_reserved: 0xFFFF", "key_size: 3", "key_type: 4",
        "key_type_name: VunoHalCryptoKeyTypeHmacSha256", "key_flags: 0x00000000", "key_id: 0x0000001A",
        "key_reserved1: 0xFFFFFFFF", "key_crc32: " + hex8(slot_crc(4, 0, 0x1A, {0xa1, 0xb2, 0xc3})), "key_data:",
        "00000000: a1 b2 c3 ", "Key 0:4:1A read SUCCESS", "RET: 0"}},
      {"crypto read 0 4", {"crypto read <partition> <type> <id: in HEX> Read key from NWP flash.", "RET: 1"}},
      {"crypto list 0", {"\t<part>\t<type>\t<id>", "key:\t0\t0\t0x00000001", "key:\t0\t4\t0x0000001A", "RET: 0"}},
      {"crypto list 1", {"\t<part>\t<type>\t<id>", "key:\t1\t0\t0x00000001", "RET: 0"}},
      {"crypto list 3",
       {"crypto list: illegal option -- 3", "usage: crypto list <partition> 0-partition_main, 1-partition_user",
        "RET: 1"}},
  };
  with_crypto([&](cli_test::Terminal &terminal) { run_rows(terminal, rows); });
}

// A 996-byte key is the largest; its data spans 32 lines of the dump form.
TEST(CryptoCommand, TheLargestKeyIsWrittenAndReadBack) {
  with_crypto([](cli_test::Terminal &terminal) {
    std::string hex;
    std::vector<uint8_t> data;
    for (int i = 0; i < 996; i++) {
      // The cast keeps the low 8 bits, so i = 20 gives 260 - 256 = 4. Neighbouring bytes differ,
      // which lets a shifted or swapped piece show up in the comparison.
      data.push_back(static_cast<uint8_t>(i * 13));
      char pair[3];
      snprintf(pair, sizeof pair, "%02x", data.back());
      hex += pair;
    }
    // The data argument alone is 1992 hex digits, so this also exercises a very long command line.
    EXPECT_EQ(run_line(terminal, "crypto write 1 15 3 0 996 " + hex, "917"),
              (Lines{"Key 1:15:3 write SUCCESS", "RET: 0"}));
    const Lines read = run_line(terminal, "crypto read 1 15 3", "917");
    // 11 lines up to and including "key_data:", 32 data lines and 2 closing lines. 996 bytes at 32
    // a line fill 31 lines and leave 4 bytes for the last. The assertion also guards the fixed
    // indexes below.
    ASSERT_EQ(read.size(), 11u + 32u + 2u);
    EXPECT_EQ(read[3], "key_size: 996");
    EXPECT_EQ(read[5], "key_type_name: VunoHalCryptoKeyTypeMatterDeviceInfo");
    EXPECT_EQ(read[9], "key_crc32: " + hex8(slot_crc(15, 0, 3, data)));
    // rfind with position 0 is a prefix test. Index 12 is the second data line, so its address is
    // 32, or 0x20.
    EXPECT_EQ(read[12].rfind("00000020: ", 0), 0u);
    EXPECT_EQ(diag_test::bytes_of_dump(Lines(read.begin() + 11, read.begin() + 43)), data);
  });
}

TEST(CryptoCommand, ProtectMakesTheStoreReadOnlyButReadable) {
  const std::string write = std::string("crypto write 0 0 1 0 16 ") + kAesKey;
  // The first key is stored before the lock so that the list under read-only has something to
  // show. While locked, wipe, write and gen must each fail. "protect 2" prints its usage, and
  // "protect 0" then unlocks the store so that the same wipe succeeds and the list comes back
  // empty.
  const std::vector<Row> rows = {
      {"crypto protect", {"Storage access mode is: read-write", "RET: 0"}},
      {write, {"Key 0:0:1 write SUCCESS", "RET: 0"}},
      {"crypto protect 1", {"Storage access mode is: read-only", "RET: 0"}},
      {"crypto protect", {"Storage access mode is: read-only", "RET: 0"}},
      {"crypto wipe 0", {"Error: Failed to wipe NWP flash partition_main: Access denied", "RET: 1"}},
      {std::string("crypto write 0 0 2 0 16 ") + kAesKey,
       {"Key 0:0:2 write ERROR: Access denied", kWriteUsage, "RET: 1"}},
      {"crypto gen 1 2 7 0", {"Error: Failed to write private key", "Key 1:2:7 write ERROR: Access denied", "RET: 1"}},
      {"crypto list 0", {"\t<part>\t<type>\t<id>", "key:\t0\t0\t0x00000001", "RET: 0"}},
      {"crypto protect 2", {"crypto protect <readonly: 0 or 1> Set or clear crypto storage read-only mode.", "RET: 1"}},
      {"crypto protect 0", {"Storage access mode is: read-write", "RET: 0"}},
      {"crypto wipe 0", {"Wipe NWP flash partition_main", "RET: 0"}},
      {"crypto list 0", {"\t<part>\t<type>\t<id>", "RET: 0"}},
      {"crypto wipe", {"crypto wipe <partition> Clear crypto storage.", "RET: 1"}},
  };
  with_crypto([&](cli_test::Terminal &terminal) { run_rows(terminal, rows); });
}

TEST(CryptoCommand, GenMakesRandomKeysAndPublicKeys) {
  // Types 8 and 7 come in pairs: the public key is stored under the same id as type 10 or type 9,
  // before the private one. Types 6 and 0 store a single key. The list of partition 0 therefore
  // reads 10, 8, 9, 7, and the failed second gen adds nothing to it.
  const std::vector<Row> rows = {
      {"crypto gen 0 9 5 0", {"Error: Unsupported key type: 9", "RET: 1"}},
      {"crypto gen 0 16 5 0", {"Error: Unsupported key type: 16", "RET: 1"}},
      {"crypto gen 0 8 5 0",
       {"Generated public key successfully", "Generated private key successfully", "Key 0:8:5 write SUCCESS",
        "RET: 0"}},
      // The public key is there first: a second gen stops at it.
      {"crypto gen 0 8 5 0", {"Error: Failed to write public key", "Key 0:10:5 write ERROR: Duplicate key", "RET: 1"}},
      {"crypto gen 0 7 5 1",
       {"Generated public key successfully", "Generated private key successfully", "Key 0:7:5 write SUCCESS",
        "RET: 0"}},
      {"crypto gen 1 6 1 0", {"Generated private key successfully", "Key 1:6:1 write SUCCESS", "RET: 0"}},
      {"crypto gen 1 0 2 1", {"Generated private key successfully", "Key 1:0:2 write SUCCESS", "RET: 0"}},
      {"crypto list 0",
       {"\t<part>\t<type>\t<id>", "key:\t0\t10\t0x00000005", "key:\t0\t8\t0x00000005", "key:\t0\t9\t0x00000005",
        "key:\t0\t7\t0x00000005", "RET: 0"}},
      {"crypto gen 1 6", {"crypto gen <partition> <type> <id: in HEX> <wrap: 0 or 1> Generate key from NWP flash",
                          "RET: 1"}},
  };
  with_crypto([&](cli_test::Terminal &terminal) {
    // The rows must run first, since the reads below look up the keys they generate.
    run_rows(terminal, rows);
    // Sizes and flags as stored: a wrapped key is 32 bytes with the Wrap flag.
    struct Stored {
      const char *line;
      const char *size;
      const char *flags;
    };
    // Wrapping touches the private key alone: "gen 0 7 5 1" leaves type 9 with flags 0 and type 7
    // with flag 1. It also changes the stored size, as the wrapped type 0 key takes 32 bytes
    // although a plain one is written with 16.
    const Stored stored[] = {
        {"crypto read 0 10 5", "key_size: 65", "key_flags: 0x00000000"},
        {"crypto read 0 8 5", "key_size: 32", "key_flags: 0x00000000"},
        {"crypto read 0 9 5", "key_size: 57", "key_flags: 0x00000000"},
        {"crypto read 0 7 5", "key_size: 32", "key_flags: 0x00000001"},
        {"crypto read 1 6 1", "key_size: 64", "key_flags: 0x00000000"},
        {"crypto read 1 0 2", "key_size: 32", "key_flags: 0x00000001"},
    };
    for (const Stored &s : stored) {
      const Lines read = run_line(terminal, s.line, "917");
      // Index 6 is read below, so at least 7 lines are needed. A failure here leaves the body
      // early, and with_crypto() still tears down and checks the heap.
      ASSERT_GE(read.size(), 7u) << s.line;
      EXPECT_EQ(read[3], s.size) << s.line;
      EXPECT_EQ(read[6], s.flags) << s.line;
      EXPECT_EQ(read.back(), "RET: 0") << s.line;
    }
  });
}

TEST(CryptoCommand, WithoutKeyWrappingWrappedKeysAreRefused) {
  // Both wrapped requests must fail without storing anything, which the empty list shows. The last
  // row then repeats the same type and id with wrap 0 and succeeds, so it was the wrapping that
  // was refused and not the key.
  const std::vector<Row> rows = {
      {std::string("crypto write 0 0 1 1 16 ") + kAesKey,
       {"Wrapping the key", "Key wrapping is unavailable on this device", kWriteUsage, "RET: 1"}},
      {"crypto gen 0 2 3 1", {"Error: Key wrapping is unsupported", "RET: 1"}},
      {"crypto list 0", {"\t<part>\t<type>\t<id>", "RET: 0"}},
      {"crypto gen 0 2 3 0", {"Generated private key successfully", "Key 0:2:3 write SUCCESS", "RET: 0"}},
  };
  // The trailing false turns key wrapping off in the simulated device; the other tables run with
  // the default, true.
  with_crypto([&](cli_test::Terminal &terminal) { run_rows(terminal, rows); }, false);
}

TEST(CryptoCommand, UsageForNoOrAnUnknownWord) {
  // The comparison covers the full output, so these two cases must end without a "RET:" line,
  // unlike the sub-commands.
  const Lines usage = {
      "Usage:",
      "crypto <cmd> <args>",
      "Cmd list:",
      "\tcrypto protect <readonly: 0 or 1> Set or clear crypto storage read-only mode.",
      "\tcrypto wipe <partition> Clear crypto storage.",
      "\tcrypto dump Dump crypto storage.",
      "\tcrypto read <partition> <type> <id: in HEX> Read key from NWP flash.",
      std::string("\t") + kWriteUsage,
      "\tcrypto gen <partition> <type> <id: in HEX> <wrap: 0 or 1> Generate key from NWP flash",
      "\tcrypto gen_csr <partition> <id: in HEX> <reserved: in HEX> <subject_name> Generate CSR from NWP flash",
      "\tcrypto list <partition> List keys from NWP flash",
      "\t\t<partition> 0-partition_main, 1-partition_user.",
  };
  with_crypto([&](cli_test::Terminal &terminal) {
    EXPECT_EQ(run_line(terminal, "crypto", "917"), usage);
    EXPECT_EQ(run_line(terminal, "crypto erase 0", "917"), usage);
  });
}

// The dump shows the whole 20 KiB in 1024-byte blocks, each line its
// address and 32 bytes; a key written through the store is where its slot
// says.
TEST(CryptoCommand, DumpShowsTheKeyAreaAsStored) {
  with_crypto([](cli_test::Terminal &terminal) {
    ASSERT_EQ(run_line(terminal, std::string("crypto write 1 0 1 0 16 ") + kAesKey, "917"),
              (Lines{"Key 1:0:1 write SUCCESS", "RET: 0"}));
    const Lines dump = run_line(terminal, "crypto dump", "917");
    // 20 blocks of one heading and 32 data lines, plus the final RET line: 20 * 33 + 1 = 661.
    ASSERT_EQ(dump.size(), 20u * (1u + 32u) + 1u);
    EXPECT_EQ(dump.back(), "RET: 0");
    std::vector<uint8_t> bytes;
    for (uint32_t block = 0; block < 20; block++) {
      char heading[64];
      snprintf(heading, sizeof heading, "Read data from NWP flash address:: 0x%08lx",
               static_cast<unsigned long>(block * 1024));
      // Each block takes 33 lines, so block n has its heading at index n * 33. Block 16 starts at
      // index 528 with address 0x4000.
      EXPECT_EQ(dump[block * 33], heading);
      char first[16];
      snprintf(first, sizeof first, "%08lx: ", static_cast<unsigned long>(block * 1024));
      // The first data line must repeat the block's address, which ties the heading to the bytes
      // under it.
      EXPECT_EQ(dump[block * 33 + 1].rfind(first, 0), 0u) << dump[block * 33 + 1];
      const Lines lines(dump.begin() + block * 33 + 1, dump.begin() + block * 33 + 33);
      const std::vector<uint8_t> part = diag_test::bytes_of_dump(lines);
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // Compares the printed bytes with the simulated flash itself, so a dump that skips, repeats or
    // reorders a block fails.
    EXPECT_EQ(bytes, services_test::key_area());
    // The User partition's first slot: the magic "TAVO" little-endian, then
    // after the 28-byte header the key.
    const std::vector<uint8_t> magic = {0x4F, 0x56, 0x41, 0x54};
    // Offset 0x4000 is block 16 of the dump. The key was written to partition 1, so its slot is
    // expected here and not at 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 0x4000, bytes.begin() + 0x4004), magic);
    // The first and last of the 16 key bytes, at offsets 28 and 43 of the slot.
    EXPECT_EQ(bytes[0x4000 + 28], 0x00);
    EXPECT_EQ(bytes[0x4000 + 28 + 15], 0xff);
    EXPECT_EQ(bytes[0], 0xFF);  // Main is erased
  });
}

// A CSR's DER from "crypto read": the data lines after "key_data:".
std::vector<uint8_t> stored_der(cli_test::Terminal &terminal, const std::string &read_line) {
  const Lines read = run_line(terminal, read_line, "917");
  // 11 lines before the data, at least one data line and 2 after it make 14. Fewer would give the
  // range below a start at or past its end. ADD_FAILURE with a return is used because ASSERT
  // macros need a void function, so callers see an empty vector.
  if (read.size() < 14 || read.back() != "RET: 0") {
    ADD_FAILURE() << read_line;
    return {};
  }
  return diag_test::bytes_of_dump(Lines(read.begin() + 11, read.end() - 2));
}

// One parameter set for the CSR test: what the device supports, what is typed, and what must come
// out in the terminal, the CSR and the stored flags.
struct CsrCase {
  bool key_wrapping;
  // Appended directly to the command, so it starts with a space or is empty. Empty makes the
  // command fall back to its default subject.
  std::string arguments;  // after "crypto gen_csr 1 7 0"
  Lines head;             // the lines before the key results
  // Ends in a newline, so the match also fixes where the subject stops and extra text after the
  // country fails.
  const char *subject;    // as openssl prints it
  uint32_t private_flags;
};

// GoogleTest finds this overload by argument lookup and shows the command in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const CsrCase &c, std::ostream *out) { *out << "gen_csr 1 7 0" << c.arguments; }

class CryptoCommandCsr : public ::testing::TestWithParam<CsrCase> {};

TEST_P(CryptoCommandCsr, StoresAKeyItsPublicKeyAndACsrThatOpensslVerifies) {
  const CsrCase &c = GetParam();
  services_test::TestDir dir;
  with_crypto(
      [&](cli_test::Terminal &terminal) {
        // The expected output follows the order of storing: public key, CSR, then private key. Any
        // subject warnings come ahead of them.
        Lines expected = c.head;
        const Lines tail = {"Key 1:10:7 write pub key SUCCESS", "Generated public key successfully",
                            "Key 1:11:7 write CSR SUCCESS", "Generated CSR successfully"};
        expected.insert(expected.end(), tail.begin(), tail.end());
        // Here missing key wrapping is a notice and not an error: the private key is still stored,
        // with flags 0, and the command returns 0. "crypto gen" with wrap 1 fails in the same
        // situation.
        if (!c.key_wrapping) expected.push_back("Key wrapping is unsupported");
        expected.push_back("Key 1:8:7 write private key SUCCESS");
        expected.push_back("Generated private key successfully");
        expected.push_back("RET: 0");
        EXPECT_EQ(run_line(terminal, "crypto gen_csr 1 7 0" + c.arguments, "917"), expected);

        const Lines private_key = run_line(terminal, "crypto read 1 8 7", "917");
        ASSERT_GE(private_key.size(), 7u);
        // Index 6 is the flags line of "crypto read", 1 for a wrapped key and 0 for a plain one.
        EXPECT_EQ(private_key[6], "key_flags: " + hex8(c.private_flags));
        const std::vector<uint8_t> der = stored_der(terminal, "crypto read 1 11 7");
        const std::vector<uint8_t> pub = stored_der(terminal, "crypto read 1 10 7");
        // stored_der() returns nothing when the read failed, so this stops before openssl is
        // handed an empty file.
        ASSERT_FALSE(der.empty());
        dir.write("csr.der", der);
        std::string output;
        // openssl's text goes into `output`, which is searched below and printed if a check fails.
        ASSERT_TRUE(dir.openssl("req -inform DER -in csr.der -verify -noout -subject", &output))
            << output;
        EXPECT_NE(output.find("verify OK"), std::string::npos) << output;
        EXPECT_NE(output.find(c.subject), std::string::npos) << output;
        // The CSR carries the public key that was stored beside it.
        ASSERT_TRUE(dir.openssl("req -inform DER -in csr.der -noout -pubkey -out pub.pem", &output)) << output;
        ASSERT_TRUE(dir.openssl("pkey -pubin -in pub.pem -outform DER -out pub.der", &output)) << output;
        const std::vector<uint8_t> spki = dir.read("pub.der");
        // A public key in DER form ends with the key point itself, so its last 65 bytes can be
        // compared with the stored key. Both sizes are checked first, because end() - 65 is
        // invalid on a shorter vector.
        ASSERT_EQ(pub.size(), 65u);
        ASSERT_GE(spki.size(), 65u);
        EXPECT_EQ(std::vector<uint8_t>(spki.end() - 65, spki.end()), pub);
      },
      c.key_wrapping);
}

// Two cases share a subject and differ in wrapping support, and the third leaves the subject out.
INSTANTIATE_TEST_SUITE_P(
    Cases, CryptoCommandCsr,
    ::testing::Values(
        // The subject is the rest of the line, spaces and all.
        CsrCase{true, " CN=Vuno Light #7, O=Vuno Test Devices, C=DE", {},
                "subject=CN = Vuno Light #7, O = Vuno Test Devices, C = DE\n", 1},
        CsrCase{false, " CN=Vuno Light #7, O=Vuno Test Devices, C=DE", {},
                "subject=CN = Vuno Light #7, O = Vuno Test Devices, C = DE\n", 0},
        CsrCase{true,
                "",
                {"Warning: Subject name is required for CSR generation",
                 "Using default subject name: CN=Default Subject, O=Default Org, C=Default Country"},
                "subject=CN = Default Subject, O = Default Org, C = Default Country\n",
                1}),
    [](const ::testing::TestParamInfo<CsrCase> &info) {
      // Gives GivenSubjectWrapped, GivenSubjectPlain and DefaultSubjectWrapped. GoogleTest needs
      // unique names, so a further case with the same pair of properties needs another part in its
      // name.
      return std::string(info.param.arguments.empty() ? "DefaultSubject" : "GivenSubject") +
             (info.param.key_wrapping ? "Wrapped" : "Plain");
    });

}  // namespace
