// The race's bike hooks on a headless engine and race world: a frame of a
// bike whose wheels are on the ground puts both wheels' contact patches
// into the world's wheel occlusion and runs the bike's car effects from its
// physics (sand thrown on a sand track); a lifted bike adds no patch and
// emits nothing; the body's ground contacts throw sparks on tarmac and
// dust and a stamp in sand; a wheel's terrain type reads as the material
// the terrain table binds it to; the cockpit, whose model is absent, is
// skipped cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_SceneLoader.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/TerrainMaterial.h"

namespace {

using ORV::GVector3;

class RaceBikeHooksTest : public RaceRender::RaceWorldTest {
 protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    StartRaceWorld();
    ASSERT_NE(game_->GetWheelOcclusion(), nullptr);

    ASSERT_TRUE(vehicle_.CreateComponents());
    vehicle_.LinkComponents(0);
    // A track whose terrain types are bound to the materials of the same
    // position (0 tarmac, 1 grass, 2 sand, 3 kerb).
    for (int i = 0; i < kTerrains; ++i) {
      materials_[i].m_iMaterialIndex = i;
      table_[i] = &materials_[i];
    }
    vehicle_.Physics()->m_ppTerrainTable = table_;
    vehicle_.Physics()->m_iTerrainTableSize = kTerrains;
    ModelDefinition::CVehicleNames names;
    graphics_.Init(1, nullptr, names, 1);
    vehicle_.SetGraphics(graphics_.BindVehicle(&vehicle_));
    list_[0] = &vehicle_;
    manager_.SetVehicles(1, 1, list_);
    manager_.SetWorld(game_);
    const uint8_t human = CKD_GraphicsManager::kRecordPresent;
    manager_.StartRace(&human, 0);
    manager_.SetFocusVehicle(0);
  }
  void TearDown() override {
    // The race's order: the world goes before the graphics and their
    // effect table.
    manager_.EndRace();
    manager_.SetWorld(nullptr);
    RaceWorldTest::TearDown();
  }
  // Both wheels on sand (surface 2) at 20 m/s, or lifted 0.5 m.
  void PlaceWheels(bool grounded) {
    CKD_PhysicsComponent* physics = vehicle_.Physics();
    physics->m_State.m_fSpeed = 20.0f;
    for (int w = 0; w < 2; ++w) {
      Physics::Wheel& wheel = physics->m_aWheels[w];
      wheel.m_uFlags = grounded ? Physics::Wheel::kFlagNearGround : 0;
      const float z = w == 0 ? 0.7f : -0.7f;
      wheel.m_oPatch.m_vGroundPoint = GVector3(0.0f, 0.0f, z);
      wheel.m_oPatch.m_vContactPoint = GVector3(0.0f, grounded ? 0.0f : 0.5f, z);
      wheel.m_oPatch.m_vContactNormal = GVector3(0.0f, 1.0f, 0.0f);
      wheel.m_oPatch.m_iSurfaceType = 2;
      wheel.m_vLateral = GVector3(1.0f, 0.0f, 0.0f);
      wheel.m_vLongitudinal = GVector3(0.0f, 0.0f, 1.0f);
    }
  }

  // One frame of the bike as the manager runs an in-view bike (the
  // model-less fixture bike is never inside a camera's view).
  void Frame() {
    manager_.GetRaceHooks().BeginFrame();
    graphics_.UpdateFrame(1.0f, 1.0f / 60.0f, false, 0, false);
  }

  static constexpr int kTerrains = 4;
  SKD_TerrainMaterial materials_[kTerrains] = {};
  const SKD_TerrainMaterial* table_[kTerrains] = {};
  CKD_Vehicle vehicle_;
  CKD_GraphicsComponent graphics_;
  IKD_RaceVehicle* list_[1] = {};  // the manager keeps the list
  CKD_GraphicsManager manager_;
};

TEST_F(RaceBikeHooksTest, AFrameAddsWheelPatchesAndRunsTheEffects) {
  const CKD_RaceBikeHooks& hooks = manager_.GetRaceHooks();
  ASSERT_NE(hooks.GetTable().GetSystem(2), nullptr) << "the race start made the sand system";
  const CKD_BikeEffects* effects = hooks.GetEffects(graphics_);
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(effects->GetEmitter(CKD_BikeEffects::kSandRear), nullptr);

  // The settings' particle switch off: the patches stay, the sand goes.
  const struct {
    bool grounded, particles;
    unsigned patches;
    bool sand;
  } cases[] = {{true, true, 2, true}, {false, true, 0, false}, {true, true, 2, true}, {true, false, 2, false},
               {true, true, 2, true}};
  for (const auto& c : cases) {
    manager_.GetRaceHooks().SetParticlesOn(c.particles);
    PlaceWheels(c.grounded);
    CWheelOcclusion* occlusion = game_->GetWheelOcclusion();
    const unsigned before = occlusion->GetQuadCount();
    Frame();
    EXPECT_EQ(occlusion->GetQuadCount() - before, c.patches) << "grounded " << c.grounded;
    EXPECT_EQ(effects->EmittedSurfaceEffects(), c.sand) << "grounded " << c.grounded;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSandRear), c.sand) << "grounded " << c.grounded;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSandFront), c.sand) << "grounded " << c.grounded;
    Sync();
  }
  EXPECT_EQ(hooks.GetCockpit(), nullptr) << "no cockpit model: the cockpit stays out";
}

// Tyre smoke comes from a rear wheel sliding through a burn-out: the
// physics' riding state must reach the effects, or no bike ever smokes.
TEST_F(RaceBikeHooksTest, TheRidingStateReachesTheTyreSmoke) {
  const CKD_BikeEffects* effects = manager_.GetRaceHooks().GetEffects(graphics_);
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(effects->GetEmitter(CKD_BikeEffects::kSmokeRear), nullptr);
  const struct {
    uint32_t state;
    bool smoke;
  } cases[] = {{0x000, false}, {0x400, false}, {0x600, true}, {0x040, true}};
  for (const auto& c : cases) {
    graphics_.ResetForRace(true);
    PlaceWheels(true);
    CKD_PhysicsComponent* physics = vehicle_.Physics();
    physics->m_State.m_uState = c.state;
    for (int w = 0; w < 2; ++w) physics->m_aWheels[w].m_oPatch.m_iSurfaceType = 0;  // tarmac
    physics->m_aWheels[1].m_State.m_fTractionSlip = 1.0f;
    // A second and a half of sliding at 60 frames a second.
    for (int frame = 0; frame < 90; ++frame) {
      Frame();
      Sync();
    }
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSmokeRear), c.smoke) << std::hex << c.state;
  }
}

// The body's contacts with the ground reach the sparks, the fall dust and
// the crash's stamp with the surface class their material gives.
TEST_F(RaceBikeHooksTest, ScrapingOnTarmacThrowsSparksACrashInSandStampsIt) {
  const CKD_RaceBikeHooks& hooks = manager_.GetRaceHooks();
  const CKD_BikeEffects* effects = hooks.GetEffects(graphics_);
  const CKD_BikeMarks* marks = hooks.GetMarks(graphics_);
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(marks, nullptr);
  ASSERT_NE(effects->GetEmitter(CKD_BikeEffects::kSparks0), nullptr);
  ASSERT_NE(effects->GetEmitter(CKD_BikeEffects::kFall0), nullptr);
  constexpr uint32_t kRiding = 0x000, kCrash = 0xA00;
  const struct {
    const char* what;
    int contacts;
    int material;  // of both contacts
    uint32_t state;
    float speed;
    bool sparks, dust, stamp;
    float y = 0.0f;  // the contacts' height
  } cases[] = {
      {"scraping on tarmac", 2, 0, kRiding, 20.0f, true, false, false},
      {"scraping on the kerb", 2, 3, kRiding, 20.0f, true, false, false},
      {"scraping too slowly", 2, 0, kRiding, 2.0f, false, false, false},
      {"crash in sand", 2, 2, kCrash, 8.0f, false, true, true},
      {"crash on grass", 2, 1, kCrash, 8.0f, false, false, false},
      {"crash with no contact", 0, 2, kCrash, 8.0f, false, false, false},
      {"a broken contact count", -5, 2, kCrash, 8.0f, false, false, false},
      {"a broken contact point", 2, 2, kCrash, 8.0f, false, false, false, std::nanf("")},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    graphics_.ResetForRace(true);
    PlaceWheels(false);
    CKD_PhysicsComponent* physics = vehicle_.Physics();
    physics->m_State.m_uState = c.state;
    physics->m_State.m_fSpeed = c.speed;
    physics->m_iNumOfColliData = c.contacts;
    x += 5.0f;
    for (int i = 0; i < 2; ++i) {
      SKD_ColliData& contact = physics->m_aColliData[i];
      contact = SKD_ColliData{};
      contact.m_iKind = 1;
      contact.m_vPoint = GVector3(x, c.y, i == 0 ? -0.5f : 0.5f);
      contact.m_vNormal = GVector3(0.0f, 1.0f, 0.0f);
      contact.m_iMaterial = c.material;
      contact.m_iHullPoint = -1;
    }
    Frame();
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSparks0), c.sparks) << c.what;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSparks1), c.sparks) << c.what;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kFall0), c.dust) << c.what;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kFall1), c.dust) << c.what;
    EXPECT_EQ(marks->GetStampQuad().m_bPending != 0, c.stamp) << c.what;
    if (c.stamp) {
      const SKD_MarkQuad& stamp = marks->GetStampQuad();
      EXPECT_FLOAT_EQ(stamp.m_avPosition[0].x + stamp.m_avPosition[3].x, 2.0f * x) << "round the first contact";
    }
    Sync();
  }
}

// A wheel reports the track's terrain type; the effects and marks read the
// class of the material the physics' terrain table binds that type to.
TEST_F(RaceBikeHooksTest, AWheelsTerrainTypeReadsAsItsMaterialsClass) {
  // The test track's binding: types TARMAC, CORDOLO, GRASS to the materials
  // at positions 0, 3 and 1.
  const int bound[3] = {0, 3, 1};
  for (int t = 0; t < 3; ++t) table_[t] = &materials_[bound[t]];
  const CKD_BikeEffects* effects = manager_.GetRaceHooks().GetEffects(graphics_);
  ASSERT_NE(effects, nullptr);
  const struct {
    int32_t type;
    bool grass, sand;
  } cases[] = {{2, true, false}, {0, false, false}, {1, false, false}, {7, false, false}, {-1, false, false}};
  for (const auto& c : cases) {
    graphics_.ResetForRace(true);
    PlaceWheels(true);
    for (int w = 0; w < 2; ++w) vehicle_.Physics()->m_aWheels[w].m_oPatch.m_iSurfaceType = c.type;
    Frame();
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kGrassRear), c.grass) << "terrain type " << c.type;
    EXPECT_EQ(effects->IsOn(CKD_BikeEffects::kSandRear), c.sand) << "terrain type " << c.type;
    Sync();
  }
}

// The world draws the human rider's marks from the race start to its end.
TEST_F(RaceBikeHooksTest, TheHumanBikesMarksAreBoundToTheWorld) {
  ASSERT_NE(manager_.GetRaceHooks().GetMarks(graphics_), nullptr);
  EXPECT_EQ(game_->GetBoundMarks(), manager_.GetRaceHooks().GetMarks(graphics_));
  manager_.EndRace();
  EXPECT_EQ(game_->GetBoundMarks(), nullptr);
}

// Answers one cockpit archive: a root model with the named qualifier.
class CockpitLoader : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    *world = nullptr;
    *archive = nullptr;
    asked.push_back(path ? path : "");
    if (std::string(path ? path : "") != "Cockpit\\bike_test.bin") return false;
    *world = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
    ORV::CObject3d* root = ORV::CObjects3dManager::Create(ORV::ClassId::CModel3d);
    root->SetName(ORV::TString<char>("Cockpit@bike_test"));
    (*world)->GetObjects3dManager().Add(root);
    root->Release();
    return true;
  }
  bool LoadTextures(const char*, ORV::CTextureManager*, void**) override { return false; }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
  std::vector<std::string> asked;
};

// The cockpit is loaded the first frame the human rider's camera shows it,
// under the names the race resources give the bike's model, once a race.
TEST_F(RaceBikeHooksTest, TheCockpitViewLoadsTheBikesCockpitOnce) {
  ModelDefinition::CVehicleNames names;
  names.SetQualifier("bike_test");
  graphics_.Init(1, nullptr, names, 1);
  CockpitLoader loader;
  CRaceResourceHelper::GetInstance().SetLoader(&loader);
  manager_.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  EXPECT_FALSE(manager_.HasTriedCockpit()) << "not in the cockpit view";
  vehicle_.m_bCockpitView = true;
  manager_.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  manager_.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  CRaceResourceHelper::GetInstance().SetLoader(nullptr);
  EXPECT_TRUE(manager_.HasTriedCockpit());
  ASSERT_NE(manager_.GetRaceHooks().GetCockpit(), nullptr);
  EXPECT_EQ(ORV::Hash64("Cockpit@bike_test"), manager_.GetRaceHooks().GetCockpit()->GetRoot()->GetId().GetNameHash());
  EXPECT_EQ(1, std::count(loader.asked.begin(), loader.asked.end(), "Cockpit\\bike_test.bin")) << "once a race";
  EXPECT_NE(manager_.GetRaceHooks().GetCockpit()->GetRenderJob(), nullptr) << "its job is in the race world";
  // Shown while the camera is on board, hidden again when it leaves; the
  // instruments read the bike's engine (rad/s to rpm, from idle to the
  // limiter), gear index, throttle and front brake, a broken reading as 0.
  CKD_PhysicsComponent* physics = vehicle_.Physics();
  physics->m_Engine.m_oParams.fRpmIdle = 1500.0f / SKD_InstrumentReadings::kRadPerSecondToRpm;
  physics->m_Engine.m_oParams.fRpmLimiter = 12000.0f / SKD_InstrumentReadings::kRadPerSecondToRpm;
  physics->m_Engine.m_cGear = 4;
  physics->m_fThrottle = 0.75f;
  physics->m_fFrontBrake = 2.0f;
  const struct {
    float speed;  // rad/s
    float rpm;
  } engines[] = {{900.0f, 900.0f * SKD_InstrumentReadings::kRadPerSecondToRpm}, {std::nanf(""), 0.0f}};
  for (const auto& e : engines) {
    physics->m_Engine.m_fSpeed = e.speed;
    Frame();
    const SKD_CockpitInputs* in = manager_.GetRaceHooks().GetCockpit()->GetInputs();
    ASSERT_NE(in, nullptr);
    EXPECT_FLOAT_EQ(in->m_oReadings.m_fEngineRpm, e.rpm);
    EXPECT_TRUE(in->m_oReadings.m_bHasRevCounter);
    EXPECT_EQ(in->m_oReadings.m_iMinRpm, 1500);
    EXPECT_EQ(in->m_oReadings.m_iMaxRpm, 12000);
    EXPECT_EQ(in->m_oReadings.m_iGear, 4) << "third gear: the gear digit shows 3";
    EXPECT_FLOAT_EQ(in->m_fThrottle, 0.75f);
    EXPECT_FLOAT_EQ(in->m_fBrake, 1.0f) << "held to the lever's travel";
  }
  // The dashboard reads in the player's unit, as the HUD does: miles per
  // hour when the race display's "KmUnit" is off; km/h without options.
  {
    CDB_Options options;
    for (const bool km : {false, true}) {
      options.m_oVideo.m_abSwitches[0] = km;
      Frame();
      EXPECT_EQ(!km, manager_.GetRaceHooks().GetCockpit()->GetInputs()->m_bMilesPerHour) << km;
    }
    options.m_oVideo.m_abSwitches[0] = false;
  }
  Frame();
  EXPECT_FALSE(manager_.GetRaceHooks().GetCockpit()->GetInputs()->m_bMilesPerHour);
  EXPECT_TRUE(manager_.GetRaceHooks().GetCockpit()->IsActive());
  vehicle_.m_bCockpitView = false;
  Frame();
  EXPECT_FALSE(manager_.GetRaceHooks().GetCockpit()->IsActive());
}

TEST_F(RaceBikeHooksTest, AMissingCockpitModelIsSkipped) {
  SKD_CockpitModel model;
  model.m_pCockpitModel = "NoSuchCockpit";
  model.m_pRootName = "Root@NoSuchCockpit";
  EXPECT_FALSE(manager_.GetRaceHooks().LoadCockpit(model));
  EXPECT_EQ(manager_.GetRaceHooks().GetCockpit(), nullptr);
  PlaceWheels(true);
  Frame();  // the cockpit hook does nothing
  ASSERT_TRUE(manager_.GetRaceHooks().GetEffects(graphics_)->IsOn(CKD_BikeEffects::kSandRear));
  graphics_.ResetForRace(true);
  EXPECT_FALSE(manager_.GetRaceHooks().GetEffects(graphics_)->IsOn(CKD_BikeEffects::kSandRear))
      << "a reset quiets the emitters";
}

}  // namespace

namespace {

TEST_F(RaceBikeHooksTest, ARestartInTheSameWorldReusesTheEffectSystems) {
  const CKD_RaceBikeHooks& hooks = manager_.GetRaceHooks();
  ORV::CParticleSystem* sand = hooks.GetTable().GetSystem(2);
  ASSERT_NE(sand, nullptr);
  const uint8_t human = CKD_GraphicsManager::kRecordPresent;
  manager_.EndRace();
  manager_.StartRace(&human, 3);  // rain asked for: the world keeps its systems
  EXPECT_EQ(hooks.GetTable().GetSystem(2), sand);
  ASSERT_NE(hooks.GetEffects(graphics_), nullptr);
  EXPECT_NE(hooks.GetEffects(graphics_)->GetEmitter(CKD_BikeEffects::kSandRear), nullptr);
  PlaceWheels(true);
  Frame();
  EXPECT_TRUE(hooks.GetEffects(graphics_)->IsOn(CKD_BikeEffects::kSandRear));
}

}  // namespace
