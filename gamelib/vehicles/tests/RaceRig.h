// The racing-level rig of the vehicle tests: it stands in for the vehicle
// manager. It owns a scratch folder with the game's data files (a terrain
// table, bike parameter files and an adjacency map written by the map
// writer), a file system rooted there, the collision manager with the map,
// the obstacle manager and a set of race vehicles (fakes of the race's
// vehicle around real physics components), and steps them in the race's
// sub-step order.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/physics/IKD_PhysicsRace.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/ai/IKD_TrackGuide.h"
#include "libs/genericlib/IObject.h"
#include "libs/physics/AdjMapWriter.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"

namespace racerig {

using ORV::GVector3;

// The engine's file system with relative names taken from a folder ('\'
// read as '/').
class RootedFileSystem : public ORV::CPCFileSystem {
 public:
  explicit RootedFileSystem(std::string root) : m_root(std::move(root)) {}
  ORV::GFile* fopen(const char* name, ORV::eGFILEOPENMODE mode) override {
    std::string path = name ? name : "";
    for (char& c : path)
      if (c == '\\') c = '/';
    if (!path.empty() && path[0] != '/') path = m_root + "/" + path;
    return CPCFileSystem::fopen(path.c_str(), mode);
  }

 private:
  std::string m_root;
};

// A scratch data folder with the file system and the XML manager reading
// XML text from it; everything is undone when it goes.
class DataFolder {
 public:
  DataFolder() {
    static int s_counter = 0;
    m_root = (std::filesystem::temp_directory_path() /
              ("vehicles_" + std::to_string(getpid()) + "_" + std::to_string(++s_counter)))
                 .string();
    std::filesystem::create_directories(m_root + "/Data/Bikes/Human");
    std::filesystem::create_directories(m_root + "/Data/Bikes/AI");
    m_fs = std::make_unique<RootedFileSystem>(m_root);
    m_fs->Initialize();
    CKD_AbsXmlMng& mng = CKD_XmlMng::Instance();
    m_oldMode = mng.m_uMode;
    mng.m_uMode = kXmlModeParseSource;
  }
  ~DataFolder() {
    CKD_XmlMng::Instance().m_uMode = m_oldMode;
    m_fs->Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    std::filesystem::remove_all(m_root);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(m_root + "/" + relative, std::ios::binary) << text;
  }
  void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::ofstream(m_root + "/" + relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string& Root() const { return m_root; }

 private:
  std::string m_root;
  std::unique_ptr<RootedFileSystem> m_fs;
  uint32_t m_oldMode = 0;
};

// The terrain table of the rig's tracks: tarmac (the road), kerbs, grass.
inline const char* kTerrainsXml =
    "<?xml version=\"1.0\"?>\n<Terrains>\n"
    "  <Material><szTerrainName>TARMAC</szTerrainName><fGripMultiplierDry>1</fGripMultiplierDry>"
    "<fGripMultiplierWet>0.8</fGripMultiplierWet></Material>\n"
    "  <Material><szTerrainName>CORDOLO</szTerrainName><fGripMultiplierDry>0.9</fGripMultiplierDry>"
    "<fBumpIntensity>0.2</fBumpIntensity><fBumpLength>0.5</fBumpLength></Material>\n"
    "  <Material><szTerrainName>GRASS</szTerrainName><fGripMultiplierDry>0.5</fGripMultiplierDry>"
    "<fFriction>0.6</fFriction><fMinSpeed>20</fMinSpeed><fMaxSpeed>80</fMaxSpeed></Material>\n"
    "</Terrains>\n";

// A bike the rider can hold: 200 kg, 120 N m, the centre of gravity 0.55 m
// up, the front lifting only against some inertia.
inline const char* kBikeXml =
    "<?xml version=\"1.0\"?>\n<Bike>\n  <Vehicle><fMass>200</fMass><fCGHeight>0.55</fCGHeight>"
    "<fFrontUpInertia>1.5</fFrontUpInertia><fFrontUpControl>150</fFrontUpControl></Vehicle>\n"
    "  <Engine><fMaxTorque>120</fMaxTorque></Engine>\n</Bike>\n";

class FakeRace : public IKD_PhysicsRace {
 public:
  float GetCurrentLapTime(int vehicle) const override { return 10.0f + static_cast<float>(vehicle); }
  float GetLastLapTime(int vehicle) const override { return 90.0f + static_cast<float>(vehicle); }
  float GetRaceTime(int vehicle) const override { return 300.0f + static_cast<float>(vehicle); }
  SKD_RaceCheats GetCheats() const override { return cheats; }
  SKD_RaceStepCounts GetStepCounts() const override { return steps; }

  SKD_RaceCheats cheats;
  SKD_RaceStepCounts steps;
};

// A race vehicle around a real physics component.
class FakeVehicle : public IKD_RaceVehicle {
 public:
  FakeVehicle() { physics.m_pOwner = this; }
  CKD_PhysicsComponent* GetPhysicsComponent() override { return &physics; }
  bool IsActive() const override { return active; }
  bool IsControlSuspended() const override { return suspended; }
  bool GetTrackedNodePosition(GVector3&) const override { return false; }
  IKD_WheelSound* GetWheelSound() override { return nullptr; }
  uint8_t GetRaceFlags() const override { return raceFlags; }
  void SetRiderLogic(uint8_t value) override { riderLogic = value; }
  void OnGearChange() override { ++gearChanges; }
  void OnBorderCrash() override {
    ++borderCrashes;
    if (judged) play.OnBorderCrash();
  }
  void OnFall(float speed) override {
    ++falls;
    if (judged) play.OnFallRequest(speed);
  }
  CKD_PlayComponent* GetPlayComponent() override { return judged ? &play : nullptr; }
  void OnTouchedVehicle(int) override { ++touches; }
  IKD_TrackGuide* GetTrackGuide() override { return guide; }
  bool GetLateStart(float& seconds) const override {
    seconds = lateStart;
    return lateStart > 0.0f;
  }

  // With a play component (judged), falls and contacts are decided by it
  // with the damage and threshold records of the rig.
  void Judge(const SKD_DamageSettings* damage, const SKD_Thresholds* thresholds) {
    judged = true;
    play.SetOwner(this, physics.m_iIndex);
    play.Init(damage, thresholds);
  }

  CKD_PhysicsComponent physics;
  CKD_PlayComponent play;
  bool judged = false;
  int touches = 0;
  SKD_PhysicsEntry entry;
  bool active = true;
  bool suspended = false;
  uint8_t raceFlags = 0;
  uint8_t riderLogic = 0;
  float lateStart = 0.0f;
  IKD_TrackGuide* guide = nullptr;
  int gearChanges = 0, borderCrashes = 0, falls = 0;
};

// The race: bikes on a map through the components and the obstacle
// manager, stepped like the vehicle manager steps them.
class Race {
 public:
  static constexpr float kStep = 1.0f / 60.0f;

  // mesh: the track (its terrain names are bound to kTerrainsXml's).
  Race(const adjbuild::Mesh& mesh, int bikes, bool players = true) {
    *Physics::GetTimeStep() = kStep * 0.5f;
    data.Write("Data/Terrains.xml", kTerrainsXml);
    data.Write("Data/Bikes/Human/default.xml", kBikeXml);
    data.Write("Data/Bikes/AI/default.xml", kBikeXml);
    data.Write("Data/Bikes/Human/rig.xml", "<Bike/>");
    data.Write("Data/Bikes/AI/rig.xml", "<Bike/>");
    std::vector<uint8_t> bytes;
    std::string error;
    adjbuild::BuildAdjMapFile(mesh, bytes, error);
    data.WriteBytes("Data/Track.adj", bytes);
    map = collisions.LoadAdjMap("Data\\Track.adj", &handle);
    vehicles.resize(static_cast<size_t>(bikes));
    for (int i = 0; i < bikes; ++i) {
      vehicles[i] = std::make_unique<FakeVehicle>();
      FakeVehicle& v = *vehicles[i];
      v.entry.m_pcBikeDirectory = "rig";
      v.entry.m_uFlags = players ? SKD_PhysicsEntry::kFlagPlayer : 0;
      v.entry.m_Realism.m_bAutomatic = 1;
      v.entry.m_Realism.m_bTyreModel = 1;
      v.entry.m_Realism.m_fBrakingPower = 1.0f;
      v.physics.m_iIndex = i;
      v.physics.m_pVehicleEntry = &v.entry;
      v.physics.SetRace(&race);
      v.physics.SetObstacleManager(&obstacles);
      v.physics.SetParameterFolders("Human", "AI");
      owners.push_back(&v);
    }
    obstacles.SetVehicles(bikes, bikes, owners.data());
    obstacles.SetCollisionMap(&collisions, handle);
    obstacles.Init(false);
    for (auto& v : vehicles) {
      v->physics.Init(&library);
      v->physics.SetDriveMode(Physics::Vehicle::kHuman, nullptr);
    }
    due.assign(static_cast<size_t>(bikes), 0);
    times.assign(static_cast<size_t>(bikes), 0.0f);
  }
  ~Race() { collisions.ReleaseAll(); }

  CKD_PhysicsComponent& Bike(int i) { return vehicles[static_cast<size_t>(i)]->physics; }
  FakeVehicle& Vehicle(int i) { return *vehicles[static_cast<size_t>(i)]; }

  // Puts bike i on the ground at (x, z) heading along +z, at rest.
  void Place(int i, float x, float z) {
    CKD_PhysicsComponent& b = Bike(i);
    CKD_StcTriangle walker;
    walker.Locate(x, z, map);
    b.SetGroundContact(walker);
    b.PlaceAt(walker.m_vPos, GVector3(0.0f, 0.0f, 1.0f), GVector3(0.0f, 1.0f, 0.0f), false,
              b.m_Params.fCGHeight);
    b.UpdateWheelFrames();
    obstacles.PlaceOnGround(0.0f, i);
  }

  // One race sub-step k of the step.
  void Substep(int k) {
    const size_t n = vehicles.size();
    for (size_t i = 0; i < n; ++i) {
      CKD_PhysicsComponent& b = vehicles[i]->physics;
      due[i] = k < b.m_iSubsteps ? 1 : 0;
      times[i] = kStep / static_cast<float>(b.m_iSubsteps);
      if (!due[i]) continue;
      b.UpdateReferencePoint();
      b.BeginStep(times[i], k == 0);
      b.ApplyControls(times[i], false);
    }
    if (k == 0) {
      for (size_t i = 0; i < n; ++i) {
        CKD_PhysicsComponent& follower = vehicles[i]->physics;
        if (follower.m_wFlags & (Physics::Vehicle::kNotRacing3 | Physics::Vehicle::kNoSlipstream)) continue;
        for (size_t j = 0; j < n; ++j) {
          if (i == j) continue;
          const CKD_PhysicsComponent& leader = vehicles[j]->physics;
          const float d = (leader.m_vReferencePoint - follower.m_vReferencePoint).Length();
          if (d > 0.0f && d < follower.m_Params.fMaxSlipstreamDistance)
            follower.ApplySlipstream(leader.m_vReferencePoint, leader.m_Body.m_vVelocity, leader.m_State.m_fSpeed,
                                     follower.m_fHullHalfWidth + leader.m_fHullHalfWidth);
        }
      }
    }
    for (size_t i = 0; i < n; ++i) {
      if (!due[i]) continue;
      CKD_PhysicsComponent& b = vehicles[i]->physics;
      const int iterations = b.m_Params.iIterations < 1 ? 1 : b.m_Params.iIterations;
      const float h = times[i] / static_cast<float>(iterations);
      for (int it = 0; it < iterations; ++it) {
        if (it > 0) b.UpdateWheelFrames();
        b.Integrate(h, it == 0);
        b.PostIntegrate(h);
        ++integrations[i];
      }
    }
    obstacles.UpdateBoundingBoxes(due.data());
    obstacles.UpdateCollisions(due.data(), times.data());
  }

  void Step() {
    if (integrations.size() != vehicles.size()) integrations.assign(vehicles.size(), 0);
    Substep(0);
    Substep(1);
  }

  DataFolder data;
  FakeRace race;
  Physics::ParameterLibrary library;
  CKD_CollisionManager collisions;
  uint32_t handle = 0;
  CKD_AdjMap* map = nullptr;
  CKD_ObstacleManager obstacles;
  std::vector<std::unique_ptr<FakeVehicle>> vehicles;
  std::vector<IKD_RaceVehicle*> owners;
  std::vector<uint8_t> due;
  std::vector<float> times;
  std::vector<int> integrations;
};

// A straight road of tarmac with kerbs, grass either side: x from -15 to
// 15 (road -6..6, kerbs to +-7), z from -20 to length.
inline adjbuild::Mesh Straight(float length = 400.0f) {
  const float xs[] = {-15.0f, -7.0f, -6.0f, 6.0f, 7.0f, 15.0f};
  const int terrain[] = {2, 1, 0, 1, 2};  // GRASS, CORDOLO, TARMAC
  adjbuild::Mesh m;
  const int rows = static_cast<int>((length + 20.0f) / 10.0f);
  for (int r = 0; r <= rows; ++r)
    for (float x : xs) m.vertices.push_back({x, 0.0f, -20.0f + 10.0f * static_cast<float>(r)});
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 5; ++c) {
      const int a = r * 6 + c, b = a + 1, d = a + 6, e = d + 1;
      adjbuild::Face f, g;
      f.v[0] = a;
      f.v[1] = b;
      f.v[2] = e;
      g.v[0] = a;
      g.v[1] = e;
      g.v[2] = d;
      f.terrain = g.terrain = terrain[c];
      f.material = g.material = terrain[c];
      m.faces.push_back(f);
      m.faces.push_back(g);
    }
  }
  m.terrainNames = {"TARMAC", "CORDOLO", "GRASS"};
  m.materialNames = {"TARMAC", "CORDOLO", "GRASS"};
  return m;
}

}  // namespace racerig
