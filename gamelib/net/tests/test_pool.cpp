/*
 * Exercises the network memory pool from the raw allocator up to the containers and shared
 * pointers built on it. Tests of Tlsf itself run on a LocalPool, whose size is exact and which
 * nobody else uses, while the rest share the global pool behind NetMalloc and put it back in place
 * if they destroy it. Leaks are found by comparing the used size before and after, and damage to
 * the block structure by Tlsf::Check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetSTLAllocator.h"
#include "gamelib/net/transport/NetSharedPtr.h"
#include "gamelib/net/transport/NetTlsf.h"

namespace NET {
namespace {

// A pool of its own for the allocator tests, independent of the global one.
struct LocalPool {
  // Words of 64 bits give the pool 8-byte alignment, and the extra word covers a size that is no
  // multiple of 8: 3300 / 8 + 1 is 413 words, or 3304 bytes. The vector owns the memory, so blocks
  // still allocated vanish with it.
  explicit LocalPool(size_t size) : memory(size / 8 + 1) { ok = Tlsf::Init(memory.data(), size); }
  void* pool() { return memory.data(); }
  std::vector<uint64_t> memory;
  bool ok = false;
};

TEST(NetPool, GlobalPoolLifecycle) {
  // Whatever other tests did, start from no pool.
  NetMemoryManager::DestroyMemoryPool();
  EXPECT_FALSE(NetMemoryManager::IsInitialized());
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), 0u);
  EXPECT_EQ(NetMalloc(16), nullptr);

  EXPECT_FALSE(NetMemoryManager::InitMemoryPool(3000));  // below the minimum
  EXPECT_FALSE(NetMemoryManager::IsInitialized());

  ASSERT_TRUE(NetMemoryManager::InitMemoryPool(65536));
  void* first = NetMemoryManager::s_netMemoryPool;
  EXPECT_FALSE(NetMemoryManager::InitMemoryPool(65536));  // a second pool is refused
  EXPECT_EQ(NetMemoryManager::s_netMemoryPool, first);

  // An empty pool may already count its own overhead as used, so the checks below compare against
  // this base and not against zero.
  const size_t base = NetMemoryManager::GetUsedSize();
  void* p = NetMalloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), base + 16);  // 8 bytes and an 8-byte header
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  NetFree(p);
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), base);

  EXPECT_EQ(NetMalloc(0), nullptr);
  EXPECT_EQ(NetCalloc(0, 4), nullptr);
  EXPECT_EQ(NetCalloc(4, 0), nullptr);
  uint8_t* z = static_cast<uint8_t*>(NetCalloc(10, 10));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(z[i], 0);
  NetFree(z);
  NetFree(nullptr);

  // The pool is process-wide, so a usable one has to exist again before other tests run.
  NetMemoryManager::DestroyMemoryPool();
  test::EnsurePool();
}

TEST(NetPool, MinimumAndFirstBlock) {
  LocalPool tooSmall(3300);
  EXPECT_FALSE(tooSmall.ok);
  LocalPool small(3308);
  ASSERT_TRUE(small.ok);
  EXPECT_TRUE(Tlsf::Check(small.pool()));
  // The pool's overhead is everything but its first free block.
  EXPECT_EQ(Tlsf::UsedSize(small.pool()) + Tlsf::LargestFree(small.pool()), 3304u);
  // Takes the whole free block, after which even 8 bytes must be refused.
  void* p = Tlsf::Malloc(small.pool(), Tlsf::LargestFree(small.pool()));
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(Tlsf::Malloc(small.pool(), 8), nullptr);
  Tlsf::Free(small.pool(), p);
  EXPECT_TRUE(Tlsf::Check(small.pool()));
}

TEST(NetPool, FreeMergesNeighbours) {
  LocalPool lp(1 << 16);
  ASSERT_TRUE(lp.ok);
  void* pool = lp.pool();
  void* a = Tlsf::Malloc(pool, 64);
  void* b = Tlsf::Malloc(pool, 64);
  // Keeps the space freed from a and b apart from the large free block behind it. Without it, the
  // request for 136 bytes below would fit even if a and b had not merged.
  void* guard = Tlsf::Malloc(pool, 64);
  ASSERT_TRUE(a && b && guard);
  const size_t used = Tlsf::UsedSize(pool);
  Tlsf::Free(pool, a);
  Tlsf::Free(pool, b);
  EXPECT_EQ(Tlsf::UsedSize(pool), used - 2 * (64 + 8));
  EXPECT_TRUE(Tlsf::Check(pool));
  // The merged block serves their combined size plus the freed header.
  void* c = Tlsf::Malloc(pool, 64 + 64 + 8);
  EXPECT_EQ(c, a);
  // Freeing the middle of three used blocks, then its neighbours, merges all.
  Tlsf::Free(pool, c);
  Tlsf::Free(pool, guard);
  EXPECT_TRUE(Tlsf::Check(pool));
  // The sum reaches the full 65536 bytes only if a single free block is left; with two, the
  // largest would miss the other's share.
  EXPECT_EQ(Tlsf::UsedSize(pool) + Tlsf::LargestFree(pool), size_t(1) << 16);
}

TEST(NetPool, ReallocKeepsContents) {
  LocalPool lp(1 << 16);
  ASSERT_TRUE(lp.ok);
  void* pool = lp.pool();
  uint8_t* p = static_cast<uint8_t*>(Tlsf::Malloc(pool, 40));
  for (int i = 0; i < 40; ++i) p[i] = static_cast<uint8_t>(i);
  // Grows in place while the following block is free.
  uint8_t* q = static_cast<uint8_t*>(Tlsf::Realloc(pool, p, 400));
  EXPECT_EQ(q, p);
  // Takes its 8 bytes from the free space right behind q, which blocks further growth in place.
  void* blocker = Tlsf::Malloc(pool, 8);
  // Must move once the neighbour is used.
  uint8_t* r = static_cast<uint8_t*>(Tlsf::Realloc(pool, q, 4000));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, q);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(r[i], i);
  // Shrinks in place.
  EXPECT_EQ(Tlsf::Realloc(pool, r, 16), r);
  EXPECT_EQ(Tlsf::BlockSize(pool, r), 16u);
  EXPECT_TRUE(Tlsf::Check(pool));
  EXPECT_EQ(Tlsf::Realloc(pool, r, 0), nullptr);
  Tlsf::Free(pool, blocker);
  EXPECT_EQ(Tlsf::Realloc(pool, nullptr, 0), nullptr);
  EXPECT_TRUE(Tlsf::Check(pool));
}

TEST(NetPool, RandomWorkloadStaysConsistent) {
  LocalPool lp(1 << 18);
  ASSERT_TRUE(lp.ok);
  void* pool = lp.pool();
  const size_t empty = Tlsf::UsedSize(pool);
  std::vector<std::pair<uint8_t*, size_t>> live;
  // A fixed seed makes each run repeat the same sequence. The generator drops its low 8 bits
  // because they repeat after short periods.
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int step = 0; step < 4000; ++step) {
    // Two of three draws allocate and one frees, so the pool tends to fill up. A failed allocation
    // is expected then and merely skips the step.
    const uint32_t op = rnd() % 3;
    if (op < 2 || live.empty()) {
      const size_t n = 1 + rnd() % (rnd() % 8 == 0 ? 5000 : 200);
      uint8_t* p = static_cast<uint8_t*>(Tlsf::Malloc(pool, n));
      if (!p) continue;
      // Each block is filled with the low byte of its size, 44 for 300 bytes, so a block that
      // overlaps another is noticed when it is checked before its release.
      std::memset(p, static_cast<int>(n & 0xFF), n);
      live.push_back({p, n});
    } else {
      const size_t i = rnd() % live.size();
      const auto [p, n] = live[i];
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(p[k], static_cast<uint8_t>(n & 0xFF));
      Tlsf::Free(pool, p);
      // Moves the last entry into the gap, since order does not matter here. p and n are copies
      // and are not affected.
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 500 == 0) {
      ASSERT_TRUE(Tlsf::Check(pool));
    }
  }
  for (auto [p, n] : live) Tlsf::Free(pool, p);
  EXPECT_TRUE(Tlsf::Check(pool));
  EXPECT_EQ(Tlsf::UsedSize(pool), empty);
}

TEST(NetPool, ContainersAndExhaustion) {
  test::EnsurePool();
  const size_t before = NetMemoryManager::GetUsedSize();
  {
    NetVector<int> v;
    for (int i = 0; i < 1000; ++i) v.push_back(i);
    EXPECT_GT(NetMemoryManager::GetUsedSize(), before);
    // The reserve asks for more bytes than the pool has. The vector must keep its 1000 elements
    // when it throws.
    EXPECT_THROW(v.reserve(NetMemoryManager::DEFAULT_POOL_SIZE), std::bad_alloc);
    EXPECT_EQ(v.size(), 1000u);
    EXPECT_EQ(v[999], 999);
  }
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), before);
  EXPECT_EQ(NetMalloc(NetMemoryManager::DEFAULT_POOL_SIZE), nullptr);
}

// Live counts the objects in existence, so a missing or a doubled destructor call shows up as a
// wrong number. The destructor is virtual because a Derived is destroyed through a pointer to its
// base.
struct Counted {
  static int& Live() {
    static int n = 0;
    return n;
  }
  Counted() { ++Live(); }
  virtual ~Counted() { --Live(); }
};
struct Derived : Counted {
  int payload[8] = {};
};

TEST(NetPool, SharedPtrDestroysOnce) {
  test::EnsurePool();
  const size_t before = NetMemoryManager::GetUsedSize();
  {
    NetSharedPtr<Counted> a(NetNew<Derived>());
    EXPECT_EQ(Counted::Live(), 1);
    NetSharedPtr<Counted> b = a;
    NetSharedPtr<Counted> c;
    c = b;
    // Three owners share the object. Resetting a and overwriting b leave c alone, and the object
    // goes when c leaves the scope.
    EXPECT_EQ(a.UseCount(), 3);
    a.Reset();
    b = NetSharedPtr<Counted>();
    EXPECT_EQ(Counted::Live(), 1);
    EXPECT_EQ(c.UseCount(), 1);
  }
  EXPECT_EQ(Counted::Live(), 0);
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), before);
}

}  // namespace
}  // namespace NET
