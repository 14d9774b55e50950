// The two plug-ins over a section's objects: records and items per object,
// hidden objects, objects that must draw themselves, visibility arrays of
// the wrong size, Presort's fixed order and its per-frame marking.
#include <gtest/gtest.h>

#include "engine/scene/Objects3dManager.h"
#include "gamelib/renderlib/CWRSPlugInPresort.h"
#include "gamelib/renderlib/CWRSPlugInSort.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"

namespace RenderLib {
namespace {

class PlugInTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    a_ = Effect("Generic.fx", "Material");
    b_ = Effect("GenericLighting.fx", "Material");
    camera_ = Camera();
  }
  void TearDown() override {
    objects_.RemoveAll();
    SectionObjectsTest::TearDown();
  }
  template <class PlugIn>
  PlugIn Prepared() {
    PlugIn plugIn;
    plugIn.SetObjects(&objects_);
    plugIn.BuildObjectRecords();
    return plugIn;
  }
  static unsigned Visible(const RenderList& list) {
    unsigned n = 0;
    for (const RenderItem* item : list) n += item->visible;
    return n;
  }

  ORV::NGEffectMaterial *a_ = nullptr, *b_ = nullptr;
  ORV::CCamera* camera_ = nullptr;
  ORV::CObjects3dManager objects_;
};

TEST_F(PlugInTest, ItemsPerObjectInBothPlugIns) {
  ORV::CModel3d* twoMeshes = Model({Mesh(a_), Mesh(b_)});
  ORV::CModel3d* mixed = Model({Mesh(a_), Mesh(Plain()), Mesh(b_)});  // one mesh not drawable by material
  ORV::CModel3d* hidden = Model({Mesh(a_)});
  hidden->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  ORV::CModel3d* empty = Model({});
  for (ORV::CObject3d* o : {static_cast<ORV::CObject3d*>(twoMeshes), static_cast<ORV::CObject3d*>(mixed),
                            static_cast<ORV::CObject3d*>(hidden), static_cast<ORV::CObject3d*>(empty)})
    objects_.Add(o);

  CWRSPlugInSort sort = Prepared<CWRSPlugInSort>();
  ASSERT_EQ(4u, sort.GetRecordCount());
  const RenderList& list = sort.BuildRenderList(nullptr, device_, camera_);
  // Two mesh items, one object item for the mixed model, none for the
  // hidden model and none for the model without meshes.
  ASSERT_EQ(3u, list.size());
  unsigned objectItems = 0;
  for (const RenderItem* item : list) {
    if (item->drawnByObject) {
      ++objectItems;
      EXPECT_EQ(mixed, item->object);
      EXPECT_EQ(nullptr, item->mesh);
    } else {
      EXPECT_EQ(twoMeshes, item->object);
      EXPECT_EQ(&twoMeshes->GetWorldMatrix(), item->world);
      EXPECT_NE(nullptr, item->mesh->GetVertexDeclaration());  // made on demand
      EXPECT_EQ(1, item->record->overlapTest);
      EXPECT_FLOAT_EQ(10.0f, item->record->viewDepth);
    }
  }
  EXPECT_EQ(1u, objectItems);

  CWRSPlugInPresort presort = Prepared<CWRSPlugInPresort>();
  const RenderList& all = presort.BuildRenderList(nullptr, device_, camera_);
  // Presort keeps an item for the hidden model (and the empty model draws
  // itself), but marks only what is drawn.
  EXPECT_EQ(5u, all.size());
  EXPECT_EQ(4u, Visible(all));
  for (const RenderItem* item : all)
    if (item->object == hidden) {
      EXPECT_EQ(0, item->visible);
    }
}

TEST_F(PlugInTest, VisibilityArraysFilterAndAWrongSizeDrawsNothing) {
  ORV::CModel3d* first = Model({Mesh(a_)});
  ORV::CModel3d* second = Model({Mesh(b_)});
  objects_.Add(first);
  objects_.Add(second);
  const std::vector<uint32_t> onlySecond = {0, 1}, tooShort = {1};
  CWRSPlugInSort sort = Prepared<CWRSPlugInSort>();
  CWRSPlugInPresort presort = Prepared<CWRSPlugInPresort>();

  const RenderList& s = sort.BuildRenderList(&onlySecond, device_, camera_);
  ASSERT_EQ(1u, s.size());
  EXPECT_EQ(second, s[0]->object);
  EXPECT_TRUE(sort.BuildRenderList(&tooShort, device_, camera_).empty());

  const RenderList& p = presort.BuildRenderList(&onlySecond, device_, camera_);
  ASSERT_EQ(2u, p.size());
  EXPECT_EQ(1u, Visible(p));
  const RenderList& none = presort.BuildRenderList(&tooShort, device_, camera_);
  EXPECT_EQ(2u, none.size());
  EXPECT_EQ(0u, Visible(none));
}

TEST_F(PlugInTest, PresortBuildsOnceAndKeepsItsOrder) {
  // Back-to-front by the depths of the build; without a sorter the build
  // order stays.
  ORV::CModel3d* near = Model({Mesh(a_)}, ORV::GVector3(0, 0, 5));
  ORV::CModel3d* far = Model({Mesh(a_)}, ORV::GVector3(0, 0, 50));
  objects_.Add(near);
  objects_.Add(far);
  CWRSPlugInPresort unsorted = Prepared<CWRSPlugInPresort>();
  const RenderList& order = unsorted.BuildRenderList(nullptr, device_, camera_);
  ASSERT_EQ(2u, order.size());
  EXPECT_EQ(near, order[0]->object);

  CWRSPlugInPresort presort = Prepared<CWRSPlugInPresort>();
  CSortMeshesByInvDist sorter;
  presort.SetSorter(&sorter);
  const RenderList& built = presort.BuildRenderList(nullptr, device_, camera_);
  ASSERT_EQ(2u, built.size());
  EXPECT_EQ(far, built[0]->object);
  const RenderItem* firstItem = built[0];
  // Moving the objects changes nothing of the order, and no item is made again.
  near->SetTranslation(ORV::GVector3(0, 0, 80));
  const RenderList& again = presort.BuildRenderList(nullptr, device_, camera_);
  EXPECT_EQ(firstItem, again[0]);
  EXPECT_EQ(far, again[0]->object);
  EXPECT_EQ(2u, Visible(again));
  // A cleared plug-in builds again at its next list.
  presort.Clear();
  EXPECT_FALSE(presort.IsBuilt());
  presort.BuildObjectRecords();
  EXPECT_EQ(near, presort.BuildRenderList(nullptr, device_, camera_)[0]->object);
  presort.SetSorter(nullptr);
}

}  // namespace
}  // namespace RenderLib
