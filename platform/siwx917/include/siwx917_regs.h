/*
 * Register map of the SiWx917 M4 core's peripherals as this firmware uses
 * them: bus addresses, register offsets and bit fields.
 *
 * This is the one place where addresses and bits are written down; the
 * hardware layer programs them through mmio.h and the virtual chip's
 * register models decode them. Plain C, no host headers.
 *
 * Conventions: *_BASE is a block's bus address, *_REG is a full address,
 * *_OFF is an offset inside a block, *_Pos / *_Msk describe a field.
 */
#ifndef SIWX917_REGS_H
#define SIWX917_REGS_H

#include <stdint.h>

/* ---------------------------------------------------------------------------
 * Interrupt lines (device interrupt numbers; exception number = 16 + line).
 */
#define SIWX917_IRQ_TIMER0 2u
#define SIWX917_IRQ_TIMER1 3u
#define SIWX917_IRQ_TIMER2 4u
#define SIWX917_IRQ_TIMER3 5u
#define SIWX917_IRQ_UDMA1 10u
#define SIWX917_IRQ_ULPSS_UART 12u
#define SIWX917_IRQ_ULP_EGPIO_PIN 18u   /* the eight ULP pin slots, shared */
#define SIWX917_IRQ_ULP_EGPIO_GROUP 19u
#define SIWX917_IRQ_UULP_GPIO 21u       /* the four UULP pins, shared */
#define SIWX917_IRQ_GPDMA 31u
#define SIWX917_IRQ_UDMA0 33u           /* uDMA channel done */
#define SIWX917_IRQ_USART0 38u
#define SIWX917_IRQ_UART1 39u
#define SIWX917_IRQ_MCPWM 48u
#define SIWX917_IRQ_QEI 49u
#define SIWX917_IRQ_EGPIO_GROUP_0 50u
#define SIWX917_IRQ_EGPIO_GROUP_1 51u
#define SIWX917_IRQ_EGPIO_PIN_0 52u     /* HP pin slot n has line 52 + n */
#define SIWX917_IRQ_EGPIO_PIN(slot) (52u + (slot))

/* ---------------------------------------------------------------------------
 * Clock reference and the target clock tree.
 */
#define SIWX917_ULP_REF_CLK_HZ 40000000u /* crystal-derived ULP reference clock */

/* ---------------------------------------------------------------------------
 * M4 clock block: peripheral clock gates, clock selections and ready bits.
 */
#define SIWX917_M4CLK_BASE 0x46000000u

/* Gate set/clear pairs: a write of 1 turns a gate on (set register) or off
 * (clear register); reading either register of a pair returns the gates of
 * that pair that are on. */
#define SIWX917_M4CLK_GATE_SET1_REG (SIWX917_M4CLK_BASE + 0x00u)
#define SIWX917_M4CLK_GATE_CLR1_REG (SIWX917_M4CLK_BASE + 0x04u)
#define SIWX917_M4CLK_GATE_SET2_REG (SIWX917_M4CLK_BASE + 0x08u)
#define SIWX917_M4CLK_GATE_CLR2_REG (SIWX917_M4CLK_BASE + 0x0Cu)
#define SIWX917_M4CLK_GATE_SET3_REG (SIWX917_M4CLK_BASE + 0x10u)
#define SIWX917_M4CLK_GATE_CLR3_REG (SIWX917_M4CLK_BASE + 0x14u)

/* QSPI clock configuration. */
#define SIWX917_M4CLK_QSPI_CFG_REG (SIWX917_M4CLK_BASE + 0x18u)
#define SIWX917_M4CLK_QSPI_SEL_Pos 0u
#define SIWX917_M4CLK_QSPI_SEL_Msk (0x7u << SIWX917_M4CLK_QSPI_SEL_Pos)
#define SIWX917_M4CLK_QSPI_DIV_Pos 3u     /* divider, below 64 */
#define SIWX917_M4CLK_QSPI_DIV_Msk (0x3Fu << SIWX917_M4CLK_QSPI_DIV_Pos)
#define SIWX917_M4CLK_QSPI_SWALLOW (1u << 9)
#define SIWX917_M4CLK_QSPI_ODD_DIV (1u << 10)

/* Clock source values of the QSPI and USART selection fields. */
#define SIWX917_CLK_SEL_ULP_REF 0u   /* ULP reference clock, 40 MHz */
#define SIWX917_CLK_SEL_SOC 1u       /* the M4 SoC clock (SystemCoreClock) */
#define SIWX917_CLK_SEL_SOC_PLL 2u   /* the SoC PLL output */
#define SIWX917_CLK_SEL_INTF_PLL 3u  /* the interface PLL output */

/* USART clock selection. Dividers: 0 = undivided, n = divide by 2n. */
#define SIWX917_M4CLK_USART_CFG_REG (SIWX917_M4CLK_BASE + 0x1Cu)
#define SIWX917_M4CLK_USART1_SEL_Pos 0u   /* USART0 of the firmware */
#define SIWX917_M4CLK_USART1_SEL_Msk (0x7u << 0)
#define SIWX917_M4CLK_USART1_DIV_Pos 3u
#define SIWX917_M4CLK_USART1_DIV_Msk (0xFu << 3)
#define SIWX917_M4CLK_USART2_SEL_Pos 7u   /* UART1 of the firmware */
#define SIWX917_M4CLK_USART2_SEL_Msk (0x7u << 7)
#define SIWX917_M4CLK_USART2_DIV_Pos 10u
#define SIWX917_M4CLK_USART2_DIV_Msk (0xFu << 10)

/* ULP subsystem clock divider (feeds the ULP UART when it runs from the SoC
 * clock): 0 = undivided, n = divide by 2n. */
#define SIWX917_M4CLK_ULPSS_CFG_REG (SIWX917_M4CLK_BASE + 0x24u)
#define SIWX917_M4CLK_ULPSS_DIV_Pos 25u
#define SIWX917_M4CLK_ULPSS_DIV_Msk (0x3Fu << 25)

/* Clock status (read only). A switched bit is set while the source its
 * selection names runs (the ULP reference clock, selected at reset, always
 * does). */
#define SIWX917_M4CLK_STATUS_REG (SIWX917_M4CLK_BASE + 0x58u)
#define SIWX917_M4CLK_STATUS_SOC_PLL_LOCK (1u << 0)
#define SIWX917_M4CLK_STATUS_INTF_PLL_LOCK (1u << 1)
#define SIWX917_M4CLK_STATUS_QSPI_SWITCHED (1u << 2)
#define SIWX917_M4CLK_STATUS_USART1_SWITCHED (1u << 10)
#define SIWX917_M4CLK_STATUS_USART2_SWITCHED (1u << 11)

/* ---------------------------------------------------------------------------
 * Power and PLL supply: the three settings the PLLs need before they lock.
 */
#define SIWX917_PWR_BASE 0x24048400u
#define SIWX917_PWR_SOC_LDO_REG (SIWX917_PWR_BASE + 0x00u)
#define SIWX917_PWR_SOC_LDO_HP_MODE (1u << 0)   /* SoC LDO in high-power mode */
#define SIWX917_PWR_PLL_SUPPLY_REG (SIWX917_PWR_BASE + 0x04u)
#define SIWX917_PWR_PLL_SUPPLY_EN (1u << 0)     /* PLL supply on */
#define SIWX917_PWR_PLL_ISO_REG (SIWX917_PWR_BASE + 0x08u)
#define SIWX917_PWR_PLL_ISO_RELEASE (1u << 0)   /* PLL outputs released from isolation */

/* ---------------------------------------------------------------------------
 * ULP configuration block: ULP clock gates, ULP UART clock, ULP pads.
 */
#define SIWX917_ULPCFG_BASE 0x24041400u
/* ULP clock enables (read-modify-write). Bits 0..27 are the gates of bus ids
 * 79..106; bit 28 is the ULP reference clock to the ULP peripherals, set by
 * the clock set-up. */
#define SIWX917_ULPCFG_CLK_EN_REG (SIWX917_ULPCFG_BASE + 0x00u)
#define SIWX917_ULPCFG_CLK_EN_ULP_REF (1u << 28)
/* ULP UART clock selection, bits 4..1. */
#define SIWX917_ULPCFG_UART_CLK_REG (SIWX917_ULPCFG_BASE + 0x20u)
#define SIWX917_ULPCFG_UART_CLK_SEL_Pos 1u
#define SIWX917_ULPCFG_UART_CLK_SEL_Msk (0xFu << 1)
#define SIWX917_ULPCFG_UART_CLK_SEL_ULP_REF 0u
#define SIWX917_ULPCFG_UART_CLK_SEL_SOC 6u  /* the M4 SoC clock via the ULPSS divider */
/* ULP pad receivers: bit n enables the input receiver of ULP pin n. */
#define SIWX917_ULPCFG_PAD_REN_REG (SIWX917_ULPCFG_BASE + 0x40u)
/* ULP function brought onto an HP pad: 3 bits per ULP pin. */
#define SIWX917_ULPCFG_ULP_ON_HP_REG(ulp_pin) (SIWX917_ULPCFG_BASE + ((uint32_t)(ulp_pin) + 24u) * 4u)
#define SIWX917_ULPCFG_ULP_ON_HP_Msk 0x7u

/* ---------------------------------------------------------------------------
 * Bus gates. Ids 0..106 in four ranges; the gate of an id is bit
 * (id - first id of its range) of its range's register. Every gate is
 * controllable. All gates are off at reset.
 */
#define SIWX917_BUS_GATE_COUNT 107u
#define SIWX917_BUS_RANGE1_FIRST 0u   /* M4 gate pair 1 */
#define SIWX917_BUS_RANGE2_FIRST 29u  /* M4 gate pair 2 */
#define SIWX917_BUS_RANGE3_FIRST 56u  /* M4 gate pair 3 */
#define SIWX917_BUS_RANGE_ULP_FIRST 79u  /* ULP clock enables */

/* The gates this firmware uses. */
#define SIWX917_BUS_USART1_PCLK 0u
#define SIWX917_BUS_USART1_SCLK 1u
#define SIWX917_BUS_USART2_PCLK 2u
#define SIWX917_BUS_USART2_SCLK 3u
#define SIWX917_BUS_HWRNG_PCLK 19u
#define SIWX917_BUS_QSPI_CLK 29u
#define SIWX917_BUS_UDMA_HCLK 32u
#define SIWX917_BUS_QEI_PCLK 42u
#define SIWX917_BUS_MCPWM_PCLK 43u
#define SIWX917_BUS_EGPIO_CLK 44u
#define SIWX917_BUS_ULPSS_CLK 56u
#define SIWX917_BUS_ULP_PCLK_UART 79u
#define SIWX917_BUS_ULP_SCLK_UART 80u
#define SIWX917_BUS_ULP_EGPIO_CLK 81u

/* Mask of a gate id inside its range's register (id below 107). */
static inline uint32_t siwx917_bus_gate_mask(uint32_t id) {
  uint32_t first = id >= SIWX917_BUS_RANGE_ULP_FIRST ? SIWX917_BUS_RANGE_ULP_FIRST
                   : id >= SIWX917_BUS_RANGE3_FIRST  ? SIWX917_BUS_RANGE3_FIRST
                   : id >= SIWX917_BUS_RANGE2_FIRST  ? SIWX917_BUS_RANGE2_FIRST
                                                     : SIWX917_BUS_RANGE1_FIRST;
  return 1u << (id - first);
}

/* ---------------------------------------------------------------------------
 * UARTs: 16550-compatible with the vendor's extensions.
 */
#define SIWX917_USART0_BASE 0x44000000u
#define SIWX917_UART1_BASE 0x45020000u
#define SIWX917_ULP_UART_BASE 0x24041800u
#define SIWX917_UART_FIFO_DEPTH 16u

#define SIWX917_UART_RBR_OFF 0x00u  /* receive buffer (read) */
#define SIWX917_UART_THR_OFF 0x00u  /* transmit holding (write) */
#define SIWX917_UART_DLL_OFF 0x00u  /* divisor latch low (latch open) */
#define SIWX917_UART_DLH_OFF 0x04u  /* divisor latch high (latch open) */
#define SIWX917_UART_IER_OFF 0x04u  /* interrupt enable (latch closed) */
#define SIWX917_UART_IIR_OFF 0x08u  /* interrupt identity (read) */
#define SIWX917_UART_FCR_OFF 0x08u  /* FIFO control (write) */
#define SIWX917_UART_LCR_OFF 0x0Cu
#define SIWX917_UART_MCR_OFF 0x10u
#define SIWX917_UART_LSR_OFF 0x14u
#define SIWX917_UART_MSR_OFF 0x18u
#define SIWX917_UART_USR_OFF 0x7Cu  /* vendor status */
#define SIWX917_UART_SRR_OFF 0x88u  /* software reset */
#define SIWX917_UART_SFE_OFF 0x98u  /* shadow FIFO enable */
#define SIWX917_UART_DMASA_OFF 0xA8u  /* DMA software acknowledge */
#define SIWX917_UART_DLF_OFF 0xC0u  /* fractional divisor, 6 bits */

#define SIWX917_UART_IER_ERBFI (1u << 0)  /* received data */
#define SIWX917_UART_IER_ELSI (1u << 2)   /* line status */

#define SIWX917_UART_IIR_ID_Msk 0x0Fu
#define SIWX917_UART_IIR_ID_NONE 0x1u
#define SIWX917_UART_IIR_ID_LINE_STATUS 0x6u
#define SIWX917_UART_IIR_ID_RX_DATA 0x4u
#define SIWX917_UART_IIR_ID_CHAR_TIMEOUT 0xCu
#define SIWX917_UART_IIR_FIFOS_Pos 6u   /* reads 3 while the FIFOs are on */
#define SIWX917_UART_IIR_FIFOS_Msk (0x3u << 6)

#define SIWX917_UART_FCR_FIFOE (1u << 0)
#define SIWX917_UART_FCR_RFIFOR (1u << 1)
#define SIWX917_UART_FCR_XFIFOR (1u << 2)
#define SIWX917_UART_FCR_DMAM (1u << 3)
#define SIWX917_UART_FCR_RT_Pos 6u      /* rx trigger: 1 char, 1/4, 1/2, 2 less than full */
#define SIWX917_UART_FCR_RT_Msk (0x3u << 6)

#define SIWX917_UART_LCR_DLS_Msk 0x3u   /* data bits - 5 */
#define SIWX917_UART_LCR_STOP (1u << 2) /* 2 stop bits */
#define SIWX917_UART_LCR_PEN (1u << 3)  /* parity */
#define SIWX917_UART_LCR_DLAB (1u << 7) /* divisor latch open */
#define SIWX917_UART_LCR_8N1 0x03u

#define SIWX917_UART_MCR_RTS (1u << 1)
#define SIWX917_UART_MCR_AFCE (1u << 5)  /* automatic RTS/CTS */

#define SIWX917_UART_LSR_DR (1u << 0)
#define SIWX917_UART_LSR_OE (1u << 1)
#define SIWX917_UART_LSR_PE (1u << 2)
#define SIWX917_UART_LSR_FE (1u << 3)
#define SIWX917_UART_LSR_BI (1u << 4)
#define SIWX917_UART_LSR_THRE (1u << 5)  /* transmit FIFO empty */
#define SIWX917_UART_LSR_TEMT (1u << 6)  /* transmit FIFO and shifter empty */
#define SIWX917_UART_LSR_RFE (1u << 7)

#define SIWX917_UART_MSR_CTS (1u << 4)   /* CTS input asserted */

#define SIWX917_UART_USR_BUSY (1u << 0)
#define SIWX917_UART_USR_TFNF (1u << 1)  /* transmit FIFO not full */
#define SIWX917_UART_USR_TFE (1u << 2)   /* transmit FIFO empty */
#define SIWX917_UART_USR_RFNE (1u << 3)  /* receive FIFO not empty */
#define SIWX917_UART_USR_RFF (1u << 4)   /* receive FIFO full */

#define SIWX917_UART_SRR_UR (1u << 0)
#define SIWX917_UART_SRR_RFR (1u << 1)   /* reset receive FIFO */
#define SIWX917_UART_SRR_XFR (1u << 2)   /* reset transmit FIFO */

#define SIWX917_UART_DLF_Msk 0x3Fu

/* ---------------------------------------------------------------------------
 * uDMA controller (micro DMA, 32 channels; request line n is channel n).
 */
#define SIWX917_UDMA0_BASE 0x44030000u
#define SIWX917_UDMA_CHANNELS 32u
#define SIWX917_UDMA_STATUS_REG (SIWX917_UDMA0_BASE + 0x000u)
#define SIWX917_UDMA_STATUS_MASTER_EN (1u << 0)
#define SIWX917_UDMA_CFG_REG (SIWX917_UDMA0_BASE + 0x004u)
#define SIWX917_UDMA_CFG_MASTER_EN (1u << 0)
/* Descriptor table address (bits 31..10; 1024-aligned). On the simulation
 * target it holds the table's host address. */
#define SIWX917_UDMA_CTRL_BASE_REG (SIWX917_UDMA0_BASE + 0x008u)
#define SIWX917_UDMA_ALT_CTRL_BASE_REG (SIWX917_UDMA0_BASE + 0x00Cu)  /* read only */
#define SIWX917_UDMA_SW_REQUEST_REG (SIWX917_UDMA0_BASE + 0x014u)
#define SIWX917_UDMA_USEBURST_SET_REG (SIWX917_UDMA0_BASE + 0x018u)
#define SIWX917_UDMA_USEBURST_CLR_REG (SIWX917_UDMA0_BASE + 0x01Cu)
#define SIWX917_UDMA_REQ_MASK_SET_REG (SIWX917_UDMA0_BASE + 0x020u)
#define SIWX917_UDMA_REQ_MASK_CLR_REG (SIWX917_UDMA0_BASE + 0x024u)
#define SIWX917_UDMA_ENABLE_SET_REG (SIWX917_UDMA0_BASE + 0x028u)
#define SIWX917_UDMA_ENABLE_CLR_REG (SIWX917_UDMA0_BASE + 0x02Cu)
#define SIWX917_UDMA_PRI_ALT_SET_REG (SIWX917_UDMA0_BASE + 0x030u)
#define SIWX917_UDMA_PRI_ALT_CLR_REG (SIWX917_UDMA0_BASE + 0x034u)
#define SIWX917_UDMA_PRIORITY_SET_REG (SIWX917_UDMA0_BASE + 0x038u)
#define SIWX917_UDMA_PRIORITY_CLR_REG (SIWX917_UDMA0_BASE + 0x03Cu)
#define SIWX917_UDMA_ERR_CLR_REG (SIWX917_UDMA0_BASE + 0x04Cu)  /* reads 1 after a bus error; write 1 clears */
/* Done bits, one per channel: set when a channel's cycle completes; write 1
 * to clear. */
#define SIWX917_UDMA_DONE_STATUS_REG (SIWX917_UDMA0_BASE + 0x050u)
/* Peripheral select, one bit per channel: 1 = the channel is driven by its
 * peripheral's request line (read-modify-write). */
#define SIWX917_UDMA_PERIPH_SELECT_REG (SIWX917_UDMA0_BASE + 0x054u)

#define SIWX917_UDMA_DESC_SIZE 16u
#define SIWX917_UDMA_TABLE_SIZE 1024u  /* 32 primary, then 32 alternate */
#define SIWX917_UDMA_TABLE_ALIGN 1024u
#define SIWX917_UDMA_DESC_SRC_END_OFF 0x0u
#define SIWX917_UDMA_DESC_DST_END_OFF 0x4u
#define SIWX917_UDMA_DESC_CONFIG_OFF 0x8u
/* Control word of a descriptor. */
#define SIWX917_UDMA_CFG_CYCLE_Msk 0x7u   /* 0 stop, 1 basic, 2 auto */
#define SIWX917_UDMA_CFG_N_MINUS_1_Pos 4u
#define SIWX917_UDMA_CFG_N_MINUS_1_Msk (0x3FFu << 4)
#define SIWX917_UDMA_CFG_R_POWER_Pos 14u  /* 2^R items per arbitration */
#define SIWX917_UDMA_CFG_R_POWER_Msk (0xFu << 14)
#define SIWX917_UDMA_CFG_SRC_SIZE_Pos 24u
#define SIWX917_UDMA_CFG_SRC_INC_Pos 26u
#define SIWX917_UDMA_CFG_DST_SIZE_Pos 28u
#define SIWX917_UDMA_CFG_DST_INC_Pos 30u
#define SIWX917_UDMA_INC_NONE 3u

/* Request lines of the UARTs. */
#define SIWX917_UDMA_CH_USART0_RX 24u
#define SIWX917_UDMA_CH_USART0_TX 25u
#define SIWX917_UDMA_CH_UART1_RX 26u
#define SIWX917_UDMA_CH_UART1_TX 27u

/* ---------------------------------------------------------------------------
 * GPIO. HP (SoC) and ULP pins share one block layout: a pin register group
 * per pin, then eight interrupt slots.
 */
#define SIWX917_EGPIO_BASE 0x46130000u      /* HP pins 0..75 */
#define SIWX917_ULP_EGPIO_BASE 0x2404C000u  /* ULP pins 0..11 */
#define SIWX917_EGPIO_HP_PINS 76u
#define SIWX917_EGPIO_ULP_PINS 12u
#define SIWX917_EGPIO_SLOTS 8u

#define SIWX917_EGPIO_PIN_CFG_OFF(pin) ((uint32_t)(pin) * 0x10u)
#define SIWX917_EGPIO_PIN_OUT_OFF(pin) ((uint32_t)(pin) * 0x10u + 0x4u)  /* bit 0: output level */
#define SIWX917_EGPIO_PIN_IN_OFF(pin) ((uint32_t)(pin) * 0x10u + 0x8u)   /* bit 0: input level (read only) */
#define SIWX917_EGPIO_CFG_MODE_Msk 0xFu      /* alternate function, 0 = GPIO */
#define SIWX917_EGPIO_CFG_OUT_EN (1u << 4)   /* output: push-pull or open drain, in any function */
#define SIWX917_EGPIO_CFG_OPEN_DRAIN (1u << 5) /* with OUT_EN: open drain */
#define SIWX917_EGPIO_CFG_PULL_Pos 6u        /* 0 none, 1 up, 2 down (ULP pins) */
#define SIWX917_EGPIO_CFG_PULL_Msk (0x3u << 6)
#define SIWX917_EGPIO_CFG_SPEED_HIGH (1u << 8)

#define SIWX917_EGPIO_INTR_CTRL_OFF(slot) (0x1000u + (uint32_t)(slot) * 8u)
#define SIWX917_EGPIO_INTR_STATUS_OFF(slot) (0x1000u + (uint32_t)(slot) * 8u + 4u)
#define SIWX917_EGPIO_INTR_RISE_EN (1u << 2)
#define SIWX917_EGPIO_INTR_FALL_EN (1u << 3)
#define SIWX917_EGPIO_INTR_MASK (1u << 4)    /* set at reset */
#define SIWX917_EGPIO_INTR_PIN_Pos 8u        /* pin number, low four bits */
#define SIWX917_EGPIO_INTR_PIN_Msk (0xFu << 8)
#define SIWX917_EGPIO_INTR_GROUP_Pos 12u     /* pad group: bits 5..4 of the pin number */
#define SIWX917_EGPIO_INTR_GROUP_Msk (0x3u << 12)
#define SIWX917_EGPIO_INTR_STATUS_PENDING (1u << 0)
#define SIWX917_EGPIO_INTR_STATUS_RISE (1u << 1)
#define SIWX917_EGPIO_INTR_STATUS_FALL (1u << 2)
#define SIWX917_EGPIO_INTR_STATUS_CLEAR 0x7u  /* write 1s to clear */

/* Pull field values (pin and pad registers). */
#define SIWX917_PULL_NONE 0u
#define SIWX917_PULL_UP 1u
#define SIWX917_PULL_DOWN 2u

/* HP pads: one register per HP pin. */
#define SIWX917_HP_PAD_BASE 0x46004000u
#define SIWX917_HP_PAD_CFG_REG(pin) (SIWX917_HP_PAD_BASE + (uint32_t)(pin) * 4u)
#define SIWX917_HP_PAD_SPEED_HIGH (1u << 0)
#define SIWX917_HP_PAD_PULL_Pos 2u
#define SIWX917_HP_PAD_PULL_Msk (0x3u << 2)
#define SIWX917_HP_PAD_REN (1u << 4)          /* input receiver on */

/* Pad selection: which pads the M4 owns (stored, not decoded). */
#define SIWX917_PAD_SELECT_BASE 0x41300600u
#define SIWX917_PAD_SELECT1_REG 0x41300610u
#define SIWX917_PAD_SELECT2_REG 0x41300618u

/* UULP (always-on) pins 0..3. */
#define SIWX917_UULP_BASE 0x24048600u
#define SIWX917_UULP_PINS 4u
#define SIWX917_UULP_IN_REG (SIWX917_UULP_BASE + 0x00u)      /* bit n: input level of pin n */
#define SIWX917_UULP_EDGE_REG (SIWX917_UULP_BASE + 0x04u)    /* bit n rise, bit n + 8 fall */
#define SIWX917_UULP_EDGE_RISE(pin) (1u << (pin))
#define SIWX917_UULP_EDGE_FALL(pin) (1u << ((pin) + 8u))
#define SIWX917_UULP_INTR_EN_REG (SIWX917_UULP_BASE + 0x08u)
#define SIWX917_UULP_INTR_STATUS_REG (SIWX917_UULP_BASE + 0x0Cu)  /* write 1s to acknowledge */
#define SIWX917_UULP_INTR_BIT(pin) (2u << (pin))              /* enable and status bit */
#define SIWX917_UULP_PAD_REG(pin) (0x2404861Cu + 4u * (uint32_t)(pin))
#define SIWX917_UULP_PAD_MODE_Msk 0x7u       /* 0 = GPIO */
#define SIWX917_UULP_PAD_REN (1u << 3)
#define SIWX917_UULP_PAD_OUT_EN (1u << 4)
#define SIWX917_UULP_PAD_OPEN_DRAIN (1u << 5)
#define SIWX917_UULP_PAD_OUT (1u << 6)       /* output level */

/* ---------------------------------------------------------------------------
 * Motor-control PWM (four channels; the H output of channel n is the
 * alternate function SIWX917_GPIO_FN_PWM on its pin).
 */
#define SIWX917_MCPWM_BASE 0x47070000u
#define SIWX917_MCPWM_CHANNELS 4u
#define SIWX917_MCPWM_PERIOD_OFF(ch) ((uint32_t)(ch) * 4u)           /* low 16 bits */
#define SIWX917_MCPWM_COUNTER_OFF(ch) (0x10u + (uint32_t)(ch) * 4u)  /* low 16 bits */
#define SIWX917_MCPWM_CH_CTRL_OFF(ch) (0x20u + (uint32_t)(ch) * 4u)
#define SIWX917_MCPWM_CH_CTRL_OUT_MODE (1u << 0)     /* 1 = complementary */
#define SIWX917_MCPWM_CH_CTRL_TIMER_MODE_Pos 1u      /* 0 = free-running */
#define SIWX917_MCPWM_CH_CTRL_TIMER_MODE_Msk (0x7u << 1)
#define SIWX917_MCPWM_CH_CTRL_POSTSCALE_Pos 4u
#define SIWX917_MCPWM_CH_CTRL_POSTSCALE_Msk (0xFu << 4)
#define SIWX917_MCPWM_CH_CTRL_PRESCALE_Pos 8u
#define SIWX917_MCPWM_CH_CTRL_PRESCALE_Msk (0x7u << 8)
#define SIWX917_MCPWM_POLARITY_OFF 0x30u  /* both bits set at reset */
#define SIWX917_MCPWM_POLARITY_H (1u << 0)   /* H outputs active high */
#define SIWX917_MCPWM_POLARITY_L (1u << 1)   /* L outputs active high */
#define SIWX917_MCPWM_OVERRIDE_OFF 0x34u     /* bit 0: outputs forced inactive */
#define SIWX917_MCPWM_OVERRIDE_EN (1u << 0)
#define SIWX917_MCPWM_RUN_SET_OFF 0x38u      /* write 1s: channels' timers run */
#define SIWX917_MCPWM_RUN_CLR_OFF 0x3Cu      /* write 1s: stop; both read the run bits */
#define SIWX917_MCPWM_DUTY_UPDATE_OFF 0x50u  /* duty update enable (stored) */
#define SIWX917_MCPWM_PERIOD_UPDATE_OFF 0x54u  /* period update enable (stored) */
#define SIWX917_MCPWM_DUTY_OFF(ch) (0x58u + (uint32_t)(ch) * 4u)     /* low 16 bits */
#define SIWX917_MCPWM_FAULT_A_OFF 0x124u     /* fault input A enable (stored) */
#define SIWX917_MCPWM_FAULT_B_OFF 0x13Cu     /* fault input B enable (stored) */
#define SIWX917_MCPWM_SYNC_OFF 0x148u        /* timer synchronisation (stored) */
#define SIWX917_MCPWM_WINDOW 0x200u

/* ---------------------------------------------------------------------------
 * Quadrature encoder interface.
 */
#define SIWX917_QEI_BASE 0x47060000u
#define SIWX917_QEI_CTRL_OFF 0x00u        /* control (read) */
#define SIWX917_QEI_CTRL_SET_OFF 0x04u    /* write 1s to set control bits */
#define SIWX917_QEI_CTRL_RESET_OFF 0x08u  /* write 1s to clear control bits */
#define SIWX917_QEI_CTRL_MOTION (1u << 11)  /* motion tracking: the stop timer runs */
#define SIWX917_QEI_INIT_OFF 0x0Cu        /* bits 1..0: encoding mode */
#define SIWX917_QEI_INIT_MODE_Msk 0x3u
#define SIWX917_QEI_MODE_OFF 0u           /* not counting */
#define SIWX917_QEI_MODE_X4 1u            /* every phase edge counts */
#define SIWX917_QEI_MODE_X2 2u            /* every phase A edge counts */
#define SIWX917_QEI_MODE_X1 3u            /* one count per quadrature cycle */
#define SIWX917_QEI_POSITION_OFF 0x18u    /* 16-bit position counter; a write loads it */
#define SIWX917_QEI_INT_STATUS_OFF 0x28u
#define SIWX917_QEI_INT_ACK_OFF 0x2Cu     /* write 1s to clear status */
#define SIWX917_QEI_INT_MASK_OFF 0x30u    /* write 1s to mask; reads the mask */
#define SIWX917_QEI_INT_UNMASK_OFF 0x34u  /* write 1s to unmask; reads the mask */
#define SIWX917_QEI_FILTER_OFF 0x38u      /* input glitch filter, clock cycles (stored) */
#define SIWX917_QEI_STOP_TIMEOUT_OFF 0x3Cu  /* microseconds without an edge until stop */
#define SIWX917_QEI_STOP_DETECT_OFF 0x44u   /* bit 0: stop detection on */
#define SIWX917_QEI_START_DETECT_OFF 0x4Cu  /* bit 0: start detection on */
#define SIWX917_QEI_INT_START (1u << 0)     /* movement began */
#define SIWX917_QEI_INT_STOP (1u << 3)      /* movement stopped */
#define SIWX917_QEI_INT_START_DIR (1u << 4) /* movement began, direction known */
#define SIWX917_QEI_INT_POS_CHANGE (1u << 5)
#define SIWX917_QEI_INT_BEGIN (SIWX917_QEI_INT_START | SIWX917_QEI_INT_START_DIR)  /* 0x11 */
#define SIWX917_QEI_INT_ROTATION (SIWX917_QEI_INT_POS_CHANGE | SIWX917_QEI_INT_STOP)  /* 0x28 */
#define SIWX917_QEI_WINDOW 0x100u

/* ---------------------------------------------------------------------------
 * Hardware random-number generator.
 */
#define SIWX917_HWRNG_BASE 0x45090000u
#define SIWX917_HWRNG_CTRL_REG (SIWX917_HWRNG_BASE + 0x00u)
#define SIWX917_HWRNG_CTRL_TRUE_RNG_EN (1u << 0)
#define SIWX917_HWRNG_RAND_REG (SIWX917_HWRNG_BASE + 0x04u)  /* one random word; 0 while off */

/* ---------------------------------------------------------------------------
 * Alternate functions of the pins as the board uses them.
 */
#define SIWX917_GPIO_FN_GPIO 0u
#define SIWX917_GPIO_FN_USART0 2u
#define SIWX917_GPIO_FN_QEI 3u
#define SIWX917_GPIO_FN_SOC_ON_ULP 6u
#define SIWX917_GPIO_FN_ULP_ON_HP 9u
#define SIWX917_GPIO_FN_PWM 10u

#endif /* SIWX917_REGS_H */
