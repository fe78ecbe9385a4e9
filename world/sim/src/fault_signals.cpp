#include "world/fault_signals.h"

#include <csignal>
#include <cstdint>
#include <initializer_list>

#include "vcore.h"

namespace world {
namespace {

constexpr uint32_t kPreciseErr = 1u << 9;
constexpr uint32_t kBfarValid = 1u << 15;
constexpr uint32_t kUndefInstr = 1u << 16;
constexpr uint32_t kDivByZero = 1u << 25;

void on_fault(int signal, siginfo_t *info, void *) {
  if (vcore_context_current() == nullptr || vcore_halted()) {
    // Not firmware: the host's default action.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      vcore_fault(VCORE_EXC_BUSFAULT, kPreciseErr | kBfarValid,
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr)));
      break;
    case SIGFPE: vcore_fault(VCORE_EXC_USAGEFAULT, kDivByZero, 0); break;
    default: vcore_fault(VCORE_EXC_USAGEFAULT, kUndefInstr, 0); break;
  }
  // A fault handler that returned: the device cannot go on.
  vcore_halt("fault handler returned");
}

}  // namespace

void install_fault_signals() {
  struct sigaction action = {};
  action.sa_sigaction = on_fault;
  // A second fault on the same thread while its report runs takes the
  // default action (the signal stays blocked in the handler).
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

}  // namespace world
