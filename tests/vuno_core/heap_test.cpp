// The heap on the chip's region: its accounting, splitting and coalescing,
// its fatal misuses, and a randomised run that checks the free list after
// every step.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "heap_internal.h"
#include "support/fake_hal.h"
#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/thread.h"

namespace {

// Drives the heap inside a simulated chip and compares its free figure, free list and halt
// messages with exact numbers. Each test hands a lambda to the simulator, which runs it bare or in
// a task and returns whether the run halted and why. Snapshots of the free list as address and
// size pairs show splits and merges that the byte count alone would hide. Tests that allocate and
// are meant to finish note the free figure first and expect it back at the end, so their blocks
// must be freed before that comparison.
struct FreeBlock {
  uintptr_t address;
  size_t size;
};

// Walks the links from the list head to the end marker and includes neither, so one entry means
// one real free block. The vector is a copy: take a new one after each allocation or free.
std::vector<FreeBlock> free_blocks() {
  std::vector<FreeBlock> blocks;
  const BlockLink_t *end = memmgr_heap_debug_end_marker();
  for (const BlockLink_t *block = memmgr_heap_debug_free_list_head()->pxNextFreeBlock; block != end;
       block = block->pxNextFreeBlock) {
    blocks.push_back({reinterpret_cast<uintptr_t>(block), block->xBlockSize});
  }
  return blocks;
}

// Address order, 8-byte alignment, no two neighbours left unmerged, every
// block inside the region and the free figure equal to the list's sum.
void expect_free_list_invariants() {
  const uintptr_t region_start = fake_hal::heap_region_start();
  const uintptr_t end = reinterpret_cast<uintptr_t>(memmgr_heap_debug_end_marker());
  size_t total = 0;
  // Zero lets the first block pass the strict comparison below. After that, a block at 1000 with
  // size 48 sets 1048: a next block at 1048 touches it and should have been merged, one below 1048
  // overlaps it.
  uintptr_t previous_end = 0;
  for (const FreeBlock &block : free_blocks()) {
    // The ASSERT macros return from this helper, not from the test that called it. A caller that
    // must stop has to ask HasFatalFailure itself, as the randomised run does.
    ASSERT_EQ(block.address % 8, 0u);
    ASSERT_EQ(block.size % 8, 0u);
    ASSERT_GE(block.address, region_start);
    ASSERT_LE(block.address + block.size, end);
    ASSERT_GT(block.address, previous_end) << "unmerged or overlapping neighbours";
    previous_end = block.address + block.size;
    total += block.size;
  }
  ASSERT_EQ(total, memmgr_get_free_heap());
}

TEST(Heap, ChipRegionGivesOneFreeBlockOf204944Bytes) {
  const sim::Result result = sim::run_bare([] {
    // The region starts 4 bytes past an 8-byte boundary. Of its 204956 bytes, 4 go to alignment,
    // which leaves 204952; the free block is 8 bytes smaller than that, 204944, and the end marker
    // lies behind it.
    EXPECT_EQ(fake_hal::heap_region_start() % 8, 4u);
    EXPECT_EQ(memmgr_heap_get_max_free_block(), 204944u);
    EXPECT_EQ(memmgr_get_total_heap(), 204956u);
    EXPECT_EQ(memmgr_get_free_heap(), 204944u);
    EXPECT_EQ(memmgr_get_minimum_free_heap(), 204944u);
    EXPECT_EQ(free_blocks().size(), 1u);
  });
  // A halt abandons the lambda, so the expectations after that point do not run. Without this
  // check such a run could pass unnoticed; the reason tells what stopped it.
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(Heap, TotalBeforeFirstUseIsFatal) {
  const sim::Result result = sim::run_bare([] { (void)memmgr_get_total_heap(); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_assert failed");
}

struct CostCase {
  size_t request;
  size_t cost;
};

void PrintTo(const CostCase &c, std::ostream *os) { *os << "bytes " << c.request; }

class HeapCost : public ::testing::TestWithParam<CostCase> {};

// The cost is the request plus an 8-byte header, rounded up to a multiple of 8: 9 + 8 = 17 becomes
// 24, while 16 + 8 = 24 needs no rounding and costs the same.
TEST_P(HeapCost, RequestCostsItsRoundedSizePlusHeader) {
  const CostCase c = GetParam();
  const sim::Result result = sim::run_in_task([c] {
    const size_t before = memmgr_get_free_heap();
    void *block = memmgr_malloc(c.request);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(before - memmgr_get_free_heap(), c.cost);
    memmgr_free(block);
    EXPECT_EQ(memmgr_get_free_heap(), before);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeapCost,
                         ::testing::Values(CostCase{1, 16}, CostCase{8, 16}, CostCase{9, 24}, CostCase{16, 24},
                                           CostCase{17, 32}, CostCase{24, 32}, CostCase{1000, 1008}),
                         [](const ::testing::TestParamInfo<CostCase> &info) {
                           return "Bytes" + std::to_string(info.param.request);
                         });

// A 48-byte free block is handed out whole for a 32-byte need (remainder
// 16); a 56-byte one is split (remainder 24 stays free).
TEST(Heap, SplitsOnlyWhenMoreThan16BytesRemain) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    void *a = memmgr_malloc(40);  // 48-byte block
    // Stays in use between a and c, so that freeing both leaves two separate holes. guard2 does
    // the same between c and the free space behind it.
    void *guard1 = memmgr_malloc(8);
    void *c = memmgr_malloc(48);  // 56-byte block
    void *guard2 = memmgr_malloc(8);
    memmgr_free(a);
    memmgr_free(c);
    size_t before = memmgr_get_free_heap();
    // 20 + 8 = 28 rounds up to a need of 32. The hole at a has 48, so 16 would remain, too few to
    // split, and the free figure drops by all 48.
    void *whole = memmgr_malloc(20);
    EXPECT_EQ(whole, a);
    EXPECT_EQ(before - memmgr_get_free_heap(), 48u);
    before = memmgr_get_free_heap();
    // The same need now meets the 56-byte hole at c. 56 - 32 = 24 is enough for a split, so 32
    // bytes are charged and the tail stays listed.
    void *split = memmgr_malloc(20);
    EXPECT_EQ(split, c);
    EXPECT_EQ(before - memmgr_get_free_heap(), 32u);
    const std::vector<FreeBlock> blocks = free_blocks();
    ASSERT_GE(blocks.size(), 1u);
    // The header starts 8 bytes before the pointer the caller gets, so c - 8 is the block's start
    // and the remainder begins 32 bytes further on. Address order makes it the first entry.
    EXPECT_EQ(blocks[0].address, reinterpret_cast<uintptr_t>(c) - 8 + 32);
    EXPECT_EQ(blocks[0].size, 24u);
    for (void *p : {whole, split, guard1, guard2}) memmgr_free(p);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(Heap, NeighboursMergeIntoOneFreeBlock) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    const size_t blocks_before = free_blocks().size();
    void *a = memmgr_malloc(100);
    void *b = memmgr_malloc(100);
    void *c = memmgr_malloc(100);
    // Each block above takes 100 + 8, rounded up to 112 bytes. Without this guard c would merge
    // with the free space behind it, and the two frees would add one entry instead of two.
    void *guard = memmgr_malloc(8);
    memmgr_free(a);
    memmgr_free(c);
    EXPECT_EQ(free_blocks().size(), blocks_before + 2);
    memmgr_free(b);  // joins a before it and c after it
    EXPECT_EQ(free_blocks().size(), blocks_before + 1);
    EXPECT_EQ(free_blocks()[0].size, 3u * 112u);
    memmgr_free(guard);
    EXPECT_EQ(free_blocks().size(), blocks_before);
    EXPECT_EQ(memmgr_get_free_heap(), start);
    expect_free_list_invariants();
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// A block handed out whole over merged blocks still holds the merged
// block's old header; the whole capacity must come back zero, also through
// a growing realloc.
TEST(Heap, WholeCapacityIsZeroedAlsoOverMergedHeaders) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    auto *a = static_cast<uint8_t *>(memmgr_malloc(8));
    auto *b = static_cast<uint8_t *>(memmgr_malloc(8));
    // Keeps b from merging with the large free space behind it. Otherwise the block at a would be
    // big enough to split, and the one-byte request below would not get the whole of it.
    void *guard = memmgr_malloc(8);
    memmgr_free(b);
    memmgr_free(a);  // a's 16 bytes absorb b: b's header now sits inside
    auto *p = static_cast<uint8_t *>(memmgr_malloc(1));
    ASSERT_EQ(p, a);
    // 1 + 8 rounds up to 16, and the 16 bytes left over are too few to split, so p owns all 32: 24
    // after its header. b's old header lay at p[8] to p[15].
    for (int i = 0; i < 24; i++) EXPECT_EQ(p[i], 0) << "byte " << i;
    p[0] = 0x5A;
    auto *grown = static_cast<uint8_t *>(memmgr_realloc(p, 64));
    EXPECT_EQ(grown[0], 0x5A);
    for (int i = 1; i < 64; i++) EXPECT_EQ(grown[i], 0) << "byte " << i;
    memmgr_free(grown);
    memmgr_free(guard);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// A release wipes the block at once, not only at its next allocation: what
// a freed block held (a key, a frame) does not stay readable in RAM.
TEST(Heap, ReleaseWipesTheBlockAtOnce) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    void *before = memmgr_malloc(8);
    auto *secret = static_cast<uint8_t *>(memmgr_malloc(40));
    void *after = memmgr_malloc(8);  // neighbours in use: the block merges with nothing
    std::memset(secret, 0xA5, 40);
    memmgr_free(secret);
    // The block is read through its pointer after the release. Its link and size stand in the 8
    // bytes before that pointer, so the free list itself puts nothing into these 40 bytes.
    for (int i = 0; i < 40; i++) EXPECT_EQ(secret[i], 0) << "byte " << i;
    memmgr_free(after);
    memmgr_free(before);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(Heap, ReallocCallocStrdupAndFreeOfNull) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    memmgr_free(nullptr);
    auto *p = static_cast<char *>(memmgr_realloc(nullptr, 10));
    std::memcpy(p, "abcdefghij", 10);
    p = static_cast<char *>(memmgr_realloc(p, 4));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    // Size 0 frees the block and returns null, so p must not be freed again. The balance at the
    // end of the test depends on this release.
    EXPECT_EQ(memmgr_realloc(p, 0), nullptr);
    auto *zeros = static_cast<uint8_t *>(memmgr_calloc(10, 10));
    for (int i = 0; i < 100; i++) EXPECT_EQ(zeros[i], 0);
    memmgr_free(zeros);
    char *copy = memmgr_strdup("Init");
    EXPECT_STREQ(copy, "Init");
    memmgr_free(copy);
    EXPECT_EQ(memmgr_get_free_heap(), start);
    // The largest size_t value stands for a thread that is not registered, which keeps it apart
    // from 0, a registered thread that holds nothing.
    EXPECT_EQ(memmgr_heap_get_thread_memory(nullptr), static_cast<size_t>(-1));
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

struct FatalCase {
  const char *name;
  void (*misuse)();
  const char *reason;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class HeapFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(HeapFatal, CrashesWithItsMessage) {
  const FatalCase c = GetParam();
  const sim::Result result = sim::run_in_task([c] { c.misuse(); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, c.reason);
}

// A request of 204944 needs 204952 with its header, more than the whole heap offers. 0x10000 *
// 0x10000 is 2^32, which wraps to 0 in 32 bits; expecting "out of memory" rather than "malloc(0)"
// tells a noticed overflow from a wrapped product.
INSTANTIATE_TEST_SUITE_P(
    Misuse, HeapFatal,
    ::testing::Values(
        FatalCase{"ZeroSize", [] { memmgr_malloc(0); }, "malloc(0)"},
        FatalCase{"Exhaustion", [] { memmgr_malloc(204944); }, "out of memory"},
        FatalCase{"TopBitSize", [] { memmgr_malloc(0x80000001u); }, "out of memory"},
        FatalCase{"CallocOverflow", [] { memmgr_calloc(0x10000, 0x10000); }, "out of memory"},
        FatalCase{"NoBlockLargeEnough",
                  [] {
                    // Free bytes suffice in total but no single block does.
                    // (No host allocation here: the crash abandons this frame.)
                    static void *blocks[100];
                    // Each takes 1008 bytes. Freeing every second one leaves 50 holes of 1008 that
                    // cannot merge, since a used block stands between them.
                    for (int i = 0; i < 100; i++) blocks[i] = memmgr_malloc(1000);
                    for (int i = 0; i < 100; i += 2) memmgr_free(blocks[i]);
                    // With the 8-byte header added, the need equals the entire free figure, which
                    // no single entry of a list with several blocks can meet.
                    memmgr_malloc(memmgr_get_free_heap() - 8);
                  },
                  "out of memory"},
        FatalCase{"DoubleFree",
                  [] {
                    void *p = memmgr_malloc(8);
                    memmgr_free(p);
                    memmgr_free(p);
                  },
                  "FreeRTOS Assert"},
        FatalCase{"ForeignPointer",
                  [] {
                    static uint64_t outside[4];
                    memmgr_free(&outside[2]);
                  },
                  "vuno_assert failed"},
        FatalCase{"ReallocOfAFreedBlock",
                  [] {
                    void *p = memmgr_malloc(8);
                    memmgr_free(p);
                    memmgr_realloc(p, 16);
                  },
                  "FreeRTOS Assert"},
        FatalCase{"ReallocOfAForeignPointer",
                  [] {
                    static uint64_t outside[4];
                    memmgr_realloc(&outside[2], 16);
                  },
                  "vuno_assert failed"},
        FatalCase{"StrdupOfNull", [] { memmgr_strdup(nullptr); }, "vuno_check failed"},
        FatalCase{"AllocateInInterrupt", [] { sim::run_in_interrupt([] { memmgr_malloc(8); }); },
                  "memmgt in ISR"},
        FatalCase{"FreeInInterrupt",
                  [] {
                    // Allocated in the task, so the message can come only from the free inside the
                    // interrupt.
                    void *p = memmgr_malloc(8);
                    sim::run_in_interrupt([p] { memmgr_free(p); });
                  },
                  "memmgt in ISR"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

// Thread accounting: registration, the bytes a thread holds, and the fatal
// double registration.
TEST(Heap, ThreadAccountingCountsWhatTheThreadStillHolds) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    void *self = vuno_thread_get_current_id();
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), static_cast<size_t>(-1));
    memmgr_heap_enable_thread_trace(self);
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), 0u);
    void *a = memmgr_malloc(10);   // 24
    void *b = memmgr_malloc(100);  // 112
    // 24 + 112: whole blocks with header and rounding are counted, not the 110 bytes asked for.
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), 136u);
    memmgr_free(a);
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), 112u);
    memmgr_free(b);
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), 0u);
    memmgr_heap_disable_thread_trace(self);
    EXPECT_EQ(memmgr_heap_get_thread_memory(self), static_cast<size_t>(-1));
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(Heap, RegisteringAThreadTwiceIsFatal) {
  const sim::Result result = sim::run_in_task([] {
    memmgr_heap_enable_thread_trace(vuno_thread_get_current_id());
    memmgr_heap_enable_thread_trace(vuno_thread_get_current_id());
  });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
}

// Random allocate/free/realloc: after every step the free list keeps its
// invariants and every live block keeps its own fill pattern.
TEST(Heap, RandomisedRunKeepsTheFreeListSound) {
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    const size_t start_blocks = free_blocks().size();
    std::mt19937 random(2026);
    std::map<uint8_t *, size_t> live;  // block -> size, filled with its low address byte
    auto fill = [](uint8_t *p, size_t size) { std::memset(p, static_cast<int>(reinterpret_cast<uintptr_t>(p) & 0xFF), size); };
    auto intact = [](uint8_t *p, size_t size) {
      const uint8_t pattern = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(p) & 0xFF);
      for (size_t i = 0; i < size; i++) {
        if (p[i] != pattern) return false;
      }
      return true;
    };
    for (int step = 0; step < 3000; step++) {
      // 0 to 4 allocate, 5 to 7 free, 8 and 9 reallocate. With nothing live, the step allocates
      // whatever was drawn.
      const unsigned action = random() % 10;
      if (action < 5 || live.empty()) {
        const size_t size = 1 + random() % 600;
        // A request that does not fit would halt the run, so it is skipped. Comparing without
        // rounding is enough: free block sizes are multiples of 8, so when 9 + 8 = 17 fits, the
        // rounded 24 fits too.
        if (size + 8 > memmgr_heap_get_max_free_block()) continue;
        auto *p = static_cast<uint8_t *>(memmgr_malloc(size));
        for (size_t i = 0; i < size; i++) ASSERT_EQ(p[i], 0);
        fill(p, size);
        live[p] = size;
      } else {
        auto it = live.begin();
        std::advance(it, random() % live.size());
        ASSERT_TRUE(intact(it->first, it->second));
        if (action < 8) {
          memmgr_free(it->first);
          live.erase(it);
        } else {
          const size_t size = 1 + random() % 600;
          // Asks for room for a full new block beside the old one, even when the size shrinks. A
          // skipped step keeps its entry in the map, because the erase comes later.
          if (size + 8 > memmgr_heap_get_max_free_block()) continue;
          uint8_t *old = it->first;
          const size_t old_size = it->second;
          live.erase(it);
          auto *p = static_cast<uint8_t *>(memmgr_realloc(old, size));
          const uint8_t old_pattern = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(old) & 0xFF);
          // Growing from 10 to 30 bytes must give ten bytes of the old address's pattern and then
          // twenty zeros.
          for (size_t i = 0; i < size; i++) ASSERT_EQ(p[i], i < old_size ? old_pattern : 0) << "byte " << i;
          fill(p, size);
          live[p] = size;
        }
      }
      expect_free_list_invariants();
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (auto &[p, size] : live) memmgr_free(p);
    EXPECT_EQ(memmgr_get_free_heap(), start);
    // The same number of blocks, besides the same number of bytes, shows that the holes have
    // merged again.
    EXPECT_EQ(free_blocks().size(), start_blocks);
    EXPECT_LE(memmgr_get_minimum_free_heap(), memmgr_get_free_heap());
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

}  // namespace
