// The race feeding race audio: the sample database's quick race on the test
// track made by the shell's race session over the engine's real audio
// device (SDL's dummy driver under CTest). The followed rider's bike is the
// listener, its engine sound follows the bike's engine once the race runs,
// and leaving the race releases every sound it made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XAudioDevice.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/TrackBuilder.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_AmbientSoundsManager.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSoundBridge.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/TerrainMaterial.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_WaveForm.h"
#include "orv/Memory.h"

namespace {

class RaceSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "sfx"}, &m_cwd));
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);

    ORV::RegisterSoundClasses();
    m_engine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), ORV::eEngineResult_Success);
    m_device = new ORV::CXAudioDevice();
    ORV::SAudioParams params{};
    params.speakerConfig = 1;
    ASSERT_EQ(m_device->Initialize(&params, m_engine), ORV::eAudioDeviceResult_Success);
    ASSERT_EQ(CKD_AudioManager::InitManager(m_device, true), CKD_AudioManager::kAudioOn);
    ASSERT_NE(CKD_SoundManager::GetInstance(), nullptr);
  }
  void TearDown() override {
    CKD_RaceSessionAdapter::Instance()->ReleaseRace();
    SetCurrentRaceParameters(nullptr);
    CKD_SoundManager::DestroyInstance();
    CKD_SoundComponent::ResetShared();
    CKD_AudioManager::Shutdown();
    delete m_device;
    if (m_engine) ORV::GMemDelete(ORV::gmem, m_engine);
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_cwd);
  }

  // The player's quick race on the test track against three riders.
  CAbsRace* MakeRace() {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    CDB_Track* track = m_db->m_poTracks ? m_db->m_poTracks->FindByKey("TestRing") : nullptr;
    if (!rm || !track) return nullptr;
    rm->SetTrack(track);
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = 3;
    qr->m_uStartPosition = 0;
    qr->Prepare();
    qr->m_iSeed = 20091;
    SetCurrentRaceParameters(qr->BuildRaceParameters());
    auto* race = static_cast<CAbsRace*>(CKD_RaceSessionAdapter::Instance()->CreateRace());
    if (race) race->GetVehicleManager()->GetAIManager()->SetSeed(4242);
    return race;
  }
  // One application frame: the race session's frame, then the sounds.
  void Frame() {
    CKD_RaceSessionAdapter::Instance()->RaceFrame(1.0f / 60.0f, 1.0f / 60.0f);
    CKD_SoundManager::GetInstance()->Update(1.0f / 60.0f, false);
    CKD_AudioManager::GetInstance()->Update(16);
  }

  std::filesystem::path m_cwd;
  CDB_QRBDatabase* m_db = nullptr;
  ORV::CEngine* m_engine = nullptr;
  ORV::CXAudioDevice* m_device = nullptr;
};

TEST_F(RaceSound, TheListenersEngineFollowsTheBikeAndLeavingReleasesTheSounds) {
  CAbsRace* race = MakeRace();
  ASSERT_NE(race, nullptr);
  CKD_RaceSoundBridge* bridge = CKD_RaceSessionAdapter::Instance()->GetSounds();
  ASSERT_NE(bridge, nullptr);
  ASSERT_TRUE(bridge->IsAttached());
  ASSERT_EQ(bridge->GetSoundVehicleCount(), race->GetVehicleCount());
  const int32_t listener = bridge->GetListenerIndex();
  ASSERT_TRUE(race->GetVData(listener)->IsLocalHuman());
  CKD_SoundComponent* player = bridge->GetSoundVehicle(listener)->GetSoundComponent();
  EXPECT_TRUE(player->IsListener());
  EXPECT_TRUE(player->IsPlayer());
  EXPECT_NE(player->GetWheels(), nullptr);
  VOS_CarEngineSound* engine = player->GetEngine();
  ASSERT_NE(engine, nullptr);
  for (int32_t i = 0; i < bridge->GetSoundVehicleCount(); ++i) {
    SCOPED_TRACE(i);
    CKD_SoundComponent* c = bridge->GetSoundVehicle(i)->GetSoundComponent();
    EXPECT_NE(c->GetEngine(), nullptr);
    EXPECT_NE(c->GetCollisions(), nullptr);
    EXPECT_EQ(c->IsListener(), i == listener);
  }
  EXPECT_TRUE(CKD_SoundManager::IsArmed());
  // The track's environment sounds go with the player; the collision
  // sounds hear every physics substep.
  EXPECT_NE(player->GetEnvironment(), nullptr);
  EXPECT_TRUE(race->GetVehicleManager()->HasSubstepObserver(bridge));
  // The ambience album of the staged data is ready for the race.
  ASSERT_NE(CKD_SoundManager::GetInstance()->GetAmbience(), nullptr);
  EXPECT_NE(CKD_SoundManager::GetInstance()->GetAmbience()->GetPlayer(), nullptr);

  // To the green light (the test gives each start trigger, as the
  // starting-grid page does), then the autopilot rides the player's bike
  // for a few seconds of race.
  const float limit = 120.0f;
  for (float t = 0.0f; race->GetRaceState() != CAbsRace::STATE_RACING && t < limit; t += 1.0f / 60.0f) {
    race->SetAwaitedTrigger();
    Frame();
  }
  ASSERT_EQ(race->GetRaceState(), CAbsRace::STATE_RACING);
  EXPECT_TRUE(CKD_SoundManager::GetInstance()->IsEnabled());
  EXPECT_TRUE(bridge->IsStarted());
  CKD_PhysicsComponent* physics = race->GetVData(listener)->m_poVehicle->Physics();
  ASSERT_NE(physics, nullptr);
  // The bike's engine swept through its range in third gear: after each
  // race frame the engine is put at the rpm, the record taken again, and
  // the sounds run their frame.
  struct Sample {
    float rpm;
    int32_t soundRpm;
    int32_t frequency;
  };
  std::vector<Sample> samples;
  bool playing = false;
  const float idle = physics->m_Engine.m_oParams.fRpmIdle * SKD_VehicleSoundState::kRadToRpm;
  const float limiter = physics->m_Engine.m_oParams.fRpmLimiter * SKD_VehicleSoundState::kRadToRpm;
  ASSERT_GT(limiter, idle + 2000.0f);
  for (float rpm = idle; rpm <= limiter; rpm += (limiter - idle) / 8.0f) {
    SCOPED_TRACE(rpm);
    for (int frame = 0; frame < 10; ++frame) {
      CKD_RaceSessionAdapter::Instance()->RaceFrame(1.0f / 60.0f, 1.0f / 60.0f);
      physics->m_Engine.m_cGear = 4;
      physics->m_Engine.m_fSpeed = rpm / SKD_VehicleSoundState::kRadToRpm;
      bridge->Frame();
      CKD_SoundManager::GetInstance()->Update(1.0f / 60.0f, false);
      CKD_AudioManager::GetInstance()->Update(16);
    }
    const SKD_VehicleSoundState& s = bridge->GetSoundVehicle(listener)->GetSoundState();
    EXPECT_EQ(s.m_iGear, 3);
    EXPECT_NEAR(s.m_fEngineSpeed * SKD_VehicleSoundState::kRadToRpm, rpm, 1.0f);
    samples.push_back({rpm, engine->GetRpm(), engine->GetWaveForm(0)->GetFreqOutput()});
    for (int w = 0; w < engine->GetWaveFormCount(); ++w)
      if (CKD_Sound* sound = engine->GetWaveForm(w)->GetSound()) playing = playing || sound->IsPlaying();
  }
  EXPECT_TRUE(playing) << "the listener's engine sounds";
  ASSERT_GE(samples.size(), 8u);
  // The sound's rpm rises with the bike's at every step, and the pitch of
  // its first layer from the bottom of the range to the top.
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].soundRpm, samples[i - 1].soundRpm) << i;
  EXPECT_GT(samples.back().frequency, samples.front().frequency);

  EXPECT_TRUE(CKD_SoundManager::GetInstance()->GetEnvironment()->IsAttached());
  // The test track's covered stretch: the listener's bike on its road puts
  // the race audio in tunnel mode, its tyres sounding as on tarmac; out of
  // it the mode ends. Another bike in the tunnel changes nothing.
  ASSERT_GE(bridge->GetTunnelSurface(), 0);
  const int32_t other = listener == 0 ? 1 : 0;
  struct TunnelCase {
    int32_t vehicle;
    int32_t surface;
    int32_t state;
  } tunnelCases[] = {{listener, bridge->GetTunnelSurface(), 1}, {listener, 0, 0}, {other, bridge->GetTunnelSurface(), 0}};
  for (const TunnelCase& c : tunnelCases) {
    SCOPED_TRACE(c.vehicle);
    CKD_PhysicsComponent* bike = race->GetVData(c.vehicle)->m_poVehicle->Physics();
    for (int w = 0; w < 2; ++w) bike->m_aWheels[w].m_oPatch.m_iSurfaceType = c.surface;
    bridge->Frame();
    EXPECT_EQ(CKD_SoundManager::GetInstance()->GetTunnelState(), c.state);
    EXPECT_EQ(bridge->GetSoundVehicle(c.vehicle)->GetSoundState().m_aWheels[0].m_iTerrain, 0);
    for (int w = 0; w < 2; ++w) bike->m_aWheels[w].m_oPatch.m_iSurfaceType = 0;
  }
  // The cameras on another rider (the replay's rider choice): his bike is
  // heard, and back on the player, the player's again.
  CKD_RaceViewManger* views = race->GetRaceViewManager();
  ASSERT_NE(views, nullptr);
  for (int32_t followed : {other, listener}) {
    SCOPED_TRACE(followed);
    views->SetFollowedVehicle(followed);
    Frame();
    EXPECT_EQ(bridge->GetListenerIndex(), followed);
    for (int32_t i = 0; i < bridge->GetSoundVehicleCount(); ++i)
      EXPECT_EQ(bridge->GetSoundVehicle(i)->GetSoundComponent()->IsListener(), i == followed) << i;
  }
  // Slow motion and fast forward silence the race; normal speed brings it
  // back with its listener.
  CKD_Mixer* speedMixer = CKD_AudioManager::GetInstance()->GetMixer();
  for (int32_t speed : {2, 4, 3}) {
    SCOPED_TRACE(speed);
    race->SetTimeSpeed(speed);
    for (int category : {1, 3, 4, 5}) EXPECT_EQ(speedMixer->IsCategoryEnabled(category), speed == 3) << category;
    EXPECT_EQ(player->IsListener(), speed == 3);
  }
  // The pause silences the race (the mixer stops its categories' sounds)
  // and going on brings the engine back.
  CKD_Mixer* mixer = CKD_AudioManager::GetInstance()->GetMixer();
  CKD_RaceSessionAdapter::Instance()->SetPause(true, 1);
  EXPECT_TRUE(bridge->IsPaused());
  for (int category : {1, 3, 4, 5}) EXPECT_FALSE(mixer->IsCategoryEnabled(category)) << category;
  EXPECT_TRUE(mixer->IsCategoryEnabled(0));
  CKD_RaceSessionAdapter::Instance()->SetPause(false, 0);
  for (int category : {1, 3, 4, 5}) EXPECT_TRUE(mixer->IsCategoryEnabled(category)) << category;
  // A hull contact of a substep reaches the bike's collision sounds.
  physics->m_iNumOfColliData = 1;
  physics->m_aColliData[0].m_vPoint = {0.0f, 0.0f, 0.0f};
  physics->m_aColliData[0].m_vVelocity = {0.0f, -3.0f, 0.0f};
  physics->m_aColliData[0].m_vNormal = {0.0f, 1.0f, 0.0f};
  physics->m_aColliData[0].m_fDepth = 0.05f;
  physics->m_aColliData[0].m_iMaterial = 0;
  bridge->PostContacts();
  EXPECT_TRUE(player->GetCollisions()->HasPendingEvent());

  // Leaving the race: no engine or wheel set is left in the slot tables.
  CKD_RaceSessionAdapter::Instance()->ReleaseRace();
  EXPECT_EQ(CKD_RaceSessionAdapter::Instance()->GetSounds(), nullptr);
  CKD_SoundManager* manager = CKD_SoundManager::GetInstance();
  EXPECT_FALSE(CKD_SoundManager::IsArmed());
  EXPECT_FALSE(manager->IsEnabled());
  EXPECT_EQ(manager->GetRace(), nullptr);
  for (int i = 0; i < CKD_SoundManager::kSlots; ++i) {
    EXPECT_EQ(manager->GetEngineSlot(i), nullptr) << i;
    EXPECT_EQ(manager->GetWheelSlot(i), nullptr) << i;
    EXPECT_EQ(manager->GetCollisionSlot(i), nullptr) << i;
  }
  EXPECT_EQ(manager->GetEnvironment(), nullptr);
  EXPECT_EQ(manager->GetAmbience(), nullptr);
  manager->Update(1.0f / 60.0f, false);  // nothing left to run
}

// Without an audio device the race carries no sounds at all.
TEST_F(RaceSound, NoAudioManagerNoRaceSounds) {
  CKD_SoundManager::DestroyInstance();
  CKD_AudioManager::Shutdown();
  CAbsRace* race = MakeRace();
  ASSERT_NE(race, nullptr);
  CKD_RaceSoundBridge* bridge = CKD_RaceSessionAdapter::Instance()->GetSounds();
  ASSERT_NE(bridge, nullptr);
  EXPECT_FALSE(bridge->IsAttached());
  EXPECT_EQ(bridge->GetSoundVehicleCount(), 0);
  CKD_RaceSessionAdapter::Instance()->RaceFrame(0.0f, 1.0f / 60.0f);
  EXPECT_EQ(CKD_SoundManager::PeekInstance(), nullptr);
}

// The record of a bike from its physics: gears as the sounds count them
// (0 neutral), engine off idles, and values the physics lost are never
// handed on.
TEST(RaceSoundRecord, GearsTerrainsAndLostValues) {
  CKD_Vehicle vehicle;
  ASSERT_TRUE(vehicle.CreateComponents());
  CKD_PhysicsComponent* p = vehicle.Physics();
  // Terrain type t bound to the material at position t.
  SKD_TerrainMaterial materials[32] = {};
  const SKD_TerrainMaterial* table[32] = {};
  for (int t = 0; t < 32; ++t) {
    materials[t].m_iMaterialIndex = t;
    table[t] = &materials[t];
  }
  p->m_ppTerrainTable = table;
  p->m_iTerrainTableSize = 32;
  struct Case {
    int8_t gear;
    bool off;
    int32_t surface;
    int32_t soundGear;
    int32_t terrain;
  } cases[] = {
      {1, false, 3, 0, 3},   // neutral
      {2, false, 21, 1, 21}, // first
      {6, false, 0, 5, 0},
      {0, false, 22, 1, 0},  // reverse sounds as first; an unknown surface as tarmac
      {4, true, -1, 0, 0},   // engine off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.gear));
    p->m_Engine.m_cGear = c.gear;
    p->m_Engine.SetEngineOff(c.off);
    if (c.off) p->m_Engine.m_cGear = c.gear;
    p->m_aWheels[0].m_oPatch.m_iSurfaceType = c.surface;
    SKD_VehicleSoundState s;
    CKD_RaceSoundBridge::FillState(vehicle, true, s);
    EXPECT_EQ(s.m_iGear, c.soundGear);
    EXPECT_EQ(s.m_aWheels[0].m_iTerrain, c.terrain);
    EXPECT_TRUE(s.IsPlayer());
  }
  p->m_Engine.SetEngineOff(false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  p->m_Engine.m_fSpeed = nan;
  p->m_Body.m_vPosition = ORV::GVector3(nan, std::numeric_limits<float>::infinity(), 1.0f);
  p->m_iNumOfColliData = 1000;
  SKD_VehicleSoundState s;
  CKD_RaceSoundBridge::FillState(vehicle, false, s);
  EXPECT_EQ(s.m_fEngineSpeed, 0.0f);
  EXPECT_EQ(s.m_vPosition.x, 0.0f);
  EXPECT_EQ(s.m_vPosition.y, 0.0f);
  EXPECT_EQ(s.m_vPosition.z, 1.0f);
  EXPECT_EQ(s.m_iContacts, SKD_VehicleSoundState::kMaxContacts);
  EXPECT_FALSE(s.IsPlayer());
  p->m_ppTerrainTable = nullptr;
  p->m_iTerrainTableSize = 0;
}

// A scene object of no class of its own: never an animated target.
class RaceSoundPlainObject : public ORV::CObject3d {};

TEST(RaceSoundRecord, AWheelSoundsAsTheClassOfItsTerrainsMaterial) {
  CKD_Vehicle vehicle;
  ASSERT_TRUE(vehicle.CreateComponents());
  CKD_PhysicsComponent* p = vehicle.Physics();
  // The test track's binding: TARMAC, CORDOLO, GRASS at positions 0, 3, 1.
  SKD_TerrainMaterial materials[3] = {};
  const SKD_TerrainMaterial* table[3] = {&materials[0], &materials[1], &materials[2]};
  materials[1].m_iMaterialIndex = 3;
  materials[2].m_iMaterialIndex = 1;
  p->m_ppTerrainTable = table;
  p->m_iTerrainTableSize = 3;
  struct Case {
    int32_t type;
    int32_t terrain;
  } cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 0} /* past the table */, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (int w = 0; w < 2; ++w) p->m_aWheels[w].m_oPatch.m_iSurfaceType = c.type;
    SKD_VehicleSoundState s;
    CKD_RaceSoundBridge::FillState(vehicle, true, s);
    EXPECT_EQ(s.m_aWheels[0].m_iTerrain, c.terrain);
    EXPECT_EQ(s.m_aWheels[1].m_iTerrain, c.terrain);
  }
  p->m_ppTerrainTable = nullptr;
  p->m_iTerrainTableSize = 0;
}

TEST(RaceSoundTargets, MobileSoundsFindTheirAnimatedObjectsByName) {
  ORV::RegisterSceneClasses();
  auto* world = static_cast<ORV::CGenericWorld*>(ORV::CGenericWorld::Create());
  world->Initialize();
  // Two animators over five targets each, named as the track's objects:
  // ordinals count only the animated ones (the plain crane is skipped).
  auto target = [](const char* name, bool plain) {
    ORV::CObject3d* o = plain ? GMemNew<RaceSoundPlainObject>(ORV::gmem, __FILE__, __LINE__, __func__)
                              : ORV::CObjects3dManager::Create(ORV::ClassId::CNullObject);
    o->SetName(ORV::TString<char>(name));
    return o;
  };
  const std::vector<std::vector<std::pair<const char*, bool>>> animators = {
      {{"Flag", false}, {"Crane", true}, {"gate", false}},
      {{"GATE", false}, {"flag", false}, {"Boom", false}},
  };
  for (const auto& names : animators) {
    ORV::CAnimation* animation = ORV::CAnimationManager::Create();
    for (unsigned i = 0; i < names.size(); ++i) {
      ORV::IAnimTrack* track = ORV::CAnimTrackConstant::Create();
      animation->AddAnimTrack(track, i);
      track->Release();
    }
    ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
    animator->AddAnimation(animation, 1.0f);
    for (unsigned i = 0; i < names.size(); ++i) {
      ORV::CObject3d* o = target(names[i].first, names[i].second);
      // An object loaded from a memory image keeps only its name's hash.
      if (std::string(names[i].first) == "Boom") {
        const_cast<ORV::CObject3dId&>(o->GetId()).SetNameHashOnly(o->GetId().GetNameHash());
        o->SetTranslation({12.0f, 30.0f, -4.0f});
      }
      EXPECT_TRUE(animator->SetTarget(i, o));
      o->Release();
    }
    world->GetAnimatorManager().Add(animator);
    animator->Release();
    animation->Release();
  }
  struct Case {
    const char* name;
    int32_t ordinal;
  };
  const Case cases[] = {
      {"flag", 3},     // the last of two matches, case aside
      {"GaTe", 2},     //
      {"Crane", -1},   // a plain object is no animated target
      {"Boom", 4},     // by the hash of the name
      {"Tower", -1},   //
      {"", -1},        //
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKD_RaceSoundBridge::FindAnimatedTarget(world, c.name), c.ordinal) << c.name;
  EXPECT_EQ(CKD_RaceSoundBridge::FindAnimatedTarget(nullptr, "flag"), -1);
  EXPECT_EQ(CKD_RaceSoundBridge::FindAnimatedTarget(world, nullptr), -1);
  // Their sounds go where the targets are.
  ORV::GVector3 at;
  ASSERT_TRUE(CKD_RaceSoundBridge::AnimatedTargetPosition(world, 4, &at));
  EXPECT_EQ(at, ORV::GVector3(12.0f, 30.0f, -4.0f));
  for (int32_t ordinal : {-1, 5}) EXPECT_FALSE(CKD_RaceSoundBridge::AnimatedTargetPosition(world, ordinal, &at));
  EXPECT_FALSE(CKD_RaceSoundBridge::AnimatedTargetPosition(nullptr, 0, &at));
  world->Release();
}

// The test track's helicopter: a flyer of its description, the animated
// target its mobile sound (sfx\map_testring.xml) binds to by name, placed
// beside the far straight.
TEST(RaceSoundTargets, TheTestTracksHelicopterIsAnAnimatedTarget) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ORV_SOURCE_DIR is set by CTest";
  std::ifstream in(std::string(source) + "/data/Tracks/TestRing.trk");
  std::stringstream text;
  text << in.rdbuf();
  trackbuild::Output out;
  std::string error;
  ASSERT_TRUE(trackbuild::Build(text.str(), out, error)) << error;
  // The flyer's lines of the track's world, in a world of their own (the
  // road's meshes need a device).
  std::istringstream lines(out.world);
  std::string flyer = "world generic flyers\n", line;
  while (std::getline(lines, line))
    if (line.find("Helicopter") != std::string::npos) flyer += line + "\n";
  ORV::RegisterSceneClasses();
  ORV::TString<char> why;
  ORV::CWorld* world = ORV::WorldText::Build(flyer.data(), flyer.size(), &why);
  ASSERT_NE(world, nullptr) << why.c_str();
  const int32_t ordinal = CKD_RaceSoundBridge::FindAnimatedTarget(world, "Helicopter");
  EXPECT_GE(ordinal, 0);
  ORV::GVector3 at;
  ASSERT_TRUE(CKD_RaceSoundBridge::AnimatedTargetPosition(world, ordinal, &at));
  // 600 m from the start line is on the far straight (x = 120, heading
  // back towards -z); 30 m to its left is the infield, 25 m up.
  EXPECT_NEAR(at.x, 90.0f, 0.5f);
  EXPECT_NEAR(at.y, 25.0f, 0.5f);
  EXPECT_NEAR(at.z, 150.0f - 261.5f, 1.0f);
  world->Release();
}

}  // namespace
