// Shared by the box scene tests: a loader that makes each scene file's
// world in code (named nulls, models, animators and animations, as the
// scene builder would write them), a database of three riders in two
// teams, and recording cameras and world operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/scene/IKD_SceneLoader.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "orv/Registry.h"

namespace boxtest {

inline std::string Lower(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The creation reference is released once the world's manager has the object, so the returned
// pointer is borrowed: use it only while the world still holds the object, and do not release it.
inline ORV::CObject3d* AddObject(ORV::CWorld& w, uint32_t classId, const std::string& name, float x = 0.0f) {
  ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
  o->SetName(ORV::TString<char>(name.c_str()));
  o->SetTranslation(ORV::GVector3(x, 0, 0));
  w.GetObjects3dManager().Add(o);
  o->Release();
  return o;
}

inline void AddAnimation(ORV::CWorld& w, const std::string& name, unsigned targets) {
  ORV::CAnimation* a = ORV::CAnimationManager::Create();
  RiderSample::FillAnimation(*a, 0, targets);
  a->SetName(ORV::TString<char>(name.c_str()));
  w.GetAnimationManager().Add(a);
  a->Release();
}

// A temporary pose, filled for as many targets as are given, is attached while the targets are set
// and then removed. The animator ends up with its targets bound and no animation of its own.
inline void AddAnimator(ORV::CWorld& w, const std::string& name, const std::vector<ORV::CObject3d*>& targets) {
  ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
  ORV::CAnimation* pose = ORV::CAnimationManager::Create();
  RiderSample::FillAnimation(*pose, 0, static_cast<unsigned>(targets.size()));
  animator->AddAnimation(pose, 1.0f);
  pose->Release();
  for (unsigned i = 0; i < targets.size(); ++i) animator->SetTarget(i, targets[i]);
  animator->RemoveAllAnimation();
  ORV::CObjectId id;
  id.SetName(ORV::TString<char>(name.c_str()));
  animator->SetId(id);
  w.GetAnimatorManager().Add(animator);
  animator->Release();
}

// The file's base name, without folder and extension, lower case.
inline std::string BaseName(const std::string& path) {
  // Only a backslash separates folders, and a name without a dot is kept whole.
  // "Scenes\Rider_Viso_07.bin" gives "rider_viso_07".
  size_t start = path.find_last_of('\\');
  start = start == std::string::npos ? 0 : start + 1;
  std::string base = path.substr(start);
  return Lower(base.substr(0, base.rfind('.')));
}

// Every scene file the box scenes read, made as the scene builder would.
class SceneFileLoader : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    *archive = nullptr;
    *world = nullptr;
    const std::string p = path ? path : "";
    // Logged before the build, so Loaded also answers true for a file that was then refused.
    log.push_back(p);
    ORV::CWorld* w = ORV::CGenericWorld::Create();
    // A refused world is released here and the caller's pointers stay null; on success the
    // creation reference passes to the caller.
    if (!Build(BaseName(p), *w)) {
      w->Release();
      return false;
    }
    *world = w;
    return true;
  }
  // Adds no texture to the manager; it only logs the path and reports success.
  bool LoadTextures(const char* path, ORV::CTextureManager*, void** archive) override {
    *archive = nullptr;
    log.push_back(path ? path : "");
    return true;
  }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }

  // Compares the whole path, folder included, ignoring letter case. World and texture loads share
  // the one log.
  bool Loaded(const std::string& path) const {
    const std::string l = Lower(path);
    for (const std::string& s : log)
      if (Lower(s) == l) return true;
    return false;
  }
  std::vector<std::string> log;

 private:
  static bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
  // Chooses the contents by the lower-case base name, by prefix or by full match; the first
  // matching branch wins. "box" and "podium" need a full match, so "box_rider_anim1" passes the
  // box branch and reaches the animation one.
  bool Build(const std::string& base, ORV::CWorld& w) {
    if (Starts(base, "rider_viso_")) {
      // The prefix "rider_viso_" is 11 characters long, so "rider_viso_07" leaves "07" and the
      // nodes become Face_07, rider_07, Helmet_07 and visiera_07, in that target order.
      const std::string n = base.substr(11);
      std::vector<ORV::CObject3d*> nodes;
      for (const char* part : {"Face_", "rider_", "Helmet_", "visiera_"})
        nodes.push_back(AddObject(w, ORV::ClassId::CLODModel3d, part + n));
      AddAnimator(w, "rider_viso_" + n, nodes);
      return true;
    }
    if (base == "box") {
      AddObject(w, ORV::ClassId::CNullObject, "null_bike@box", 4.0f);
      AddObject(w, ORV::ClassId::CNullObject, "null_rider_back@box", 5.0f);
      AddObject(w, ORV::ClassId::CLODModel3d, "Box@Box");
      return true;
    }
    // A crew file carries its body, an animator and a one-target animation, the last two both
    // named after the file.
    for (const char* crew : {"meccanicoanim", "gommistaanim", "telemetristaanim", "ingegnereanim"})
      if (Starts(base, crew)) {
        ORV::CObject3d* body = AddObject(w, ORV::ClassId::CLODModel3d, "body@" + base);
        AddAnimator(w, base, {body});
        AddAnimation(w, base, 1);
        return true;
      }
    // These files hold an animation and no objects. Its four targets match the four nodes of a
    // rider_viso_ world.
    if (Starts(base, "box_rider_anim") || Starts(base, "paddock_rider_anim") || Starts(base, "podio_")) {
      AddAnimation(w, base, 4);
      return true;
    }
    if (base == "paddock_show") {
      AddObject(w, ORV::ClassId::CNullObject, "null_bike@paddock_show", 2.0f);
      AddObject(w, ORV::ClassId::CNullObject, "null_rider_front@paddock_show", 3.0f);
      // The mixed letter case after the @ does no harm to look-ups by name hash, which ignore
      // case. This one flag is the target of both animators below.
      ORV::CObject3d* flag = AddObject(w, ORV::ClassId::CLODModel3d, "flag@Paddock_show");
      AddObject(w, ORV::ClassId::CLODModel3d, "chassis@Paddock_Show", 7.0f);
      AddObject(w, ORV::ClassId::CNullObject, CKD_BoxManager::kPlatformName, 7.0f);
      AddObject(w, ORV::ClassId::CLODModel3d, "cup_gold");
      AddObject(w, ORV::ClassId::CLODModel3d, "cup_silver");
      AddAnimator(w, "Paddock_Show", {flag});
      AddAnimator(w, "flag_wave", {flag});
      return true;
    }
    if (Starts(base, "pubblicoanim")) {
      ORV::CObject3d* fan = AddObject(w, ORV::ClassId::CLODModel3d, "fan@" + base);
      AddAnimator(w, base, {fan});
      return true;
    }
    if (base == "podium") {
      // The riders' places stand at x = 1, 2 and 3, with the umbrella places outside them at -1
      // and 4, so a test can tell from the position which null was used.
      for (int i = 1; i <= 3; ++i) AddObject(w, ORV::ClassId::CNullObject, "pilot" + std::to_string(i) + "@Podium", i);
      AddObject(w, ORV::ClassId::CNullObject, "umbrella_left@Podium", -1.0f);
      AddObject(w, ORV::ClassId::CNullObject, "umbrella_right@Podium", 4.0f);
      AddObject(w, ORV::ClassId::CNullObject, "team_manager@Podium", 5.0f);
      return true;
    }
    // Must come before the plain umbrella branch, whose prefix also matches these names:
    // "umbrella1_anim" would otherwise give a model and an animator instead of an animation.
    if (Starts(base, "umbrella") && base.find("anim") != std::string::npos) {
      AddAnimation(w, base, 1);
      return true;
    }
    if (Starts(base, "umbrella")) {
      ORV::CObject3d* girl = AddObject(w, ORV::ClassId::CLODModel3d, "corpo@" + base);
      AddAnimator(w, base, {girl});
      return true;
    }
    if (Starts(base, "ingegnerepodiumanim")) {
      ORV::CObject3d* body = AddObject(w, ORV::ClassId::CLODModel3d, "corpo_ingegnere@" + base);
      AddAnimator(w, base, {body});
      // Here the animation's name is the base name twice, joined by @, unlike the crew files
      // above.
      AddAnimation(w, base + "@" + base, 1);
      return true;
    }
    // These remaining crew files load as empty worlds; a name that matches nothing is refused.
    return Starts(base, "meccanico_") || Starts(base, "telemetrista_") || Starts(base, "ingegnere_");
  }
};

// Three riders (suits 7, 12 and 3) in two teams (7 and 12).
class RiderBook : public IKD_BoxDatabase {
 public:
  // Riders 0 and 2 share teams[0], rider 1 is alone in teams[1], and teams[2] has no riders. The
  // keys run from 200 to 202. Riders and the selection point into this object's own arrays, so a
  // copied book would still point at the original's.
  RiderBook() {
    teams[0].m_uTeamId = 7;
    teams[1].m_uTeamId = 12;
    const int suit[3] = {7, 12, 3};
    const int team[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
      riders[i].m_iSuitPaintwork = suit[i];
      riders[i].m_poTeam = &teams[team[i]];
      riders[i].m_oKey = SDB_Key(200 + i);
    }
    DB::CopyString(&tracks[0].m_pcTextureSet, "icon_ring");
    DB::CopyString(&tracks[1].m_pcTextureSet, "icon_oval");
  }
  uint32_t GetRiderCount() const override { return 3; }
  CDB_Pilot* GetRider(uint32_t i) const override { return i < 3 ? &riders[i] : nullptr; }
  CDB_Pilot* GetSelectedRider() const override { return selected; }
  void GetTeamRiders(const CDB_Team* team, std::vector<CDB_Pilot*>& out) const override {
    out.clear();
    for (CDB_Pilot& r : riders)
      if (r.m_poTeam == team) out.push_back(&r);
  }
  CDB_Track* GetFirstTrack() const override { return &tracks[0]; }
  void GetCups(std::vector<SCup>& out) const override { out = cups; }

  // Mutable because the const getters hand out non-const pointers to these records.
  mutable CDB_Pilot riders[3];
  mutable CDB_Team teams[3];
  mutable CDB_Track tracks[2];
  CDB_Pilot* selected = &riders[0];
  std::vector<SCup> cups;
};

class RecordingCameras : public IKD_BoxCameras {
 public:
  void Init(IObject*, ORV::CWorld*, const char*, const char*, const char*) override { ++inits; }
  void SetScene(int32_t s) override { scene = s; }
  void Update(float dt) override { updated += dt; }
  void Bind(ORV::CWorld*) override { bound = true; }
  void Unbind() override { bound = false; }
  // Walks succeed for the exact name "MainMenu" alone and teleports always fail, so tests can
  // reach both outcomes.
  bool WalkTo(const char* node) override { return std::string(node) == "MainMenu"; }
  bool TeleportTo(const char*) override { return false; }
  int inits = 0;
  // Scene indices start at 0, so -1 shows that SetScene has not been called yet.
  int32_t scene = -1;
  float updated = 0.0f;
  bool bound = false;
};

// Keeps a plain world to its enable flags and counts the switches.
class RecordingWorldOps : public CKD_MenuWorldOps {
 public:
  void SetEnabledAll(ORV::CWorld* world, int32_t state) override {
    ++switches;
    CKD_MenuWorldOps::SetEnabledAll(world, state);
  }
  // With clearsWait, a clear stays pending until the test lets it happen
  // (pending = false), as a render library world's waits for the next
  // synchronisation.
  void ClearWorld(ORV::CWorld*) override {
    // The base version is not called, so the world keeps its contents; only the count and the
    // pending state change.
    ++clears;
    pending = clearsWait;
  }
  bool IsClearPending(ORV::CWorld*) override { return pending; }
  void CreateScene(ORV::CWorld*, const char*, const char* name) override { scenes.push_back(name); }
  bool clearsWait = false, pending = false;
  int switches = 0, clears = 0;
  std::vector<std::string> scenes;
};

inline ORV::CWorld* CreatePlainMenuWorld() { return ORV::CGenericWorld::Create(); }

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    // Makes the registry create a plain engine world for the menu world's class id.
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_BoxManager::kMenuWorldClassId, &CreatePlainMenuWorld);
    helper_.SetLoader(&loader_);
    box_ = std::make_unique<CKD_BoxManager>();
    box_->SetResources(&helper_);
    box_->SetDatabase(&book_);
    box_->SetCameras(&cameras_);
    box_->SetWorldOps(&ops_);
    // A fixed seed makes the random draws repeat from run to run.
    box_->SetSeed(4242);
  }
  void TearDown() override {
    // The manager goes first, while its helper, cameras and database still exist. The helper
    // processes releases last, so those caused by the manager's destruction are included.
    box_.reset();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_BoxManager::kMenuWorldClassId);
    helper_.ProcessReleases();
  }
  void Frame(float dt = 0.1f) {
    // The frame time is set before Update, so that the update works with this frame's dt and not
    // the previous one.
    box_->SetFrameTime(dt);
    box_->Update();
  }

  SceneFileLoader loader_;
  CRaceResourceHelper helper_;
  RiderBook book_;
  RecordingCameras cameras_;
  RecordingWorldOps ops_;
  std::unique_ptr<CKD_BoxManager> box_;
};

}  // namespace boxtest
