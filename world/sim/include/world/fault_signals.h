// Maps a real fault of the simulated firmware onto the core's fault
// exceptions, so that a person gets the firmware's own report instead of a
// bare signal: SIGSEGV becomes a precise BusFault at the faulting address,
// SIGFPE a UsageFault for a division by zero, SIGILL a UsageFault for an
// undefined instruction. A signal outside the simulation's contexts keeps
// its default action.
//
// Install once, from the launcher's thread, before the run. The handler runs
// on the faulting thread.
#pragma once

namespace world {

void install_fault_signals();

}  // namespace world
