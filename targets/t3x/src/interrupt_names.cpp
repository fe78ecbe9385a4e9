// Exception names for the crash report (Cortex-M numbering: 16 + line).
#include "vuno/hal_calls.h"

// Turns an exception number into a short fixed name through one switch, with no state, lock or
// allocation, so a fault handler can call it. Numbers below 16 are the core's own exceptions, and
// from 16 up the number is the interrupt line plus 16. The names are string literals, so the
// caller may keep the pointer and must not free it. A number without a case gives nullptr, which
// the caller has to test before printing.
extern "C" const char *vuno_hal_interrupt_get_name(uint8_t exception_number) {
  switch (exception_number) {
    case 2: return "NMI";
    case 3: return "HardFault";
    case 4: return "MemMgmt";
    case 5: return "BusFault";
    case 6: return "UsageFault";
    case 11: return "SVC";
    case 12: return "DebugMon";
    case 14: return "PendSV";
    case 15: return "SysTick";
    case 18: return "TIMER0";
    case 19: return "TIMER1";
    case 20: return "TIMER2";
    case 21: return "TIMER3";
    case 22: return "CAP_SENSOR";
    case 23: return "COMP2";
    case 24: return "COMP1";
    case 26: return "UDMA1";
    case 27: return "ADC";
    case 28: return "ULPSS_UART";
    case 29: return "I2C2";
    case 30: return "I2S1";
    case 31: return "IR_DECODER";
    case 32: return "SSI2";
    case 33: return "FIM";
    case 34: return "ULP_EGPIO_PIN";
    case 35: return "ULP_EGPIO_GROUP";
    case 43: return "NPSS_MCU_INTR";
    case 44: return "MCU_CAL_ALARM";
    case 45: return "MCU_CAL_RTC";
    case 47: return "GPDMA";
    case 49: return "UDMA0";
    case 51: return "HIF0";
    case 52: return "HIF1";
    case 53: return "SIO";
    case 54: return "USART0";
    case 55: return "UART1";
    case 57: return "EGPIO_WAKEUP";
    case 58: return "I2C0";
    case 60: return "SSISlave";
    case 62: return "GSPI0";
    case 63: return "SSI0";
    case 64: return "MCPWM";
    case 65: return "QEI";
    case 66: return "EGPIO_GROUP_0";
    case 67: return "EGPIO_GROUP_1";
    case 68: return "EGPIO_PIN_0";
    case 69: return "EGPIO_PIN_1";
    case 70: return "EGPIO_PIN_2";
    case 71: return "EGPIO_PIN_3";
    case 72: return "EGPIO_PIN_4";
    case 73: return "EGPIO_PIN_5";
    case 74: return "EGPIO_PIN_6";
    case 75: return "EGPIO_PIN_7";
    case 76: return "QSPI";
    case 77: return "I2C1";
    case 78: return "MVP";
    case 79: return "MVP_WAKEUP";
    case 80: return "I2S0";
    case 85: return "PLL_CLOCK";
    case 90: return "TASS_P2P";
    // Covers 0, 1 and the gaps between cases, such as 25 or 46.
    default: return nullptr;
  }
}
