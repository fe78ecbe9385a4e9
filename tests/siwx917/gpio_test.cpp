// GPIO in its three domains: levels through pads and pulls, edge detection
// into the slots, and the interrupt lines (HP 52..59, ULP 18, UULP 21).
#include <tuple>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

using Button = Board::Button;
using Position = Board::SwitchPosition;

// Both GPIO clocks must run before the helpers write a register, because an unclocked block
// latches no edge. The helpers write raw registers, so the tests depend on the register layout and
// on no driver code.
class GpioTest : public ChipTest {
 protected:
  GpioTest() {
    gate_on(SIWX917_BUS_EGPIO_CLK);
    gate_on(SIWX917_BUS_ULP_EGPIO_CLK);
  }
  // An HP input with its receiver on and the given pull.
  static void hp_input(unsigned pin, uint32_t pull) {
    // Zero clears the whole pin configuration, so an output enable set earlier cannot keep driving
    // the pin against the pull or the board.
    wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(pin), 0);
    wr(SIWX917_HP_PAD_CFG_REG(pin), SIWX917_HP_PAD_REN | (pull << SIWX917_HP_PAD_PULL_Pos));
  }
  // Here the pull sits in the pin's own configuration word, while the receiver enables share one
  // register with a bit per pin. Setting the bit, instead of writing the register whole, keeps pin
  // 6 on when pin 7 is added.
  static void ulp_input_pull_up(unsigned pin) {
    wr(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(pin), SIWX917_PULL_UP << SIWX917_EGPIO_CFG_PULL_Pos);
    mmio_set_bits32(SIWX917_ULPCFG_PAD_REN_REG, 1u << pin);
  }
  static void uulp_input(unsigned pin) { wr(SIWX917_UULP_PAD_REG(pin), SIWX917_UULP_PAD_REN); }
  // Splits the pin number into a low part of four bits and a group of two: pin 51 is 0x33, so pin
  // field 3 in group 3, and ULP pin 7 is field 7 in group 0. The edge bits are or-ed in unshifted.
  // Unless the caller passes the mask bit, writing the result also unmasks the slot.
  static uint32_t slot_ctrl(unsigned pin, uint32_t edges) {
    return ((pin & 0xFu) << SIWX917_EGPIO_INTR_PIN_Pos) | (((pin >> 4) & 3u) << SIWX917_EGPIO_INTR_GROUP_Pos) | edges;
  }
  static bool hp_read(unsigned pin) { return rd(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_IN_OFF(pin)) & 1u; }
};

TEST_F(GpioTest, LevelsFollowReceiverPullAndTheBoard) {
  EXPECT_FALSE(hp_read(50));  // receiver off
  hp_input(50, SIWX917_PULL_UP);
  EXPECT_TRUE(hp_read(50));
  // The switch pulls the pin low and wins over the pad's pull-up.
  chip.board().set_switch(Position::Yaro);
  EXPECT_FALSE(hp_read(50));  // active low
  hp_input(51, SIWX917_PULL_NONE);
  EXPECT_FALSE(hp_read(51));  // floating
  // The UULP inputs share one register, so pin 1 is read as bit 1, mask 2.
  uulp_input(1);
  EXPECT_EQ(rd(SIWX917_UULP_IN_REG) & 2u, 2u);  // board pull-up
  chip.board().press(Button::Ok);
  EXPECT_EQ(rd(SIWX917_UULP_IN_REG) & 2u, 0u);
}

TEST_F(GpioTest, AGpioOutputDrivesItsPin) {
  const uint32_t cfg = SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_CFG_OFF(20);
  hp_input(20, SIWX917_PULL_NONE);
  // Only the configuration word changes, so the receiver that hp_input turned on stays on and the
  // driven level can be read back.
  wr(cfg, SIWX917_EGPIO_CFG_OUT_EN);
  wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_PIN_OUT_OFF(20), 1);
  EXPECT_TRUE(hp_read(20));
  // The output value is still 1. A push-pull pin drives that high, but an open drain only lets go,
  // and without a pull the pin then reads low.
  wr(cfg, SIWX917_EGPIO_CFG_OUT_EN | SIWX917_EGPIO_CFG_OPEN_DRAIN);
  EXPECT_FALSE(hp_read(20));  // released open drain floats
}

// (slot edge enables, pin goes low?, latched?).
class HpSlotEdgeTest : public GpioTest, public ::testing::WithParamInterface<std::tuple<uint32_t, bool, bool>> {};

TEST_P(HpSlotEdgeTest, SlotLatchesOnlyItsEdges) {
  auto [edges, falling, latched] = GetParam();
  hp_input(51, SIWX917_PULL_UP);
  // The pin has to be low before the slot is armed. Otherwise this preparing fall would be latched
  // itself and break the case that enables falls but expects nothing from a rise.
  if (!falling) chip.board().set_switch(Position::Settings);  // start low
  wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(3), slot_ctrl(51, edges));
  chip.board().set_switch(falling ? Position::Settings : Position::Off);
  uint32_t status = rd(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(3));
  // The last case sets the mask bit and expects no pending bit either: a masked slot drops the
  // edge and does not hold it for later.
  EXPECT_EQ((status & SIWX917_EGPIO_INTR_STATUS_PENDING) != 0, latched);
  EXPECT_EQ(core.take_irq(SIWX917_IRQ_EGPIO_PIN(3)), latched);
  if (latched) {
    EXPECT_TRUE(status & (falling ? SIWX917_EGPIO_INTR_STATUS_FALL : SIWX917_EGPIO_INTR_STATUS_RISE));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, HpSlotEdgeTest,
    ::testing::Values(std::make_tuple(SIWX917_EGPIO_INTR_FALL_EN, true, true),
                      std::make_tuple(SIWX917_EGPIO_INTR_FALL_EN, false, false),
                      std::make_tuple(SIWX917_EGPIO_INTR_RISE_EN, false, true),
                      std::make_tuple(SIWX917_EGPIO_INTR_RISE_EN, true, false),
                      std::make_tuple(SIWX917_EGPIO_INTR_RISE_EN | SIWX917_EGPIO_INTR_FALL_EN, true, true),
                      std::make_tuple(SIWX917_EGPIO_INTR_RISE_EN | SIWX917_EGPIO_INTR_FALL_EN, false, true),
                      std::make_tuple(SIWX917_EGPIO_INTR_FALL_EN | SIWX917_EGPIO_INTR_MASK, true, false)));

TEST_F(GpioTest, SlotsStartMaskedAndStatusClearsWithSeven) {
  hp_input(50, SIWX917_PULL_UP);
  // Slot 0 has not been written, so this is its start value.
  EXPECT_TRUE(rd(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(0)) & SIWX917_EGPIO_INTR_MASK);
  // The write replaces the whole control word, mask included, which is what arms the slot.
  wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(7), slot_ctrl(50, SIWX917_EGPIO_INTR_FALL_EN));
  chip.board().set_switch(Position::Yaro);
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_EGPIO_PIN(7)));
  wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(7), SIWX917_EGPIO_INTR_STATUS_CLEAR);
  // The switch still holds the pin low, so a status of zero shows that the slot follows edges and
  // not the level.
  EXPECT_EQ(rd(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(7)), 0u);
}

TEST_F(GpioTest, UlpSlotsShareLineEighteen) {
  ulp_input_pull_up(6);
  ulp_input_pull_up(7);
  // The slots are crossed on purpose with the pins, slot 0 on pin 7 and slot 1 on pin 6, so a slot
  // tied to its own number would fail.
  wr(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(0), slot_ctrl(7, SIWX917_EGPIO_INTR_FALL_EN));
  wr(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(1), slot_ctrl(6, SIWX917_EGPIO_INTR_FALL_EN));
  chip.board().set_switch(Position::Status);
  // Leaving the first position also lets its pin rise again. Only falls are enabled, so the count
  // stays at two.
  chip.board().set_switch(Position::Apps);
  EXPECT_EQ(core.irq_count(SIWX917_IRQ_ULP_EGPIO_PIN), 2u);
  EXPECT_TRUE(rd(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(0)) & SIWX917_EGPIO_INTR_STATUS_PENDING);
  EXPECT_TRUE(rd(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(1)) & SIWX917_EGPIO_INTR_STATUS_PENDING);
  EXPECT_FALSE(core.irq_pending(SIWX917_IRQ_EGPIO_PIN(0)));  // HP slots are apart
}

TEST_F(GpioTest, UulpEdgesSetTheirStatusBitOnLineTwentyOne) {
  for (unsigned pin : {1u, 3u}) uulp_input(pin);
  // Pin 3 gets no rise enable, which the release of Back relies on below.
  wr(SIWX917_UULP_EDGE_REG, SIWX917_UULP_EDGE_RISE(1) | SIWX917_UULP_EDGE_FALL(1) | SIWX917_UULP_EDGE_FALL(3));
  wr(SIWX917_UULP_INTR_EN_REG, SIWX917_UULP_INTR_BIT(1) | SIWX917_UULP_INTR_BIT(3));
  chip.board().press(Button::Ok);
  EXPECT_EQ(rd(SIWX917_UULP_INTR_STATUS_REG), SIWX917_UULP_INTR_BIT(1));
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_UULP_GPIO));
  // Writing a one clears that bit, so finding bit 1 set again later proves that the release
  // latched a new edge.
  wr(SIWX917_UULP_INTR_STATUS_REG, SIWX917_UULP_INTR_BIT(1));
  chip.board().release(Button::Ok);  // rise enabled on pin 1
  chip.board().press(Button::Back);
  chip.board().release(Button::Back);  // rise not enabled on pin 3
  EXPECT_EQ(rd(SIWX917_UULP_INTR_STATUS_REG), SIWX917_UULP_INTR_BIT(1) | SIWX917_UULP_INTR_BIT(3));
  // Three edges count: Ok down, Ok up and Back down. The last one arrives while bit 1 is still
  // pending and raises the line all the same.
  EXPECT_EQ(core.irq_count(SIWX917_IRQ_UULP_GPIO), 3u);
}

TEST_F(GpioTest, WithoutTheGpioClockNoEdgeIsLatched) {
  hp_input(50, SIWX917_PULL_UP);
  wr(SIWX917_EGPIO_BASE + SIWX917_EGPIO_INTR_CTRL_OFF(0), slot_ctrl(50, SIWX917_EGPIO_INTR_FALL_EN));
  // The clock goes off after the slot is armed, so the missing clock alone accounts for the lost
  // edge.
  wr(SIWX917_M4CLK_GATE_CLR2_REG, siwx917_bus_gate_mask(SIWX917_BUS_EGPIO_CLK));
  chip.board().set_switch(Position::Yaro);
  // Asks the model instead of the bus, so the check does not depend on what an unclocked register
  // returns.
  EXPECT_EQ(chip.hp_gpio().slot_status(0), 0u);
  EXPECT_FALSE(core.irq_pending(SIWX917_IRQ_EGPIO_PIN(0)));
}

}  // namespace
}  // namespace vchip::siwx917
