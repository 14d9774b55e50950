// Named-object manager: references per listing, removal and destruction order.
#include <gtest/gtest.h>

#include <vector>

#include "orv/Manager.h"
#include "orv/Memory.h"

using namespace ORV;

namespace {

// Ids in the order their destructors ran. It is shared by all the tests, so each one clears it
// first.
std::vector<int> g_destroyed;

struct Item : Object {
  explicit Item(int i) : id(i) {}
  ~Item() override { g_destroyed.push_back(id); }
  int id;
};

// The new object starts with one reference, which belongs to the caller and has to be released
// separately from any listing.
Item* NewItem(int id) { return GMemNew<Item>(gmem, "", 0, "", id); }

// Gives the tests access to the capacity of the list and forwards copying to TManager.
struct ItemManager : TManager<Item> {
  ItemManager() = default;
  ItemManager(const ItemManager& other) : TManager<Item>(other) {}
  ItemManager& operator=(const ItemManager& other) {
    TManager<Item>::operator=(other);
    return *this;
  }
  unsigned Capacity() const { return m_objects.capacity(); }
};

}  // namespace

TEST(Manager, DuplicatesHoldOneReferencePerListing) {
  g_destroyed.clear();
  Item* a = NewItem(1);
  {
    ItemManager m;
    m.Add(a);
    m.Add(a);
    EXPECT_EQ(m.GetSize(), 2u);
    // One reference for the caller and one for each of the two listings.
    EXPECT_EQ(a->GetRefCounter(), 3);
    m.Remove(a);
    EXPECT_EQ(m.GetSize(), 1u);
    EXPECT_EQ(a->GetRefCounter(), 2);
    EXPECT_TRUE(m.Contains(a));
  }
  // The manager released its remaining listing when it went out of scope, which leaves only the
  // caller's reference.
  EXPECT_EQ(a->GetRefCounter(), 1);
  EXPECT_TRUE(g_destroyed.empty());
  a->Release();
  EXPECT_EQ(g_destroyed, std::vector<int>{1});
}

TEST(Manager, RemoveIfContainedOfAnUnlistedObjectChangesNothing) {
  g_destroyed.clear();
  Item* listed = NewItem(1);
  Item* other = NewItem(2);
  ItemManager m;
  m.Add(listed);
  EXPECT_FALSE(m.RemoveIfContained(other));
  EXPECT_EQ(m.GetSize(), 1u);
  EXPECT_EQ(listed->GetRefCounter(), 2);
  EXPECT_EQ(other->GetRefCounter(), 1);
  listed->Release();
  other->Release();
  // Only other is gone: it was never listed, while the manager still holds a reference to the
  // first item.
  EXPECT_EQ(g_destroyed, std::vector<int>{2});
}

TEST(Manager, DestroyingReleasesInListOrderAndRemovalKeepsOrder) {
  g_destroyed.clear();
  {
    ItemManager m;
    Item* items[4];
    for (int i = 0; i < 4; ++i) {
      items[i] = NewItem(i);
      m.Add(items[i]);
      items[i]->Release();  // the manager holds the only reference
    }
    m.SwapElem(0, 3);                    // 3 1 2 0
    EXPECT_TRUE(m.RemoveIfContained(items[1]));  // 3 2 0
    EXPECT_EQ(g_destroyed, std::vector<int>{1});
    m.RemoveByIndex(1);                  // 3 0
    EXPECT_EQ(m.GetAt(0)->id, 3);
    EXPECT_EQ(m.GetAt(1)->id, 0);
  }
  // Items 1 and 2 died when they were removed; the manager then released the rest in list order, 3
  // before 0, not in order of creation.
  EXPECT_EQ(g_destroyed, (std::vector<int>{1, 2, 3, 0}));
}

TEST(Manager, RemoveAllKeepsCapacityAndCopiesTakeReferences) {
  g_destroyed.clear();
  ItemManager m;
  m.Reserve(8);
  Item* a = NewItem(7);
  m.Add(a);
  ItemManager copy(m);
  EXPECT_EQ(a->GetRefCounter(), 3);
  // A copy gets room for the one item it holds, not the 8 places reserved in its source.
  EXPECT_EQ(copy.Capacity(), 1u);
  m.RemoveAll();
  EXPECT_EQ(m.GetSize(), 0u);
  EXPECT_EQ(m.Capacity(), 8u);
  m.Add(a);
  EXPECT_EQ(m.Capacity(), 8u);
  m = copy;  // releases its own listing, takes the copy's
  EXPECT_EQ(a->GetRefCounter(), 3);
  m = m;
  // Assigning a manager to itself must leave its listing and the reference count as they were.
  EXPECT_EQ(a->GetRefCounter(), 3);
  a->Release();
}
