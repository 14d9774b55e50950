// The race view manager in a quick race on the test track, with the sample
// camera file and the track's TV cameras: the tree and its cameras, the
// engine camera it drives, the TV cameras switching along the lap, the
// replay, fall and umbrella views, the blends between views, the cockpit
// lock and the obstacles of the orbit view.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Camera.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/tests/NullRaceWorld.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/race/CKD_BoxCameraMng.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/renderlib/CKD_Bloom.h"
#include "gamelib/renderlib/CKD_DepthOfField.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/CKD_Fog.h"
#include "gamelib/renderlib/CKD_MotionBlur.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/NullObject.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_SimpleAnimatedCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "orv/Hash.h"

namespace {

using cameralib::CKD_Camera;
using ORV::GVector3;

// Every key of an after-effect bundle ("Group/Key", as the scripts name
// them) beside the render pipeline's own value of its field.
struct AfxKeyValue {
  std::string key;
  double bundle, pipeline;
};
std::vector<AfxKeyValue> AfxKeysBesideThePipelines(const cameralib::CKD_AfterEffectsConfig& c) {
  RenderLib::CKD_Bloom::SKD_Params bloom;
  RenderLib::CKD_DropManager::SKD_Params drops;
  RenderLib::CKD_DepthOfField::SKD_Params dof;
  RenderLib::CKD_Fog::SKD_Params fog;
  RenderLib::CKD_MotionBlur::SKD_Params blur;
  RenderLib::CKD_Flare::SKD_Configuration flare;
  bloom.SetDefaults();
  drops.SetDefaults();
  dof.SetDefaults();
  fog.SetDefaults();
  blur.SetDefaults();
  flare.SetDefaults();
  const cameralib::SKD_BloomParams& b = c.m_BloomConfig;
  const cameralib::SKD_DropParams& d = c.m_DropConfig;
  const cameralib::SKD_FogParams& f = c.m_FogConfig;
  const cameralib::SKD_FlareConfiguration& l = c.m_FlareConfig;
  return {{"Bloom/BloomEnable", double(b.m_bBloomEnable != 0), double(bloom.m_bBloomEnable)},
          {"Bloom/BloomUserSource", double(b.m_bUserSourceEnabled != 0), double(bloom.m_bUserSourceEnabled)},
          {"Bloom/BloomUserSourceMultiplier", b.m_fUserSourceMultiplier, bloom.m_fUserSourceMultiplier},
          {"Bloom/BloomStart", b.m_BloomStart, bloom.m_BloomStart},
          {"Bloom/BloomExp", b.m_BloomExp, bloom.m_BloomExp},
          {"Bloom/BloomDesat", b.m_BloomDesat, bloom.m_BloomDesat},
          {"Bloom/BlurSize", b.m_BlurSize, bloom.m_BlurSize},
          {"Bloom/BlurStrength", b.m_BlurStrength, bloom.m_BlurStrength},
          {"Bloom/CLUTEnable", double(b.m_bCLUTEnable != 0), double(bloom.m_bCLUTEnable)},
          {"Bloom/CLUTLuminosity", b.m_fCLUTLuminosity, bloom.m_fCLUTLuminosity},
          {"Bloom/CLUTContrast", b.m_fCLUTContrast, bloom.m_fCLUTContrast},
          {"Bloom/CLUTGammaLight", b.m_fCLUTGammaLight, bloom.m_fCLUTGammaLight},
          {"Bloom/CLUTGammaNoLight", b.m_fCLUTGammaNoLight, bloom.m_fCLUTGammaNoLight},
          {"Bloom/CLUTDesat", b.m_fCLUTDesat, bloom.m_fCLUTDesat},
          {"Drops/SpeedExitFactor", d.m_fSpeedExitFactor, drops.m_fSpeedExitFactor},
          {"Drops/ViscousFritction", d.m_fViscousFritction, drops.m_fViscousFritction},
          {"Drops/InclinationNewDrops", d.m_fInclinationNewDrops, drops.m_fInclinationNewDrops},
          {"Drops/SpeedNewDrops", d.m_fSpeedNewDrops, drops.m_fSpeedNewDrops},
          {"Drops/StillNewDrops", d.m_fStillNewDrops, drops.m_fStillNewDrops},
          {"Drops/SplashNewDrops", d.m_fSplashNewDrops, drops.m_fSplashNewDrops},
          {"Drops/MaxSize", d.m_fMaxSize, drops.m_fMaxSize},
          {"Drops/MinSize", d.m_fMinSize, drops.m_fMinSize},
          {"Drops/MaxSquaredSpeed", d.m_fMaxSquaredSpeed, drops.m_fMaxSquaredSpeed},
          {"Drops/MinSquaredSpeed", d.m_fMinSquaredSpeed, drops.m_fMinSquaredSpeed},
          {"Drops/MaxSquaredStep", d.m_fMaxSquaredStep, drops.m_fMaxSquaredStep},
          {"Drops/Gravity", d.m_fGravity, drops.m_fGravity},
          {"Drops/AirDensity", d.m_fAirDensity, drops.m_fAirDensity},
          {"Drops/DoUpdate", double(d.m_bDoUpdate != 0), double(drops.m_bDoUpdate)},
          {"Drops/DoRender", double(d.m_bDoRender != 0), double(drops.m_bDoRender)},
          {"Drops/DoDropBorn", double(d.m_bDoDropBorn != 0), double(drops.m_bDoDropBorn)},
          {"Drops/KillAllOnReset", double(d.m_bKillAllOnReset != 0), double(drops.m_bKillAllOnReset)},
          {"Drops/Alpha", d.m_fAlpha, drops.m_fAlpha},
          {"Drops/SpecularExp", d.m_fSpecularExp, drops.m_fSpecularExp},
          {"Drops/SpecularPower", d.m_fSpecularPower, drops.m_fSpecularPower},
          {"Drops/NormalPersistence", d.m_fNormalPersistence, drops.m_fNormalPersistence},
          {"Drops/AlphaPersistence", d.m_fAlphaPersistence, drops.m_fAlphaPersistence},
          {"Drops/DistortionConstant", d.m_fDistortionConstant, drops.m_fDistortionConstant},
          {"Drops/Noise", d.m_fNoise, drops.m_fNoise},
          {"Dof/Active", double(c.m_DOFConfig.m_bActive != 0), double(dof.m_bActive)},
          {"Dof/Exponent", c.m_DOFConfig.m_fExponent, dof.m_fExponent},
          {"Dof/MaxCircleOfConfusion", c.m_DOFConfig.m_fMaxCoC, dof.m_fMaxCoC},
          {"Dof/DefaultFocusedDist", c.m_DOFConfig.m_fDefaultZFocus, dof.m_fDefaultZFocus},
          {"Fog/Active", double(f.m_bActive != 0), double(fog.m_bActive)},
          {"Fog/LightColor", double(f.m_cSunSideColor), double(fog.m_cSunSideColor)},
          {"Fog/NoLightColor", double(f.m_cDarkSideColor), double(fog.m_cDarkSideColor)},
          {"Fog/Density", f.m_fDensity, fog.m_fDensity},
          {"Fog/Strength", f.m_fStrength, fog.m_fStrength},
          {"MotionBlur/Active", double(c.m_MotionBlurConfig.m_bActive != 0), double(blur.m_bActive)},
          {"MotionBlur/Strenght", c.m_MotionBlurConfig.m_fStrenght, blur.m_fStrenght},
          {"MotionBlur/Smooth", double(c.m_MotionBlurConfig.m_bSmooth != 0), double(blur.m_bSmooth)},
          {"MotionBlur/Smoothness", c.m_MotionBlurConfig.m_fSmoothness, blur.m_fSmoothness},
          {"Flare/GlowActive", double(l.m_bGlowActive != 0), double(flare.m_bGlowActive)},
          {"Flare/FlaresActive", double(l.m_bFlaresActive != 0), double(flare.m_bFlaresActive)},
          {"Flare/FadeTime", l.m_fFadeTime, flare.m_fFadeTime},
          {"Flare/OccluderSize", l.m_fOccluderSize, flare.m_fOccluderSize},
          {"Flare/SunOffset.x", l.m_vSunOffset.x, flare.m_vSunOffset.x},
          {"Flare/SunOffset.y", l.m_vSunOffset.y, flare.m_vSunOffset.y},
          {"Flare/SunOffset.z", l.m_vSunOffset.z, flare.m_vSunOffset.z}};
}

class Throttle : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 1 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t map, int32_t action) override { return map == 1 && action == 0 ? throttle : 0; }
  int32_t throttle = 127;
};

class RaceViews : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    if (HasFatalFailure()) return;
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->GetItem(0));
    m_db->SetGameMode(DB::QUICKRACE);
    rm->m_poQuickRace->m_uOpponents = 1;
    rm->m_poQuickRace->m_uStartPosition = 0;
    // The sample quick race draws its weather; these checks read the sunny
    // race's after effects.
    rm->m_poQuickRace->SetWeather(DB::WEATHER_SUNNY);
    rm->m_poQuickRace->Prepare();
    CKD_RaceViewManger::SetRememberedGameMode(CKD_Camera::MODE_NONE);
    StartRace();
  }
  void StartRace() {
    DestroyRace();
    SKD_RaceParameters* p = m_db->m_poRaceMng->m_poQuickRace->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    ASSERT_NE(m_race, nullptr);
    m_views = m_race->GetRaceViewManager();
    ASSERT_NE(m_views, nullptr);
    // Each start trigger as the starting-grid pages would set it, until the
    // green light.
    for (int f = 0; f < 3600 && m_race->GetRaceState() != CAbsRace::STATE_RACING; ++f) {
      m_race->SetAwaitedTrigger();
      m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    }
    ASSERT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  GVector3 BikePosition() { return m_race->GetHumanVehicle(0)->Physics()->m_Body.m_vPosition; }
  std::string Leaf() { return m_views->GetCurrentView() ? m_views->GetCurrentView()->GetName() : ""; }

  Throttle m_input;
  CAbsRace* m_race = nullptr;
  CKD_RaceViewManger* m_views = nullptr;
};

}  // namespace

TEST_F(RaceViews, BuildsTheTreeAndFindsEveryCamera) {
  ASSERT_TRUE(m_views->IsInitialised());
  EXPECT_NE(m_views->GetFallCamera(), nullptr);
  EXPECT_NE(m_views->GetTrackBackgroundCamera(), nullptr);
  EXPECT_NE(m_views->GetOrbitCamera(), nullptr);
  EXPECT_NE(m_views->GetUmbrellaCamera(), nullptr);
  ASSERT_NE(m_views->GetCockpitCamera(), nullptr);
  EXPECT_EQ(m_views->GetCockpitCamera()->GetMode(), CKD_Camera::MODE_INSIDE);
  ASSERT_NE(m_views->GetTvSet(), nullptr);
  EXPECT_EQ(m_views->GetTvSet()->GetChildCount(), 5u);
  ASSERT_NE(m_views->GetMainSet(), nullptr);
  ASSERT_NE(m_views->GetGameSet(), nullptr);
  EXPECT_EQ(m_views->GetGameSet()->GetChildCount(), 4u);
  ASSERT_NE(m_views->GetReplaySet(), nullptr);
  ASSERT_NE(m_views->GetHighlightSet(), nullptr);
  // The replay and highlight groups hold fresh copies of what they name.
  EXPECT_EQ(m_views->GetReplaySet()->GetChildCount(), 3u);
  EXPECT_NE(m_views->GetReplaySet()->FindChild("Tv Cameras"), m_views->GetTvSet());
  // The race starts in the first game camera; a second Init changes nothing.
  EXPECT_EQ(Leaf(), "Rear Near");
  EXPECT_EQ(m_views->GetContext(), CKD_RaceViewManger::CONTEXT_INGAME);
  EXPECT_TRUE(m_views->Init(m_race, "Rainy"));
  EXPECT_EQ(m_views->GetTvSet()->GetChildCount(), 5u);
  // The track-background view is the track record's.
  const CDB_Track* track = m_race->GetParameters()->m_poTrack;
  ASSERT_NE(track, nullptr);
  m_views->SelectCamera(m_views->GetTrackBackgroundCamera());
  Frames(1);
  const cameralib::SKD_CameraData& still = m_views->GetCameraData();
  EXPECT_FLOAT_EQ(still.m_vEye.y, track->m_oCameraPosition.y);
  EXPECT_FLOAT_EQ(still.m_vTarget.x, track->m_oCameraInterest.x);
  EXPECT_NEAR(still.m_fFov, track->m_fCameraFocal * 0.017453292f, 1e-6f);
  m_views->SelectInGameView();
  // The followed bike's model picks the per-model camera records.
  Frames(1);
  const char* bike = m_race->GetHumanVehicle(0)->GetBikeName();
  EXPECT_NE(bike[0], 0);
  EXPECT_EQ(m_views->GetCameraData().m_uModelHash, ORV::Hash32(bike));
}

TEST_F(RaceViews, TheEngineCameraTakesTheRecordsTransformAndProjection) {
  ORV::CCamera* engine = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  ASSERT_NE(engine, nullptr);
  m_views->SetEngineCamera(engine);
  m_views->SetAspectRatio(16.0f / 9.0f);
  for (int moment : {1, 60, 180, 300}) {
    SCOPED_TRACE(moment);
    Frames(moment);
    const cameralib::SKD_CameraData& d = m_views->GetCameraData();
    const ORV::GMatrix& w = engine->GetWorldMatrix();
    const GVector3 eye = w.GetTranslation();
    EXPECT_NEAR(eye.x, d.m_vEye.x, 1e-3f);
    EXPECT_NEAR(eye.y, d.m_vEye.y, 1e-3f);
    EXPECT_NEAR(eye.z, d.m_vEye.z, 1e-3f);
    const GVector3 look = (d.m_vTarget - d.m_vEye).Normalized();
    EXPECT_NEAR(w.GetZAxis().x, look.x, 1e-3f);
    EXPECT_NEAR(w.GetZAxis().y, look.y, 1e-3f);
    EXPECT_NEAR(w.GetZAxis().z, look.z, 1e-3f);
    EXPECT_NEAR(engine->GetFOVDeg(), d.m_fFov * 57.295776f, 1e-2f);
    EXPECT_NEAR(engine->GetFrustumAspectRatio(), 16.0f / 9.0f, 1e-4f);
    // The rear camera's own clip distances.
    EXPECT_FLOAT_EQ(engine->GetNearPlane(), 0.2f);
    EXPECT_FLOAT_EQ(engine->GetFarPlane(), 2500.0f);
    // It rides behind and above the bike, looking past it.
    const GVector3 bike = BikePosition();
    EXPECT_NEAR((d.m_vEye - bike).Length(), std::sqrt(1.7f * 1.7f + 3.8f * 3.8f), 0.5f);
    EXPECT_GT(d.m_vEye.y, bike.y + 1.0f);
  }
  m_views->SetEngineCamera(nullptr);
  engine->Release();
}

// The grid show rides the umbrella camera on a dummy of the grid scene; the
// in-game view that follows it puts the engine camera back behind the bike,
// in the world and not under the dummy.
TEST_F(RaceViews, TheInGameViewAfterTheUmbrellaFollowsTheBikeAgain) {
  ORV::CCamera* engine = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  ORV::CObject3d* dummy = ORV::CNullObject::Create();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(dummy, nullptr);
  m_views->SetEngineCamera(engine);
  auto* umbrella = dynamic_cast<cameralib::CKD_SimpleAnimatedCamera*>(m_views->GetUmbrellaCamera());
  ASSERT_NE(umbrella, nullptr);
  // Far from the bike, turned and lifted, as a grid slot's camera dummy.
  ORV::GMatrix slot(ORV::IdentityFlag);
  slot.LookAt(GVector3(400.0f, 60.0f, -250.0f), GVector3(380.0f, 0.0f, -200.0f), GVector3(0.0f, 1.0f, 0.0f));
  dummy->SetLocalMatrix(slot);
  umbrella->SetObject(dummy);
  Frames(30);
  m_views->SelectUmbrellaView();
  for (int frame = 0; frame < 3; ++frame) {
    Frames(1);
    EXPECT_EQ(engine->GetParent(), dummy);
    const GVector3 eye = engine->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR((eye - GVector3(400.0f, 60.0f, -250.0f + 5.0f * static_cast<float>(frame))).Length(), 0.0f, 1e-3f);
    // The dummy flies on: the camera goes with it.
    dummy->Translate(GVector3(0.0f, 0.0f, 5.0f));
  }
  // The show ends while the dummy is still there, then again once the grid
  // scene let it go.
  for (bool dropped : {false, true}) {
    SCOPED_TRACE(dropped);
    if (dropped) {
      m_views->SelectUmbrellaView();
      Frames(2);
      umbrella->SetObject(nullptr);
    }
    m_views->SelectInGameView();
    for (int moment : {1, 30}) {
      Frames(moment);
      const cameralib::SKD_CameraData& d = m_views->GetCameraData();
      EXPECT_EQ(engine->GetParent(), nullptr);
      EXPECT_EQ(m_views->GetCurrentView()->GetMode(), CKD_Camera::MODE_REAR_NEAR);
      const GVector3 eye = engine->GetWorldMatrix().GetTranslation();
      EXPECT_NEAR((eye - d.m_vEye).Length(), 0.0f, 1e-3f);
      EXPECT_NEAR((eye - BikePosition()).Length(), std::sqrt(1.7f * 1.7f + 3.8f * 3.8f), 0.5f);
      const GVector3 look = (d.m_vTarget - d.m_vEye).Normalized();
      EXPECT_NEAR((engine->GetWorldMatrix().GetZAxis() - look).Length(), 0.0f, 1e-3f);
      EXPECT_FLOAT_EQ(engine->GetFarPlane(), 2500.0f);
    }
  }
  m_views->SetEngineCamera(nullptr);
  dummy->Release();
  engine->Release();
}

TEST_F(RaceViews, TvCamerasSwitchAsTheBikePassesTheirStretches) {
  m_views->SelectTvView();
  EXPECT_EQ(m_views->GetContext(), CKD_RaceViewManger::CONTEXT_TV);
  std::set<int32_t> seen;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    Frames(1);
    const cameralib::SKD_CameraData& d = m_views->GetCameraData();
    if (d.m_iTvCameraId < 0) continue;
    auto* tv = static_cast<cameralib::CKD_TvCamera*>(m_views->GetCurrentView());
    ASSERT_EQ(tv->GetClassId(), cameralib::ClassIds::TvCamera());
    ASSERT_EQ(tv->GetId(), d.m_iTvCameraId) << frame;
    seen.insert(tv->GetId());
    // The TV camera looks at the bike (its hand-held wobble and the shake
    // as the bike passes move the target a little).
    EXPECT_LT((d.m_vTarget - BikePosition()).Length(), 1.5f);
  }
  // From the green light through the first straight into the bend.
  EXPECT_TRUE(seen.count(0) && seen.count(1));
}

// On every sample track some TV camera films each sample of the racing
// line: a stretch without one leaves the TV views on an empty road.
TEST_F(RaceViews, EverySampleTracksTvCamerasFilmTheWholeLap) {
  for (const char* key : {"TestRing", "Valverde", "LagoNero", "Cortavento"}) {
    SCOPED_TRACE(key);
    DestroyRace();
    m_db->m_poRaceMng->SetTrack(m_db->m_poTracks->FindByKey(key));
    m_db->m_poRaceMng->m_poQuickRace->Prepare();
    SKD_RaceParameters* p = m_db->m_poRaceMng->m_poQuickRace->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    ASSERT_NE(m_race, nullptr);
    cameralib::CKD_CameraSet* tv = m_race->GetRaceViewManager()->GetTvSet();
    ASSERT_NE(tv, nullptr);
    std::set<int32_t> ids;
    for (uint32_t i = 0; i < tv->GetChildCount(); ++i)
      ids.insert(static_cast<cameralib::CKD_TvCamera*>(tv->GetChild(i))->GetId());
    const CKD_SampledSpline& line = m_race->GetVehicleManager()->GetAIManager()->RacingSpline();
    ASSERT_GT(line.GetNumSamples(), 0);
    int unfilmed = 0, unknown = 0;
    for (int i = 0; i < line.GetNumSamples(); ++i) {
      const int32_t id = line.GetSample(i)->m_iTvCameraId;
      unfilmed += id < 0;
      unknown += id >= 0 && !ids.count(id);
    }
    EXPECT_EQ(unfilmed, 0);
    EXPECT_EQ(unknown, 0);
    EXPECT_GE(ids.size(), 5u);
  }
}

TEST_F(RaceViews, ReplayFallAndUmbrellaViews) {
  Frames(30);
  m_views->SetReplayState(2);
  m_views->SelectReplayView();
  EXPECT_EQ(m_views->GetContext(), CKD_RaceViewManger::CONTEXT_REPLAY);
  Frames(30);
  EXPECT_EQ(m_views->GetCurrentView()->GetClassId(), cameralib::ClassIds::TvCamera());
  // A fall during the replay's playback leaves the replay view.
  m_views->SetFollowedRiderFallTime(1.0f);
  Frames(2);
  EXPECT_FALSE(m_views->IsFallenShown());
  EXPECT_EQ(m_views->GetCurrentView()->GetClassId(), cameralib::ClassIds::TvCamera());

  m_views->SetReplayState(0);
  Frames(2);
  EXPECT_TRUE(m_views->IsFallenShown());
  EXPECT_EQ(m_views->GetCurrentView(), m_views->GetFallCamera());
  m_views->SetFollowedRiderFallTime(0.0f);
  Frames(2);
  EXPECT_EQ(Leaf(), "Rear Near");

  // The race tells the cameras of its own playback: a fall in it is shown
  // by the replay's cameras, not the fall camera.
  m_views->SetFollowedRiderFallTime(0.0f);
  Frames(2);
  m_race->RequestReplay();
  Frames(2);
  ASSERT_TRUE(m_race->GetReplay() && m_race->GetReplay()->IsPlaying());
  m_views->SelectReplayView();
  m_views->SetFollowedRiderFallTime(1.0f);
  Frames(2);
  EXPECT_FALSE(m_views->IsFallenShown());
  EXPECT_EQ(m_views->GetCurrentView()->GetClassId(), cameralib::ClassIds::TvCamera());
  m_views->SetFollowedRiderFallTime(-1.0f);
  Frames(2);

  // Getting up under the umbrella keeps the umbrella.
  m_views->SetFollowedRiderFallTime(1.0f);
  Frames(2);
  m_views->SelectUmbrellaView();
  m_views->SetFollowedRiderFallTime(0.0f);
  Frames(2);
  EXPECT_EQ(m_views->GetCurrentView(), m_views->GetUmbrellaCamera());
}

// A race world that counts the full refreshes the cameras ask for.
class RefreshCountingWorld : public NullRaceWorld {
 public:
  void RequestFullRefresh() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(RaceViews, RearCamerasBlendAndTheCockpitCuts) {
  RefreshCountingWorld world;
  m_views->SetRaceWorld(&world);
  Frames(10);
  cameralib::CKD_CameraSet* game = m_views->GetGameSet();
  m_views->SelectNextGameCamera();  // rear near to rear far
  EXPECT_EQ(Leaf(), "Rear Far");
  EXPECT_GE(game->GetTransitionState().m_fElapsed, 0.0f);
  EXPECT_FLOAT_EQ(game->GetTransitionState().m_fDuration, 0.5f);
  EXPECT_EQ(game->GetTransitionState().m_iMode, 0);
  Frames(31);  // 0.5 s and a frame later the blend is over
  EXPECT_LT(game->GetTransitionState().m_fElapsed, 0.0f);

  // Every switch asks for a transition, which raises the camera cut once.
  m_views->TakeCameraCut();
  const int before = world.refreshes;
  m_views->SelectCockpitView(false);
  EXPECT_TRUE(m_views->TakeCameraCut());
  EXPECT_FALSE(m_views->TakeCameraCut());
  EXPECT_GT(world.refreshes, before) << "the race world refreshes its levels of detail in full";
  EXPECT_EQ(Leaf(), "On Board");
  EXPECT_LT(game->GetTransitionState().m_fElapsed, 0.0f);
  Frames(2);
  EXPECT_TRUE(m_race->GetHumanVehicle(0)->m_bCockpitView);
  m_views->SetRaceWorld(nullptr);
}

TEST_F(RaceViews, HighlightCamerasByChanceOrTheTvSet) {
  m_views->SelectHighlightCamera(true);  // not in the highlight view: nothing
  EXPECT_EQ(Leaf(), "Rear Near");
  m_views->SelectHighlightView();
  EXPECT_EQ(m_views->GetContext(), CKD_RaceViewManger::CONTEXT_HIGHLIGHT);
  cameralib::CKD_CameraSet* highlight = m_views->GetHighlightSet();
  for (int i = 0; i < 20; ++i) {
    m_views->SelectHighlightCamera(false);
    ASSERT_LT(highlight->GetCurrentIndex(), highlight->GetChildCount());
  }
  m_views->SelectHighlightCamera(true);
  EXPECT_EQ(std::string(highlight->GetCurrentCamera()->GetName()), "Tv Cameras");
  m_views->SelectInGameView();
  EXPECT_EQ(m_views->GetContext(), CKD_RaceViewManger::CONTEXT_INGAME);
}

TEST_F(RaceViews, TheCockpitLockKeepsTheCycleOnCockpitCameras) {
  m_views->SelectCockpitView(true);
  for (int i = 0; i < 6; ++i) {
    m_views->SelectNextGameCamera();
    ASSERT_EQ(m_views->GetCurrentView(), m_views->GetCockpitCamera()) << i;
  }
  m_views->ClearCockpitLock();
  m_views->SelectNextGameCamera();
  EXPECT_NE(m_views->GetCurrentView(), m_views->GetCockpitCamera());
}

TEST_F(RaceViews, TheLastGameModeCarriesIntoTheNextRace) {
  m_views->SelectNextGameCamera();
  m_views->SelectNextGameCamera();
  const std::string chosen = Leaf();
  EXPECT_EQ(chosen, "Classic Chase");
  StartRace();
  // Classic chase shares its mode with the far rear camera, the first of it.
  EXPECT_EQ(m_views->GetCurrentView()->GetMode(), CKD_Camera::MODE_REAR_FAR);
}

TEST_F(RaceViews, TwoBikesGiveFourObstaclesWithRidersOnTheirBikes) {
  Frames(2);
  const auto& o = m_views->GetObstacles();
  ASSERT_EQ(o.size(), 4u);
  EXPECT_FLOAT_EQ(o[0].m_fRadius, 1.5f);
  EXPECT_FLOAT_EQ(o[1].m_fRadius, 1.5f);
  EXPECT_FLOAT_EQ(o[2].m_fRadius, 0.0f);
  EXPECT_FLOAT_EQ(o[3].m_fRadius, 0.0f);
}

// Race graphics that only lend each vehicle a rider (no models): the
// riders are the test's to throw off and to move.
CKD_RiderComponent g_riders[2];
class RiderGraphics : public IKD_RaceGraphics {
 public:
  void SetRaceVehicles(int32_t, int32_t, IKD_RaceVehicle* const*) override {}
  void UpdateEffectLimits(int32_t) override {}
  void SetWorld(IKD_RaceWorld*) override {}
  void StartRace(const uint8_t*, int32_t) override {}
  void EndRace() override {}
  void SetFocusVehicle(int32_t) override {}
  void SetFullDetail(bool) override {}
  void Update(float, float, bool) override {}
  void PostPhysicsUpdate(float) override {}
  CKD_RiderComponent* GetRider(int32_t vehicle) const override {
    return vehicle >= 0 && vehicle < 2 ? &g_riders[vehicle] : nullptr;
  }
  static IKD_RaceGraphics* Make() { return new RiderGraphics; }
};

// The cameras see the riders as their components have them: a rider thrown
// off his bike is an obstacle of his own where he lies, the followed
// rider's fall brings the fall camera with his position and fallen flag,
// and the orbit view has every rider posed in full.
TEST_F(RaceViews, TheCamerasFollowTheRidersOwnComponents) {
  IKD_RaceGraphics::SetMaker(&RiderGraphics::Make);
  StartRace();
  IKD_RaceGraphics::SetMaker(nullptr);
  ASSERT_NE(m_race->GetRaceGraphics(), nullptr);
  const int human = m_race->GetHumanVehicle(0)->GetIndex();
  const int other = 1 - human;
  for (CKD_RiderComponent& r : g_riders) {
    r.m_iFallState = CKD_RiderComponent::kFallRiding;
    r.m_fFallTime = -1.0f;
    r.m_bForceUpdate = false;
  }
  g_riders[other].m_iFallState = CKD_RiderComponent::kFallThrown;
  g_riders[other].m_mBody.SetTranslation(GVector3(10.0f, 1.0f, 20.0f));
  Frames(2);
  const auto& o = m_views->GetObstacles();
  ASSERT_EQ(o.size(), 4u);
  EXPECT_FLOAT_EQ(o[2 + other].m_fRadius, 1.5f);
  EXPECT_EQ(o[2 + other].m_vPosition, GVector3(10.0f, 1.0f, 20.0f));
  EXPECT_FLOAT_EQ(o[2 + human].m_fRadius, 0.0f);
  EXPECT_FALSE(m_views->IsFallenShown());

  // The followed rider falls: the fall camera takes him where he lies.
  g_riders[human].m_iFallState = CKD_RiderComponent::kFallThrown;
  g_riders[human].m_fFallTime = 0.0f;
  g_riders[human].m_mBody.SetTranslation(BikePosition() + GVector3(3.0f, 0.0f, 0.0f));
  Frames(1);
  g_riders[human].m_fFallTime = 0.5f;
  Frames(2);
  EXPECT_TRUE(m_views->IsFallenShown());
  EXPECT_EQ(m_views->GetCurrentView(), m_views->GetFallCamera());
  EXPECT_EQ(m_views->GetCameraData().m_vRiderPosition, g_riders[human].m_mBody.GetTranslation());
  EXPECT_EQ(m_views->GetCameraData().m_bRiderFallen, 1);
  // Back on his bike: the in-game view again.
  g_riders[human].m_iFallState = CKD_RiderComponent::kFallRiding;
  g_riders[human].m_fFallTime = -1.0f;
  Frames(2);
  EXPECT_FALSE(m_views->IsFallenShown());
  EXPECT_EQ(m_views->GetCameraData().m_bRiderFallen, 0);

  m_views->EnterOrbitView();
  EXPECT_TRUE(g_riders[0].m_bForceUpdate && g_riders[1].m_bForceUpdate);
  m_views->LeaveOrbitView();
  DestroyRace();
}

// The shadow range: the in-game view takes the default record's (near
// 0.2, as far as the record reaches) wherever the bike is; a TV view
// sizes it by its camera's distance to the bike.
TEST_F(RaceViews, OnlyTvViewsSizeTheShadowRangeByTheirCamera) {
  ORV::CThreadManager jobs;
  CKD_ShadowController* shadows = CKD_ShadowController::GetInstance(jobs);
  ASSERT_NE(shadows, nullptr);
  shadows->GetDefaultParams().fFarPlaneDist = 180.0f;
  // The opening straight lies on the first TV camera's stretch.
  for (int frame = 0; frame < 120; ++frame) {
    Frames(1);
    if (m_views->GetCameraData().m_iTvCameraId < 0) continue;
    const CKD_ShadowController::ShadowParams& p = shadows->GetWriteParams();
    ASSERT_FLOAT_EQ(p.fAdjustedNearPlaneDist, 0.2f) << frame;
    ASSERT_FLOAT_EQ(p.fAdjustedFarPlaneDist, 180.0f) << frame;
  }
  m_views->SelectTvView();
  bool sized = false;
  for (int frame = 0; frame < 240 && !sized; ++frame) {
    Frames(1);
    const cameralib::SKD_CameraData& d = m_views->GetCameraData();
    if (d.m_iTvCameraId < 0) continue;
    const SKD_ShadowRange r = CKD_ShadowController::TvRange((d.m_vEye - d.m_vTarget).Length(), d.m_fFov * 57.29578f);
    const CKD_ShadowController::ShadowParams& p = shadows->GetWriteParams();
    EXPECT_FLOAT_EQ(p.fAdjustedNearPlaneDist, r.m_fAdjustedNear);
    EXPECT_FLOAT_EQ(p.fAdjustedFarPlaneDist, r.m_fAdjustedFar);
    sized = true;
  }
  EXPECT_TRUE(sized);
  DestroyRace();
}

TEST_F(RaceViews, CamerasTakeTheirWeathersAfterEffects) {
  // The track's script for the sunny race: fog and bloom from the default
  // every view inherits, motion blur for the in-game view.
  CKD_Camera* rear = m_views->GetGameSet()->FindChild("Rear Near");
  ASSERT_NE(rear, nullptr);
  const cameralib::CKD_AfterEffectsConfig& inGame = rear->GetAfterEffects(CKD_RaceViewManger::CONTEXT_INGAME);
  EXPECT_TRUE(inGame.m_FogConfig.m_bActive);
  EXPECT_FLOAT_EQ(inGame.m_FogConfig.m_fDensity, 0.0006f);
  EXPECT_TRUE(inGame.m_MotionBlurConfig.m_bActive);
  const cameralib::SKD_DofParams& fall = m_views->GetFallCamera()->GetAfterEffects(0).m_DOFConfig;
  EXPECT_TRUE(fall.m_bActive);
  EXPECT_GE(fall.m_fMaxCoC, 2.0f) << "a circle of confusion under half a pixel blurs nothing";
  EXPECT_FALSE(m_views->GetOrbitCamera()->GetAfterEffects(0).m_MotionBlurConfig.m_bActive);
  // The keys the script leaves out take the render pipeline's values. A
  // bloom's blur step of 1 (in texture coordinates) spread the glow across
  // the whole picture, where a bright rider at the screen's edge drew a
  // light band into the sky; a flare's occlusion quad as large as the
  // screen hid the sun behind anything in the picture.
  EXPECT_TRUE(inGame.m_BloomConfig.m_bBloomEnable);
  EXPECT_FLOAT_EQ(inGame.m_BloomConfig.m_BloomStart, 0.75f);
  const std::set<std::string> named = {"Fog/Active",        "Fog/Density",       "Fog/LightColor",
                                       "Fog/NoLightColor",  "Bloom/BloomEnable", "Bloom/BloomStart",
                                       "MotionBlur/Active", "MotionBlur/Strenght"};
  for (const AfxKeyValue& k : AfxKeysBesideThePipelines(inGame)) {
    if (named.count(k.key)) continue;
    // The sun's glow, flares and place come from the track's sun.
    if (k.key.compare(0, 6, "Flare/") == 0 && k.key != "Flare/FadeTime" && k.key != "Flare/OccluderSize") continue;
    EXPECT_FLOAT_EQ(float(k.bundle), float(k.pipeline)) << k.key;
  }
  // TV cameras: their own defaults, under the track's default.
  CKD_Camera* tv = m_views->GetTvSet()->GetChild(0);
  EXPECT_FLOAT_EQ(tv->GetAfterEffects(CKD_RaceViewManger::CONTEXT_TV).m_FogConfig.m_fDensity, 0.0006f);
  // The frame's sink receives the current view's settings.
  struct FogSink : cameralib::IKD_AfterEffectSink {
    void SetMotionBlur(const cameralib::SKD_MotionBlurParams&) override {}
    void RequestMotionBlurReset() override {}
    void SetBloom(const cameralib::SKD_BloomParams&) override {}
    void SetFog(const cameralib::SKD_FogParams& p) override { density = p.m_fDensity; }
    void SetDrops(const cameralib::SKD_DropParams&) override {}
    void SetDropEye(const ORV::GVector3&) override {}
    void SetDepthOfField(const cameralib::SKD_DofParams&) override {}
    void SetFlare(const cameralib::SKD_FlareConfiguration&) override {}
    float density = -1.0f;
  } sink;
  cameralib::IKD_AfterEffectSink* const own = m_views->GetCameraData().m_pAfterEffects;
  ASSERT_NE(own, nullptr);
  m_views->GetCameraData().m_pAfterEffects = &sink;
  Frames(1);
  m_views->GetCameraData().m_pAfterEffects = own;
  EXPECT_FLOAT_EQ(sink.density, 0.0006f);
}

// A bundle starts from the render pipeline's own values, key by key, so a
// key no script names draws as the pipeline would by itself.
TEST(AfterEffectBundles, EveryKeyStartsAtTheRenderPipelinesValue) {
  const cameralib::CKD_AfterEffectsConfig fresh;
  for (const AfxKeyValue& k : AfxKeysBesideThePipelines(fresh)) EXPECT_EQ(k.bundle, k.pipeline) << k.key;
}

TEST_F(RaceViews, TheSampleBoxGraphsAndAfterEffectsLoad) {
  // The front end's files from the game's data, as the box scenes use them.
  CKD_BoxCameraMng box("BoxCamera", "PaddockCamera", "PodiumCamera");
  SKD_BoxSceneHolder holder;
  box.Init(&holder);
  const cameralib::CKD_AfterEffectsConfig& pit = box.GetCamera(CKD_BoxCameraMng::SCENE_PIT_BOX)->GetAfterEffects(0);
  EXPECT_TRUE(pit.m_DOFConfig.m_bActive);
  EXPECT_FLOAT_EQ(pit.m_DOFConfig.m_fDefaultZFocus, 3.0f);
  EXPECT_GE(pit.m_DOFConfig.m_fMaxCoC, 2.0f) << "the default it inherits blurs by a few pixels";
  EXPECT_TRUE(pit.m_BloomConfig.m_bBloomEnable);  // from the default it inherits
  EXPECT_LT(pit.m_BloomConfig.m_BlurSize, 0.05f) << "a few glow texels, not the whole picture";
  EXPECT_TRUE(box.GetCamera(CKD_BoxCameraMng::SCENE_PODIUM)->GetAfterEffects(0).m_FlareConfig.m_bGlowActive);
  struct Graph {
    const char* camera;
    const char* file;
    size_t nodes;
  };
  const Graph graphs[] = {{"BoxCamera", "Data\\BoxCameraAnim.xml", 11},
                          {"PaddockCamera", "Data\\PaddockCameraAnim.xml", 20},
                          {"PodiumCamera", "Data\\PodiumCameraAnim.xml", 11}};
  for (const Graph& g : graphs) {
    SCOPED_TRACE(g.camera);
    ASSERT_TRUE(box.CreateBoxCamera(g.camera, nullptr, g.file, "Box"));
    EXPECT_EQ(static_cast<CKD_BoxCamera*>(box.FindChild(g.camera))->GetNodes().size(), g.nodes);
  }
}

TEST(ShadowRange, ATvCameraFortyMetresAwayWithThirtyDegrees) {
  const SKD_ShadowRange r = CKD_ShadowController::TvRange(40.0f, 30.0f);
  EXPECT_NEAR(r.m_fAdjustedNear, 1.0833f, 1e-3f);
  EXPECT_NEAR(r.m_fAdjustedFar, 224.6f, 0.05f);
  EXPECT_EQ(CKD_ShadowController::GetInstance(), nullptr);
}
