// The process-wide allocator, its replacement module, the array helpers,
// the C entry points and the locked memory registry. (That libEngine.so
// exports the C entry points is checked with the deliverables, tests/.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "orv/EndianSwap.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"
#include "orvsdk/core/src/AllocatorCreation.h"
#include "pl/module.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

namespace {

std::string TestBin() {
  const char* bin = std::getenv("ORV_TEST_BIN");
  return bin ? bin : "";
}

// Sets "OrvAllocator" for the scope.
struct ScopedAllocatorName {
  explicit ScopedAllocatorName(const std::string& name) { setenv("OrvAllocator", name.c_str(), 1); }
  ~ScopedAllocatorName() { unsetenv("OrvAllocator"); }
};

using StatsFunc = void (*)(int*);

}  // namespace

// ---------------------------------------------------------------- allocator

TEST(Allocator, ProcessAllocatorIsTheDefaultOneAndTokensCountOnIt) {
  IAllocator* allocator = IAllocator::Instance();
  ASSERT_NE(allocator, nullptr);
  EXPECT_NE(dynamic_cast<CDefaultAllocator*>(allocator), nullptr);
  const unsigned before = allocator->GetRefCounter();
  {
    GMem token;
    EXPECT_EQ(allocator->GetRefCounter(), before + 1);
    GMem copy(token);
    EXPECT_EQ(allocator->GetRefCounter(), before + 2);
  }
  EXPECT_EQ(allocator->GetRefCounter(), before);
}

TEST(Allocator, FreshDefaultAllocatorStartsAtZeroAndDiesWithItsLastToken) {
  AllocatorCreation::State fresh;
  IAllocator* mine = AllocatorCreation::Create(fresh);
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(fresh.defaultAllocator);
  EXPECT_EQ(mine->GetRefCounter(), 0u);

  IAllocator* saved = IAllocator::Instance();
  IAllocator::Instance() = mine;
  {
    GMem token;
    EXPECT_EQ(mine->GetRefCounter(), 1u);
  }
  // The last token destroyed the allocator; the reference now holds null.
  EXPECT_EQ(IAllocator::Instance(), nullptr);
  IAllocator::Instance() = saved;
}

TEST(Allocator, ReplacementModuleIsUsedOnlyWhenLoadedAndComplete) {
  const std::string bin = TestBin();
  ASSERT_FALSE(bin.empty()) << "ORV_TEST_BIN is set by CTest";
  AllocatorCreation::State state;

  {
    ScopedAllocatorName name("orv_test_allocator");
    // Named but not loaded: the default allocator, and the module stays unloaded.
    IAllocator* fallback = AllocatorCreation::Create(state);
    EXPECT_TRUE(state.defaultAllocator);
    EXPECT_NE(dynamic_cast<CDefaultAllocator*>(fallback), nullptr);
    EXPECT_EQ(pl::ModuleFind("orv_test_allocator"), nullptr);
    AllocatorCreation::Destroy(state, fallback);

    pl::Module* module = pl::ModuleLoad((bin + "/liborv_test_allocator.so").c_str());
    ASSERT_NE(module, nullptr) << pl::ModuleLastError();
    auto stats = reinterpret_cast<StatsFunc>(pl::ModuleSymbol(module, "TestAllocatorStats"));
    ASSERT_NE(stats, nullptr);

    IAllocator* replacement = AllocatorCreation::Create(state);
    ASSERT_NE(replacement, nullptr);
    EXPECT_FALSE(state.defaultAllocator);
    EXPECT_EQ(dynamic_cast<CDefaultAllocator*>(replacement), nullptr);
    EXPECT_EQ(replacement->GetRefCounter(), 0u);
    int counts[4];
    stats(counts);
    EXPECT_EQ(counts[0], 1);  // created
    EXPECT_EQ(counts[2], 1);  // AllocatorGetName asked once
    void* block = replacement->Alloc(24, "", 0, "", eAllocType_Untyped);
    ASSERT_NE(block, nullptr);
    replacement->Dealloc(block, "", 0, "", eAllocType_Untyped);
    stats(counts);
    EXPECT_EQ(counts[3], 1);

    AllocatorCreation::Destroy(state, replacement);
    stats(counts);
    EXPECT_EQ(counts[1], 1);  // through AllocatorDestroy

    // The engine's lookups hold no reference: the module goes with its loader's.
    pl::ModuleUnload(module);
    EXPECT_EQ(pl::ModuleFind("orv_test_allocator"), nullptr);
  }

  {
    ScopedAllocatorName name("orv_test_allocator_nodestroy");
    pl::Module* module = pl::ModuleLoad((bin + "/liborv_test_allocator_nodestroy.so").c_str());
    ASSERT_NE(module, nullptr) << pl::ModuleLastError();
    IAllocator* fallback = AllocatorCreation::Create(state);
    EXPECT_TRUE(state.defaultAllocator);
    EXPECT_NE(dynamic_cast<CDefaultAllocator*>(fallback), nullptr);
    int counts[4];
    reinterpret_cast<StatsFunc>(pl::ModuleSymbol(module, "TestAllocatorStats"))(counts);
    EXPECT_EQ(counts[0], 0);
    AllocatorCreation::Destroy(state, fallback);
    pl::ModuleUnload(module);
    EXPECT_EQ(pl::ModuleFind("orv_test_allocator_nodestroy"), nullptr);
  }

  {
    // A name that does not fit the 260-character buffer counts as unset.
    ScopedAllocatorName name(std::string(300, 'x'));
    IAllocator* fallback = AllocatorCreation::Create(state);
    EXPECT_TRUE(state.defaultAllocator);
    AllocatorCreation::Destroy(state, fallback);
  }
}

TEST(Allocator, ObjectHelpersUseObjectBlocks) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  struct Pair {
    Pair(int a, int b) : sum(a + b) {}
    int sum;
  };
  Pair* p = GMemNew<Pair>(gmem, "", 0, "", 2, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sum, 5);
  EXPECT_EQ(recorder.lastType, eAllocType_Object);
  GMemDelete(gmem, p);
  ASSERT_EQ(recorder.releases.size(), 1u);
  EXPECT_EQ(recorder.releases[0].block, p);
  EXPECT_EQ(recorder.releases[0].type, eAllocType_Object);

  recorder.failing = true;
  EXPECT_EQ(GMemNew<Pair>(gmem, "", 0, "", 1, 1), nullptr);
}

// The helpers call the C heap directly only while the default allocator is
// in place; whatever else stands behind Instance() is called through the
// interface, and with nothing there they answer null and release nothing.
TEST(Allocator, HelpersFollowWhateverStandsBehindInstance) {
  void* plain = GMemAlloc(24);
  ASSERT_NE(plain, nullptr);
  GMemFree(plain);
  GMemFree(nullptr);

  {
    orvtest::RecordingAllocator recorder;
    orvtest::ScopedAllocator scope(&recorder);
    void* block = GMemAlloc(24);
    void* aligned = GMemAlignedAlloc(40, 64);
    void* legacy = LegacyCOrvMAlloc(8);
    ASSERT_TRUE(block && aligned && legacy);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(recorder.allocs, 3);
    GMemFree(block);
    GMemAlignedFree(aligned);
    LegacyCOrvFree(legacy);
    GMemFree(nullptr);  // null never reaches the allocator
    ASSERT_EQ(recorder.releases.size(), 3u);
    EXPECT_EQ(recorder.releases[0].block, block);
    EXPECT_EQ(recorder.releases[0].type, eAllocType_Untyped);
    EXPECT_FALSE(recorder.releases[0].aligned);
    EXPECT_EQ(recorder.releases[1].block, aligned);
    EXPECT_TRUE(recorder.releases[1].aligned);
    EXPECT_EQ(recorder.releases[2].block, legacy);
  }

  {
    orvtest::ScopedAllocator gone(nullptr);
    EXPECT_EQ(GMemAlloc(24), nullptr);
    EXPECT_EQ(GMemAlignedAlloc(24, 32), nullptr);
    EXPECT_EQ(LegacyCOrvMAlloc(24), nullptr);
    EXPECT_EQ(LegacyCOrvCAlloc(2, 8), nullptr);
    int local = 0;
    // Through a volatile pointer: g++ cannot follow it to the stack and
    // warn of the heap free on the path this allocator never takes.
    int* volatile block = &local;
    GMemFree(block);  // nothing to give it back to
    LegacyCOrvFree(block);
  }

  // The default allocator is back in place: straight to the heap again.
  void* again = LegacyCOrvCAlloc(4, 4);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<int*>(again)[3], 0);
  LegacyCOrvFree(again);
}

TEST(Allocator, ArrayHeaderHoldsCountThenRawAddress) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  static int destroyed;
  destroyed = 0;
  struct Element {
    int value = 7;
    ~Element() { ++destroyed; }
  };

  Element* first = GMemNewArray<Element>(gmem, 3, 32);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(recorder.lastType, eAllocType_Array);
  const uintptr_t address = reinterpret_cast<uintptr_t>(first);
  EXPECT_EQ(address % 32, 0u);
  uint64_t header[2];
  std::memcpy(header, reinterpret_cast<const char*>(first) - 16, sizeof header);
  EXPECT_EQ(header[0], 3u);
  const uintptr_t raw = static_cast<uintptr_t>(header[1]);
  EXPECT_GE(address, raw + 16);
  EXPECT_LT(address, raw + 16 + 32);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].value, 7);

  GMemDeleteArray(gmem, first);
  EXPECT_EQ(destroyed, 3);
  ASSERT_EQ(recorder.releases.size(), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(recorder.releases[0].block), raw);
  EXPECT_EQ(recorder.releases[0].type, eAllocType_Array);

  // An element count whose byte size does not fit is refused, not wrapped.
  EXPECT_EQ(GMemNewArray<uint64_t>(gmem, SIZE_MAX / 4, 32), nullptr);
}

TEST(Allocator, LockedArrayIsLeftUntouched) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  int* first = GMemNewArray<int>(gmem, 4, 32);
  ASSERT_NE(first, nullptr);
  MemoryLock(first, 16);
  GMemDeleteArray(gmem, first);
  EXPECT_TRUE(recorder.releases.empty());
  MemoryUnlock(first);
  GMemDeleteArray(gmem, first);
  EXPECT_EQ(recorder.releases.size(), 1u);
}

// ---------------------------------------------------------------- C entry points

TEST(CExports, ReallocOfLockedBlockCopiesAndLeavesItAlone) {
  unsigned char image[100];
  for (int i = 0; i < 100; ++i) image[i] = static_cast<unsigned char>(i);
  MemoryLock(image, sizeof image);

  unsigned char* copy = static_cast<unsigned char*>(LegacyCOrvReAlloc(image, 40));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, image);
  EXPECT_EQ(std::memcmp(copy, image, 40), 0);
  EXPECT_EQ(LegacyCOrvReAlloc(image, 0), nullptr);
  LegacyCOrvFree(image);  // ignored: freeing a stack block would abort under ASan
  EXPECT_TRUE(IsMemoryLocked(image));
  EXPECT_EQ(image[99], 99);

  // A larger copy takes only the locked size.
  unsigned char* bigger = static_cast<unsigned char*>(LegacyCOrvReAlloc(image, 200));
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(std::memcmp(bigger, image, 100), 0);

  MemoryUnlock(image);
  LegacyCOrvFree(copy);
  LegacyCOrvFree(bigger);
}

TEST(CExports, ReallocInsideALockedRangeReadsNoFurtherThanItsEnd) {
  struct SilentOwner : IMemoryLockOwner {
    unsigned GetLockedBlockSize(const void*) const override { return kMemoryNotLocked; }
  } owner;
  unsigned char* image = new unsigned char[100];  // a heap block, so reading past it is caught
  for (int i = 0; i < 100; ++i) image[i] = static_cast<unsigned char>(i);
  MemoryLockRange(&owner, image, 100);
  unsigned char* copy = static_cast<unsigned char*>(LegacyCOrvReAlloc(image + 60, 200));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, image + 60, 40), 0);
  LegacyCOrvFree(copy);
  MemoryUnlock(image);
  delete[] image;
}

TEST(CExports, PlainBlocksGoToTheAllocator) {
  int* block = static_cast<int*>(LegacyCOrvCAlloc(4, sizeof(int)));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], 0);
  block = static_cast<int*>(LegacyCOrvReAlloc(block, 64 * sizeof(int)));
  ASSERT_NE(block, nullptr);
  block[63] = 1;
  LegacyCOrvFree(block);
  LegacyCOrvFree(nullptr);
  void* fresh = LegacyCOrvReAlloc(nullptr, 8);
  EXPECT_NE(fresh, nullptr);
  LegacyCOrvFree(fresh);
  void* plain = LegacyCOrvMAlloc(10);
  EXPECT_NE(plain, nullptr);
  LegacyCOrvFree(plain);
}

// ---------------------------------------------------------------- locked memory

namespace {

// Holder of a locked range: the sizes of the blocks inside it.
struct RangeOwner : IMemoryLockOwner {
  unsigned GetLockedBlockSize(const void* address) const override {
    auto it = sizes.find(address);
    return it == sizes.end() ? kMemoryNotLocked : it->second;
  }
  std::map<const void*, unsigned> sizes;
};

}  // namespace

TEST(MemoryLock, NothingLockedAnswersNotLocked) {
  char probe[8] = {};
  EXPECT_FALSE(IsMemoryLocked(probe));
  EXPECT_FALSE(IsMemoryLocked(nullptr));
  EXPECT_EQ(GetMemoryLockedSize(probe), kMemoryNotLocked);
  EXPECT_EQ(GetMemoryLockedSize(nullptr), kMemoryNotLocked);
}

TEST(MemoryLock, BlocksCountByTheirStartAddressOnly) {
  char block[64] = {};
  MemoryLock(block, 64);
  EXPECT_TRUE(IsMemoryLocked(block));
  EXPECT_EQ(GetMemoryLockedSize(block), 64u);
  EXPECT_FALSE(IsMemoryLocked(block + 4));
  EXPECT_EQ(GetMemoryLockedSize(block + 4), kMemoryNotLocked);

  MemoryLock(block, 32);  // a second lock keeps the first size
  EXPECT_EQ(GetMemoryLockedSize(block), 64u);
  // The count that lets IsMemoryLocked answer without the registry follows
  // the entries, duplicates not counted, back to zero.
  EXPECT_EQ(g_memoryLockEntries.load(), 1u);
  MemoryUnlock(block);
  EXPECT_FALSE(IsMemoryLocked(block));
  MemoryUnlock(block);
  EXPECT_EQ(g_memoryLockEntries.load(), 0u);
}

TEST(MemoryLock, RangesCoverEveryAddressAndAskTheirOwnerForSizes) {
  static char image[1100];
  char* const R = image;
  RangeOwner owner;
  owner.sizes[R + 100] = 40;
  MemoryLockRange(&owner, R, 1000);
  MemoryLock(R + 200, 77);  // a block inside the range: the range decides its size

  EXPECT_TRUE(IsMemoryLocked(R));
  EXPECT_TRUE(IsMemoryLocked(R + 500));
  EXPECT_TRUE(IsMemoryLocked(R + 999));
  EXPECT_FALSE(IsMemoryLocked(R + 1000));
  EXPECT_EQ(GetMemoryLockedSize(R + 100), 40u);
  EXPECT_EQ(GetMemoryLockedSize(R + 200), kMemoryNotLocked);
  EXPECT_EQ(GetMemoryLockedSize(R + 101), kMemoryNotLocked);

  MemoryUnlock(R + 500);  // inside, not a start: nothing happens
  EXPECT_TRUE(IsMemoryLocked(R + 500));

  // The array form removes blocks only, skipping nulls.
  const void* starts[] = {nullptr, R + 200, R};
  MemoryUnlock(starts, 3);
  EXPECT_TRUE(IsMemoryLocked(R + 500));
  MemoryUnlock(R);  // the range goes
  EXPECT_FALSE(IsMemoryLocked(R + 500));
  EXPECT_FALSE(IsMemoryLocked(R + 200));
  EXPECT_FALSE(IsMemoryLocked(R));

  MemoryUnlock(nullptr, 5);
  MemoryUnlock(starts, 0);
}

// ---------------------------------------------------------------- byte order

TEST(EndianSwap, FormatsFromTheTable) {
  unsigned char values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const unsigned char swapped[12] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9};
  EXPECT_EQ(GEndianSwap(values, nullptr, "i", 3, nullptr), values + 12);
  EXPECT_EQ(std::memcmp(values, swapped, 12), 0);

  unsigned char mixed[9] = {0x01, 0x02, 0x03, 0x04, 0xAA, 0x10, 0x20, 0x30, 0x40};
  const unsigned char mixedSwapped[9] = {0x02, 0x01, 0x04, 0x03, 0xAA, 0x40, 0x30, 0x20, 0x10};
  EXPECT_EQ(GEndianSwap(mixed, nullptr, "2s c f", 1, nullptr), mixed + 9);
  EXPECT_EQ(std::memcmp(mixed, mixedSwapped, 9), 0);

  unsigned char groups[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const unsigned char groupsSwapped[9] = {2, 1, 3, 5, 4, 6, 8, 7, 9};
  const char* end = nullptr;
  const char* format = "3(s c)";
  EXPECT_EQ(GEndianSwap(groups, nullptr, format, 1, &end), groups + 9);
  EXPECT_EQ(std::memcmp(groups, groupsSwapped, 9), 0);
  EXPECT_EQ(end, format);

  unsigned char wide[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const unsigned char wideSwapped[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(GEndianSwap(wide, nullptr, "d", 1, nullptr), wide + 8);
  EXPECT_EQ(std::memcmp(wide, wideSwapped, 8), 0);

  unsigned char untouched[4] = {1, 2, 3, 4};
  const char* single = "i";
  EXPECT_EQ(GEndianSwap(untouched, nullptr, single, 0, &end), untouched);
  EXPECT_EQ(end, single);
  EXPECT_EQ(untouched[0], 1);
}

TEST(EndianSwap, GroupEndAndEmptyGroups) {
  // Called on a group's text, the format end is just past its ")".
  unsigned char data[6] = {1, 2, 3, 4, 5, 6};
  const char* text = "s)i";
  const char* end = nullptr;
  EXPECT_EQ(GEndianSwap(data, nullptr, text, 2, &end), data + 4);
  EXPECT_EQ(end, text + 2);
  const unsigned char expected[6] = {2, 1, 4, 3, 5, 6};
  EXPECT_EQ(std::memcmp(data, expected, 6), 0);

  // A group applied no times is stepped over; one left open runs to the end.
  unsigned char more[4] = {1, 2, 3, 4};
  EXPECT_EQ(GEndianSwap(more, nullptr, "0(i)s", 1, nullptr), more + 2);
  EXPECT_EQ(more[0], 2);
  unsigned char open[4] = {1, 2, 3, 4};
  EXPECT_EQ(GEndianSwap(open, nullptr, "2(s", 1, nullptr), open + 4);
  EXPECT_EQ(open[3], 3);
}
