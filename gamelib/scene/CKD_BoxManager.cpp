/*
 * Sets up and runs the menu world that the front end's scenes share. Init fills the selection and
 * registers the box job, whose synchronisation calls Update each frame. The selection methods
 * mostly record a choice and raise a flag; Update consumes the flags, rebuilding the rider and
 * bike, then switching the world on or off. SetFrameTime has to come before that synchronisation,
 * since it stores the step Update uses and starts a load held back by a pending clear. The manager
 * owns references to its world and reference animator, which survive Release and go in Shutdown or
 * the destructor.
 */
#include "gamelib/scene/CKD_BoxManager.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/scene/CBoxThread.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/scene/SceneSeed.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Memory.h"

bool CBoxThread::SynchronizeMT() {
  m_oManager.Update();
  return false;
}

namespace {

CKD_MenuWorldOps& BoxDefaultWorldOps() {
  static CKD_MenuWorldOps ops;
  return ops;
}

}  // namespace

CKD_BoxManager& CKD_BoxManager::GetInstance() {
  // The helper is made first so that it outlives the manager at exit.
  CRaceResourceHelper::GetInstance();
  static CKD_BoxManager instance;
  return instance;
}

CKD_BoxManager::CKD_BoxManager() : m_pDatabase(&m_oDefaultDatabase) {
  m_pRiderCharacter = std::make_unique<RiderCharacter>();
  m_aiSceneFiles.push_back(0);
  m_aPaddockModels = {
      {"Paddock_show", "bin", "Paddock_Show"},
      {"TrackIcons", "bin", "Paddock_show"},
      {"PubblicoAnim", "bin", "Characters\\Crowd"},
      {"PubblicoAnim", "bin", "Characters\\Crowd"},
      {"PubblicoAnim", "bin", "Characters\\Crowd"},
      {"paddock_rider_anim01", "bin", "Characters\\RiderScene\\anim_paddock"},
      {"paddock_rider_anim02", "bin", "Characters\\RiderScene\\anim_paddock"},
      {"paddock_rider_anim03", "bin", "Characters\\RiderScene\\anim_paddock"},
      {"paddock_rider_anim04", "bin", "Characters\\RiderScene\\anim_paddock"},
      {"PadUmbrellaAnimZ", "bin", "characters\\umbrella\\paddock\\"},
      {"PadUmbrellaAnimY", "bin", "characters\\umbrella\\paddock\\"},
      {"PadUmbrellaAnimW", "bin", "characters\\umbrella\\paddock\\"},
      {"PadUmbrellaAnimV", "bin", "characters\\umbrella\\paddock\\"},
  };
  m_aPaddockDummies = {{"null_bike@paddock_show", nullptr}, {"null_rider_front@paddock_show", nullptr}};
  m_aBoxModels = {
      {"Box", "bin", "Box"},
      {"Box", "bin", "Box"},
      {"MeccanicoAnim", "bin", "Characters\\MeccaniciBox"},
      {"gommistaanim", "bin", "Characters\\MeccaniciBox"},
      {"telemetristaanim", "bin", "Characters\\MeccaniciBox"},
      {"ingegnereanim", "bin", "Characters\\MeccaniciBox"},
      {"ingegnere", "bin", "Characters\\MeccaniciBox"},
      {"meccanico", "bin", "Characters\\MeccaniciBox"},
      {"telemetrista", "bin", "Characters\\MeccaniciBox"},
      {"meccanico", "bin", "Characters\\MeccaniciBox"},
      {"box_rider_anim01", "bin", "Characters\\Riderscene\\anim_box"},
      {"box_rider_anim02", "bin", "Characters\\Riderscene\\anim_box"},
      {"box_rider_anim03", "bin", "Characters\\Riderscene\\anim_box"},
  };
  // One file slot per row of the model table, here 13 zeros; a row that appears twice in the table
  // still has its own slot.
  m_aiBoxFiles.assign(m_aBoxModels.size(), 0);
  m_aBoxDummies = {{"null_bike@box", nullptr},       {"null_rider_back@box", nullptr},
                   {"null_mechbike@box", nullptr},   {"null_gomm@box", nullptr},
                   {"null_telemetry@box", nullptr},  {"null_engineer@box", nullptr}};
  m_aBoxDressing = {{"Box@Box", "Box@Box", "Box"}};
  m_aCrewDressing = {{"corpo_meccanico02", "divisa_meccanico", "meccanico"},
                     {"Corpo_gommista", "divisa_gommista", "meccanico"},
                     {"corpo_telemetrista", "divisa_telemetrista", "telemetrista"},
                     {"corpo_ingegnere", "divisa_ingegnere", "ingegnere"}};
}

CKD_BoxManager::~CKD_BoxManager() {
  // At process exit the engine, its threads and the cameras may be gone
  // already: only references are dropped here. The running game calls
  // Shutdown before its engine ends.
  m_pCameras = nullptr;
  m_pThreads = nullptr;
  m_pBoxJob = nullptr;
  m_pWorldOps = nullptr;
  ReleasePaddockResources();
  ReleaseBoxResources();
  ReleaseRiderWorld();
  m_oPodium.Release(Resources());
  m_oPodium.SetWorld(nullptr);
  if (m_pWorld) m_pWorld->Release();
  if (m_pReferenceAnimator) m_pReferenceAnimator->Release();
}

void CKD_BoxManager::Shutdown() {
  // Release must come first: it still needs the cameras and the thread manager, which are dropped
  // at the end of this method.
  Release();
  m_oPodium.SetWorld(nullptr);
  if (m_pWorld) {
    m_pWorld->Release();
    m_pWorld = nullptr;
  }
  if (m_pReferenceAnimator) {
    m_pReferenceAnimator->Release();
    m_pReferenceAnimator = nullptr;
  }
  m_pCameras = nullptr;
  m_pThreads = nullptr;
}

void CKD_BoxManager::SetDatabase(IKD_BoxDatabase* database) {
  m_pDatabase = database ? database : &m_oDefaultDatabase;
}

void CKD_BoxManager::SetWorldOps(IKD_MenuWorldOps* ops) { m_pWorldOps = ops; }

IKD_MenuWorldOps& CKD_BoxManager::WorldOps() const { return m_pWorldOps ? *m_pWorldOps : BoxDefaultWorldOps(); }

CRaceResourceHelper& CKD_BoxManager::Resources() const {
  return m_pResources ? *m_pResources : CRaceResourceHelper::GetInstance();
}

// A set seed steps by one per draw, so 5 gives 5, 6, 7 and a run can be repeated. Zero means the
// clock; a seed of -1 is used once, then becomes 0 and hands over to the clock.
int32_t CKD_BoxManager::NextSeed() { return m_iSeed ? m_iSeed++ : SceneSeedFromClock(); }

std::string CKD_BoxManager::MakeSuitPaintworkName(const CDB_Pilot* rider, const char* name) {
  if (!rider) return std::string();
  // Rider_viso_ with suit paintwork 7 becomes Rider_viso_07; the false leaves out a separating
  // underscore, as the name already ends in one.
  return SceneLook::AppendTwoDigitNumber(name, rider->m_iSuitPaintwork, false);
}

std::string CKD_BoxManager::AppendTeamNumber(const std::string& name, bool underscore) const {
  if (!m_pTeam) return name;
  return SceneLook::AppendTwoDigitNumber(name, static_cast<int32_t>(m_pTeam->m_uTeamId), underscore);
}

// ---- life cycle

void CKD_BoxManager::SetWorld(ORV::CWorld* world) {
  if (world == m_pWorld) return;
  // The new world is referenced before the old one is let go, and the podium is told after the
  // switch, so it never receives the released pointer.
  if (world) world->AddRef();
  if (m_pWorld) m_pWorld->Release();
  m_pWorld = world;
  m_oPodium.SetWorld(m_pWorld);
}

void CKD_BoxManager::Init() {
  if (m_bInitialised) return;
  // The thread manager has to be set before Init; without it no job is made and Update runs only
  // if someone else calls it.
  if (m_pThreads && !m_pBoxJob) {
    m_pBoxJob = ORV::GMemNew<CBoxThread>(ORV::gmem, __FILE__, __LINE__, __func__, *this);
    if (m_pBoxJob) m_pThreads->Add(m_pBoxJob);
  }
  m_uRiderCount = m_pDatabase->GetRiderCount();
  // A world given through SetWorld is used as it is; only one created here is initialised here.
  if (!m_pWorld) {
    m_pWorld = ORV::CWorldManager::Create(kMenuWorldClassId);
    if (m_pWorld) m_pWorld->Initialize();
  }
  if (m_pWorld) WorldOps().SetRendered(m_pWorld, true);
  m_pTrack = m_pDatabase->GetFirstTrack();
  m_pRider = m_pDatabase->GetSelectedRider();
  m_pTeam = m_pRider ? m_pRider->m_poTeam : nullptr;
  m_oPodium.SetWorld(m_pWorld);
  m_bInitialised = true;
  if (m_pCameras) m_pCameras->Init(this, m_pWorld, "Box", "Paddock_show", "Podium");
  // The reference rider animator: every rider character's animator takes
  // its target order from the first rider's face model.
  if (m_pWorld && !m_pReferenceAnimator) {
    // The face is loaded into a throwaway world so that it does not appear in the menu world. The
    // animator gets its own reference before that world is released, because the manager keeps it
    // for later scenes.
    ORV::CWorld* temporary = ORV::CGenericWorld::Create();
    LoadRiderFace(temporary, m_pDatabase->GetRider(0), m_aiSceneFiles);
    if (ORV::CAnimator* first = SceneLook::FirstAnimator(temporary)) {
      first->AddRef();
      m_pReferenceAnimator = first;
    }
    if (temporary) temporary->Release();
    ReleaseRiderWorld();
    // The face file went with the temporary world.
    Resources().ReleaseLoadedFiles(m_aiSceneFiles);
    // Back to the single empty slot the constructor starts with, since slot 0 is reserved for the
    // rider animation.
    m_aiSceneFiles.assign(1, 0);
  }
}

void CKD_BoxManager::Release() {
  // The job is removed before anything is released, so that no later synchronisation runs Update
  // on a manager that has been taken down.
  if (m_pBoxJob && m_pThreads) m_pThreads->Remove(m_pBoxJob);
  m_pBoxJob = nullptr;
  m_pRider = nullptr;
  m_pTeam = nullptr;
  if (m_pWorld) {
    WorldOps().SetEnabledAll(m_pWorld, 0);
    WorldOps().SetRendered(m_pWorld, false);
  }
  if (m_pCameras) m_pCameras->Unbind();
  ReleasePaddockResources();
  ReleaseBoxResources();
  ReleaseRiderWorld();
  m_oPodium.Release(Resources());
  // The resources are gone by now. A pending flag left set would make the first Update after the
  // next load release the new scene's resources.
  m_bPaddockReleasePending = m_bBoxReleasePending = false;
  m_iHeldMode = MODE_NONE;
  m_oPodium.m_bReleaseRequested = false;
  m_iMode = MODE_NONE;
  m_bShown = m_bApplied = false;
  m_bRiderChanged = m_bTeamChanged = m_bTrackChanged = false;
  // The next Init sets the manager up again: a new box job and camera
  // set-up, the same world.
  m_bInitialised = false;
}

// ---- selection

void CKD_BoxManager::SetBike(CDB_Pilot* rider) {
  if (m_bInitialised && rider && rider != m_pRider) {
    m_pRider = rider;
    m_pTeam = rider->m_poTeam;
    // With no scene loaded the choice is stored but nothing is flagged, as there is no rider to
    // rebuild.
    m_bRiderChanged = m_iMode != MODE_NONE;
  } else {
    m_bRiderChanged = false;
  }
}

void CKD_BoxManager::SelectTeam(CDB_Team* team) {
  if (m_bInitialised && team && team != m_pTeam) {
    m_pTeam = team;
    std::vector<CDB_Pilot*> riders;
    m_pDatabase->GetTeamRiders(team, riders);
    // Takes the first rider in database order; a team without riders leaves the former rider
    // selected.
    if (!riders.empty()) m_pRider = riders.front();
    m_bTeamChanged = m_iMode != MODE_NONE;
  } else {
    m_bTeamChanged = false;
  }
}

void CKD_BoxManager::SetTrack(CDB_Track* track) {
  // A track is taken only while a scene is loaded; in MODE_NONE the former track stays selected.
  if (track && m_bInitialised && track != m_pTrack && m_iMode != MODE_NONE) {
    m_pTrack = track;
    m_bTrackChanged = true;
  } else {
    m_bTrackChanged = false;
  }
}

void CKD_BoxManager::RefreshScene() {
  // A waiting load is not the current mode yet, so the wish to show it is kept apart and applied
  // once the load has run.
  if (m_iHeldMode != MODE_NONE) m_bHeldShown = true;
  if (m_iMode == MODE_NONE) return;
  // Raising both flags makes the next Update rebuild the rider and attach the bike even though the
  // selection is unchanged. The podium has its own riders and needs neither.
  if (m_iMode == MODE_PADDOCK || m_iMode == MODE_BOX) m_bRiderChanged = m_bTeamChanged = true;
  if (m_iMode == MODE_PADDOCK) RefreshCups();
  if (m_pCameras) m_pCameras->Bind(m_pWorld);
  m_bShown = true;
}

void CKD_BoxManager::AttachSelectedBikeGraphics() {
  if (m_pCameras) m_pCameras->Unbind();
  m_pBikeGraphics =
      m_pRider ? Resources().FindGraphicsComponent(CRaceResourceHelper::RiderKey(*m_pRider)) : nullptr;
  m_bShown = false;
  // Cleared as well, so that a load still waiting comes up hidden too.
  m_bHeldShown = false;
}

bool CKD_BoxManager::HoldLoad(int32_t mode, CDB_Pilot* const riders[3], const CDB_Track* track) {
  // The world's clear from the scene before runs at the next
  // synchronisation and would take the new scene with it (and the
  // pipeline it was built from): the load waits for it.
  if (!WorldOps().IsClearPending(m_pWorld)) return false;
  // There is one held load at a time: a later request overwrites the mode, riders and track of an
  // earlier one. A null rider array clears the three places.
  m_iHeldMode = mode;
  for (int i = 0; i < 3; ++i) m_apHeldRiders[i] = riders ? riders[i] : nullptr;
  m_pHeldTrack = track;
  m_bHeldShown = true;
  return true;
}

void CKD_BoxManager::RunHeldLoad() {
  if (m_iHeldMode == MODE_NONE || WorldOps().IsClearPending(m_pWorld)) return;
  const int32_t mode = m_iHeldMode;
  const bool shown = m_bHeldShown;
  m_iHeldMode = MODE_NONE;
  if (mode == MODE_PADDOCK) LoadPaddockShow();
  if (mode == MODE_BOX) LoadBox();
  if (mode == MODE_PODIUM) LoadPodium(m_apHeldRiders, m_pHeldTrack);
  // Set after the load, so the visibility asked for during the wait wins over whatever the load
  // left in m_bShown.
  m_bShown = shown;
}

// Tests one bit of the world's enable mask: 255 passes, 0 or 1 does not.
bool CKD_BoxManager::IsSceneEnabled() const { return m_pWorld && (m_pWorld->GetEnabled() & 2u) != 0; }

bool CKD_BoxManager::BeginCameraWalk(const char* node) { return m_pCameras && node && m_pCameras->WalkTo(node); }

bool CKD_BoxManager::TeleportCamera(const char* node) { return m_pCameras && node && m_pCameras->TeleportTo(node); }

// ---- per frame

void CKD_BoxManager::SetFrameTime(float dt) {
  if (!m_bInitialised) return;
  m_fFrameTime = dt;
  RunHeldLoad();
}

void CKD_BoxManager::Update() {
  // Runs before the enabled test, so the rider's animation advances while the scene is hidden; the
  // other animators and the cameras stand still then.
  if (m_pRiderAnimator) m_pRiderAnimator->Update(m_fFrameTime);
  if (m_bPaddockReleasePending) {
    ReleasePaddockResources();
    m_bPaddockReleasePending = false;
  }
  if (m_bBoxReleasePending) {
    ReleaseBoxResources();
    m_bBoxReleasePending = false;
  }
  m_oPodium.Update(Resources());
  if (IsSceneEnabled()) {
    if (m_iMode == MODE_PODIUM) {
      if (!m_bPodiumHold) {
        m_oPodium.UpdateAnimators(m_fFrameTime);
        if (m_pCameras) m_pCameras->Update(m_fFrameTime);
      }
    } else if (m_pCameras) {
      m_pCameras->Update(m_fFrameTime);
    }
    if (m_iMode == MODE_PADDOCK) {
      // The speed is in degrees per second, so a frame of 0.02 s turns the platform by 5.0 * 0.02
      // = 0.1 degrees.
      if (m_bPlatformTurning) TurnPlatform(kPlatformSpeed * m_fFrameTime);
      // The reset follows the turn, so the start matrix wins when both fall in one frame. The flag
      // stays up until a platform exists.
      if (m_bPlatformResetPending && m_pPlatform) {
        m_pPlatform->SetLocalMatrix(m_mPlatformStart);
        m_pPlatform->NotifyMatrixChanged();
        m_bPlatformResetPending = false;
      }
      for (ORV::CAnimator* a : m_apPaddockAnimators)
        if (a) a->Update(m_fFrameTime);
    } else if (m_iMode == MODE_BOX) {
      for (ORV::CAnimator* a : m_apBoxAnimators)
        if (a) a->Update(m_fFrameTime);
    }
  }
  // A rider and a team change in the same frame share one rebuild. The rider is built first, then
  // the bike is attached, whether or not the scene is enabled.
  if (m_bRiderChanged || m_bTeamChanged) {
    BuildRider();
    AttachBike();
    m_bRiderChanged = m_bTeamChanged = false;
  }
  if (m_bTrackChanged) {
    ApplyBlackboard();
    m_bTrackChanged = false;
  }
  // Comes last, so a scene switched on in this frame already has its new rider, bike and
  // blackboard.
  ApplyVisibility();
}

void CKD_BoxManager::ApplyVisibility() {
  // m_bApplied holds the state last given to the world. Hiding and showing again between two
  // updates therefore changes nothing, and the world is touched only on a real difference.
  if (m_bShown == m_bApplied) return;
  if (m_pWorld) WorldOps().SetEnabledAll(m_pWorld, m_bShown ? 255 : 0);
  if (!m_bShown && m_pBikeGraphics) m_pBikeGraphics->SetBoxDisplay(false);
  m_bApplied = m_bShown;
}

// ---- shared by the scene loads

void CKD_BoxManager::BeginSceneLoad(const char* pipeline, const char* environment) {
  uint32_t values[3];
  m_pDatabase->GetRenderValues(values);
  WorldOps().CopyRenderValues(m_pWorld, values);
  // Reading a pipeline gives the world a new camera: the box cameras let
  // the old one go first and take the new one after.
  if (m_pCameras) m_pCameras->Unbind();
  WorldOps().InitFromXML(m_pWorld, pipeline, environment);
  if (m_pCameras) m_pCameras->Bind(m_pWorld);
}

void CKD_BoxManager::CreateScenes(const char* const (*scenes)[2], int count) {
  for (int i = 0; i < count; ++i) WorldOps().CreateScene(m_pWorld, scenes[i][0], scenes[i][1]);
}

void CKD_BoxManager::PrepareSceneObjects() {
  Resources().AddPreloadedToWorld(m_pWorld);
  // The menu world may hold other objects, so the preloaded ones are also put into an empty
  // temporary world, just to list them. Each gets a reference that keeps it alive after that world
  // is released.
  ORV::CWorld* temporary = ORV::CGenericWorld::Create();
  if (!temporary) return;
  Resources().AddPreloadedToWorld(temporary);
  const ORV::CObjects3dManager& objects = temporary->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i)) {
      o->AddRef();
      m_apPreloaded.push_back(o);
    }
  temporary->Release();
  // Covers the whole list, including entries an earlier call may have left. If the temporary world
  // could not be made, this step is not reached.
  for (ORV::CObject3d* o : m_apPreloaded) o->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
}
