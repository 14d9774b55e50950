// The track's cones and boxes as the race draws them: the track builder
// writes a named scene object for each beside its physics dummy, the
// graphics manager binds every "MO_Cone.." and "MO_Box.." of the track's
// world to the mobile object standing in its place, keeps it from being
// culled, and each frame moves the scene objects of the objects the
// physics moved (at the synchronisation point).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/PVSWorld.h"
#include "engine/scene/WorldText.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/race/TrackBuilder.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/jobs/CMobileObjectSync.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"
#include "orv/GQuaternion.h"

namespace {

using ORV::GVector3;

const char* kRing =
    "name ring\nwidth 10\nkerb 1\nverge 8\n"
    "straight 100\narc 180 40\nstraight 200\narc 180 40\nstraight 100\n"
    "grid 28\nscene ring_a\n"
    "cone 50 2\nbox 60 -3\ncone 162.832 0\n";

class MobileObjectDrawing : public RaceRender::RaceWorldTest {
 protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    std::string error;
    ASSERT_TRUE(trackbuild::Build(kRing, out_, error)) << error;
    // The track's world, as its archive would give it, with a bike's
    // chassis beside it.
    const std::string text = out_.world + "object chassis@bike_a - 0 1 0\n";
    ORV::TString<char> why;
    track_ = ORV::WorldText::Build(text.data(), text.size(), &why);
    ASSERT_NE(track_, nullptr) << why.c_str();
    StartRaceWorld();
    game_->SetSourceWorld(track_);
    // The physics' objects from the dummies, as the vehicle manager makes
    // them.
    CEnFile f;
    ASSERT_TRUE(f.OpenFromBuffer(out_.mobileObjects.data(), static_cast<int64_t>(out_.mobileObjects.size())));
    ASSERT_TRUE(ReadMobObjDummies(f, &dummies_));
    for (size_t i = dummies_.size(); i-- > 0;) {
      const SKD_MobObjDummy& d = dummies_[i];
      CKD_MobObj* o = objects_.AllocMobObj(d.m_iKind);
      ASSERT_NE(o, nullptr);
      o->Setup(nullptr, GVector3(1.0f, 1.0f, 1.0f),
               ORV::GQuaternion(GVector3(0.0f, 1.0f, 0.0f), d.m_fYaw, ORV::EulerRadFlag), GVector3(0.0f, 0.0f, 0.0f),
               d.m_vPosition, d.m_vBoxMin, d.m_vBoxMax);
    }
    ASSERT_TRUE(objects_.Prepare());
  }
  void TearDown() override {
    manager_.SetWorld(nullptr);
    if (track_) track_->Release();
    RaceWorldTest::TearDown();
  }
  // The object list's index of the named scene object.
  unsigned IndexOf(const ORV::CObject3d* object) const {
    const ORV::CObjects3dManager& list = track_->GetObjects3dManager();
    for (unsigned i = 0; i < list.GetSize(); ++i)
      if (list.GetAt(i) == object) return i;
    return ~0u;
  }
  CKD_MobObj* MobileAt(const GVector3& at) {
    for (CKD_MobObj* o = objects_.First(); o; o = CKD_MobObjMngr::Next(o)) {
      ORV::GMatrix m;
      o->GetModelMatrix(m);
      if ((m.GetTranslation() - at).Length2() < 1e-4f) return o;
    }
    return nullptr;
  }

  trackbuild::Output out_;
  ORV::CWorld* track_ = nullptr;
  std::vector<SKD_MobObjDummy> dummies_;
  CKD_MobObjMngr objects_;
  CKD_GraphicsManager manager_;
};

TEST_F(MobileObjectDrawing, EachPropHasANamedSceneObjectOnItsPlace) {
  manager_.SetWorld(game_);
  ASSERT_EQ(dummies_.size(), 3u);
  for (const SKD_MobObjDummy& d : dummies_) {
    SCOPED_TRACE(d.m_szName);
    ORV::CObject3d* object = manager_.FindSceneObject(d.m_szName);
    ASSERT_NE(object, nullptr);
    const GVector3 at = object->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(at.x, d.m_vPosition.x, 1e-3f);
    EXPECT_NEAR(at.y, d.m_vPosition.y, 1e-3f);
    EXPECT_NEAR(at.z, d.m_vPosition.z, 1e-3f);
    // Drawn as a static object of the track, standing on its base.
    const ORV::CAABoundingBox* box = object->GetLocalBoundingBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->GetInfVertex().y, 0.0f, 1e-3f);
  }
  EXPECT_EQ(manager_.FindSceneObject("MO_Cone03"), nullptr);
  ASSERT_NE(manager_.FindChassis("bike_a"), nullptr);
  EXPECT_EQ(manager_.FindChassis("bike_b"), nullptr);
}

TEST_F(MobileObjectDrawing, AStruckConesSceneObjectFollowsItAndIsNeverCulled) {
  manager_.SetWorld(game_);
  manager_.SetMobileObjectManager(&objects_);
  EXPECT_EQ(manager_.RegisterMobileObjects("MO_Cone", CKD_MobObj::kCone), 2);
  EXPECT_EQ(manager_.RegisterMobileObjects("MO_Box", CKD_MobObj::kBox), 1);
  // Bound once: a second registration takes nothing.
  EXPECT_EQ(manager_.RegisterMobileObjects("MO_Cone", CKD_MobObj::kCone), 0);
  EXPECT_EQ(manager_.RegisterMobileObjects("MO_Barrier", CKD_MobObj::kBox), 0);
  game_->OnRaceLoaded();  // the race's jobs run from here

  ORV::CObject3d* cone = manager_.FindSceneObject("MO_Cone01");
  ORV::CObject3d* box = manager_.FindSceneObject("MO_Box01");
  ASSERT_NE(cone, nullptr);
  ASSERT_NE(box, nullptr);
  CKD_MobObj* struck = MobileAt(cone->GetWorldMatrix().GetTranslation());
  ASSERT_NE(struck, nullptr);
  EXPECT_EQ(struck->m_pObject3d, cone);
  auto* pvs = dynamic_cast<ORV::CPVSWorld*>(track_);
  ASSERT_NE(pvs, nullptr);
  const unsigned coneIndex = IndexOf(cone);
  ASSERT_LT(coneIndex, pvs->GetStaticOpaqueWorldSpheres().size());
  EXPECT_GE(pvs->GetStaticOpaqueWorldSpheres()[coneIndex].GetRadius(), 1e7f);
  const float boxStill = box->GetWorldMatrix().GetTranslation().x;

  // A knock sends the cone along the lap and spins it; a few steps later
  // the frame carries its pose into its scene object at the sync point.
  const GVector3 start = cone->GetWorldMatrix().GetTranslation();
  ASSERT_TRUE(struck->ApplyImpulse(30.0f, GVector3(0.0f, 0.0f, 1.0f), GVector3(0.1f, 0.3f, 0.0f)));
  for (int i = 0; i < 12; ++i) objects_.Simulate(1.0f / 120.0f, 1.0f / 120.0f, false);
  ORV::GMatrix moved;
  struck->GetModelMatrix(moved);
  ASSERT_GT((moved.GetTranslation() - start).Length(), 0.2f);
  manager_.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  EXPECT_EQ(cone->GetWorldMatrix().GetTranslation().z, start.z) << "moved only at the synchronisation point";
  Sync();
  const ORV::GMatrix& drawn = cone->GetWorldMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(drawn.m[r][c], moved.m[r][c], 1e-5f) << r << ',' << c;
  EXPECT_NEAR(box->GetWorldMatrix().GetTranslation().x, boxStill, 1e-4f);

  // A new world: the objects let go of the old one's scene objects.
  manager_.SetWorld(nullptr);
  EXPECT_EQ(struck->m_pObject3d, nullptr);
}

}  // namespace
