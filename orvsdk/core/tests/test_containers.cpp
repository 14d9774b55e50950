// The growable array and the sorted arrays built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string_view>

#include "orv/GrowableArray.h"
#include "orv/MemoryLock.h"
#include "orv/SortedArray.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

namespace {

// Points a freshly constructed array at a buffer the way a loaded memory
// image does (fields written after construction, as the image loader does).
template <class Array, class T>
Array* ArrayOverImage(void* storage, T* buffer, unsigned size, unsigned capacity) {
  // The storage must be aligned for Array and large enough for it. Since the array is built with
  // placement new, the caller has to run its destructor explicitly.
  Array* array = ::new (storage) Array(*reinterpret_cast<GArchive*>(storage));
  // Mirrors the member order of the array: size, capacity, buffer. If that layout changes, this
  // struct must change too, or the copy below writes the wrong fields.
  struct Fields {
    unsigned size;
    unsigned capacity;
    T* buffer;
  } fields{size, capacity, buffer};
  std::memcpy(storage, &fields, sizeof fields);
  return array;
}

// An element type with a life of its own: counts constructions and
// destructions. (Elements move bitwise, so it holds no pointer into itself.)
struct Tracked {
  // Raised by each constructor, the copy constructor included, and lowered by the destructor;
  // assignment leaves it alone. It therefore equals the number of elements alive once temporaries
  // are gone.
  static int live;
  Tracked() : text("default") { ++live; }
  Tracked(const char* t) : text(t) { ++live; }
  Tracked(const Tracked& o) : text(o.text) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
  // Refers to string literals in these tests, so the text outlives the elements and stays valid
  // when an element is moved bitwise.
  std::string_view text;
};
int Tracked::live = 0;

}  // namespace

// The first push onto an empty array reserves 16, and the 17th element doubles that to 32. A
// capacity set by reserve is kept exactly and doubled from there, so 10 becomes 20.
TEST(GrowableArray, PushGrowsTo16ThenDoubles) {
  CGrowableArray<int> a;
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.begin(), nullptr);
  a.push_back(1);
  EXPECT_EQ(a.capacity(), 16u);
  for (int i = 2; i <= 16; ++i) a.push_back(i);
  EXPECT_EQ(a.capacity(), 16u);
  a.push_back(17);
  EXPECT_EQ(a.capacity(), 32u);
  for (unsigned i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], static_cast<int>(i + 1));

  CGrowableArray<int> b;
  b.reserve(10);
  EXPECT_EQ(b.capacity(), 10u);
  for (int i = 0; i < 10; ++i) b.push_back(i);
  EXPECT_EQ(b.capacity(), 10u);
  b.push_back(10);
  EXPECT_EQ(b.capacity(), 20u);
}

TEST(GrowableArray, CountedInsertReservesTwiceTheSizeOrWhatItNeeds) {
  // The expected capacity is the larger of twice the old size and the new size: 3+5 needs 8, more
  // than 6; 6+1 needs 7, so 12 is taken; 0+3 gives 3.
  struct Case {
    unsigned size, capacity, count, expected;
  } cases[] = {{3, 4, 5, 8}, {6, 6, 1, 12}, {0, 0, 3, 3}};
  for (const Case& c : cases) {
    CGrowableArray<int> a;
    a.reserve(c.capacity);
    for (unsigned i = 0; i < c.size; ++i) a.push_back(static_cast<int>(i));
    ASSERT_TRUE(a.insert(a.begin(), c.count, -1));
    EXPECT_EQ(a.capacity(), c.expected) << c.size << "+" << c.count;
    EXPECT_EQ(a.size(), c.size + c.count);
  }
  CGrowableArray<int> a;
  for (int i = 0; i < 4; ++i) a.push_back(i);
  a.insert(a.begin() + 1, 2, 9);
  const int expected[] = {0, 9, 9, 1, 2, 3};
  ASSERT_EQ(a.size(), 6u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]);
}

TEST(GrowableArray, EditingKeepsOrderAndElementLifetimes) {
  Tracked::live = 0;
  {
    CGrowableArray<Tracked> a;
    a.push_back("b");
    a.push_back("d");
    a.insert(a.begin(), Tracked("a"));
    a.insert(a.begin() + 2, Tracked("c"));
    // The steps build a,b,d, then a,b,c,d, and finally a,x,x,b,c,d. The live count of 6 below
    // shows that the temporaries passed in were destroyed and no extra copy was left behind.
    a.insert(a.begin() + 1, 2, Tracked("x"));
    ASSERT_EQ(a.size(), 6u);
    const char* order[] = {"a", "x", "x", "b", "c", "d"};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(a[i].text, order[i]);
    EXPECT_EQ(Tracked::live, 6);

    // The end of the range is exclusive, so this removes the two x entries at 1 and 2.
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1].text, "b");
    // An empty range removes nothing and returns the position it was given.
    EXPECT_EQ(a.erase(a.begin() + 2, a.begin() + 2), a.begin() + 2);
    a.erase(a.begin());
    EXPECT_EQ(a[0].text, "b");
    EXPECT_EQ(Tracked::live, 3);

    // Pushing an element of the array itself while it must grow.
    CGrowableArray<Tracked> b;
    for (int i = 0; i < 16; ++i) b.push_back("same");
    // The argument refers into the full buffer that this push replaces, so its value has to be
    // secured before the old storage goes away.
    b.push_back(b[0]);
    EXPECT_EQ(b.back().text, "same");

    CGrowableArray<Tracked> c(a);
    // A copy reserves only for the elements it holds, not for the capacity of its source.
    EXPECT_EQ(c.capacity(), 3u);
    // Assignment empties its target first, so assigning an array to itself must be recognised or
    // the elements would be lost.
    c = c;
    EXPECT_EQ(c.size(), 3u);
    c.resize(5);
    EXPECT_EQ(c[4].text, "default");
    c.resize(1);
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.capacity(), 5u);  // exactly what resize asked for
    c.clear();
    EXPECT_EQ(c.capacity(), 5u);
  }
  // Growth and shifting move elements without running constructors or destructors, so a missed or
  // doubled destruction would leave this count off zero.
  EXPECT_EQ(Tracked::live, 0);
}

TEST(GrowableArray, MinimizeCapacityAndSwap) {
  CGrowableArray<int> a;
  a.push_back(1);
  a.pop_back();
  EXPECT_EQ(a.capacity(), 16u);
  // With no elements left the buffer is given up altogether, which returns the array to its
  // initial state with a null begin().
  a.MinimizeCapacity();
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.begin(), nullptr);

  CGrowableArray<int> b(3, 7);
  EXPECT_EQ(b.capacity(), 3u);
  b.reserve(30);
  b.MinimizeCapacity();
  EXPECT_EQ(b.capacity(), 3u);
  a.swap(b);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a[2], 7);
  EXPECT_EQ(b.size(), 0u);
}

TEST(GrowableArray, LockedBufferIsCopiedOutOnGrowthAndNeverReleased) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  int image[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // The image lives on the stack, so handing it to the allocator would be an error; the lock is
  // what tells the array not to release it.
  MemoryLock(image, sizeof image);
  {
    alignas(CGrowableArray<int>) unsigned char storage[sizeof(CGrowableArray<int>)];
    auto* a = ArrayOverImage<CGrowableArray<int>>(storage, image, 8, 8);
    a->clear();
    a->~CGrowableArray<int>();
    EXPECT_TRUE(recorder.releases.empty());
  }
  {
    alignas(CGrowableArray<int>) unsigned char storage[sizeof(CGrowableArray<int>)];
    auto* a = ArrayOverImage<CGrowableArray<int>>(storage, image, 8, 8);
    // The array is full at 8, so this push has to grow to 16. The elements are copied to a new
    // block and the image stays as it was.
    a->push_back(8);
    EXPECT_NE(a->begin(), image);
    EXPECT_EQ(a->capacity(), 16u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ((*a)[i], i);
    EXPECT_TRUE(recorder.releases.empty());  // the image is not given back
    void* owned = a->begin();
    a->~CGrowableArray<int>();
    ASSERT_EQ(recorder.releases.size(), 1u);  // the copy is
    EXPECT_EQ(recorder.releases[0].block, owned);
    EXPECT_EQ(recorder.releases[0].type, eAllocType_Container);
  }
  // A smaller copy (minimising a locked buffer) takes only what fits.
  {
    alignas(CGrowableArray<int>) unsigned char storage[sizeof(CGrowableArray<int>)];
    auto* a = ArrayOverImage<CGrowableArray<int>>(storage, image, 2, 8);
    // The new block has room for 2 ints while the locked buffer holds 8, so the copy must be
    // limited by the new size and not by the locked extent.
    a->MinimizeCapacity();
    EXPECT_NE(a->begin(), image);
    EXPECT_EQ(a->capacity(), 2u);
    EXPECT_EQ((*a)[1], 1);
    a->~CGrowableArray<int>();
  }
  MemoryUnlock(image);
  EXPECT_EQ(image[7], 7);
}

// A buffer inside a locked range whose owner does not list it: growing
// copies no further than the end of the locked memory.
TEST(GrowableArray, GrowthOutOfARangeStopsAtItsEnd) {
  struct SilentOwner : IMemoryLockOwner {
    // Gives no size for any block, so the amount that may be copied has to come from the end of
    // the locked range.
    unsigned GetLockedBlockSize(const void*) const override { return kMemoryNotLocked; }
  } owner;
  int* image = new int[16];  // a heap block, so reading past it is caught
  for (int i = 0; i < 16; ++i) image[i] = i;
  MemoryLockRange(&owner, image, 16 * sizeof(int));
  {
    alignas(CGrowableArray<int>) unsigned char storage[sizeof(CGrowableArray<int>)];
    // Covers the second half of the image: 8 ints remain up to the end of the range, although the
    // grown buffer has room for 16.
    auto* a = ArrayOverImage<CGrowableArray<int>>(storage, image + 8, 8, 8);
    ASSERT_TRUE(a->push_back(16));  // grows to 16 ints, 8 of them past the image
    EXPECT_EQ(a->capacity(), 16u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ((*a)[i], 8 + i);
    EXPECT_EQ((*a)[8], 16);
    a->~CGrowableArray<int>();
  }
  // The extent runs from the given address to the end of the range, here 32 bytes with 4-byte
  // ints. The end itself lies outside, so it yields 0.
  EXPECT_EQ(GetMemoryLockedExtent(image + 8), 8 * sizeof(int));
  EXPECT_EQ(GetMemoryLockedExtent(image + 16), 0u);
  // Unlocked before the delete, so that no lock entry is left pointing at freed memory.
  MemoryUnlock(image);
  delete[] image;
}

TEST(GrowableArray, FailedGrowthLeavesTheArrayAsItWas) {
  orvtest::RecordingAllocator recorder;
  orvtest::ScopedAllocator scope(&recorder);
  CGrowableArray<int> a;
  for (int i = 0; i < 16; ++i) a.push_back(i);
  // The array is full at 16 from here on, so each of the calls below needs new storage and must
  // report failure: null from the single insert, false from the others.
  recorder.failing = true;
  EXPECT_FALSE(a.push_back(16));
  EXPECT_EQ(a.insert(a.begin(), -1), nullptr);
  EXPECT_FALSE(a.insert(a.begin(), 3, -1));
  EXPECT_FALSE(a.reserve(100));
  EXPECT_FALSE(a.resize(40));
  // Comes last because it does change the array: the elements are gone even though the growth
  // fails, while the old buffer of 16 stays.
  EXPECT_FALSE(a.assign(40, 1));  // assignment empties first
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.capacity(), 16u);
  CGrowableArray<int> b;
  EXPECT_FALSE(b.push_back(1));
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.begin(), nullptr);
  recorder.failing = false;
}

TEST(GrowableArray, OwnAllocatorIsUsedDirectlyAndNeverCopied) {
  orvtest::RecordingAllocator own;
  CGrowableArrayWithAllocator<unsigned char> block;
  // Set before the first resize, so the buffer comes from this allocator and is later returned to
  // it. The allocator is declared first and so outlives the array.
  block.SetAllocator(&own);
  block.resize(10);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block.begin()) % 256, 0u);
  // Even the first allocation goes through the allocator's reallocation call, which is why the
  // count is already 1.
  EXPECT_EQ(own.reallocs, 1);
  CGrowableArrayWithAllocator<unsigned char> copy(block);
  // The copy takes the contents but not the allocator, so its own buffer does not show up in the
  // releases counted below.
  EXPECT_EQ(copy.GetAllocator(), nullptr);
  EXPECT_EQ(copy.size(), 10u);
  block.clear();
  // clear keeps the buffer; minimising the empty array is what releases it, giving the single
  // release checked next.
  block.MinimizeCapacity();
  EXPECT_EQ(own.releases.size(), 1u);
}

// ---------------------------------------------------------------- sorted arrays

TEST(SortedArray, SetKeepsUniqueSortedElements) {
  SetArray<unsigned> set;
  EXPECT_TRUE(set.insert(5).second);
  EXPECT_TRUE(set.insert(1).second);
  EXPECT_TRUE(set.insert(3).second);
  // Inserting a key that is present adds nothing; the result holds the position of the existing
  // element and false.
  auto again = set.insert(3);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, 3u);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0], 1u);
  EXPECT_EQ(set[1], 3u);
  EXPECT_EQ(set[2], 5u);
  EXPECT_EQ(set.find(4u), set.end());
  // lower_bound gives the first element not less than the key, so 4 leads to 5, and a key above
  // the largest element leads to end().
  EXPECT_EQ(*set.lower_bound(4u), 5u);
  EXPECT_EQ(set.lower_bound(6u), set.end());
  EXPECT_EQ(set.find(1u), set.begin());
}

TEST(SortedArray, MapReplacesValuesAndAddsZeroEntries) {
  // Addresses within one array have a defined order, so the sorted positions of the keys can be
  // checked.
  char blocks[3];
  const void* A = blocks + 1;
  MapArray<const void*, unsigned> map;
  EXPECT_TRUE(map.insert({A, 10}).second);
  // Unlike std::map, insert overwrites the value of an existing key, here 10 with 20, and still
  // answers false because no entry was added.
  auto second = map.insert({A, 20});
  EXPECT_FALSE(second.second);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second, 20u);

  // Looking up a missing key with [] adds it with the value zero, in sorted position whatever the
  // order of the calls.
  EXPECT_EQ(map[blocks + 2], 0u);
  EXPECT_EQ(map[blocks + 0], 0u);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.begin()[0].first, blocks + 0);
  EXPECT_EQ(map.begin()[1].first, A);
  EXPECT_EQ(map.begin()[2].first, blocks + 2);
  map[A] = 5;
  EXPECT_EQ(map.find(A)->second, 5u);

  // A hint only helps when it already holds the key.
  auto* hinted = map.insert(map.find(A), {A, 6});
  EXPECT_EQ(hinted, map.find(A));
  EXPECT_EQ(hinted->second, 6u);
  char other;
  // The hint is for another key, so the entry goes where the sort order puts it. How &other
  // compares with the addresses in blocks is not known, so only find and the size are checked.
  auto* placed = map.insert(map.begin(), {&other, 1});
  EXPECT_EQ(placed, map.find(&other));
  EXPECT_EQ(map.size(), 4u);
}
