// Pooled lists, IObject listeners and their fixed pools, the intrusive
// list, variants and the delete functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "libs/genericlib/CKD_BiList.h"
#include "libs/genericlib/CVariantMng.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/FindNamedEntry.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/IObject.h"
#include "libs/genericlib/ModulePools.h"
#include "libs/genericlib/PerformanceTimer.h"
#include "orv/MemoryLock.h"

namespace {

using namespace GenericLib;

// ---------------------------------------------------------------- pooled lists

class PooledListTest : public ::testing::Test {
 protected:
  // Two list records and three nodes, few enough for a test to use up either kind on its own.
  void SetUp() override { ASSERT_TRUE(pool.Create(2, 3)); }
  void TearDown() override { pool.Destroy(); }

  // Begin and Next move the list's own cursor, and this walk leaves it past the last item. A test
  // that cares about Current has to check it before calling this.
  std::vector<int> Items(SKD_PooledList<int>* list) {
    std::vector<int> out;
    for (int* p = list->Begin(); p; p = list->Next()) out.push_back(*p);
    return out;
  }

  SKD_ListPool<int> pool{};
};

// Records and nodes run out separately. The third list is refused for want of a record, and the
// fourth value for want of a node, since a holds two nodes and b one.
TEST_F(PooledListTest, RecordsAndNodesComeFromTheFixedArrays) {
  SKD_PooledList<int>* a = AllocPooledList(&pool);
  SKD_PooledList<int>* b = AllocPooledList(&pool);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(&pool.m_paLists[0], a);  // lowest index first
  EXPECT_EQ(nullptr, AllocPooledList(&pool));
  EXPECT_TRUE(a->PushBack(1) && a->PushBack(2) && b->PushBack(3));
  EXPECT_EQ(nullptr, b->PushBack(4));  // no free node
  EXPECT_EQ((std::vector<int>{1, 2}), Items(a));
  EXPECT_TRUE(FreePooledList(&pool, a));
  // Freeing a gives back its nodes 1 and 2 along with the record, while b keeps its own.
  EXPECT_EQ(2u, pool.FreeNodeCount());
  EXPECT_FALSE(FreePooledList(&pool, a));  // no longer in use
  // The freed record is the lowest one available again, and it must come back empty, without the
  // two items it held before.
  EXPECT_EQ(a, AllocPooledList(&pool));
  EXPECT_EQ(0u, a->m_uCount);
}

// Code that removes items while walking relies on this: the cursor has to stay on a live node.
// Removing 2 with the cursor on 2 leaves it on 3, and removing the last item 3 puts it on 2.
TEST_F(PooledListTest, RemoveKeepsTheCursorOnTheNextNode) {
  SKD_PooledList<int>* list = AllocPooledList(&pool);
  for (int v : {1, 2, 3}) list->PushBack(v);
  struct Case {
    int cursorOn, removed, expectedCurrent;
    std::vector<int> left;
  } cases[] = {
      {2, 2, 3, {1, 3}},  // cursor moves on
      {3, 3, 2, {1, 2}},  // last removed: cursor steps back onto the new last
      {3, 1, 3, {2, 3}},  // other node: cursor stays
  };
  for (const Case& c : cases) {
    // The pool has only three nodes, so the old items must go before 1, 2 and 3 can be pushed
    // again.
    list->RemoveAll();
    for (int v : {1, 2, 3}) list->PushBack(v);
    // Walks until the cursor rests on the wanted value, the position that Remove then has to keep
    // valid.
    for (int* p = list->Begin(); p && *p != c.cursorOn;) p = list->Next();
    EXPECT_TRUE(list->Remove(c.removed));
    // Current is checked before Items, because Items moves the cursor.
    ASSERT_NE(nullptr, list->Current());
    EXPECT_EQ(c.expectedCurrent, *list->Current());
    EXPECT_EQ(c.left, Items(list));
  }
  EXPECT_FALSE(list->Remove(42));
  list->RemoveAll();
  EXPECT_EQ(3u, pool.FreeNodeCount());
  EXPECT_EQ(nullptr, list->Begin());
  EXPECT_EQ(nullptr, list->Next());
}

// A record is accepted only by the pool that handed it out. Once that pool is destroyed it has no
// records, so it refuses the pointer too.
TEST_F(PooledListTest, FreeingARecordOfAnotherPoolOrAnEmptyPoolAnswersFalse) {
  SKD_ListPool<int> other{};
  ASSERT_TRUE(other.Create(1, 1));
  SKD_PooledList<int>* foreign = AllocPooledList(&other);
  EXPECT_FALSE(FreePooledList(&pool, foreign));
  EXPECT_TRUE(FreePooledList(&other, foreign));
  other.Destroy();
  EXPECT_FALSE(FreePooledList(&other, foreign));
}

// ---------------------------------------------------------------- listeners

class Listener : public IObject {
 public:
  // The log is only pointed to, so it has to outlive the listener.
  explicit Listener(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
  // The entry is written before the removal, so a listener that takes something out still shows up
  // in the log itself.
  void OnEvent(IObject*, int32_t a, int32_t b) override {
    m_log->push_back(m_name + ":" + std::to_string(a) + "," + std::to_string(b));
    if (m_removeOnEvent) m_removeOnEvent->first->RemoveListener(m_removeOnEvent->second);
  }
  // First the sender, then the listener to take out of it. Neither is owned, and null means that
  // nothing is removed.
  std::pair<IObject*, IObject*>* m_removeOnEvent = nullptr;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

// Listeners are called in the order they were added. Adding a again answers true but makes no
// second entry and does not move it, so the count is 3 and a is still called first.
TEST(Listeners, AddRemoveAndNotifyInOrderOfRegistration) {
  std::vector<std::string> log;
  IObject sender;
  Listener a(&log, "a"), b(&log, "b"), c(&log, "c");
  EXPECT_TRUE(sender.AddListener(&a));
  EXPECT_TRUE(sender.AddListener(&b));
  EXPECT_TRUE(sender.AddListener(&a));  // already there: registered once
  EXPECT_TRUE(sender.AddListener(&c));
  EXPECT_EQ(3u, sender.GetListenerCount());
  sender.NotifyListeners(100, 7);
  EXPECT_EQ((std::vector<std::string>{"a:100,7", "b:100,7", "c:100,7"}), log);

  // a listener that takes another out while being called: c is not called.
  log.clear();
  // b removes c from the very list that is being walked. The walk has to cope with this and must
  // not call c, which stood next in line.
  std::pair<IObject*, IObject*> removal{&sender, &c};
  b.m_removeOnEvent = &removal;
  sender.NotifyListeners(1, 2);
  EXPECT_EQ((std::vector<std::string>{"a:1,2", "b:1,2"}), log);

  sender.RemoveListener(&a);
  sender.RemoveListener(&a);  // absent: nothing
  EXPECT_FALSE(sender.HasListener(&a));
  sender.RemoveAllListeners();
  EXPECT_EQ(0u, sender.GetListenerCount());
  IObject quiet;
  quiet.RemoveListener(&a);  // no list yet
  // A null listener is refused, so a walk never meets one.
  EXPECT_FALSE(quiet.AddListener(nullptr));
}

// The two limits are reached one after the other. One listener for each holder uses up the list
// records while nodes remain, and a second one for each uses up the nodes.
TEST(Listeners, ExhaustingThePoolIsReportedAndAnswersFalse) {
  SKD_ListPool<IObject*>* pool = GetListenerPool();
  const uint32_t freeNodes = pool->FreeNodeCount();
  // The pool is shared, so a listener left over from elsewhere would shift both limits.
  ASSERT_EQ(kListenerNodes, freeNodes) << "another test kept listeners";
  IObject listenerA, listenerB, listenerC;
  {
    std::vector<IObject> holders(kListenerLists);
    for (IObject& h : holders) ASSERT_TRUE(h.AddListener(&listenerA));
    IObject sixtyFirst;
    unsigned reports = GetReportCount();
    EXPECT_FALSE(sixtyFirst.AddListener(&listenerA));  // no list record left
    EXPECT_EQ(reports + 1, GetReportCount());
    EXPECT_NE(std::string::npos, std::string(GetLastReport()).find("IObject"));
    for (IObject& h : holders) ASSERT_TRUE(h.AddListener(&listenerB));  // 120 registrations
    reports = GetReportCount();
    // This holder already has its list, so only the lack of a node can make the call fail.
    EXPECT_FALSE(holders[0].AddListener(&listenerC));  // the 121st
    EXPECT_EQ(reports + 1, GetReportCount());
    EXPECT_FALSE(holders[0].HasListener(&listenerC));
  }
  // The holders are gone by now, and their destruction must have returned both nodes and list
  // records.
  EXPECT_EQ(freeNodes, pool->FreeNodeCount());
  EXPECT_EQ(0u, pool->m_uListsInUse);
}

// Release destroys the object, so it is the last call made on it. With a parameter it answers 0
// and leaves the object alive, which the later calls depend on.
TEST(Listeners, ReleaseCommandOnlyWithoutParameters) {
  gltest::ScopedCounting scope;
  IObject* object = EngineNew<IObject>();
  ASSERT_NE(nullptr, object);
  CVariant parameter;
  EXPECT_EQ(0, object->ExecuteCommand("Release", 1, &parameter, nullptr));
  EXPECT_EQ(0, object->ExecuteCommand("Delete", 0, nullptr, nullptr));
  EXPECT_EQ(1, object->ExecuteCommand("rELEASE", 0, nullptr, nullptr));
  EXPECT_EQ(0, scope.counter.live);
}

// ---------------------------------------------------------------- CKD_BiList

struct Item : CKD_BiListElement {
  Item(int v, int* destroyed) : value(v), destroyed(destroyed) {}
  // The list destroys its elements through their base type. Counting here shows that the derived
  // destructor is reached.
  ~Item() override { ++*destroyed; }
  int value;
  int* destroyed;
};

// Walks the list from both ends and compares the results, so a wrong back link is found even when
// the forward order is right. The casts require every element to be an Item.
std::vector<int> Values(const CKD_BiList& list) {
  std::vector<int> out;
  for (CKD_BiListElement* e = list.GetFirst(); e; e = e->GetNext()) out.push_back(static_cast<Item*>(e)->value);
  std::vector<int> backwards;
  for (CKD_BiListElement* e = list.GetLast(); e; e = e->GetPrev())
    backwards.insert(backwards.begin(), static_cast<Item*>(e)->value);
  EXPECT_EQ(out, backwards);
  EXPECT_EQ(static_cast<int>(out.size()), list.GetCount());
  return out;
}

// RemoveElement only unlinks: the item lives on and belongs to the caller again. An item still
// listed is destroyed with its list.
TEST(BiList, PushRemoveAndMove) {
  gltest::ScopedCounting scope;
  int destroyed = 0;
  {
    CKD_BiList list;
    Item* items[5];
    for (int i = 0; i < 5; ++i) items[i] = EngineNew<Item>(i, &destroyed);
    // Starting with 1 and then putting 0 in front covers both a push into an empty list and one
    // before an existing head.
    list.PushBack(items[1]);
    list.PushFront(items[0]);
    list.PushBack(items[2]);
    list.PushBack(items[3]);
    list.PushBack(items[4]);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Values(list));
    struct Case {
      int removed;
      std::vector<int> left;
    } removals[] = {{0, {1, 2, 3, 4}}, {4, {1, 2, 3}}, {2, {1, 3}}};  // head, tail, middle
    for (const Case& c : removals) {
      EXPECT_TRUE(list.RemoveElement(items[c.removed]));
      // The element must forget its list, since that link tells whether it may be removed from or
      // added to one.
      EXPECT_EQ(nullptr, items[c.removed]->GetList());
      EXPECT_EQ(c.left, Values(list));
    }
    list.MoveToFront(items[3]);
    EXPECT_EQ((std::vector<int>{3, 1}), Values(list));
    list.MoveToBack(items[3]);
    EXPECT_EQ((std::vector<int>{1, 3}), Values(list));

    const unsigned reports = GetReportCount();
    EXPECT_FALSE(list.RemoveElement(nullptr));
    // Item 0 was taken out above, so this is refused and reported just like the null before it.
    EXPECT_FALSE(list.RemoveElement(items[0]));  // not in the list
    EXPECT_EQ(reports + 2, GetReportCount());

    // A sole element is both head and tail, so removing it has to clear both ends.
    CKD_BiList only;
    only.PushBack(items[0]);
    EXPECT_TRUE(only.RemoveElement(items[0]));
    EXPECT_EQ(0, only.GetCount());
    EXPECT_EQ(nullptr, only.GetFirst());
    EXPECT_EQ(nullptr, only.GetLast());
    // The removed items belong to no list now. Putting them back lets the list destroy all five,
    // or they would be left over in the live count.
    for (int i : {0, 2, 4}) list.PushBack(items[i]);
  }
  EXPECT_EQ(5, destroyed);  // the list destroyed and freed every element
  EXPECT_EQ(0, scope.counter.live);
}

// ---------------------------------------------------------------- CVariant

TEST(Variant, ParametersAndValues) {
  CVariant a, b, c;
  a.SetInt(7);
  b.SetDouble(2.75);
  c.SetText("hello");
  a.m_poNextParam = &b;
  b.m_poNextParam = &c;
  // Parameters are counted from 0: index 2 is c, the third in the chain, and index 3 lies past its
  // end, which is reported and answers null.
  EXPECT_EQ(&c, CVariant::GetParam(&a, 2));
  const unsigned reports = GetReportCount();
  EXPECT_EQ(nullptr, CVariant::GetParam(&a, 3));
  EXPECT_EQ(reports + 1, GetReportCount());
  EXPECT_NE(std::string::npos, std::string(GetLastReport()).find("Missing param: 3."));
  EXPECT_EQ(7, a.GetInt());
  // The fraction is cut off, not rounded, so 2.75 gives 2.
  EXPECT_EQ(2, b.GetInt());
  EXPECT_STREQ("hello", c.GetText());
  b.SetDouble(1e300);
  EXPECT_EQ(2147483647, b.GetInt());  // saturates
}

TEST(Variant, ClearFreesOwnedTextBufferAndObject) {
  gltest::ScopedCounting scope;
  {
    // One variant is used for each kind of content in turn. Clear frees what the variant owns and
    // leaves it empty for the next.
    CVariant v;
    ASSERT_TRUE(v.SetText("owned"));
    v.Clear();
    EXPECT_EQ(CVariant::eType_Empty, v.GetType());
    // The second argument hands over ownership. With false, as for the object on the stack below,
    // Clear may only drop the pointer.
    v.SetBuffer(EngineNewArray<uint8_t>(64), true);
    v.Clear();
    v.SetObject(EngineNew<IObject>(), true);
    v.Clear();
    IObject kept;
    v.SetObject(&kept, false);  // not owned: left alone
    v.Clear();
  }
  EXPECT_EQ(0, scope.counter.live);
}

// Of four variants two are taken, leaving 2 free. Releasing a also returns b, which hangs on it as
// the next parameter, so the count is back at 4 and b must not be released again.
TEST(Variant, ManagerTakesReleasedChainsBackAndTearsDownEmpty) {
  gltest::ScopedCounting scope;
  {
    CVariantMng manager;
    ASSERT_TRUE(manager.Create(4));
    CVariant* a = manager.GetVar();
    CVariant* b = manager.GetVar();
    a->SetText("x");
    b->SetInt(1);
    a->m_poNextParam = b;
    EXPECT_EQ(2u, manager.GetFreeCount());
    a->Release();
    EXPECT_EQ(4u, manager.GetFreeCount());
    // A variant made outside a manager has nowhere to go back to, so Release only reports it.
    CVariant loose;
    const unsigned reports = GetReportCount();
    loose.Release();  // no manager anywhere
    EXPECT_EQ(reports + 1, GetReportCount());
  }
  EXPECT_EQ(0, scope.counter.live);
}

// ---------------------------------------------------------------- memory

TEST(EngineDeleteTest, LockedMemoryIsNeverFreed) {
  // Both deletes are tried twice, first while the blocks are locked and then after unlocking. The
  // live count stays at 2 after the first round and drops to 0 only after the second.
  gltest::ScopedCounting scope;
  void* object = EngineNew<int>(5);
  uint8_t* array = EngineNewArray<uint8_t>(16);
  ORV::MemoryLock(object, sizeof(int));
  ORV::MemoryLock(array, 16);
  EngineDelete(object);
  EngineDeleteArray(array);
  EXPECT_EQ(2, scope.counter.live);
  ORV::MemoryUnlock(object);
  ORV::MemoryUnlock(array);
  EngineDelete(object);
  EngineDeleteArray(array);
  // Deleting null is allowed and does nothing.
  EngineDelete(nullptr);
  EngineDeleteArray(nullptr);
  EXPECT_EQ(0, scope.counter.live);
}

// The head table is searched before the one chained to it. Gamma stands in both, and the head's 4
// wins over 3. Beta is only in the second, and "beta" is not found because case counts.
TEST(NamedEntries, ExactNameAcrossChainedTables) {
  struct Entry {
    const char* m_szName;
    int value;
  };
  Entry second[] = {{"Beta", 2}, {"Gamma", 3}};
  // The entry without a name lies before Gamma, so the search has to step over it and not take it
  // for the end of the table.
  Entry first[] = {{"Alpha", 1}, {nullptr, 0}, {"Gamma", 4}};
  TKD_NamedTable<Entry> tail{2, second, nullptr};
  TKD_NamedTable<Entry> head{3, first, &tail};
  EXPECT_EQ(4, FindNamedEntry(&head, "Gamma")->value);
  EXPECT_EQ(2, FindNamedEntry(&head, "Beta")->value);
  EXPECT_EQ(nullptr, FindNamedEntry(&head, "beta"));
  EXPECT_EQ(nullptr, FindNamedEntry(&head, nullptr));
}

TEST(Timer, MicrosecondsFollowTheCounter) {
  // Ticks can be turned into time only once the frequency is known, so this comes first.
  InitPerformanceFrequency();
  const int64_t t0 = GetCachedTimeMicroseconds();
  const int64_t c0 = GetPerformanceCounter();
  const int64_t c1 = GetPerformanceCounter();
  // Two readings in a row may be equal, so the test asks only that time does not run backwards.
  EXPECT_GE(c1, c0);
  EXPECT_GE(GetCachedTimeMicroseconds(), t0);
  EXPECT_FLOAT_EQ(0.0f, CounterToSeconds(0));
}

}  // namespace
