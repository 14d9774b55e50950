// PVS worlds: bit sets, sectors and subsectors by view direction, the grid
// layout, drawing only the set of the camera's sector and subsector,
// visibility ranges, and the record with its checks against the lists.
#include <gmock/gmock.h>

#include <cmath>

#include "WorldTestSupport.h"
#include "engine/scene/BitArray.h"
#include "engine/scene/PVSWorld.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(BitArray, BitsLiveLeastSignificantFirstAndGrowOnDemand) {
  CBitArray bits;
  EXPECT_TRUE(bits.AddBit(20));
  EXPECT_EQ(3u, bits.size());
  EXPECT_EQ(1u, bits.CountBits());
  EXPECT_EQ(0x10, bits.GetData()[2]);
  EXPECT_FALSE(bits.GetBit(19));
  EXPECT_FALSE(bits.GetBit(5000));  // beyond the array
  bits.AddBit(0);
  bits.ClearBit(20);
  EXPECT_EQ(0x01, bits.GetData()[0]);
  EXPECT_EQ(1u, bits.CountBits());
  bits.One();
  EXPECT_EQ(24u, bits.CountBits());
  CBitArray shorter;
  shorter.AddBit(3);
  bits.Zero();
  bits.Merge(shorter);
  EXPECT_EQ(1u, bits.CountBits());
  shorter.Merge(bits);  // a longer source merges only what fits
  EXPECT_EQ(1u, shorter.size());
}

TEST(PVSSector, SubsectorsByViewDirection) {
  struct Case {
    GVector3 direction;
    int subsector;
  } cases[] = {{{0, 0, 1}, 2}, {{-1, 0, 0}, 1}, {{1, 0, 0}, 3}, {{0, 0, -1}, 3}, {{-1, 0, -0.01f}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.subsector, CPVSSector::GetSubsector(c.direction, 4)) << c.direction.x << " " << c.direction.z;
  EXPECT_EQ(-1, CPVSSector::GetSubsector(GVector3(0, 0, 1), 0));

  CGrowableArray<GVector2> split;
  CPVSSector::GetSplittingVectors(4, split);
  const GVector2 expected[] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
  ASSERT_EQ(4u, split.size());
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_NEAR(expected[i].x, split[i].x, 1e-6f) << i;
    EXPECT_NEAR(expected[i].y, split[i].y, 1e-6f) << i;
  }
}

TEST(PVSSectorGrid, LaysOutRowsFromTheTopAndFindsSectors) {
  CPVSSectorGrid grid(0, 0, 0, 0);
  grid.Initialize(0, 10, 10, 10, 5, 5, nullptr);
  const CGrowableArray<CPVSSector>& four = grid.GetSectorArray();
  ASSERT_EQ(4u, four.size());
  const float corners[4][2] = {{0, 10}, {5, 10}, {0, 5}, {5, 5}};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i][0], four[i].GetTopLeftX());
    EXPECT_EQ(corners[i][1], four[i].GetTopLeftY());
  }
  // Edges belong to both neighbours; the first in list order wins.
  EXPECT_EQ(0, grid.FindSector(GVector3(5, 0, 10)));
  EXPECT_EQ(3, grid.FindSector(GVector3(9, 0, 1)));
  EXPECT_EQ(-1, grid.FindSector(GVector3(11, 0, 1)));

  CPVSSectorGrid nine(0, 0, 0, 0);
  nine.Initialize(0, 10, 10, 10, 4, 4, nullptr);
  ASSERT_EQ(9u, nine.GetSectorArray().size());
  EXPECT_EQ(12.0f, nine.GetSectorArray()[8].GetTopLeftX() + nine.GetSectorArray()[8].GetWidth());
  EXPECT_EQ(-2.0f, nine.GetSectorArray()[8].GetTopLeftY() - nine.GetSectorArray()[8].GetHeight());

  // Sizes that would never end a row lay out nothing.
  CPVSSectorGrid none(0, 0, 0, 0);
  none.Initialize(0, 10, 10, 10, 0, 5, nullptr);
  none.Initialize(0, 10, 10, 10, 5, -1, nullptr);
  none.Initialize(1e30f, 10, 1e30f, 10, 1.0f, 5, nullptr);
  EXPECT_LE(none.GetSectorArray().size(), 2u);

  CBitArray out;
  out.resize(2);
  EXPECT_FALSE(grid.IsVisible(CFrustum(), GVector3(50, 0, 50), out, 0));
  EXPECT_EQ(16u, out.CountBits());
}

class PVSWorldTest : public WorldDeviceTest {
 protected:
  // Four opaque probes down the +Z axis and two alpha probes; the camera at
  // the origin looking along +Z.
  CPVSWorld* Build() {
    CPVSWorld* world = NewWorld<CPVSWorld>(ClassId::CPVSWorld);
    camera_ = Camera();
    world->SetCurrentCamera(camera_);
    CObjects3dManager objects, alpha;
    for (const char* name : {"o0", "o1", "o2", "o3"}) objects.Add(Probe(name, 0, 0, 10.0f + 5.0f * float(objects.GetSize())));
    objects.Add(Probe("behind", 0, 0, -20));
    alpha.Add(Probe("near-glass", 0, 0, 6, true));
    alpha.Add(Probe("far-glass", 0, 0, 40, true));
    world->TransferResources(&objects, &alpha, nullptr, nullptr, nullptr, nullptr, nullptr);
    return world;
  }
  // Two sectors side by side: x in [-50, 0] and [0, 50], z in [-50, 50],
  // four subsectors each.
  static void TwoSectors(CPVSWorld* world) {
    CPVSSectorGrid grid(-50, 50, 100, 100);
    grid.Initialize(-50, 50, 100, 100, 50, 100, nullptr);
    grid.Sectorize(world->GetObjects3dManager(), 4);
    world->SetPVS(grid);
  }
  static CBitArray Set(std::initializer_list<unsigned> bits) {
    CBitArray set;
    set.resize(1);
    for (unsigned b : bits) set.AddBit(b);
    return set;
  }
  CCamera* camera_ = nullptr;
};

TEST_F(PVSWorldTest, OutsideEverySectorTheStaticSetIsDrawn) {
  CPVSWorld* world = Build();
  EXPECT_EQ(5u, world->GetStaticOpaqueSet().CountBits());
  EXPECT_EQ(eWorldResult_Success, Draw(world));
  EXPECT_THAT(log_, ElementsAre("o0", "o1", "o2", "o3", "far-glass", "near-glass"));
  EXPECT_EQ(-1, world->GetCurrentSector());
}

TEST_F(PVSWorldTest, OnlyTheSubsectorSetOfTheCameraIsDrawn) {
  CPVSWorld* world = Build();
  TwoSectors(world);
  // Empty sets: inside a sector only the alpha objects are drawn.
  camera_->SetTranslation(GVector3(1, 0, 0));
  Draw(world);
  EXPECT_THAT(log_, ElementsAre("far-glass", "near-glass"));
  EXPECT_EQ(1, world->GetCurrentSector());
  EXPECT_EQ(2, world->GetCurrentSubsector());  // looking along +Z

  // Looking along +Z from sector 1 sees o1 and o3; other directions see o0.
  CPVSSector& sector = world->GetPVS().GetSectorArray()[1];
  ASSERT_TRUE(sector.SetOpaqueBitArray(Set({1, 3}), 2));
  ASSERT_TRUE(sector.SetOpaqueBitArray(Set({0}), 0));
  EXPECT_FALSE(sector.SetOpaqueBitArray(Set({0}), 4));
  Draw(world);
  EXPECT_THAT(log_, ElementsAre("o1", "o3", "far-glass", "near-glass"));

  // Leaving every sector falls back to the static set.
  camera_->SetTranslation(GVector3(0, 0, -60));
  Draw(world);
  EXPECT_EQ(-1, world->GetCurrentSector());
  EXPECT_THAT(log_, ElementsAre("o0", "o1", "o2", "o3", "behind", "far-glass", "near-glass"));

  // A set naming objects past the lists draws nothing more.
  camera_->SetTranslation(GVector3(1, 0, 0));
  sector.SetOpaqueBitArray(Set({2, 60}), 2);
  Draw(world);
  EXPECT_THAT(log_, ElementsAre("o2", "far-glass", "near-glass"));
}

TEST_F(PVSWorldTest, SectorizeMakesOneSquareOfEmptySets) {
  CPVSWorld* world = Build();
  EXPECT_EQ(eWorldResult_Success, world->Sectorize(3));
  ASSERT_EQ(1u, world->GetPVS().GetSectorArray().size());
  const CPVSSector& only = world->GetPVS().GetSectorArray()[0];
  EXPECT_EQ(3u, only.GetNumSubsectors());
  EXPECT_EQ(0u, only.GetOpaqueVisibility(0u)->CountBits());
  EXPECT_TRUE(only.IsPointInside(GVector3(0, 0, 10)));
}

TEST_F(PVSWorldTest, VisibilityRangesForPipelines) {
  CPVSWorld* world = Build();
  CGrowableArray<const CObject3d*> out;
  out.push_back(nullptr);  // entries already there keep their place
  world->ComputeVisibilityRange(camera_, 0, 1, 1, out);
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(nullptr, out[0]);
  EXPECT_STREQ("far-glass", out[1]->DebugGetName().c_str());
  world->ComputeVisibilityRange(camera_, 1, 4, 0, out);
  ASSERT_EQ(6u, out.size());
  EXPECT_STREQ("o1", out[3]->DebugGetName().c_str());

  CGrowableArray<uint32_t> indices;
  world->ComputeVisibilityRangeEx(camera_, 0, 100, 0, indices);
  EXPECT_EQ(4u, indices.size());
  indices.clear();
  world->ComputeVisibilityRangeEx(camera_, 0, 1, 1, indices);
  ASSERT_EQ(2u, indices.size());
  EXPECT_EQ(1u, indices[0]);  // farthest first

  // Bit-set form over 1..4: object 4 (behind) is cleared, partial bytes
  // write only members of the chosen set.
  CBitArray bits;
  bits.AddBit(0);
  bits.AddBit(4);
  world->ComputeVisibilityRangeEx(camera_, 1, 4, 0, bits);
  EXPECT_TRUE(bits.GetBit(0));
  EXPECT_TRUE(bits.GetBit(1));
  EXPECT_TRUE(bits.GetBit(3));
  EXPECT_FALSE(bits.GetBit(4));
}

TEST_F(PVSWorldTest, SetRenderSectorFollowsTheCamera) {
  CPVSWorld* world = Build();
  TwoSectors(world);
  world->SetRenderSector(GVector3(-10, 0, 0), GVector3(1, 0, 0));
  EXPECT_EQ(0, world->GetCurrentSector());
  EXPECT_EQ(3, world->GetCurrentSubsector());
  world->SetRenderSector(GVector3(-10, 0, 0), GVector3(-1, 0, 0));
  EXPECT_EQ(1, world->GetCurrentSubsector());
  world->SetRenderSector(GVector3(10, 0, 0), GVector3(-1, 0, 0));
  EXPECT_EQ(1, world->GetCurrentSector());
  world->SetRenderSector(GVector3(1000, 0, 0), GVector3(-1, 0, 0));
  EXPECT_EQ(-1, world->GetCurrentSector());
}

TEST_F(PVSWorldTest, RecordRoundTripAndRefusals) {
  CPVSWorld* world = Build();
  TwoSectors(world);
  world->GetPVS().GetSectorArray()[1].SetOpaqueBitArray(Set({1, 3}), 2);
  world->SetName("Track");
  const std::vector<uint8_t> bytes = SaveWorld(world);
  eArchiveResult result = eARCHIVE_OK;
  CWorld* loaded = Own(LoadWorld(bytes, &result));
  ASSERT_EQ(eARCHIVE_OK, result);
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(ClassId::CPVSWorld, loaded->GetClassId());
  auto* pvs = static_cast<CPVSWorld*>(loaded);
  ASSERT_EQ(2u, pvs->GetPVS().GetSectorArray().size());
  EXPECT_EQ(world->GetStaticOpaqueSet(), pvs->GetStaticOpaqueSet());
  EXPECT_EQ(5u, pvs->GetStaticOpaqueWorldSpheres().size());
  EXPECT_EQ(2u, pvs->GetAlphaWorldSpheres().size());
  EXPECT_EQ(*world->GetPVS().GetSectorArray()[1].GetOpaqueVisibility(2u),
            *pvs->GetPVS().GetSectorArray()[1].GetOpaqueVisibility(2u));

  // The loaded world draws the same set from the same place.
  pvs->SetCurrentCamera(camera_);
  camera_->SetTranslation(GVector3(1, 0, 0));
  for (unsigned i = 0; i < pvs->GetObjects3dManager().GetSize(); ++i)
    static_cast<ProbeObject*>(pvs->GetObjects3dManager().GetAt(i))->log = &log_;
  for (unsigned i = 0; i < pvs->GetAlphaObjects3dManager().GetSize(); ++i)
    static_cast<ProbeObject*>(pvs->GetAlphaObjects3dManager().GetAt(i))->log = &log_;
  Draw(pvs);
  EXPECT_THAT(log_, ElementsAre("o1", "o3", "far-glass", "near-glass"));

  // A set longer than the object list is refused with the archive's error.
  CBitArray wide;
  wide.AddBit(100);
  world->GetPVS().GetSectorArray()[0].SetOpaqueBitArray(wide, 1);
  EXPECT_EQ(nullptr, LoadWorld(SaveWorld(world), &result));
  EXPECT_EQ(eARCHIVE_BAD_RECORD, result);
}

TEST_F(PVSWorldTest, DamagedRecordsFailCleanly) {
  CPVSWorld* world = Build();
  TwoSectors(world);
  LoadEveryDamage(SaveWorld(world));
}

}  // namespace
}  // namespace ORV
