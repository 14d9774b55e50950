/*
 * Stages the camera flight along the starting grid. LoadScene reads the race, the hooks and the
 * game world, so these are set before it; it builds the grid world and the qualified names by
 * which girls, slots and camera views are found. Start picks the first slot, Update moves on each
 * time the camera's animation ends, and Stop hides the grid but keeps it loaded for another Start.
 * m_iGridIndex links the steps: it selects the camera's view and tells IsSequenceOver which entry
 * to judge.
 */
#include "gamelib/scene/CKD_RaceGridManager.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/CSetModelsVisible.h"
#include "libs/camera/CKD_SimpleAnimatedCamera.h"
#include "orv/GPlane.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace {

// The file-name part of a path: no folder, no extension.
std::string GridQualifierOf(const std::string& path) {
  // Scenes\grid01.bin gives grid01. Without a separator the whole string is the name, and only the
  // last extension goes: a.b.bin gives a.b.
  size_t start = path.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  std::string name = path.substr(start);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// Limits the rider count to 0 up to DB::TOTAL_COMPETITORS, so -1 gives 0. Null parameters also
// give 0, which is why callers can use the pointer inside their loops without testing it.
int32_t GridEntryCount(const SKD_RaceParameters* p) {
  if (!p) return 0;
  return p->m_iRiderCount < 0 ? 0 : (p->m_iRiderCount > DB::TOTAL_COMPETITORS ? DB::TOTAL_COMPETITORS : p->m_iRiderCount);
}

}  // namespace

CKD_RaceGridManager& CKD_RaceGridManager::GetInstance() {
  // The grid unloads at exit through the resource helper: the helper is made
  // first, so that it is destroyed after the grid.
  static CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
  static CKD_RaceGridManager instance;
  (void)resources;
  return instance;
}

CKD_RaceGridManager::CKD_RaceGridManager() = default;

CKD_RaceGridManager::~CKD_RaceGridManager() { Unload(); }

// The new world gains its reference before the old one loses its own, so setting the same world
// again cannot destroy it.
void CKD_RaceGridManager::SetGameWorld(ORV::CWorld* world) {
  if (world) world->AddRef();
  if (m_pGameWorld) m_pGameWorld->Release();
  m_pGameWorld = world;
}

void CKD_RaceGridManager::SetUpdateByte(uint8_t value) {
  if (m_pGameWorld && m_oHooks.setUpdateByte) m_oHooks.setUpdateByte(m_pGameWorld, value);
}

void CKD_RaceGridManager::ReadGridSceneFile() {
  const char* file = m_pRace ? m_pRace->GetGridSceneFile() : nullptr;
  m_sGridSceneFile = file ? file : "";
  m_sQualifier = GridQualifierOf(m_sGridSceneFile);
}

// Does nothing once loaded. m_bLoaded is set only at the very end, so a load that fails can be
// tried again.
void CKD_RaceGridManager::LoadScene() {
  if (m_bLoaded) return;
  // A world left by an earlier failed load is not stacked under a new one.
  if (m_pGridWorld) {
    m_pGridWorld->Release();
    m_pGridWorld = nullptr;
  }
  m_pGridWorld = ORV::CWorldManager::Create(kGridWorldClassId);
  if (!m_pGridWorld) return;
  // The track's grid scene: the slots' null objects and the camera's views.
  if (const char* file = m_pRace ? m_pRace->GetGridWorldFile() : nullptr; file && *file && !m_iGridFile)
    m_iGridFile = Resources().LoadModelFile(file, m_pGridWorld);
  if (m_pGameWorld && m_oHooks.giveGameWorld) m_oHooks.giveGameWorld(m_pGridWorld, m_pGameWorld);
  CRaceResourceHelper::GetInstance().ShareUmbrellaWorld(m_pGridWorld);
  if (m_pGameWorld)
    m_pGameWorld->TransferResources(&m_pGridWorld->GetObjects3dManager(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
  if (!Load(m_sSceneFile.c_str())) {
    // Nothing of a half-read scene stays, nor the world made for it.
    DeleteAnimatedObjects();
    DeleteStaticObjects();
    m_pGridWorld->Release();
    m_pGridWorld = nullptr;
    Resources().ReleaseWorld(m_iGridFile);
    return;
  }
  AttachStaticObjects(m_pGridWorld);
  AttachAnimatedObjects(m_pGridWorld);
  // Runs between attaching and placing: it gives each girl the name of her slot, and the placement
  // that follows comes after that choice.
  SetupGirls();
  PlaceStaticObjects(m_pGridWorld);
  PlaceAnimatedObjects(m_pGridWorld);
  m_pCamera = FindAnimatedObject("camera01");
  // The plain camera name is saved before the camera is renamed below, because FindCameraDummy
  // puts the slot number between this name and the qualifier.
  m_sCameraName.clear();
  if (m_pCamera && m_pCamera->CKD_SceneStaticObject::GetPhysicalName())
    m_sCameraName = m_pCamera->CKD_SceneStaticObject::GetPhysicalName();
  ReadGridSceneFile();
  if (m_pCamera) {
    // With camera name cam and qualifier grid01, the physical name becomes cam@grid01 and the
    // animation grid01@grid01. The camera is attached once more because these names were set after
    // the first attach.
    const std::string qualified = m_sCameraName + "@" + m_sQualifier;
    const std::string animation = m_sQualifier + "@" + m_sQualifier;
    m_pCamera->SetAnimatorKey(m_sQualifier.c_str());
    m_pCamera->SetPhysicalName(qualified.c_str());
    m_pCamera->AddAnimation("starting_grid", animation.c_str(), nullptr, nullptr);
    m_pCamera->Attach(m_pGridWorld);
  }
  // Comes after placement, since each mirror plane is taken from the girl's world matrix.
  AddGirlReflections();
  m_bLoaded = true;
}

// Finds the girl by "girl" plus the pilot's umbrella name; a null name leaves just "girl". The
// entry index is not checked here, so callers keep it below GridEntryCount.
CKD_SceneAnimatedObject* CKD_RaceGridManager::FindGirl(const SKD_RaceParameters& p, int32_t entry) const {
  const SKD_VehicleEntry* e = p.m_apoEntries[entry];
  if (!e || !e->m_poPilot) return nullptr;
  const char* umbrella = e->m_poPilot->m_pcUmbrellaName;
  const std::string name = std::string("girl") + (umbrella ? umbrella : "");
  return FindAnimatedObject(name.c_str());
}

// Called by LoadScene and again by Start, so each start draws new animations. An entry without a
// matching girl is skipped.
void CKD_RaceGridManager::SetupGirls() {
  ReadGridSceneFile();
  const SKD_RaceParameters* p = m_pRace ? m_pRace->GetGridParameters() : nullptr;
  const int32_t count = GridEntryCount(p);
  for (int32_t i = 0; i < count; ++i) {
    CKD_SceneAnimatedObject* girl = FindGirl(*p, i);
    if (!girl) continue;
    char slot[320];
    // Slots count from 1: entry 0 with qualifier grid01 gives null_start_umb1@grid01.
    std::snprintf(slot, sizeof slot, "null_start_umb%d@%s", i + 1, m_sQualifier.c_str());
    girl->SetModelPosition(slot);
    // A negative index means no animation was drawn; the girl is still shown, but nothing is
    // played.
    const int32_t k = girl->PickRandom(true, nullptr);
    girl->SetVisible(true, true);
    if (k < 0) continue;
    if (ORV::CAnimator* animator = girl->FindAnimator(girl->GetAnimationName(static_cast<unsigned>(k)).c_str()))
      animator->SetPlayStartTime(0.0f);
    girl->PlayByIndex(static_cast<unsigned>(k), 4);
  }
}

void CKD_RaceGridManager::AddGirlReflections() {
  const SKD_RaceParameters* p = m_pRace ? m_pRace->GetGridParameters() : nullptr;
  const int32_t count = GridEntryCount(p);
  for (int32_t i = 0; i < count; ++i)
    if (CKD_SceneAnimatedObject* girl = FindGirl(*p, i))
      if (girl->GetObject()) AddDynamicReflection(girl->GetObject());
}

// Needs a game world of the expected class and the addReflection hook, otherwise there is no
// reflection. The mirror plane goes through the object's origin with its up row as normal, so it
// tilts with the object.
void CKD_RaceGridManager::AddDynamicReflection(ORV::CObject3d* object) {
  if (!m_pGameWorld || m_pGameWorld->GetClassId() != kGameWorldClassId || !m_oHooks.addReflection) return;
  object->UpdateWorldMatrixCache();
  const ORV::GMatrix& world = object->GetWorldMatrix();
  const ORV::GVector4& up = world.GetRow1();
  ORV::GVector3 normal(up.x, up.y, up.z);
  const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  // The row may carry scale: (0, 2, 0) has length 2 and becomes (0, 1, 0). A zero row has no
  // direction and would divide by zero.
  if (length <= 0.0f) return;
  normal = ORV::GVector3(normal.x / length, normal.y / length, normal.z / length);
  ORV::GMatrix reflection;
  reflection.BuildReflectionMatrix(ORV::GPlane(world.GetTranslation(), normal));
  // The job is kept so that Unload can hand it back to removeReflection.
  if (ORV::ThreadSync* job = m_oHooks.addReflection(m_pGameWorld, object, reflection)) m_apReflections.push_back(job);
}

// Index 0 with camera name cam and qualifier grid01 looks for cam1@grid01. Only null objects
// count, so another kind of object with the same name is passed over.
ORV::CObject3d* CKD_RaceGridManager::FindCameraDummy(int32_t index) const {
  if (!m_pGridWorld) return nullptr;
  char name[320];
  std::snprintf(name, sizeof name, "%s%d@%s", m_sCameraName.c_str(), index + 1, m_sQualifier.c_str());
  const uint64_t hash = ORV::Hash64(name);
  const ORV::CObjects3dManager& objects = m_pGridWorld->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    ORV::CObject3d* o = objects.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CNullObject && o->GetId().GetNameHash() == hash) return o;
  }
  return nullptr;
}

void CKD_RaceGridManager::MoveCamera(ORV::CObject3d* dummy) {
  cameralib::CKD_SimpleAnimatedCamera* camera = m_pRace ? m_pRace->FindGridCamera() : nullptr;
  if (!camera) return;
  camera->SetObject(dummy);
  camera->SetFovDegrees(GetCameraFocal());
}

// Restarts the same animation at every slot; its end is what Update waits for before the next
// move.
void CKD_RaceGridManager::FlyToCurrentSlot() {
  MoveCamera(FindCameraDummy(m_iGridIndex));
  if (m_pCamera) {
    m_pCamera->PlayByName("starting_grid", 4);
    m_pCamera->UpdateAnimation(0.0f);
  }
}

void CKD_RaceGridManager::QueueGridVisibility(bool hide) {
  if (!m_pGridWorld) return;
  const ORV::CObjects3dManager& objects = m_pGridWorld->GetObjects3dManager();
  std::vector<ORV::CObject3d*> list;
  list.reserve(objects.GetSize());
  for (unsigned i = 0; i < objects.GetSize(); ++i) list.push_back(objects.GetAt(i));
  auto* job = ORV::GMemNew<CSetModelsVisible>(ORV::gmem, __FILE__, __LINE__, __func__, list.data(),
                                              static_cast<unsigned>(list.size()), hide);
  if (!job) return;
  // A job given to the thread manager is not deleted here; without one it is run and deleted on
  // the spot.
  if (m_pThreads) {
    m_pThreads->Add(job);
  } else {
    // No render side runs: the change applies at once.
    job->SynchronizeST();
    ORV::GMemDelete(ORV::gmem, job);
  }
}

void CKD_RaceGridManager::Start() {
  if (!m_bLoaded || !m_pGameWorld || !m_pGridWorld) return;
  SetupGirls();
  SetUpdateByte(0);
  if (m_oHooks.giveGameWorld) m_oHooks.giveGameWorld(m_pGridWorld, m_pGameWorld);
  if (!m_pGridWorld->GetTempCamera()) m_pGridWorld->Initialize();
  m_iGridIndex = 0;
  const SKD_RaceParameters* p = m_pRace ? m_pRace->GetGridParameters() : nullptr;
  const int32_t count = GridEntryCount(p);
  // The flight begins at the first human entry: with entries 0 and 1 not human and 2 human, the
  // index becomes 2. Without a human it stays 0.
  for (int32_t i = 0; i < count; ++i)
    if (p->m_apoEntries[i] && (p->m_apoEntries[i]->m_uFlags & SKD_VehicleEntry::HUMAN)) {
      m_iGridIndex = i;
      break;
    }
  FlyToCurrentSlot();
  QueueGridVisibility(false);
  SetUpdateByte(255);
  m_bRunning = true;
}

void CKD_RaceGridManager::Update(float dt) {
  if (!IsPlaying()) return;
  UpdateAnimations(dt);
  // The race state is tested before the camera, so reaching the grid page ends the flight even in
  // the middle of a move.
  if (m_pRace && m_pRace->GetGridRaceState() == kGridPageState) {
    NotifyListeners(NOTIFY_RACE_STARTED, 0);
    m_bRunning = false;
    return;
  }
  ORV::CAnimator* current = m_pCamera->GetCurrentAnimator();
  if (current && current->IsPlaying()) return;
  // Past the grid the index rests at the count: nothing is left to fly to.
  const int32_t count = GridEntryCount(m_pRace ? m_pRace->GetGridParameters() : nullptr);
  if (m_iGridIndex < count) ++m_iGridIndex;
  if (IsSequenceOver()) return;
  NotifyListeners(NOTIFY_MOVING, 0);
  FlyToCurrentSlot();
  NotifyListeners(NOTIFY_MOVED, 0);
}

void CKD_RaceGridManager::Stop() {
  if (!m_bLoaded || !m_pGameWorld || !m_pGridWorld) return;
  m_bRunning = false;
  StopAnimations();
  SetUpdateByte(0);
  if (m_pCamera) m_pCamera->Stop();
  if (m_oHooks.dropGameWorld) m_oHooks.dropGameWorld(m_pGridWorld);
  SetUpdateByte(255);
  QueueGridVisibility(true);
}

bool CKD_RaceGridManager::IsSequenceOver() const {
  const SKD_RaceParameters* p = m_pRace ? m_pRace->GetGridParameters() : nullptr;
  // Null parameters give a count of 0, so this returns before p is used. An entry that is empty or
  // not human also ends the sequence.
  if (m_iGridIndex >= GridEntryCount(p)) return true;
  const SKD_VehicleEntry* e = p->m_apoEntries[m_iGridIndex];
  return !e || !(e->m_uFlags & SKD_VehicleEntry::HUMAN);
}

// Not guarded by m_bLoaded, so it also clears what an unfinished load left. The camera pointer is
// dropped before the animated objects it belongs to are deleted, and the game world goes last
// because removeReflection still needs it.
void CKD_RaceGridManager::Unload() {
  m_bLoaded = false;
  m_bRunning = false;
  m_sGridSceneFile.clear();
  // The render side lets go of the reflections before their worlds go.
  for (ORV::ThreadSync* job : m_apReflections)
    if (m_oHooks.removeReflection) m_oHooks.removeReflection(m_pGameWorld, job);
  m_apReflections.clear();
  if (m_pGridWorld) {
    m_pGridWorld->Release();
    m_pGridWorld = nullptr;
  }
  m_pCamera = nullptr;
  DeleteAnimatedObjects();
  DeleteStaticObjects();
  Resources().ReleaseWorld(m_iGridFile);
  SetGameWorld(nullptr);
}
