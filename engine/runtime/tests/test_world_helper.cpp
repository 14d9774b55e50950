// Worlds made by class id through the registry, and the one-shot job that
// changes the engine's world list at the synchronisation point.
#include <gtest/gtest.h>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadWorldHelper.h"
#include "engine/scene/WorldManager.h"
#include "orv/Memory.h"

namespace ORV {
namespace {

// The class id is the template argument, so each instantiation is a distinct world with a Create
// of its own, whose address fits the registry's plain creator pointer.
template <unsigned Id>
class TestWorld : public CWorld {
 public:
  unsigned GetClassId() const override { return Id; }
  static CWorld* Create() { return GMemNew<TestWorld<Id>>(gmem, __FILE__, __LINE__, __func__); }
};

// The callbacks go into the helper as bare function addresses and cannot capture, so they count in
// globals, which the test zeroes before its first job.
int g_added = 0, g_removed = 0;
void OnAdd(CWorld*) { ++g_added; }
void OnRemove(CWorld*) { ++g_removed; }

TEST(Worlds, CreatedByClassIdAndChangedAtTheSynchronisation) {
  TRegistry<CWorld>* registry = TRegistry<CWorld>::GetInstance();
  ASSERT_NE(registry, nullptr);
  registry->Register(0x7E570001u, &TestWorld<0x7E570001u>::Create);
  registry->Register(0x7E570000u, &TestWorld<0x7E570000u>::Create);
  // An id that nobody registered yields null rather than some default world.
  EXPECT_EQ(CWorldManager::Create(0x7E57FFFFu), nullptr);
  CWorld* late = CWorldManager::Create(0x7E570001u);
  CWorld* early = CWorldManager::Create(0x7E570000u);
  ASSERT_NE(late, nullptr);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(late->GetEnabled(), 255u);

  CEngine engine;
  CWorldManager& worlds = engine.GetWorldManager();
  g_added = g_removed = 0;
  // The higher id goes in first, so finding early at index 0 afterwards can only come from kSort,
  // not from the order of insertion.
  for (CWorld* w : {late, early}) {
    SWorldHelper add;
    add.engine = &engine;
    add.world = w;
    add.flags = SWorldHelper::kAdd | SWorldHelper::kSort;
    add.onAdd = &OnAdd;
    CThreadWorldHelper<SWorldHelper> job(add);
    EXPECT_EQ(worlds.GetSize(), w == late ? 0u : 1u);  // nothing before the synchronisation
    EXPECT_TRUE(job.SynchronizeMT());                   // done: the manager drops the job
  }
  ASSERT_EQ(worlds.GetSize(), 2u);
  EXPECT_EQ(worlds.GetAt(0), early);  // sorted by class id
  EXPECT_EQ(g_added, 2);

  SWorldHelper remove;
  remove.engine = &engine;
  remove.world = late;
  remove.flags = SWorldHelper::kRemove;
  remove.onRemove = &OnRemove;
  {
    // Removal takes the SynchronizeST entry where the additions took SynchronizeMT; either must
    // report completion after one call.
    CThreadWorldHelper<SWorldHelper> job(remove);
    EXPECT_TRUE(job.SynchronizeST());
  }
  EXPECT_EQ(worlds.GetSize(), 1u);
  EXPECT_EQ(g_removed, 1);
  // early is still listed when the test gives up its reference; Terminate then empties the list.
  late->Release();
  early->Release();
  EXPECT_TRUE(worlds.Terminate());
  EXPECT_EQ(worlds.GetSize(), 0u);
  // The registry is a shared instance that outlives this test, so the ids are taken out again.
  registry->Unregister(0x7E570000u);
  registry->Unregister(0x7E570001u);
}

}  // namespace
}  // namespace ORV
