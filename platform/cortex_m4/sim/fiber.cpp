// Fibers for the i386 simulation target: stacks from mmap with a guard page,
// a hand-written stack switch, and the sanitizers' fiber annotations.
#include "fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define VCORE_FIBER_ASAN 1
#endif

static_assert(sizeof(void *) == 4, "the stack switch is written for i386");

// Only called directly, never through a pointer.
asm(R"(
    .text
    .p2align 4
    .globl vcore_fiber_swap
    .type vcore_fiber_swap, @function
vcore_fiber_swap:
    movl 4(%esp), %eax
    movl 8(%esp), %edx
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, (%eax)
    movl %edx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size vcore_fiber_swap, .-vcore_fiber_swap
)");

namespace vcore_sim {

namespace {

#if defined(VCORE_FIBER_ASAN)
// The fiber being left, so that the one continued can learn the bounds of
// a stack it did not allocate (the core thread's own).
Fiber *leaving = nullptr;
#endif

// A new fiber's first frame: entered by the switch's `ret` with the entry
// and its argument as its two stack arguments.
[[noreturn]] __attribute__((used, noinline)) void fiber_start(void (*entry)(void *), void *argument) {
  Fiber::started();
  entry(argument);
  std::fprintf(stderr, "vcore: a fiber's entry returned\n");
  std::abort();
}

size_t page_size() {
  static const size_t size = (size_t)sysconf(_SC_PAGESIZE);
  return size;
}

}  // namespace

Fiber::Fiber(size_t stack_bytes, void (*entry)(void *), void *argument) : owns_stack_(true) {
  const size_t page = page_size();
  size_ = (stack_bytes + page - 1) / page * page;
  mapped_ = size_ + page;
  void *map = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
  if (map == MAP_FAILED) return;
  mprotect(map, page, PROT_NONE);  // a stack overflow faults instead of writing below
  base_ = map;
  bottom_ = static_cast<uint8_t *>(map) + page;
  // The first switch pops edi, esi, ebx, ebp and returns into fiber_start,
  // whose arguments then sit 16-byte aligned as the ABI wants at a call.
  uint32_t *top = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(map) + mapped_);
  uint32_t *words = top - 10;
  words[0] = words[1] = words[2] = words[3] = 0;                        // edi esi ebx ebp
  words[4] = (uint32_t)reinterpret_cast<uintptr_t>(&fiber_start);       // return address
  words[5] = 0;                                                         // fiber_start's caller: none
  words[6] = (uint32_t)reinterpret_cast<uintptr_t>(entry);
  words[7] = (uint32_t)reinterpret_cast<uintptr_t>(argument);
  sp_ = words;
}

Fiber::~Fiber() {
  if (!owns_stack_ || base_ == nullptr) return;
#if defined(VCORE_FIBER_ASAN)
  // Frames abandoned on this stack keep their poisoned red zones; clear them
  // before the memory goes back, or a later mapping there would inherit them.
  ASAN_UNPOISON_MEMORY_REGION(bottom_, size_);
#endif
  munmap(base_, mapped_);
}

void Fiber::switch_to(Fiber &from, Fiber &to, bool from_ends) {
#if defined(VCORE_FIBER_ASAN)
  leaving = &from;
  __sanitizer_start_switch_fiber(from_ends ? nullptr : &from.fake_stack_, to.bottom_, to.size_);
#else
  (void)from_ends;
#endif
  vcore_fiber_swap(&from.sp_, to.sp_);
#if defined(VCORE_FIBER_ASAN)
  const void *bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(from.fake_stack_, &bottom, &size);
  if (leaving && leaving->bottom_ == nullptr) {
    leaving->bottom_ = bottom;
    leaving->size_ = size;
  }
#endif
}

void Fiber::started() {
#if defined(VCORE_FIBER_ASAN)
  const void *bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
  if (leaving && leaving->bottom_ == nullptr) {
    leaving->bottom_ = bottom;
    leaving->size_ = size;
  }
#endif
}

}  // namespace vcore_sim
