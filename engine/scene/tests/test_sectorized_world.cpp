// Sectorized worlds: the grid layout, sector membership of models by their
// box and of other objects everywhere, drawing only the objects of the
// sectors in view, and the record that keeps the grid.
#include <gmock/gmock.h>

#include "WorldTestSupport.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/SectorizedWorld.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SectorGrid, LaysOutRowsFromTheTop) {
  struct Case {
    float size;
    unsigned count;
    float lastRight, lastBottom;
  } cases[] = {{5, 4, 10, 0}, {4, 9, 12, -2}};
  for (const Case& c : cases) {
    CSectorGrid grid(0, 0, 0, 0);
    grid.Initialize(0, 10, 10, 10, c.size, c.size);
    const CGrowableArray<CSector>& s = grid.GetSectorArray();
    ASSERT_EQ(c.count, s.size());
    EXPECT_EQ(0.0f, s[0].GetTopLeftX());
    EXPECT_EQ(10.0f, s[0].GetTopLeftY());
    EXPECT_EQ(c.size, s[1].GetTopLeftX());
    EXPECT_EQ(c.lastRight, s[c.count - 1].GetTopLeftX() + s[c.count - 1].GetWidth());
    EXPECT_EQ(c.lastBottom, s[c.count - 1].GetTopLeftY() - s[c.count - 1].GetHeight());
  }
  CSectorGrid none(0, 0, 0, 0);
  none.Initialize(0, 10, 10, 10, 0, 5);
  none.Initialize(0, 10, -10, 10, 5, 5);
  EXPECT_EQ(0u, none.GetSectorArray().size());
  // Touching edges count as overlap.
  EXPECT_TRUE(CSector(0, 10, 5, 5).IsColliding(CSector(5, 10, 5, 5)));
  EXPECT_FALSE(CSector(0, 10, 5, 5).IsColliding(CSector(5.5f, 10, 5, 5)));
}

class SectorizedWorldTest : public WorldDeviceTest {
 protected:
  // A model whose box spans x in [x0, x1], z in [z0, z1].
  CModel3d* Slab(float x0, float x1, float z0, float z1) {
    auto* model = Own(static_cast<CModel3d*>(CModel3d::Create()));
    model->AddMesh(TriangleMesh({{x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}}), true);
    return model;
  }
};

TEST_F(SectorizedWorldTest, ModelsJoinTheSectorsTheirBoxOverlaps) {
  CObjects3dManager objects;
  objects.Add(Slab(1, 2, 6, 9));    // top left only
  objects.Add(Slab(4, 6, 6, 9));    // straddles the two top sectors
  objects.Add(Own(static_cast<CPointLight*>(CPointLight::Create())));  // everywhere
  CSectorGrid grid(0, 0, 0, 0);
  grid.Initialize(0, 10, 10, 10, 5, 5);
  grid.Sectorize(objects);
  const unsigned expected[4] = {0x7, 0x6, 0x4, 0x4};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(expected[i], grid.GetSectorArray()[i].GetObjects().GetData()[0]) << i;
  EXPECT_FALSE(grid.GetSectorArray()[2].IsEmpty());
}

TEST_F(SectorizedWorldTest, DrawsOnlyTheSectorsInViewAndKeepsItsGrid) {
  auto* world = NewWorld<CSectorizedWorld>(ClassId::CSectorizedWorld);
  ASSERT_NE(nullptr, world->GetSectorCamera());
  CCamera* camera = Camera();
  world->SetCurrentCamera(camera);
  ProbeObject* ahead = Probe("ahead", 0, 0, 10);
  CModel3d* left = Slab(-40, -30, 5, 15);
  CModel3d* right = Slab(30, 40, 5, 15);
  left->SetName(TString<char>("left"));
  right->SetName(TString<char>("right"));
  world->GetObjects3dManager().Add(ahead);
  world->GetObjects3dManager().Add(left);
  world->GetObjects3dManager().Add(right);
  EXPECT_EQ(eWorldResult_Success, world->Sectorize(10, 10));
  EXPECT_GT(world->GetGrid().GetSectorArray().size(), 4u);
  int calls = 0;
  world->RegisterPostRenderCallback(
      [](CRenderDevice*, const float&, const float&, void* user) {
        ++*static_cast<int*>(user);
        return eWorldResult_Success;
      },
      &calls);
  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, ElementsAre("ahead"));  // the probe is in every sector
  EXPECT_FALSE(device_->IsInScene());
  // Looking back: no sector in view, nothing drawn, still called back.
  GMatrix back(IdentityFlag);
  back.m[0][0] = -1;
  back.m[2][2] = -1;
  back.m[3][2] = -500;
  camera->SetLocalMatrix(back);
  Draw(world);
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_EQ(2, calls);

  // The record keeps the grid and its sets.
  CWorld* loaded = Own(LoadWorld(SaveWorld(world)));
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(ClassId::CSectorizedWorld, loaded->GetClassId());
  const auto& grid = static_cast<CSectorizedWorld*>(loaded)->GetGrid();
  ASSERT_EQ(world->GetGrid().GetSectorArray().size(), grid.GetSectorArray().size());
  for (unsigned i = 0; i < grid.GetSectorArray().size(); ++i)
    EXPECT_EQ(world->GetGrid().GetSectorArray()[i].GetObjects(), grid.GetSectorArray()[i].GetObjects()) << i;
  EXPECT_NE(nullptr, static_cast<CSectorizedWorld*>(loaded)->GetSectorCamera());
  LoadEveryDamage(SaveWorld(world));
}

}  // namespace
}  // namespace ORV
