// Fault handlers: a short diagnosis on the log's raw output, then the crash
// report. On the chip this code runs from RAM.
#include "cm4.h"
#include "vuno/check.h"
#include "vuno/log.h"

namespace {

// CFSR bits.
constexpr uint32_t kMstkErr = 1u << 4;
constexpr uint32_t kMmarValid = 1u << 7;
constexpr uint32_t kIbusErr = 1u << 8;
constexpr uint32_t kPreciseErr = 1u << 9;
constexpr uint32_t kImpreciseErr = 1u << 10;
constexpr uint32_t kUnstkErr = 1u << 11;
constexpr uint32_t kStkErr = 1u << 12;
constexpr uint32_t kLspErr = 1u << 13;
constexpr uint32_t kBfarValid = 1u << 15;
constexpr uint32_t kUndefInstr = 1u << 16;
constexpr uint32_t kInvState = 1u << 17;
constexpr uint32_t kInvPc = 1u << 18;
constexpr uint32_t kNoCp = 1u << 19;
constexpr uint32_t kUnaligned = 1u << 24;
constexpr uint32_t kDivByZero = 1u << 25;

constexpr const char *kRed = "\033[0;31m";
constexpr const char *kReset = "\033[0m";

struct BitLine {
  uint32_t bit;
  const char *text;
};

constexpr BitLine kBusFaultLines[] = {
    {kLspErr, " - lazy stacking for exception entry\r\n"},
    {kStkErr, " - stacking for exception entry\r\n"},
    {kUnstkErr, " - unstacking for exception return\r\n"},
    {kImpreciseErr, " - imprecise data access\r\n"},
    {kPreciseErr, " - precise data access\r\n"},
    {kIbusErr, " - instruction\r\n"},
};

constexpr BitLine kUsageFaultLines[] = {
    {kDivByZero, " - division by zero\r\n"},   {kUnaligned, " - unaligned access\r\n"},
    {kNoCp, " - no coprocessor\r\n"},          {kInvPc, " - invalid PC\r\n"},
    {kInvState, " - invalid state\r\n"},       {kUndefInstr, " - undefined instruction\r\n"},
};

template <unsigned N>
void put_set_bits(uint32_t cfsr, const BitLine (&lines)[N]) {
  for (const BitLine &line : lines) {
    if (cfsr & line.bit) vuno_log_puts(line.text);
  }
}

// Eight hex digits with leading zeros (vuno_log_puthex32 drops them).
void put_hex32_padded(uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  char text[9];
  for (int n = 7; n >= 0; --n) {
    text[n] = kDigits[value & 0xFu];
    value >>= 4;
  }
  text[8] = '\0';
  vuno_log_puts(text);
}

}  // namespace

extern "C" {

void NMI_Handler(void) { vuno_crash("NMIHandler"); }

void HardFault_Handler(void) { vuno_crash("HardFault"); }

void MemManage_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  if (cfsr & kMmarValid) {
    const uint32_t address = mmio_read32(CM4_SCB_MMFAR);
    vuno_crash(address < 0x100000u ? "NULL pointer dereference" : "MPU fault, possibly stack overflow");
  }
  if (cfsr & kMstkErr) vuno_crash("MemManage fault, possibly stack overflow");
  vuno_crash("MemManage");
}

void BusFault_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  vuno_log_puts("\r\n");
  vuno_log_puts(kRed);
  vuno_log_puts("Bus fault:\r\n");
  put_set_bits(cfsr, kBusFaultLines);
  if (cfsr & kBfarValid) {
    const uint32_t address = mmio_read32(CM4_SCB_BFAR);
    vuno_log_puts(" -- at 0x");
    put_hex32_padded(address);
    vuno_log_puts("\r\n");
    if (address == 0) vuno_log_puts(" -- NULL pointer dereference");
  }
  vuno_log_puts(kReset);
  vuno_log_puts("\r\n");
  vuno_crash("BusFault");
}

void UsageFault_Handler(void) {
  const uint32_t cfsr = mmio_read32(CM4_SCB_CFSR);
  vuno_log_puts("\r\n");
  vuno_log_puts(kRed);
  vuno_log_puts("Usage fault\r\n");
  put_set_bits(cfsr, kUsageFaultLines);
  vuno_log_puts("possible stack overflow\r\n");
  vuno_log_puts(kReset);
  vuno_crash("UsageFault");
}

}  // extern "C"
