// The material resource swap list: collecting the slots that hold
// resources, pruning, applying and restoring (at once, or at the next
// synchronisation of a command thread), and clearing with the saved
// resources back in place.
#include <gtest/gtest.h>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/renderlib/CMaterialResourceList.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"

namespace RenderLib {
namespace {

class SwapTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    material_ = Effect("Generic.fx", "TexturedMaterial");
    ASSERT_NE(nullptr, material_);
    ASSERT_GT(material_->GetResources().size(), 0u);
    saved_ = Own(ORV::ProbeObject::Create());
    fresh_ = Own(ORV::ProbeObject::Create());
    ASSERT_TRUE(material_->SetResourceBySlot(0, saved_));
    model_ = Model({Mesh(material_), Mesh(Plain())});
  }
  const ORV::Object* Slot0() const { return material_->GetResourceBySlot(0); }

  ORV::NGEffectMaterial* material_ = nullptr;
  ORV::Object *saved_ = nullptr, *fresh_ = nullptr;
  ORV::CModel3d* model_ = nullptr;
};

TEST_F(SwapTest, ApplyRestoreAndClearPutTheSavedResourcesBack) {
  CMaterialResourceList list;
  list.Collect(model_);
  list.Collect(nullptr);
  // One record: the plain material is not collected, empty slots give none.
  ASSERT_EQ(1u, list.GetCount());
  EXPECT_EQ(saved_, list.GetRecord(0).saved);
  EXPECT_TRUE(list.IsRestored());
  ASSERT_TRUE(list.SetReplacement(0, fresh_));
  EXPECT_FALSE(list.SetReplacement(1, fresh_));
  list.Apply();
  EXPECT_EQ(fresh_, Slot0());
  EXPECT_FALSE(list.IsRestored());
  list.Restore();
  EXPECT_EQ(saved_, Slot0());
  EXPECT_TRUE(list.IsRestored());
  list.Apply();
  list.Clear();
  EXPECT_EQ(saved_, Slot0());
  EXPECT_EQ(0u, list.GetCount());
}

TEST_F(SwapTest, PruneDropsRecordsWithoutReplacement) {
  CMaterialResourceList list;
  list.AddMaterial(material_);
  list.AddMaterial(material_);
  ASSERT_EQ(2u, list.GetCount());
  list.SetReplacement(1, fresh_);
  list.Prune();
  ASSERT_EQ(1u, list.GetCount());
  EXPECT_EQ(fresh_, list.GetRecord(0).replacement);
}

TEST_F(SwapTest, WithACommandThreadSwapsWaitForTheSynchronisation) {
  ORV::CThreadManager manager;
  CRenderLibThread* thread = CreateRenderLibThread(&manager);
  ASSERT_NE(nullptr, thread);
  manager.Add(thread);
  {
    CMaterialResourceList list;
    list.SetSyncThread(thread);
    list.Collect(model_);
    list.SetReplacement(0, fresh_);
    list.Apply();
    EXPECT_FALSE(list.IsRestored());  // the state asked for
    EXPECT_EQ(saved_, Slot0());       // the material the render thread draws with is untouched
    manager.SynchronizeMT();
    EXPECT_EQ(fresh_, Slot0());
    list.Clear();
    EXPECT_EQ(fresh_, Slot0());
    manager.SynchronizeMT();
    EXPECT_EQ(saved_, Slot0());
  }
  thread->Terminate();
  manager.SynchronizeMT();
}

}  // namespace
}  // namespace RenderLib
