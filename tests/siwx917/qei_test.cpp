// The QEI block driven by knob turns: position counting, the movement
// interrupt bits and line 49.
#include <string>
#include <tuple>

#include "chip_fixture.h"

namespace vchip::siwx917 {
namespace {

constexpr uint32_t q(uint32_t off) { return SIWX917_QEI_BASE + off; }
// The core's time is in nanoseconds, so this is one millisecond.
constexpr uint64_t kMs = 1000000;

class QeiTest : public ChipTest {
 protected:
  // Leaves the block waiting for a movement: only the begin interrupt is unmasked and motion
  // tracking is off. Tests that expect a stop must set the motion bit themselves.
  QeiTest() {
    route_knob();
    gate_on(SIWX917_BUS_QEI_PCLK);
    // The knob decoder's start values.
    mmio_modify32(q(SIWX917_QEI_INIT_OFF), SIWX917_QEI_INIT_MODE_Msk, SIWX917_QEI_MODE_X4);
    wr(q(SIWX917_QEI_FILTER_OFF), 511);
    // The count is in microseconds, so a stop is reported 10 ms after the last edge.
    wr(q(SIWX917_QEI_STOP_TIMEOUT_OFF), 10000);
    wr(q(SIWX917_QEI_START_DETECT_OFF), 1);
    wr(q(SIWX917_QEI_STOP_DETECT_OFF), 1);
    // Mask and unmask are separate registers that act only on the bits written, so neither write
    // disturbs the other's bits.
    wr(q(SIWX917_QEI_INT_UNMASK_OFF), SIWX917_QEI_INT_BEGIN);
    wr(q(SIWX917_QEI_INT_MASK_OFF), SIWX917_QEI_INT_POS_CHANGE);
  }
  static uint32_t status() { return rd(q(SIWX917_QEI_INT_STATUS_OFF)); }
  // Cut to 16 bits, so counting below zero wraps: -8 reads as 65528.
  static uint16_t position() { return static_cast<uint16_t>(rd(q(SIWX917_QEI_POSITION_OFF))); }
};

TEST_F(QeiTest, ATurnBeginsRotatesAndStops) {
  // Three detents of 4 ms with four edges each give one edge per millisecond, the last at 12 ms.
  chip.board().turn_knob(3, 4 * kMs);
  core.advance_by(1 * kMs);  // first phase edge
  EXPECT_EQ(status() & SIWX917_QEI_INT_BEGIN, SIWX917_QEI_INT_BEGIN);
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_QEI));
  // What the decoder does at the start of a movement.
  wr(q(SIWX917_QEI_INT_MASK_OFF), SIWX917_QEI_INT_BEGIN);
  wr(q(SIWX917_QEI_INT_UNMASK_OFF), SIWX917_QEI_INT_ROTATION);
  // Without this bit the timeout never reports a stop.
  wr(q(SIWX917_QEI_CTRL_SET_OFF), SIWX917_QEI_CTRL_MOTION);
  wr(q(SIWX917_QEI_INT_ACK_OFF), SIWX917_QEI_INT_ROTATION | SIWX917_QEI_INT_BEGIN);
  // Drops an interrupt that may still be pending, so the one checked after the next edge is new.
  core.take_irq(SIWX917_IRQ_QEI);
  core.advance_by(1 * kMs);
  EXPECT_TRUE(status() & SIWX917_QEI_INT_POS_CHANGE);
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_QEI));
  core.advance_to(12 * kMs);  // last edge
  EXPECT_EQ(position(), 12u);
  EXPECT_FALSE(status() & SIWX917_QEI_INT_STOP);
  // The stop is due at 12 + 10 = 22 ms; this is one nanosecond before it.
  core.advance_to(22 * kMs - 1);
  EXPECT_FALSE(status() & SIWX917_QEI_INT_STOP);
  core.advance_to(22 * kMs);  // 10 ms without an edge
  EXPECT_TRUE(status() & SIWX917_QEI_INT_STOP);
  EXPECT_FALSE(chip.qei().moving());
}

TEST_F(QeiTest, TurningBackCountsDownAndANewMovementBeginsAgain) {
  wr(q(SIWX917_QEI_CTRL_SET_OFF), SIWX917_QEI_CTRL_MOTION);
  chip.board().turn_knob(-2);
  // Running until idle also passes the stop timeout, so the stop bit can be checked at once.
  core.run_until_idle();
  EXPECT_EQ(position(), static_cast<uint16_t>(-8));
  EXPECT_TRUE(status() & SIWX917_QEI_INT_STOP);
  // Clears everything latched, so the begin bit seen at the end belongs to the second movement.
  wr(q(SIWX917_QEI_INT_ACK_OFF), ~0u);
  wr(q(SIWX917_QEI_POSITION_OFF), 0);
  chip.board().turn_knob(1);
  core.run_until_idle();
  EXPECT_EQ(position(), 4u);
  EXPECT_EQ(status() & SIWX917_QEI_INT_BEGIN, SIWX917_QEI_INT_BEGIN);
}

// (encoding mode, counts per detent).
class QeiModeTest : public QeiTest, public ::testing::WithParamInterface<std::tuple<uint32_t, unsigned>> {};

TEST_P(QeiModeTest, CountsPerDetentFollowTheMode) {
  auto [mode, per_detent] = GetParam();
  mmio_modify32(q(SIWX917_QEI_INIT_OFF), SIWX917_QEI_INIT_MODE_Msk, mode);
  chip.board().turn_knob(5);
  core.run_until_idle();
  // Five detents give 20, 10, 5 or 0 counts in the modes X4, X2, X1 and off. The same turn back
  // must end at 0, so both directions count alike.
  EXPECT_EQ(position(), 5u * per_detent);
  chip.board().turn_knob(-5);
  core.run_until_idle();
  EXPECT_EQ(position(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, QeiModeTest,
                         ::testing::Values(std::make_tuple(SIWX917_QEI_MODE_X4, 4u), std::make_tuple(SIWX917_QEI_MODE_X2, 2u),
                                           std::make_tuple(SIWX917_QEI_MODE_X1, 1u),
                                           std::make_tuple(SIWX917_QEI_MODE_OFF, 0u)));

TEST_F(QeiTest, MaskedBitsLatchButRaiseTheLineOnlyWhenUnmasked) {
  // The fixture unmasked the begin bit, which would raise the line on the first edge.
  wr(q(SIWX917_QEI_INT_MASK_OFF), SIWX917_QEI_INT_BEGIN);
  chip.board().turn_knob(1);
  core.run_until_idle();
  EXPECT_TRUE(status() & SIWX917_QEI_INT_POS_CHANGE);
  EXPECT_FALSE(core.irq_pending(SIWX917_IRQ_QEI));
  // The bit is already latched, so unmasking raises the line with no further edge.
  wr(q(SIWX917_QEI_INT_UNMASK_OFF), SIWX917_QEI_INT_POS_CHANGE);
  EXPECT_TRUE(core.take_irq(SIWX917_IRQ_QEI));
}

TEST_F(QeiTest, NoStopWithoutMotionTracking) {
  chip.board().turn_knob(1);
  core.run_until_idle();
  // Ten times the stop timeout, so a late stop would show up as well.
  core.advance_by(100 * kMs);
  EXPECT_FALSE(status() & SIWX917_QEI_INT_STOP);
  EXPECT_TRUE(chip.qei().moving());
}

TEST_F(QeiTest, WithoutItsClockTheKnobIsNotCounted) {
  wr(SIWX917_M4CLK_GATE_CLR2_REG, siwx917_bus_gate_mask(SIWX917_BUS_QEI_PCLK));
  chip.board().turn_knob(2);
  core.run_until_idle();
  // Position and status come from the model, because the block's registers have no clock here.
  EXPECT_EQ(chip.qei().position(), 0u);
  EXPECT_EQ(chip.qei().status(), 0u);
}

// A knob pin out of its function, or without the pull-up that lets an open
// contact read high, leaves one phase stuck low: the other phase alone
// moves the count back and forth, and a whole turn counts nothing.
struct KnobPinCase {
  const char *name;
  // Chooses the bank the pin number belongs to: true for HP, false for ULP.
  bool hp;
  unsigned pin;
  uint32_t function;
  uint32_t pull;
  unsigned counts;  // after three detents
};

class KnobPinTest : public QeiTest, public ::testing::WithParamInterface<KnobPinCase> {};

TEST_P(KnobPinTest, ThePhasesReachTheQeiOnlyThroughTheirPins) {
  const KnobPinCase &c = GetParam();
  // The fixture has already routed both phases, so this changes one pin of a working route.
  pin_function(c.hp, c.pin, c.function, false, c.pull);
  // Taken after the pin change, since that change can move a phase and shift the count by itself.
  const uint16_t before = position();
  chip.board().turn_knob(3);
  core.run_until_idle();
  // The cast keeps the difference right when the position wraps below zero.
  EXPECT_EQ(static_cast<uint16_t>(position() - before), c.counts);
}

// Each phase passes two pins, a ULP pad (9 or 10) and an HP input (73 or 74), and breaking either
// one stops the count. The intact route gives 3 detents x 4 = 12.
INSTANTIATE_TEST_SUITE_P(
    Pins, KnobPinTest,
    ::testing::Values(KnobPinCase{"AsConfigured", false, 9, SIWX917_GPIO_FN_SOC_ON_ULP, SIWX917_PULL_UP, 12},
                      KnobPinCase{"PhaseAPadAsGpio", false, 9, SIWX917_GPIO_FN_GPIO, SIWX917_PULL_UP, 0},
                      KnobPinCase{"PhaseAPadWithoutPullUp", false, 9, SIWX917_GPIO_FN_SOC_ON_ULP, SIWX917_PULL_NONE, 0},
                      KnobPinCase{"PhaseAInputAsGpio", true, 73, SIWX917_GPIO_FN_GPIO, SIWX917_PULL_NONE, 0},
                      KnobPinCase{"PhaseBPadAsGpio", false, 10, SIWX917_GPIO_FN_GPIO, SIWX917_PULL_UP, 0},
                      KnobPinCase{"PhaseBInputAsGpio", true, 74, SIWX917_GPIO_FN_GPIO, SIWX917_PULL_NONE, 0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vchip::siwx917
