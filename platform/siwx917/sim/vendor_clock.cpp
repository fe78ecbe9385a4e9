// The vendor clock calls over the clock tree model.
#include "siwx917_vendor_clock.h"

#include "vchip_siwx917/vendor_binding.h"

// Answers the vendor's clock calls from a ClockTree model handed over by vendor_bind, asking the
// bound Power whether the PLLs are ready. Calls check their arguments, change the tree, and copy
// the tree's resulting frequency into SystemCoreClock where the processor clock may have moved.
// Until a tree is bound, configuration calls with good arguments answer ERROR_CLOCK_NOT_ENABLED.
uint32_t SystemCoreClock = SIWX917_ULP_REF_CLK_HZ;

namespace vchip::siwx917 {
namespace {

constexpr uint32_t kPllMinHz = 1000000;
constexpr uint32_t kPllMaxHz = 180000000;
constexpr uint32_t kSocDividerMax = 63;

ClockTree *bound_clocks = nullptr;
Power *bound_power = nullptr;

// Arguments are judged before the binding, so a wrong block or frequency gets its own error even
// with nothing bound. Both limits are inclusive: 180000000 passes, 180000001 does not.
rsi_error_t lock_pll(const M4CLK_Type *block, uint32_t hz, uint32_t ref_hz, bool soc) {
  if (block != M4CLK) return INVALID_PARAMETERS;
  if (ref_hz != SIWX917_ULP_REF_CLK_HZ || hz < kPllMinHz || hz > kPllMaxHz) return ERROR_INVALID_INPUT_FREQUENCY;
  if (!bound_clocks || !bound_power || !bound_power->pll_ready()) return ERROR_CLOCK_NOT_ENABLED;
  if (soc) {
    bound_clocks->lock_soc_pll(hz);
    // Read back from the tree instead of copying hz, because the processor may be running from the
    // other source.
    SystemCoreClock = bound_clocks->soc_clock_hz();
  } else {
    bound_clocks->lock_intf_pll(hz);
  }
  return RSI_OK;
}

}  // namespace

void vendor_bind(ClockTree *clocks, Power *power) {
  bound_clocks = clocks;
  bound_power = power;
  // Binding null leaves the last published frequency standing.
  if (clocks) SystemCoreClock = clocks->soc_clock_hz();
}

}  // namespace vchip::siwx917

using vchip::siwx917::ClockTree;

extern "C" void SystemCoreClockUpdate(void) {
  if (vchip::siwx917::bound_clocks) SystemCoreClock = vchip::siwx917::bound_clocks->soc_clock_hz();
}

extern "C" rsi_error_t clk_m4_soc_clk_config(M4CLK_Type *pCLK, M4_SOC_CLK_SRC_SEL_T clkSource, uint32_t divFactor) {
  using namespace vchip::siwx917;
  if (pCLK != M4CLK || divFactor > kSocDividerMax) return INVALID_PARAMETERS;
  if (!bound_clocks) return ERROR_CLOCK_NOT_ENABLED;
  ClockTree::SocSource source;
  switch (clkSource) {
    case M4_ULPREFCLK: source = ClockTree::SocSource::UlpRef; break;
    case M4_SOCPLLCLK:
      // Selecting the PLL before RSI_CLK_SetSocPllFreq has locked it is refused here, with the
      // source unchanged.
      if (bound_clocks->soc_pll_hz() == 0) return ERROR_CLOCK_NOT_ENABLED;
      source = ClockTree::SocSource::SocPll;
      break;
    default: return INVALID_PARAMETERS;
  }
  bound_clocks->set_soc_source(source, divFactor);
  SystemCoreClock = bound_clocks->soc_clock_hz();
  return RSI_OK;
}

extern "C" rsi_error_t RSI_CLK_SetSocPllFreq(const M4CLK_Type *pCLK, uint32_t socPllFreq, uint32_t pllRefClk) {
  return vchip::siwx917::lock_pll(pCLK, socPllFreq, pllRefClk, true);
}

extern "C" rsi_error_t RSI_CLK_SetIntfPllFreq(const M4CLK_Type *pCLK, uint32_t intfPllFreq, uint32_t pllRefClk) {
  return vchip::siwx917::lock_pll(pCLK, intfPllFreq, pllRefClk, false);
}
