// The bike graphics component as the race scene uses it: parts found by
// their qualified names, rest matrices, the rider's bike nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Hash.h"

namespace {

// Builds a small bike: the handlebar and the seat hang from the chassis, the grip from the
// handlebar. All names but the grip's carry the Bike03 qualifier, so both kinds of lookup can be
// tried.
class GraphicsComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first, because the objects below are created by class id.
    ORV::RegisterSceneClasses();
    chassis_ = Make(ORV::ClassId::CLODModel3d, "Chassis@Bike03", nullptr);
    handle_ = Make(ORV::ClassId::CLODModel3d, "Handle@Bike03", chassis_);
    grip_ = Make(ORV::ClassId::CNullObject, "RightHandlePos", handle_);
    seat_ = Make(ORV::ClassId::CNullObject, "RiderPos@Bike03", chassis_);
    names_.SetQualifier("Bike03");
  }
  void TearDown() override { objects_.RemoveAll(); }
  ORV::CObject3d* Make(uint32_t classId, const char* name, ORV::CObject3d* parent) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
    o->SetName(ORV::TString<char>(name));
    objects_.Add(o);
    if (parent) parent->AddChild(o);
    // Drops the creating reference once the manager holds the object. The pointer returned is
    // borrowed and good until TearDown empties the manager.
    o->Release();
    return o;
  }
  ORV::CObjects3dManager objects_;
  ORV::CObject3d *chassis_, *handle_, *grip_, *seat_;
  ModelDefinition::CVehicleNames names_;
};

TEST_F(GraphicsComponentTest, PartsByQualifiedNameAndRestMatrices) {
  CKD_GraphicsComponent g;
  g.Init(42, chassis_, names_, 1);
  EXPECT_EQ(42u, g.GetKey());
  EXPECT_STREQ("Bike03", g.GetBikeModelName());
  const struct {
    int part;
    ORV::CObject3d* expected;
  } parts[] = {{0, chassis_}, {3, handle_}, {20, seat_}, {6, nullptr}, {24, nullptr}, {-1, nullptr}, {26, nullptr}};
  for (const auto& p : parts) EXPECT_EQ(p.expected, g.GetPart(p.part)) << p.part;

  ORV::GMatrix moved(ORV::IdentityFlag);
  moved.SetTranslation(ORV::GVector3(0, 1, 0));
  handle_->SetLocalMatrix(moved);
  // Puts back the matrices the parts had at Init: the handlebar was raised to y = 1 and returns to
  // 0.
  g.ResetPartMatrices();
  EXPECT_FLOAT_EQ(0.0f, handle_->GetLocalMatrix().GetTranslation().y);

  // Model 0 is the whole bike, 1 the handlebar, 2 the chassis.
  EXPECT_EQ(grip_, g.FindBikeNode(1, ORV::Hash64("righthandlepos")));
  EXPECT_EQ(seat_, g.FindBikeNode(0, ORV::Hash64("RiderPos@Bike03")));
  EXPECT_EQ(nullptr, g.FindBikeNode(1, ORV::Hash64("RiderPos@Bike03")));

  CKD_GraphicsComponent none;
  // A component without a model must still accept the same calls: lookups answer null and the
  // inputs report the bike as not visible.
  none.Init(7, nullptr, names_, 1);
  EXPECT_EQ(nullptr, none.FindBikeNode(0, ORV::Hash64("RiderPos@Bike03")));
  SKD_RiderInputs in;
  none.SetFadeLevel(0);
  none.ReadInputs(in);
  EXPECT_FALSE(in.m_bBikeVisible);
}

// Answers one bike file, whose chassis carries the seat.
class OneBikeLoader : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    *world = nullptr;
    *archive = nullptr;
    // Both outputs are already null here, so a refused path leaves the caller nothing to clean up.
    if (std::string(path) != "Bikes\\Bike03\\Bike03.bin") return false;
    *world = ORV::CGenericWorld::Create();
    ORV::CObject3d* chassis = ORV::CObjects3dManager::Create(ORV::ClassId::CLODModel3d);
    chassis->SetName(ORV::TString<char>("chassis@Bike03"));
    (*world)->GetObjects3dManager().Add(chassis);
    chassis->Release();
    return true;
  }
  bool LoadTextures(const char*, ORV::CTextureManager*, void**) override { return false; }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
};

TEST_F(GraphicsComponentTest, TheHelperBuildsThisClassOnceInstalled) {
  // The maker is process-wide, which is why the test ends by resetting it and the one in
  // IKD_RaceGraphics to null.
  CKD_GraphicsComponent::InstallMaker();
  OneBikeLoader loader;
  CDB_Vehicle bike;
  DB::CopyString(&bike.m_pcModel3d, "Bikes\\Bike03\\Bike03.bin");
  CDB_Team team;
  team.m_poVehicle = &bike;
  CDB_Pilot rider;
  rider.m_oKey = SDB_Key(9);
  rider.m_poTeam = &team;
  // The empty first entry must be skipped: two entries, one graphics component.
  CDB_Pilot* list[2] = {nullptr, &rider};
  {
    // The inner scope destroys the helper while the loader, rider, team and bike it was given
    // still exist, and before the makers are taken away.
    CRaceResourceHelper helper;
    helper.SetLoader(&loader);
    helper.PreloadResources(list, 2);
    ASSERT_EQ(1u, helper.GetGraphicsCount());
    auto* g = dynamic_cast<CKD_GraphicsComponent*>(helper.GetGraphics(0));
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, g->GetModel());
    // The file spells the name with a small c, so the match also shows that the name hash ignores
    // case.
    EXPECT_EQ(ORV::Hash64("Chassis@Bike03"), g->GetModel()->GetId().GetNameHash());
    EXPECT_EQ(g->GetPart(0), g->GetModel());
    EXPECT_NE(nullptr, g->GetRider());
    EXPECT_EQ(9u, g->GetKey());
  }
  CRaceResourceHelper::SetBikeGraphicsMaker(nullptr);
  IKD_RaceGraphics::SetMaker(nullptr);
}

}  // namespace
