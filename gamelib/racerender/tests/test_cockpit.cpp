// The 3D cockpit over a cockpit hierarchy built in the test: the qualifier
// rule, the part slots and instruments found by their dummy names, the
// instruments reading a scripted bike, the clutch on down shifts, the
// throttle smoothing and the brake hold, the shake, and the cockpit job;
// and the sample cockpits the build stages, loaded into a race world, read
// by a scripted bike and drawn as the rider sees the dashboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/jobs/CCockpitSyncThread.h"
#include "gamelib/racerender/cockpit/CKD_3DCockpit.h"
#include "gamelib/racerender/cockpit/CKD_3DNeedle.h"
#include "gamelib/racerender/cockpit/CKD_Digital3DDisplay.h"
#include "gamelib/racerender/cockpit/CKD_Digital3DNumber.h"
#include "gamelib/racerender/cockpit/CKD_RPM_DigitalBar.h"
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "orv/ClassIds.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_SceneLoader.h"
#include "orv/FileSystemPC.h"
#include "orv/Hash.h"
#include "orv/Report.h"
#include "pl/gfx/image.h"

namespace {

TEST(CockpitQualifier, LastCharactersAsManyAsBeforeTheAt) {
  const struct {
    const char* root;
    const char* qualifier;
  } cases[] = {{"ABCD@WXYZ", "WXYZ"}, {"AB@WXYZ", "YZ"}, {"ABCDEF@WX", "DEF@WX"}, {"NoAt", ""}, {"@X", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(CKD_3DCockpit::QualifierOf(c.root), c.qualifier) << c.root;
  EXPECT_EQ(CKD_3DCockpit::QualifierOf(nullptr), "");
}

class CockpitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    root_ = Make("BK01@BK01", nullptr);
    for (const char* n : {"chassis", "HANDLE", "GAS", "LEVER_L", "LEVER_R", "GLASS", "RPMNeedle", "NEEDLESPEED"})
      Make(std::string(n) + "@BK01", root_);
    for (int i = 0; i < kBar; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "BarRPM%02d@BK01", i);
      bar_.push_back(Make(name, root_));
    }
    for (char letter : std::string("abc"))
      for (int i = 1; i <= 7; ++i) Make("DigitSpeed0" + std::to_string(i) + letter + "@BK01", root_);
    for (int i = 1; i <= 7; ++i) Make("DigitGear0" + std::to_string(i) + "@BK01", root_);
    ORV::GMatrix handle(ORV::IdentityFlag);
    handle.SetTranslation(ORV::GVector3(0, 1, 0.5f));
    Find("HANDLE@BK01")->SetLocalMatrix(handle);
    cockpit_.BindVehicle(&inputs_);
    cockpit_.SetupParts(CKD_3DCockpit::QualifierOf("BK01@BK01").c_str(), root_);
    inputs_.m_bCockpitView = true;
    inputs_.m_bFocusPresent = true;
    inputs_.m_oReadings.m_bHasRevCounter = true;
    inputs_.m_oReadings.m_iMinRpm = 0;
    inputs_.m_oReadings.m_iMaxRpm = 12000;
    inputs_.m_oReadings.m_iAngleAtMin = 0;
    inputs_.m_oReadings.m_iAngleAtMax = -270;
    inputs_.m_oReadings.m_iGear = 1;
    cockpit_.BindVehicle(&inputs_);
    cockpit_.Activate();
  }
  void TearDown() override {
    cockpit_.Release();
    for (ORV::CObject3d* o : objects_) o->Release();
  }
  ORV::CObject3d* Make(const std::string& name, ORV::CObject3d* parent) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(ORV::ClassId::CNullObject);
    o->SetName(ORV::TString<char>(name.c_str()));
    if (parent) parent->AddChild(o);
    objects_.push_back(o);
    return o;
  }
  ORV::CObject3d* Find(const std::string& name) {
    for (ORV::CObject3d* o : objects_)
      if (name == o->GetId().DebugGetName().c_str()) return o;
    return nullptr;
  }
  int LitBar() const {
    int lit = 0;
    for (ORV::CObject3d* e : bar_) lit += CockpitOps::IsElementShown(e);
    return lit;
  }
  static std::string Digits(const CKD_Digital3DDisplay& d) {
    std::string out;
    for (int slot = 0; slot < 5; ++slot) {
      const CKD_Digital3DNumber* n = d.GetDigit(slot);
      if (!n) continue;
      char shown = '?';
      for (int v = 0; v <= 10; ++v) {
        bool same = true;
        for (int s = 0; s < 7; ++s) same = same && CockpitOps::IsElementShown(n->GetSegment(s)) == n->IsLit(v, s);
        if (same) {
          shown = v == 10 ? '-' : static_cast<char>('0' + v);
          break;
        }
      }
      out += shown;
    }
    return out;
  }
  static constexpr int kBar = 20;
  std::vector<ORV::CObject3d*> objects_;
  std::vector<ORV::CObject3d*> bar_;
  ORV::CObject3d* root_ = nullptr;
  SKD_CockpitInputs inputs_;
  CKD_3DCockpit cockpit_;
};

TEST_F(CockpitTest, PartsAndInstrumentsFromTheDummies) {
  EXPECT_EQ(cockpit_.GetPart(CKD_3DCockpit::kSlotChassis), Find("chassis@BK01"));
  EXPECT_EQ(cockpit_.GetPart(CKD_3DCockpit::kSlotHandle), Find("HANDLE@BK01"));
  EXPECT_EQ(cockpit_.GetPart(CKD_3DCockpit::kSlotRevNeedle), Find("RPMNeedle@BK01"));
  EXPECT_EQ(cockpit_.GetPart(CKD_3DCockpit::kSlotGauge), nullptr) << "a missing dummy leaves its slot empty";
  EXPECT_EQ(cockpit_.GetPartFlag(CKD_3DCockpit::kSlotHandle), 1);
  EXPECT_EQ(cockpit_.GetPartFlag(CKD_3DCockpit::kSlotRevNeedle), 0);
  for (int i = 0; i < kBar; ++i) EXPECT_EQ(cockpit_.GetPart(91 + i), bar_[i]) << i;
  // 21 speed and 7 gear segments from slot 10 upwards.
  for (int slot = 10; slot < 10 + 28; ++slot) EXPECT_NE(cockpit_.GetPart(slot), nullptr) << slot;
  EXPECT_EQ(cockpit_.GetPart(10 + 28), nullptr);
  for (int slot = 151; slot < CKD_3DCockpit::kSlots; ++slot) EXPECT_EQ(cockpit_.GetPart(slot), nullptr);
  ASSERT_NE(cockpit_.GetBar(), nullptr);
  EXPECT_EQ(cockpit_.GetBar()->GetElementCount(), kBar);
  EXPECT_NE(cockpit_.GetRevNeedle(), nullptr);
  EXPECT_NE(cockpit_.GetSpeedNeedle(), nullptr);
  EXPECT_NE(cockpit_.GetSpeedDisplay(), nullptr);
  EXPECT_NE(cockpit_.GetGearDisplay(), nullptr);
  EXPECT_EQ(cockpit_.GetRevDisplay(), nullptr) << "no rev digits in this model";

  EXPECT_EQ(cockpit_.SetPartModel("GLASS@BK01", CKD_3DCockpit::kSlots, root_, 0), nullptr) << "slot 156 refused";
  EXPECT_EQ(cockpit_.SetPartModel("GLASS@BK01", 200, root_, 0), nullptr);
  EXPECT_EQ(cockpit_.SetPartModel("Nothing@BK01", 151, root_, 0), nullptr);
  EXPECT_EQ(cockpit_.GetPart(151), nullptr);
}

TEST_F(CockpitTest, InstrumentsReadTheBike) {
  const struct {
    float speed, rpm;
    int32_t gear;
    bool mph;
    int lit;
    const char* speedDigits;
    const char* gearDigit;
  } cases[] = {
      {29.5f, 6000, 3, false, 10, "104", "2"},  // 29 m/s shows 104 km/h
      {0.0f, 0, 1, false, 0, "--0", "0"},
      {50.0f, 12000, 7, false, 20, "180", "6"},
      {29.5f, 3000, 0, true, 5, "-64", "0"},  // 29 x 2.2374 mph; a gear index of 0 shows 0
  };
  for (const auto& c : cases) {
    inputs_.m_oReadings.m_fRoadSpeed = c.speed;
    inputs_.m_oReadings.m_fEngineRpm = c.rpm;
    inputs_.m_oReadings.m_iGear = c.gear;
    inputs_.m_bMilesPerHour = c.mph;
    cockpit_.Update(1.0f / 60.0f);
    EXPECT_TRUE(cockpit_.IsActive());
    EXPECT_EQ(LitBar(), c.lit) << c.rpm;
    EXPECT_EQ(Digits(*cockpit_.GetSpeedDisplay()), c.speedDigits) << c.speed;
    EXPECT_EQ(Digits(*cockpit_.GetGearDisplay()), c.gearDigit) << c.gear;
    EXPECT_EQ(cockpit_.GetRevNeedle()->GetCurrentValue(), static_cast<int32_t>(c.rpm));
  }
  // Hidden by the physics: inactive, instruments left as they were.
  inputs_.m_uStateFlags = SKD_CockpitInputs::kHiddenState;
  inputs_.m_oReadings.m_fEngineRpm = 12000;
  cockpit_.Update(1.0f / 60.0f);
  EXPECT_FALSE(cockpit_.IsActive());
  EXPECT_EQ(LitBar(), 5);
}

TEST_F(CockpitTest, DownShiftsWorkTheClutchAndCutTheThrottle) {
  cockpit_.SetHandAnimations(0.5f, 1.0f, 1.0f);
  inputs_.m_fThrottle = 1.0f;
  inputs_.m_oReadings.m_iGear = 3;
  cockpit_.Update(0.05f);  // activation: the last gear is taken as it is
  EXPECT_EQ(cockpit_.GetLastGear(), 2);
  inputs_.m_oReadings.m_iGear = 4;  // up: no shift
  cockpit_.Update(0.05f);
  EXPECT_EQ(cockpit_.GetShiftTime(), 0.0f);
  EXPECT_EQ(cockpit_.GetLastGear(), 3);
  inputs_.m_oReadings.m_iGear = 3;  // down: 0.5 s played at double speed
  const struct {
    float shiftTime, throttle;
    bool leverMoved;
  } steps[] = {{0.1f, 0.0f, false}, {0.2f, 0.0f, true}, {0.3f, 1.0f, true}, {0.4f, 1.0f, false}, {0.5f, 1.0f, false}};
  for (const auto& s : steps) {
    cockpit_.Update(0.05f);
    EXPECT_NEAR(cockpit_.GetShiftTime(), s.shiftTime, 1e-5f);
    EXPECT_EQ(cockpit_.GetEffectiveThrottle(), s.throttle) << s.shiftTime;
    EXPECT_EQ(cockpit_.GetClutchMatrix() != Find("LEVER_L@BK01")->GetLocalMatrix(), s.leverMoved) << s.shiftTime;
  }
  cockpit_.Update(0.05f);
  EXPECT_EQ(cockpit_.GetShiftTime(), 0.0f) << "played once";
  EXPECT_EQ(cockpit_.GetLastGear(), 2);
  cockpit_.Update(0.05f);
  EXPECT_EQ(cockpit_.GetShiftTime(), 0.0f);
}

TEST_F(CockpitTest, ThrottleSmoothingAndTheBrakeHold) {
  cockpit_.SetHandAnimations(0.5f, 1.0f, 1.0f);
  cockpit_.Update(0.01f);
  inputs_.m_fThrottle = 0.8f;
  cockpit_.Update(0.1f);
  EXPECT_NEAR(cockpit_.GetSmoothedThrottle(), 0.5f * 0.01f + 0.5f * 0.8f, 1e-5f);
  cockpit_.Update(0.25f);
  EXPECT_EQ(cockpit_.GetSmoothedThrottle(), 0.8f) << "a long frame takes the input at once";
  inputs_.m_fThrottle = 0.0f;
  cockpit_.Update(0.25f);
  EXPECT_EQ(cockpit_.GetSmoothedThrottle(), 0.01f) << "never below 0.01";

  inputs_.m_fBrake = 0.9f;
  for (float expected : {0.2f, 0.4f, 0.5f, 0.5f}) {
    cockpit_.Update(0.1f);
    EXPECT_NEAR(cockpit_.GetBrakeTime(), expected, 1e-5f) << "held at the middle";
  }
  inputs_.m_bBrakeOverride = true;  // the pilot's override counts as released
  for (float expected : {0.7f, 0.9f, 0.0f, 0.0f}) {
    cockpit_.Update(0.1f);
    EXPECT_NEAR(cockpit_.GetBrakeTime(), expected, 1e-5f) << "the second half, then rest";
  }
}

TEST_F(CockpitTest, ShakeFollowsTheTriggerAndSpeed) {
  SKD_CockpitShake shake;
  shake.m_bEnabled = true;
  shake.m_fAmplitude = 0.02f;
  shake.m_fFrequency = 30.0f;
  shake.m_fDecay = 0.01f;
  shake.m_fMinSpeed = 10.0f;
  shake.m_fMaxSpeed = 50.0f;
  inputs_.m_vShakeAxis = ORV::GVector3(0, 1, 0);
  inputs_.m_oReadings.m_fRoadSpeed = 30.0f;
  inputs_.m_fTrigger = 950.0f;
  cockpit_.UpdateShake(0.1f, &shake);
  EXPECT_EQ(cockpit_.GetShakeOffset(), ORV::GVector3(0, 0, 0)) << "sin(0)";
  cockpit_.UpdateShake(0.1f, &shake);
  const float level = 0.02f - 0.001f, f = 0.5f;
  EXPECT_NEAR(cockpit_.GetShakeOffset().y, std::sin(30.0f * 0.1f * f) * level * f, 1e-6f);
  inputs_.m_oReadings.m_fRoadSpeed = 5.0f;
  cockpit_.UpdateShake(0.1f, &shake);
  EXPECT_EQ(cockpit_.GetShakeOffset(), ORV::GVector3(0, 0, 0)) << "too slow";
  shake.m_bEnabled = false;
  inputs_.m_oReadings.m_fRoadSpeed = 30.0f;
  cockpit_.UpdateShake(0.1f, &shake);
  EXPECT_EQ(cockpit_.GetShakeOffset(), ORV::GVector3(0, 0, 0)) << "kept while the camera does not shake";

  // The root follows the bike with the offset; the handlebar turns about
  // its pivot.
  inputs_.m_mBody.SetTranslation(ORV::GVector3(5, 0, 7));
  cockpit_.FollowBike(0.3f);
  EXPECT_EQ(cockpit_.GetRootMatrix().GetTranslation(), ORV::GVector3(5, 0, 7));
  EXPECT_EQ(cockpit_.GetHandleMatrix().GetTranslation(), ORV::GVector3(0, 1, 0.5f));
  EXPECT_NEAR(cockpit_.GetHandleMatrix()(0, 0), std::cos(0.3f), 1e-6f);
}

TEST_F(CockpitTest, TheJobCarriesMatricesAndVisibility) {
  CCockpitSyncThread job;
  EXPECT_EQ(job.GetPriority(), 8);
  job.SetCockpit(&cockpit_);
  // A part no slot names, and the root, which draws a mesh of its own in
  // the sample cockpits: hidden and shown with the rest.
  ORV::CObject3d* bracket = Make("bracket@BK01", Find("HANDLE@BK01"));
  inputs_.m_mBody.SetTranslation(ORV::GVector3(1, 2, 3));
  cockpit_.FollowBike(0.0f);
  cockpit_.Update(0.01f);  // shown: active
  job.SynchronizeMT();
  EXPECT_EQ(root_->GetLocalMatrix().GetTranslation(), ORV::GVector3(1, 2, 3));
  job.RenderMT();
  EXPECT_TRUE(CockpitOps::IsElementShown(Find("GLASS@BK01")));
  inputs_.m_bCockpitView = false;
  cockpit_.Update(0.01f);
  job.SynchronizeMT();
  job.RenderMT();
  EXPECT_FALSE(CockpitOps::IsElementShown(Find("GLASS@BK01")));
  EXPECT_FALSE(CockpitOps::IsElementShown(bar_[0]));
  EXPECT_FALSE(CockpitOps::IsElementShown(root_));
  EXPECT_FALSE(CockpitOps::IsElementShown(bracket));
  inputs_.m_bCockpitView = true;
  cockpit_.Update(0.01f);
  job.SynchronizeMT();
  job.RenderMT();
  EXPECT_TRUE(CockpitOps::IsElementShown(root_));
  EXPECT_TRUE(CockpitOps::IsElementShown(bracket));
}

// Hands out a cockpit model for "Cockpit\BK01.bin" and accepts any hands'
// textures; notes what was asked.
class CockpitArchiveLoader : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    asked.push_back(path);
    *world = nullptr;
    *archive = nullptr;
    if (std::string(path) != "Cockpit\\BK01.bin") return false;
    *world = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
    ORV::CObject3d* root = ORV::CObjects3dManager::Create(ORV::ClassId::CModel3d);
    root->SetName(ORV::TString<char>("BK01@BK01"));
    root->SetLocalBoundingSphere(ORV::CBoundingSphere(ORV::GVector3(0, 0, 0), 2.0f));
    for (const char* n : {"chassis@BK01", "HANDLE@BK01", "RPMNeedle@BK01", "BarRPM00@BK01"}) {
      ORV::CObject3d* part = ORV::CObjects3dManager::Create(ORV::ClassId::CModel3d);
      part->SetName(ORV::TString<char>(n));
      root->AddChild(part);
      (*world)->GetObjects3dManager().Add(part);
      part->Release();
    }
    (*world)->GetObjects3dManager().Add(root);
    root->Release();
    return true;
  }
  bool LoadTextures(const char* path, ORV::CTextureManager*, void** archive) override {
    asked.push_back(path);
    *archive = nullptr;
    return true;
  }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
  std::vector<std::string> asked;
};

class CockpitLoadTest : public RenderLib::WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    RaceRender::RegisterRaceRenderClasses();
    CRaceResourceHelper::GetInstance().SetLoader(&loader_);
  }
  void TearDown() override {
    cockpit_.Release();
    CRaceResourceHelper::GetInstance().ProcessReleases();
    CRaceResourceHelper::GetInstance().SetLoader(nullptr);
    if (game_) game_->ResetState();
    game_ = nullptr;
    WorldEngineTest::TearDown();
  }
  CockpitArchiveLoader loader_;
  CKD_3DCockpit cockpit_;
  ORV::CGameWorld* game_ = nullptr;
};

TEST_F(CockpitLoadTest, LoadsIntoTheRaceWorldOnly) {
  SKD_CockpitModel model;
  model.m_pCockpitModel = "BK01";
  model.m_pRootName = "BK01@BK01";
  model.m_iGlove = 7;
  ORV::CWorld* generic = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
  cockpit_.SetWorld(generic);
  EXPECT_FALSE(cockpit_.Load(model)) << "only a race world";
  EXPECT_TRUE(loader_.asked.empty());
  generic->Release();

  game_ = dynamic_cast<ORV::CGameWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CGameWorld));
  ASSERT_NE(game_, nullptr);
  world_ = game_;
  cockpit_.SetWorld(game_);
  ASSERT_TRUE(cockpit_.Load(model));
  EXPECT_EQ(loader_.asked, (std::vector<std::string>{"Cockpit\\BK01.bin", "Cockpit\\Hands07.bin"}));
  ASSERT_NE(cockpit_.GetRoot(), nullptr);
  EXPECT_EQ(cockpit_.GetRoot()->GetLocalBoundingSphere().GetRadius(), 6.0f);
  EXPECT_NE(cockpit_.GetCockpitArchive(), 0);
  EXPECT_NE(cockpit_.GetHandsArchive(), 0);
  EXPECT_NE(cockpit_.GetPart(CKD_3DCockpit::kSlotHandle), nullptr);
  EXPECT_NE(cockpit_.GetRevNeedle(), nullptr);
  ASSERT_NE(cockpit_.GetBar(), nullptr);
  EXPECT_EQ(cockpit_.GetBar()->GetElementCount(), 1);

  CKD_3DCockpit missing;
  SKD_CockpitModel other = model;
  other.m_pCockpitModel = "BK02";
  other.m_pRootName = "BK02@BK02";
  missing.SetWorld(game_);
  EXPECT_FALSE(missing.Load(other)) << "no root: nothing set up";
  EXPECT_EQ(missing.GetPart(CKD_3DCockpit::kSlotHandle), nullptr);
  cockpit_.Release();
  EXPECT_EQ(cockpit_.GetCockpitArchive(), 0);
  EXPECT_EQ(cockpit_.GetHandsArchive(), 0);
}

// The staged sample cockpits (Cockpit\<model>.bin beside the program, one
// per bike of Bikes.lst) loaded by the race's own names into a race world:
// every part and instrument the cockpit looks up is found, and a scripted
// bike's readings light the rev bar in proportion and show its speed and
// gear, read off the archive's own objects.
class CockpitArtTest : public RaceRender::RaceWorldTest {
 protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Cockpit" / "Hands00.bin")) << dir;
    std::ifstream list(SAMPLE_BIKE_LIST);
    for (std::string line; std::getline(list, line);) {
      if (line.empty() || line[0] < '0' || line[0] > '9') continue;
      const size_t from = line.find(' ') + 1;
      models_.push_back(line.substr(from, line.find(' ', from) - from));
    }
    ASSERT_FALSE(models_.empty()) << SAMPLE_BIKE_LIST;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    files_.Initialize();
    CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
    resources.SetLoader(nullptr);
    resources.GetArchiveLoader().SetDevice(engine_->GetRenderDevice());
    // The race preloads the hands with the rest of its models.
    resources.PreloadFile("Cockpit\\Hands.bin");
    ASSERT_NE(resources.FindObject(ORV::Hash64("glovesSX"), 0), nullptr);
    g_reports.clear();
    oldReport_ = ORV::SetReportHandler(&RecordReport);
  }
  void TearDown() override {
    ORV::SetReportHandler(oldReport_);
    cockpit_.Release();
    CRaceResourceHelper::GetInstance().ReleaseAll();
    CRaceResourceHelper::GetInstance().ProcessReleases();
    CRaceResourceHelper::GetInstance().GetArchiveLoader().SetDevice(nullptr);
    files_.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    if (!old_.empty()) std::filesystem::current_path(old_);
    RaceWorldTest::TearDown();
  }
  static void RecordReport(const char* text) { g_reports.push_back(text ? text : ""); }
  // The world's object of that name, or null.
  ORV::CObject3d* Object(const std::string& name) const {
    return CRaceResourceHelper::FindObject3dInTreeByHash(cockpit_.GetRoot(), ORV::Hash64(name.c_str()));
  }
  // The digit the seven segments of that name pattern show ('-' blank, '?'
  // no digit's pattern); %i is the segment 1-7.
  std::string Digit(const char* pattern) const {
    bool shown[7];
    for (int i = 1; i <= 7; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, pattern, i, q_.c_str());
      ORV::CObject3d* segment = Object(name);
      if (!segment) return "?";
      shown[i - 1] = CockpitOps::IsElementShown(segment);
    }
    const CKD_Digital3DNumber table;
    for (int v = 0; v <= 10; ++v) {
      bool same = true;
      for (int s = 0; s < 7; ++s) same = same && shown[s] == table.IsLit(v, s);
      if (same) return v == 10 ? "-" : std::string(1, static_cast<char>('0' + v));
    }
    return "?";
  }
  int LitBar() const {
    int lit = 0;
    for (int i = 0; i < CKD_3DCockpit::kBarElements; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "BarRPM%02d@%s", i, q_.c_str());
      ORV::CObject3d* e = Object(name);
      lit += e && CockpitOps::IsElementShown(e);
    }
    return lit;
  }
  // The first picture of the gloves' material on the object or below it.
  static const ORV::ITexture* GlovePicture(const ORV::CObject3d* object) {
    if (!object) return nullptr;
    const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray();
    for (unsigned i = 0; meshes && i < meshes->size(); ++i) {
      const ORV::CMaterial* m = (*meshes)[i] ? (*meshes)[i]->GetMaterial() : nullptr;
      if (m && m->GetId().GetNameHash() == ORV::Hash64("ORV_Gloves") && m->GetTexture(0)) return m->GetTexture(0);
    }
    for (unsigned i = 0; i < object->GetChildren().size(); ++i)
      if (const ORV::ITexture* found = GlovePicture(object->GetChildren()[i])) return found;
    return nullptr;
  }
  static uint64_t GlovePictureName(const ORV::CObject3d* glove) {
    const ORV::ITexture* t = GlovePicture(glove);
    return t ? t->GetId().GetNameHash() : 0;
  }
  bool Load(const std::string& model) {
    ORV::TString<char> archive, root;
    CRaceResourceHelper::GetCockpitNames(model.c_str(), archive, root);
    archive_ = archive.c_str();
    root_ = root.c_str();
    q_ = CKD_3DCockpit::QualifierOf(root_.c_str());
    SKD_CockpitModel names;
    names.m_pCockpitModel = archive_.c_str();
    names.m_pRootName = root_.c_str();
    if (!game_) StartRaceWorld();
    g_reports.clear();  // only what the cockpit's load reports counts
    cockpit_.SetWorld(game_);
    return game_ && cockpit_.Load(names);
  }

  static std::vector<std::string> g_reports;
  ORV::ReportHandler oldReport_ = nullptr;
  std::vector<std::string> models_;
  std::filesystem::path old_;
  ORV::CPCFileSystem files_;
  std::string archive_, root_, q_;
  CKD_3DCockpit cockpit_;
};
std::vector<std::string> CockpitArtTest::g_reports;

TEST_F(CockpitArtTest, EveryBikesCockpitHasEveryPartAndInstrument) {
  for (const std::string& model : models_) {
    SCOPED_TRACE(model);
    ASSERT_TRUE(Load(model));
    for (int slot = CKD_3DCockpit::kSlotChassis; slot <= CKD_3DCockpit::kSlotRevNeedle; ++slot)
      EXPECT_NE(cockpit_.GetPart(slot), nullptr) << slot;
    for (int slot = CKD_3DCockpit::kFirstDigitSlot; slot < CKD_3DCockpit::kFirstDigitSlot + 63; ++slot)
      EXPECT_NE(cockpit_.GetPart(slot), nullptr) << "speed, gear and rev digits take 63 slots: " << slot;
    EXPECT_EQ(cockpit_.GetPart(CKD_3DCockpit::kFirstDigitSlot + 63), nullptr);
    ASSERT_NE(cockpit_.GetBar(), nullptr);
    EXPECT_EQ(cockpit_.GetBar()->GetElementCount(), CKD_3DCockpit::kBarElements);
    EXPECT_NE(cockpit_.GetSpeedDisplay(), nullptr);
    EXPECT_NE(cockpit_.GetGearDisplay(), nullptr);
    EXPECT_NE(cockpit_.GetRevDisplay(), nullptr);
    EXPECT_NE(cockpit_.GetHandsArchive(), 0) << "the glove set 00";
    EXPECT_NE(cockpit_.GetGlove(0), nullptr);
    EXPECT_NE(cockpit_.GetGlove(1), nullptr);
    for (const std::string& r : g_reports) ADD_FAILURE() << "reported: " << r;
    cockpit_.Release();
    CRaceResourceHelper::GetInstance().ProcessReleases();
  }
}

TEST_F(CockpitArtTest, AScriptedBikeLightsTheBarAndShowsItsSpeedAndGear) {
  ASSERT_TRUE(Load(models_.front()));
  SKD_CockpitInputs inputs;
  inputs.m_bCockpitView = true;
  inputs.m_bFocusPresent = true;
  inputs.m_oReadings.m_bHasRevCounter = true;
  inputs.m_oReadings.m_iMinRpm = 2000;
  inputs.m_oReadings.m_iMaxRpm = 14000;
  inputs.m_oReadings.m_iAngleAtMax = -270;
  cockpit_.BindVehicle(&inputs);
  cockpit_.Activate();
  const struct {
    float speed, rpm;
    int32_t gear;
    int lit;  // (rpm - 2000) / 12000 x 60, rounded
    const char* speedDigits;
    const char* gearDigit;
    const char* revDigits;
  } cases[] = {
      {0.0f, 1500, 1, 0, "--0", "0", "-1500"},  // below the minimum: nothing lit
      {12.5f, 5000, 2, 15, "-43", "1", "-5000"},  // 12 m/s: 43 km/h
      {41.9f, 11000, 5, 45, "147", "4", "11000"},  // 41 m/s: 147 km/h
      {83.4f, 14000, 7, 60, "298", "6", "14000"},  // the whole bar
  };
  for (const auto& c : cases) {
    inputs.m_oReadings.m_fRoadSpeed = c.speed;
    inputs.m_oReadings.m_fEngineRpm = c.rpm;
    inputs.m_oReadings.m_iGear = c.gear;
    cockpit_.Update(1.0f / 60.0f);
    EXPECT_EQ(LitBar(), c.lit) << c.rpm;
    EXPECT_EQ(Digit("DigitSpeed0%ia@%s") + Digit("DigitSpeed0%ib@%s") + Digit("DigitSpeed0%ic@%s"), c.speedDigits)
        << c.speed;
    EXPECT_EQ(Digit("DigitGear0%i@%s"), c.gearDigit) << c.gear;
    std::string rev;
    for (const char* d :
         {"DigitRPM0%ia@%s", "DigitRPM0%ib@%s", "DigitRPM0%ic@%s", "DigitRPM0%id@%s", "DigitRPM0%ie@%s"})
      rev += Digit(d);
    EXPECT_EQ(rev, c.revDigits) << c.rpm;
  }
}

// The dashboard as the rider sees it: the staged cockpit drawn on headless
// OpenGL through a camera at the rider's eyes, built as the race's cameras
// build theirs (looking ahead and down at the dash, the bike's up for up).
// The speed's lit segments must read the right way round: a "7" has its
// upright on the right, a "2" its upper upright on the right and its lower
// on the left, a "5" (the mirror image of a "2") the other way; and the
// hundreds stand left of the units. A model laid out as if +X were the
// rider's right showed every digit mirrored and the number backwards.
class CockpitPictureTest : public CockpitArtTest {
 protected:
  static constexpr unsigned kW = 192, kH = 144;
  CockpitPictureTest() {
    framework_.headlessGL = true;
    framework_.glWidth = kW;
    framework_.glHeight = kH;
  }
  // Effects compiled for another device are not this one's.
  void SetUp() override {
    ORV::ResourceCacheTestAccess::Fresh();
    CockpitArtTest::SetUp();
  }
  void TearDown() override {
    CockpitArtTest::TearDown();
    ORV::ResourceCacheTestAccess::Fresh();
  }
  // The lit (bright green) pixels' bounds and their counts in the four
  // quarters of those bounds ([0] top, [1] bottom; [0] left, [1] right).
  struct Lit {
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    int quarter[2][2] = {{0, 0}, {0, 0}};
    int Count() const { return quarter[0][0] + quarter[0][1] + quarter[1][0] + quarter[1][1]; }
  };
  // The frame with the speed display alone showing value.
  Lit DrawSpeed(int32_t value, const char* suffix) {
    Lit lit;
    cockpit_.GetSpeedDisplay()->SetValue(value);
    cockpit_.GetGearDisplay()->SetVisible(false);
    cockpit_.GetRevDisplay()->SetVisible(false);
    ORV::CRenderDevice* device = engine_->GetRenderDevice();
    EXPECT_EQ(device->ClearRenderTarget(7, ORV::GColor(0xFF303030u), 1.0f, 0), ORV::RENDERDEVICE_SUCCESS);
    float time = 0.0f, elapsed = 1.0f / 60.0f;
    game_->Render(device, time, elapsed);
    pl::gfx::Image image;
    EXPECT_TRUE(pl::gfx::ReadBackBufferImage(framework_.Device(), kW, kH, &image));
    if (const char* dump = std::getenv("COCKPIT_PNG")) {
      std::vector<uint8_t> png;
      if (!pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png)))
        std::ofstream(std::string(dump) + suffix, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const std::vector<uint8_t>& bytes = image.At(0, 0).data;
    std::vector<bool> on(size_t(kW) * kH, false);
    for (size_t i = 0; i < on.size() && 4 * i + 3 < bytes.size(); ++i) {
      // Bytes as the back buffer holds them: blue, green, red, alpha.
      const int b = bytes[4 * i], g = bytes[4 * i + 1], r = bytes[4 * i + 2];
      on[i] = g >= 120 && g >= r + 50 && g >= b + 30;
    }
    for (int y = 0; y < int(kH); ++y)
      for (int x = 0; x < int(kW); ++x) {
        if (!on[size_t(y) * kW + size_t(x)]) continue;
        lit.minX = std::min(lit.minX, x);
        lit.maxX = std::max(lit.maxX, x);
        lit.minY = std::min(lit.minY, y);
        lit.maxY = std::max(lit.maxY, y);
      }
    for (int y = lit.minY; y <= lit.maxY; ++y)
      for (int x = lit.minX; x <= lit.maxX; ++x)
        if (on[size_t(y) * kW + size_t(x)])
          ++lit.quarter[2 * y > lit.minY + lit.maxY ? 1 : 0][2 * x > lit.minX + lit.maxX ? 1 : 0];
    return lit;
  }
};

TEST_F(CockpitPictureTest, TheSpeedReadsTheRightWayRound) {
  // The race's dynamic objects in one unsorted section.
  StartRaceWorld(
      "<WorldXmlConfig WorldName=\"Race\" DynamicORVCategories=\"Dynamic\">"
      "<WorldRenderSection ClassId=\"Default\" WRSectionName=\"Dynamics\" ObjectFlag=\"Dynamic\" Sorting=\"None\""
      " SortingFunctor=\"None\"/>"
      "<Scene Type=\"Race\" ClassId=\"Default\">"
      "<RenderSectionName Name=\"Dynamics\" VisibilityCheckType=\"SkipVisibility\"/></Scene></WorldXmlConfig>");
  ASSERT_NE(game_, nullptr);
  ASSERT_TRUE(Load(models_.front()));
  game_->OnRaceLoaded();
  ORV::CCamera* camera = game_->GetCurrentCamera();
  ASSERT_NE(camera, nullptr);
  // The bike stands at the origin heading along +Z; the rider's eyes are
  // 25 cm behind the dash and 20 cm above it.
  camera->LookAt(ORV::GVector3(0.0f, 1.20f, 0.37f), ORV::GVector3(0.0f, 1.02f, 0.62f), ORV::GVector3(0.0f, 1.0f, 0.0f));
  camera->SetProjPerspective(40.0f, float(kW) / float(kH), 0.05f, 10.0f);
  camera->SetViewport(0, 0, kW, kH);
  targets_.viewport = RenderLib::Viewport{0, 0, kW, kH, 0.0f, 1.0f};
  EnableAll();
  // The cockpit's job shows the whole model at its first hand-over; the
  // test then sets the digits itself.
  ORV::CThreadManager& jobs = engine_->GetThreadManager();
  float time = 0.0f, elapsed = 1.0f / 60.0f;
  game_->Update(time, elapsed);
  jobs.UpdateMT();
  Sync();
  jobs.RenderMT();

  const struct {
    int32_t value;
    int top, bottom;  // which half of a row of the glyph is heavier: +1 right, -1 left, 0 either
  } glyphs[] = {{7, +1, +1}, {2, +1, -1}, {5, -1, +1}};
  Lit units;
  for (const auto& c : glyphs) {
    SCOPED_TRACE(c.value);
    const Lit lit = DrawSpeed(c.value, ("_" + std::to_string(c.value) + ".png").c_str());
    ASSERT_GE(lit.Count(), 12) << "the digit is drawn, some pixels across";
    const int rows[2] = {c.top, c.bottom};
    for (int row = 0; row < 2; ++row) {
      if (rows[row] == 0) continue;
      const int rightMinusLeft = lit.quarter[row][1] - lit.quarter[row][0];
      EXPECT_GT(rightMinusLeft * rows[row], 0) << (row ? "bottom" : "top") << ": left " << lit.quarter[row][0]
                                               << ", right " << lit.quarter[row][1];
    }
    if (c.value == 7) units = lit;
  }
  // "700": the "7" in the hundreds, left of the units it had alone; the
  // noughts end where that units digit ended.
  const Lit hundreds = DrawSpeed(700, "_700.png");
  EXPECT_LT(hundreds.minX, units.minX - (units.maxX - units.minX));
  EXPECT_NEAR(hundreds.maxX, units.maxX, 1);
}

// The preloaded gloves stand in for the hand dummies in the rider's glove
// set while the cockpit holds them; their players pull the clutch on a down
// shift and turn the throttle hand with the grip; released, the dummies
// and the gloves' own pictures are back.
TEST_F(CockpitArtTest, TheGlovesTakeTheHandsPlacesAndMoveWithTheBike) {
  ASSERT_TRUE(Load(models_.front()));
  ORV::CObject3d* handle = cockpit_.GetPart(CKD_3DCockpit::kSlotHandle);
  ORV::CObject3d* left = cockpit_.GetGlove(0);
  ORV::CObject3d* right = cockpit_.GetGlove(1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(cockpit_.GetGlove(2), nullptr);
  EXPECT_EQ(left->GetParent(), handle);
  EXPECT_EQ(right->GetParent(), handle);
  EXPECT_EQ(Object("Pos_Hand_L@" + q_), nullptr) << "the glove hangs in the dummy's place";
  // The bike's space is right-handed: the rider's left lies on +X.
  EXPECT_GT(left->GetLocalMatrix().GetTranslation().x, 0.0f);
  EXPECT_LT(right->GetLocalMatrix().GetTranslation().x, 0.0f);
  EXPECT_EQ(GlovePictureName(left), ORV::Hash64("Gloves00"));
  EXPECT_EQ(GlovePictureName(right), ORV::Hash64("Gloves00"));
  ASSERT_NE(cockpit_.GetHandPlayer(0), nullptr);
  ASSERT_NE(cockpit_.GetHandPlayer(1), nullptr);

  SKD_CockpitInputs inputs;
  inputs.m_bCockpitView = true;
  inputs.m_bFocusPresent = true;
  inputs.m_oReadings.m_iGear = 4;
  cockpit_.BindVehicle(&inputs);
  cockpit_.Activate();
  const float dt = 1.0f / 60.0f;
  cockpit_.Update(dt);
  ORV::CObject3d* fingers = CRaceResourceHelper::FindObject3dInTreeByHash(left, ORV::Hash64("HandL_Fingers"));
  ORV::CObject3d* wrist = CRaceResourceHelper::FindObject3dInTreeByHash(right, ORV::Hash64("HandR_Wrist"));
  ASSERT_NE(fingers, nullptr);
  ASSERT_NE(wrist, nullptr);
  const ORV::GVector3 fingersAtRest = fingers->GetLocalMatrix().GetXAxis();  // they curl about Z
  const ORV::GVector3 wristClosed = wrist->GetLocalMatrix().GetZAxis();

  // A down shift: the clutch hand closes while the lever is pulled and
  // opens again once the shift has played.
  inputs.m_oReadings.m_iGear = 3;
  bool pulled = false;
  for (int frame = 0; frame < 60 && !pulled; ++frame) {
    cockpit_.Update(dt);
    pulled = (fingers->GetLocalMatrix().GetXAxis() - fingersAtRest).Length() > 0.3f;
  }
  EXPECT_TRUE(pulled) << "the fingers never pulled the clutch";
  for (int frame = 0; frame < 60 && cockpit_.GetShiftTime() > 0.0f; ++frame) cockpit_.Update(dt);
  EXPECT_EQ(cockpit_.GetShiftTime(), 0.0f);
  EXPECT_LT((fingers->GetLocalMatrix().GetXAxis() - fingersAtRest).Length(), 0.05f);

  // The throttle opened: the right wrist turns with the grip.
  inputs.m_fThrottle = 1.0f;
  for (int frame = 0; frame < 120; ++frame) cockpit_.Update(dt);
  EXPECT_GT(cockpit_.GetSmoothedThrottle(), 0.9f);
  EXPECT_GT((wrist->GetLocalMatrix().GetZAxis() - wristClosed).Length(), 0.5f);
  // The grip turns about the bar (its own Y axis, along which the model
  // lays it), so it stays on the bar rather than swinging out like a lever.
  EXPECT_GT(std::fabs(cockpit_.GetThrottleMatrix().GetYAxis().x), 0.99f);

  cockpit_.Release();
  EXPECT_EQ(left->GetParent(), nullptr);
  EXPECT_EQ(right->GetParent(), nullptr);
  EXPECT_NE(CRaceResourceHelper::FindObject3dInTreeByHash(handle, ORV::Hash64(("Pos_Hand_L@" + q_).c_str())), nullptr)
      << "the dummy is back";
  EXPECT_EQ(GlovePictureName(left), ORV::Hash64("gloves"));
  EXPECT_EQ(GlovePictureName(right), ORV::Hash64("gloves"));
}

}  // namespace
