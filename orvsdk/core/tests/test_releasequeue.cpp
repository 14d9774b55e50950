// Release queue: deferred releases, chained releases and destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orv/Memory.h"
#include "orv/ReleaseQueue.h"

using namespace ORV;

namespace releasequeue_test {

namespace {

int g_destroyed = 0;

struct Counted : Object {
  ~Counted() override { ++g_destroyed; }
};

Counted* NewCounted() { return GMemNew<Counted>(gmem, "", 0, ""); }

// An object whose destruction queues another release on the same queue.
struct Chained : Object {
  Chained(ReleaseQueue& q, Counted* n) : queue(q), next(n) {}
  // Runs while the queue is executing, so the queue must accept new entries at that moment and
  // must outlive this object.
  ~Chained() override {
    queue.ReleaseObject(&next);
    ++g_destroyed;
  }
  ReleaseQueue& queue;
  Counted* next;
};

struct Plain {
  int* released;
};
// The queue passes a const void pointer. The counter sits behind a pointer member, so it can be
// raised although the Plain itself is const.
void ReleasePlain(const void* p) { ++*static_cast<const Plain*>(p)->released; }

}  // namespace

TEST(ReleaseQueue, ReleasesHappenAtExecutionAndClearTheHolder) {
  g_destroyed = 0;
  ReleaseQueue q;
  Counted* a = NewCounted();
  // One reference for each of the two holders below.
  a->AddRef();
  Counted* holder1 = a;
  Counted* holder2 = a;
  q.ReleaseObject(&holder1);
  q.ReleaseObject(&holder2);
  EXPECT_EQ(holder1, nullptr);
  EXPECT_EQ(holder2, nullptr);
  EXPECT_FALSE(q.IsEmpty());
  // Queuing moves the holder's reference into the queue: the count neither rises nor falls until
  // execution.
  EXPECT_EQ(a->GetRefCounter(), 2);
  q.ExecuteReleaseObjects();  // two entries drop two references
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_TRUE(q.IsEmpty());

  Counted* none = nullptr;
  // A null holder adds no entry.
  q.ReleaseObject(&none);
  EXPECT_TRUE(q.IsEmpty());
}

TEST(ReleaseQueue, ReleaseQueuedByAReleaseRunsInTheSameCall) {
  g_destroyed = 0;
  ReleaseQueue q;
  Chained* c = GMemNew<Chained>(gmem, "", 0, "", q, NewCounted());
  q.ReleaseObject(&c);
  q.ExecuteReleaseObjects();
  // One for the Chained object and one for the Counted that its destructor queued.
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_TRUE(q.IsEmpty());
}

TEST(ReleaseQueue, RangesPlainTypesAndDestructionWithPendingEntries) {
  g_destroyed = 0;
  int plainReleased = 0;
  Plain plain{&plainReleased};
  {
    ReleaseQueue q;
    Counted* range[3] = {NewCounted(), nullptr, NewCounted()};
    // The null in the middle of the range is passed over, so only two objects are destroyed.
    q.ReleaseObjects(range, 3);
    EXPECT_EQ(range[0], nullptr);
    EXPECT_EQ(range[2], nullptr);
    Plain* p = &plain;
    // Plain is not an Object and has no Release, so the entry carries its own release function.
    q.ReleaseObject(&p, &ReleasePlain);
    EXPECT_EQ(p, nullptr);
    // Trimming the storage must keep the entries that are still waiting; the queue's destructor
    // runs them at the end of this block.
    q.MinimizeCapacity();
    EXPECT_EQ(g_destroyed, 0);
  }
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(plainReleased, 1);
}

TEST(ReleaseQueue, QueuingFromManyThreadsLosesNothing) {
  // A plain int is enough: releases run only in the executor thread, and after its join only in
  // this one.
  g_destroyed = 0;
  ReleaseQueue q;
  std::atomic<bool> stop{false};
  std::thread executor([&] {
    while (!stop) q.ExecuteReleaseObjects();
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        Counted* c = NewCounted();
        q.ReleaseObject(&c);
      }
    });
  for (auto& p : producers) p.join();
  stop = true;
  executor.join();
  // Picks up what was queued after the executor's last pass. Four producers with 500 objects each
  // give 2000.
  q.ExecuteReleaseObjects();
  EXPECT_EQ(g_destroyed, 2000);
}

}  // namespace releasequeue_test
