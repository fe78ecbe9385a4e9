// A fiber: a stack of its own and the stack pointer saved while it does not
// run. Every execution context of the virtual core is a fiber on one host
// thread (the core thread), so a context switch is a plain user-space
// switch of stacks: no host scheduler, no futex, no cache line moving
// between host CPUs, the same cost on one host CPU as on many.
//
// The switch (fiber.cpp) saves the callee-saved registers of the i386
// System V ABI (ebp, ebx, esi, edi) on the old stack, stores the stack
// pointer, loads the new one and pops the same registers; the return
// address on the new stack continues it. The x87 control word and MXCSR
// are not switched: no firmware changes them.
//
// AddressSanitizer is told of every switch (its fiber annotations), so that
// it checks each stack against its own bounds and keeps a fake stack per
// fiber. A fiber that is left for good says so, and its fake stack is
// dropped.
#pragma once

#include <cstddef>

// The bare switch: pushes the callee-saved registers, stores the stack
// pointer in *save, loads `load` and pops the registers saved there; its
// `ret` continues the other stack where it called this (or at the return
// address a new stack starts with). Also the floor of the benchmarks.
extern "C" void vcore_fiber_swap(void **save, void *load);

namespace vcore_sim {

// Not thread-safe: only the core thread creates, switches and frees fibers
// (interrupt handlers are plain calls on the interrupted fiber's stack).
class Fiber {
 public:
  // The fiber of the calling host thread's own stack (the core thread's
  // base): nothing to allocate, its bounds are learnt at its first switch.
  Fiber() = default;
  // A fiber with a new stack of `stack_bytes` (and a guard page below it)
  // that starts by calling `entry(argument)`; `entry` must never return.
  // `ok()` is false when the host had no memory for the stack.
  Fiber(size_t stack_bytes, void (*entry)(void *), void *argument);
  ~Fiber();
  Fiber(const Fiber &) = delete;
  Fiber &operator=(const Fiber &) = delete;

  bool ok() const { return base_ != nullptr || !owns_stack_; }

  // Saves the running fiber `from` and continues `to`. Returns when some
  // fiber switches back to `from`. With `from_ends`, `from` is never
  // continued again (its stack may be freed once another fiber runs).
  static void switch_to(Fiber &from, Fiber &to, bool from_ends = false);

  // Called first thing on a new fiber (by its start routine).
  static void started();

  // Where the saved stack pointer lives (for the debugger helper).
  void *saved_stack_pointer() const { return sp_; }

 private:
  void *sp_ = nullptr;             // saved stack pointer while not running
  void *base_ = nullptr;           // the mapping (guard page first), owned
  size_t mapped_ = 0;
  bool owns_stack_ = false;
  const void *bottom_ = nullptr;   // lowest usable address of the stack
  size_t size_ = 0;                // usable bytes
  void *fake_stack_ = nullptr;     // the sanitizer's fake stack of this fiber
};

}  // namespace vcore_sim
