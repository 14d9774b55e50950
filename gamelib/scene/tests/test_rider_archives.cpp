// The rider from the archives the project's own writer makes, loaded as
// the race loads them: the sample rider (skinned model, skeleton, reference
// animator, keyed animations, helmets) in "Rider\rider_a.bin", and an
// animation in an archive of its own under "Data\Rider". The race
// resources load both through LoadWorldFromBin; the rider's animation set
// takes an animation of the rider's archive by its name and the other
// through its archive (LoadAnimationBin), at once or on demand, and an
// entry whose archive is missing is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/render/MaterialManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimation.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "gamelib/vehicles/tests/RiderRig.h"

namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entry of `id` in the animation list reads its archive from `file`.
void PointEntryAt(std::string& xml, int id, const std::string& file) {
  const std::string idTag = "<Id>" + std::to_string(id) + "</Id>";
  const size_t at = xml.find(idTag);
  ASSERT_NE(std::string::npos, at) << id;
  const size_t open = xml.rfind("<Filename>", at);
  const size_t close = xml.find("</Filename>", open);
  ASSERT_TRUE(open != std::string::npos && close < at) << id;
  xml.replace(open + 10, close - open - 10, file);
}

class RiderArchiveTest : public ORV::WorldDeviceTest {
 protected:
  void SetUp() override {
    ORV::WorldDeviceTest::SetUp();
    ORV::RegisterMaterialClasses();
    ORV::RegisterMaterialArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    SKD_RiderAnimParams::Instance().Reset();
    SKD_RiderAnimTable::Instance().Reset();
    std::filesystem::create_directories(data_.Root() + "/Rider");
    std::filesystem::create_directories(data_.Root() + "/Data/Rider");
    data_.Write("Data/AnimationParams.xml", riderrig::ParamsXml());
  }
  void TearDown() override {
    SKD_RiderAnimParams::Instance().Reset();
    SKD_RiderAnimTable::Instance().Reset();
    ORV::WorldDeviceTest::TearDown();
  }
  // Builds the description and writes its archive pair at `stem` (relative
  // to the data folder).
  void Write(const std::string& text, const std::string& stem) {
    ORV::TString<char> error;
    ORV::CWorld* world = ORV::WorldText::Build(text.data(), text.size(), &error);
    ASSERT_NE(nullptr, world) << error.c_str();
    EXPECT_TRUE(ORV::WorldText::WritePair(*world, (data_.Root() + "/" + stem).c_str(), device_)) << stem;
    world->Release();
  }
  // The local matrices of the rider's bones once he holds the end of the
  // animation of `id`.
  static std::vector<ORV::GMatrix> PoseAtEnd(CKD_RiderComponent& rider, int16_t id) {
    const int16_t ids[3] = {id, -1, -1};
    const float params[5] = {1, 0, 0, 0, 0};
    rider.PlayAnimation(1, ids, params, 0.0f, 256);
    rider.FinishPose();
    std::vector<ORV::GMatrix> pose;
    const ORV::CSkeleton* skeleton = rider.GetRiderModel()->GetSkeleton(0);
    for (unsigned b = 0; b < skeleton->GetBonesNumber(); ++b) pose.push_back(skeleton->GetBone(b)->GetLocalMatrix());
    return pose;
  }
  static float Largest(const std::vector<ORV::GMatrix>& a, const std::vector<ORV::GMatrix>& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, riderrig::MatrixDifference(a[i], b[i]));
    return a.size() == b.size() ? d : 1e9f;
  }

  racerig::DataFolder data_;
};

TEST_F(RiderArchiveTest, TheRiderAndHisAnimationsLoadFromTheirArchives) {
  const std::string rider = ReadText(SAMPLE_RIDER_SOURCE);
  ASSERT_FALSE(rider.empty());
  Write(rider, "Rider/rider_a");
  // An archive of one animation over the same skeleton, keyed as anim_60
  // (tucked, then hanging off to the left).
  const size_t animations = rider.find("\nanimation ");
  ASSERT_NE(std::string::npos, animations);
  Write(rider.substr(0, animations + 1) +
            "animation tuck_hang Rider_a 1\nkey tuck_hang 0 tuck\nkey tuck_hang 1 tuck+hang_l\n",
        "Data/Rider/tuck_hang");
  // Id 2 (loaded at once) and the four wins 52 to 55 (loaded on demand)
  // come from that archive; id 3's archive does not exist.
  std::string xml = ReadText(SAMPLE_ANIMATIONS_XML);
  for (int id : {2, 52, 53, 54, 55}) PointEntryAt(xml, id, "tuck_hang.anm");
  PointEntryAt(xml, 3, "no_such_archive.anm");
  data_.Write("Data/Animations.xml", xml);

  CRaceResourceHelper helper;
  helper.GetArchiveLoader().SetDevice(device_);
  helper.PreloadFile("Rider\\rider_a.bin");
  {
    CKD_RiderComponent r(5);
    r.Initialize(1, "Rider_a", "Helmet01_A", 0, false, &helper);
    ASSERT_NE(nullptr, r.GetRiderModel());
    ASSERT_NE(nullptr, r.GetHelmetModel());
    ASSERT_NE(nullptr, r.GetHeadBone());
    ASSERT_NE(nullptr, r.GetRiderModel()->GetSkeleton(0));
    r.ResetForRace();

    SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
    // By name from the rider's archive, and through the archive of its own.
    for (int id : {0, 60, 2}) {
      ASSERT_NE(nullptr, table.At(id)) << id;
      EXPECT_TRUE(table.At(id)->m_bLoaded) << id;
      EXPECT_FLOAT_EQ(1.0f, table.Duration(id)) << id;
    }
    EXPECT_EQ(nullptr, table.At(3)) << "its archive is missing";
    // On demand: the race's drawn win is loaded with the race, the other
    // wins only when asked for.
    CKD_AnimationSet& set = helper.GetAnimationSet();
    ASSERT_GE(table.m_iWin, 52);
    ASSERT_LE(table.m_iWin, 55);
    for (int id = 52; id <= 55; ++id) {
      SCOPED_TRACE(id);
      ORV::CKD_SkelAnimation* win = set.Find(id, 0);
      ASSERT_NE(nullptr, win);
      EXPECT_EQ(id == table.m_iWin, win->m_bLoaded);
      ASSERT_EQ(win, set.Get(id, 0, &helper));
      EXPECT_TRUE(win->m_bLoaded);
      EXPECT_FLOAT_EQ(1.0f, win->GetDuration());
    }

    // The archive's tracks drive the bones they were keyed on: its end is
    // anim_60's end, not anim_0's.
    const std::vector<ORV::GMatrix> other = PoseAtEnd(r, 0);
    const std::vector<ORV::GMatrix> keyed = PoseAtEnd(r, 60);
    const std::vector<ORV::GMatrix> fromArchive = PoseAtEnd(r, 2);
    EXPECT_GT(Largest(keyed, other), 0.1f);
    EXPECT_LT(Largest(fromArchive, keyed), 1e-4f);
  }
}

}  // namespace
