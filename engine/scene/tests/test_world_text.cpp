// The scene builder's world description: what it builds, the pair it
// writes and reads back through ArchiveLoadHelper, the PVS sets it takes,
// and the malformed descriptions it refuses with a line number.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "WorldTestSupport.h"
#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/WorldText.h"

namespace ORV {
namespace {

const char kTwoRooms[] = R"(# two rooms seen from the origin
world pvs Rooms
mesh crate box 1 1 1
mesh wedge triangles
  v 0 0 0
  v 1 0 0
  v 0 1 0   # a comment after a vertex
  i 0 1 2
end
material crate FF8080FF
object near crate 0 0 10
object far crate 1 0 30
object sign wedge -1 0 20 alpha
object marker - 0 0 40
light ambient sky FF202020
light directional sun FFFFFFFF 0 10 -5 0 0 0
camera eye 0 0 0 0 0 10
prop near ORV_Category Static
prop far ReflexCast true
prop far LowQualityLOD 2
grid -50 50 100 100
sector -50 50 50 100 4
sector 0 50 50 100 4
set 0 2 near
set 1 2 all
)";

class WorldTextTest : public WorldDeviceTest {
 protected:
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    stem_ = "rooms";  // in the scratch folder, the current directory
  }
  CWorld* Build(const std::string& text, TString<char>* error = nullptr) {
    return Own(WorldText::Build(text.data(), text.size(), error));
  }
  std::string Refusal(const std::string& text) {
    TString<char> error;
    EXPECT_EQ(nullptr, Build(text, &error)) << text;
    return error.c_str();
  }
  // Object names in list order.
  static std::vector<std::string> Names(const CObjects3dManager& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i)->DebugGetName().c_str());
    return out;
  }
  // Object indices the camera at x looking along +Z may see.
  static std::vector<uint32_t> Visible(const CPVSWorld& world, CCamera* camera, float x) {
    camera->SetTranslation(GVector3(x, 0, 0));
    CGrowableArray<uint32_t> out;
    world.ComputeVisibilityRangeEx(camera, 0, 100, 0, out);
    return std::vector<uint32_t>(out.begin(), out.end());
  }

  ScratchDataFolder folder_;
  std::string stem_;
};

TEST_F(WorldTextTest, BuildsTheDescribedWorld) {
  CWorld* world = Build(kTwoRooms);
  ASSERT_NE(nullptr, world);
  ASSERT_EQ(ClassId::CPVSWorld, world->GetClassId());
  EXPECT_STREQ("Rooms", world->DebugGetName());
  EXPECT_THAT(Names(world->GetObjects3dManager()), ::testing::ElementsAre("near", "far", "sign", "marker", "sky", "sun", "eye"));
  EXPECT_THAT(Names(world->GetAlphaObjects3dManager()), ::testing::ElementsAre("sign"));
  EXPECT_EQ(3u, world->GetMeshManager().GetSize());
  EXPECT_EQ(2u, world->GetMaterialManager().GetSize());
  EXPECT_EQ(GVector3(1, 0, 30), world->GetObjects3dManager().GetAt(1)->GetTranslation());
  CCamera* eye = WorldText::FindCamera(*world);
  ASSERT_NE(nullptr, eye);
  EXPECT_EQ(GVector3(0, 0, 1), eye->GetZAxis());
  const auto* pvs = static_cast<const CPVSWorld*>(world);
  ASSERT_EQ(2u, pvs->GetPVS().GetSectorArray().size());
  EXPECT_EQ(4u, pvs->GetPVS().GetSectorArray()[0].GetNumSubsectors());
}

TEST_F(WorldTextTest, ThePairLoadsBackWithItsObjectsLightsCameraAndSets) {
  CWorld* world = Build(kTwoRooms);
  ASSERT_NE(nullptr, world);
  ASSERT_TRUE(WorldText::WritePair(*world, stem_.c_str(), device_));

  ArchiveLoadHelper helper;
  Archive archive;
  ASSERT_EQ(eARCHIVE_OK, helper.BeginLoad(archive, stem_.c_str(), device_));
  CWorld* loaded = nullptr;
  archive.LoadObject(loaded, ClassId::CWorld);
  ASSERT_EQ(eARCHIVE_OK, archive.GetLastResult());
  ASSERT_NE(nullptr, loaded);
  Own(loaded)->AddRef();
  helper.EndLoad(archive);

  ASSERT_EQ(ClassId::CPVSWorld, loaded->GetClassId());
  EXPECT_EQ(Names(world->GetObjects3dManager()), Names(loaded->GetObjects3dManager()));
  EXPECT_EQ(Names(world->GetAlphaObjects3dManager()), Names(loaded->GetAlphaObjects3dManager()));
  EXPECT_EQ(ClassId::CDirectionalLight, loaded->GetObjects3dManager().GetAt(5)->GetClassId());
  CCamera* eye = WorldText::FindCamera(*loaded);
  ASSERT_NE(nullptr, eye);
  eye->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
  // From the left room (sector 0) looking along +Z only "near" is in the
  // set; from the right room every object in view (the alpha sign too: the
  // set walk does not look at flags; lights and the eye are points outside
  // the view); outside both the static set.
  const auto& pvs = *static_cast<const CPVSWorld*>(loaded);
  EXPECT_THAT(Visible(pvs, eye, -0.5f), ::testing::ElementsAre(0u));
  EXPECT_THAT(Visible(pvs, eye, 0.5f), ::testing::ElementsAre(0u, 1u, 2u, 3u));
  EXPECT_THAT(Visible(pvs, eye, 70.0f), ::testing::IsEmpty());  // out of both rooms, nothing in view

  // Properties travel in the objects' user data: text, flag and number.
  const GVariant* value = nullptr;
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(0), "ORV_Category", value));
  ASSERT_TRUE(value->IsString());
  EXPECT_STREQ("Static", value->GetString().c_str());
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(1), "ReflexCast", value));
  EXPECT_TRUE(value->IsBool() && value->GetBool());
  ASSERT_TRUE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(1), "LowQualityLOD", value));
  EXPECT_TRUE(value->IsInt32() && value->GetInt32() == 2);
  EXPECT_FALSE(GetObjPropertyByName(*loaded->GetObjects3dManager().GetAt(2), "ORV_Category", value));
}

TEST_F(WorldTextTest, MalformedDescriptionsAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "line 1: no world statement"},
      {"mesh a box 1 1 1\n", "line 1: the first statement must be \"world\""},
      {"world round W\n", "line 1: unknown world kind"},
      {"world generic W\nworld generic V\n", "line 2: a second world"},
      {"world generic W\nmesh a box 1 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a box 1 x 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a box 1 nan 1\n", "line 2: expected: mesh <name> box"},
      {"world generic W\nmesh a triangles\nv 0 0 0\ni 0 1 2\nend\n", "line 4: an index names a vertex"},
      {"world generic W\nmesh a triangles\nv 0 0 0\n", "no \"end\""},
      {"world generic W\nmesh a triangles\nend\n", "line 3: the mesh has no triangles"},
      {"world generic W\nobject o nomesh 0 0 0\n", "line 2: no mesh named \"nomesh\""},
      {"world generic W\nobject o - 0 0 0\nobject o - 1 1 1\n", "line 3: the name \"o\" is taken"},
      {"world generic W\nlight ambient sky red\n", "line 2: a colour is 8 hex digits"},
      {"world generic W\nlight laser l FFFFFFFF 0 0 0 1 1 1\n", "line 2: unknown light kind"},
      {"world generic W\nsector 0 0 1 1 4\n", "line 2: \"sector\" needs a pvs world"},
      {"world pvs W\nsector 0 0 1 1 0\n", "line 2: expected: sector"},
      {"world pvs W\nsector 0 0 1 1 65\n", "line 2: expected: sector"},
      {"world pvs W\nset 0 0 all\n", "line 2: no sector 0 yet"},
      {"world pvs W\nsector 0 0 1 1 2\nset 0 2 all\n", "line 3: the sector has no subsector 2"},
      {"world pvs W\nsector 0 0 1 1 2\nset 0 1 ghost\n", "line 3: no object named \"ghost\""},
      {"world generic W\nfly away\n", "line 2: unknown statement \"fly\""},
      {"world generic W\nprop ghost ORV_Category Static\n", "line 2: no object named \"ghost\""},
      {"world generic W\nobject o - 0 0 0\nprop o ORV_Category\n", "line 3: expected: prop"},
  };
  for (const auto& c : cases) EXPECT_THAT(Refusal(c.text), ::testing::HasSubstr(c.message)) << c.text;
}

}  // namespace
}  // namespace ORV
