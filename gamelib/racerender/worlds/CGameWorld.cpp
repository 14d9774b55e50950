/*
 * Drives the world a race is drawn in: its scenes, render targets, particles, tyre marks and the
 * thread jobs that pass data from the update side to the render side. Load leaves the
 * m_bJobsActive gate shut, SetupRace builds the parts and queues their jobs, and OnRaceLoaded
 * registers those jobs and opens the gate; before that, Update and Render return at once. Setters
 * such as SetShadowFocus fill the write slot of m_pWorldData, which Update reads, while Render
 * takes the read slot. Synchronize copies the gate and the data pointer to the render side's own
 * members. RemoveRaceJobs and the destructor take it all down, jobs before the drawables they
 * point into.
 */
#include "gamelib/racerender/worlds/CGameWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SharedEffectParams.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/jobs/CDoubleBufferedParticleSystem.h"
#include "gamelib/racerender/marks/CKD_BikeMarks.h"
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"
#include "gamelib/racerender/jobs/CVBSync.h"
#include "gamelib/racerender/effects/RaceParticleMaintenance.h"
#include "gamelib/racerender/jobs/CThreadCamera.h"
#include "gamelib/racerender/jobs/CThreadWorldData.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceSharedOps.h"
#include "gamelib/renderlib/CEnvMapScene.h"
#include "gamelib/renderlib/CKD_DepthOfField.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/renderlib/HeatDistortionRenderSection.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/renderlib/ShadowRenderSection.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace ORV {

namespace {

// The targets the race world keeps: the two scene colours, the scene depth,
// the depth colour and the reflection (shared shader texture 0).
constexpr int32_t kGameWorldTargetIds[CGameWorld::kTargets] = {1, 2, 3, 4, 8};

// A call queued for the next synchronisation point.
class GameWorldSyncCall : public RenderLib::CThreadCommand {
 public:
  // Both pointers are borrowed and are used only when the command runs, so the object given to
  // QueueAtSync has to stay alive until then.
  GameWorldSyncCall(void (*call)(void*), void* object) : m_pfnCall(call), m_pObject(object) {}
  void Execute() override { m_pfnCall(m_pObject); }

 private:
  void (*m_pfnCall)(void*);
  void* m_pObject;
};

// Copies the targets' viewport to the camera, and leaves the camera as it is when either the
// camera or the viewport is missing.
void GameWorldViewport(CCamera* camera, RenderLib::RenderTargetInterface* targets) {
  const RenderLib::Viewport* v = targets ? targets->GetViewport() : nullptr;
  if (camera && v) camera->SetViewport(v->x, v->y, v->width, v->height);
}

}  // namespace

CGameWorld::CGameWorld() { m_mSkybox.SetIdentity(); }

CGameWorld::~CGameWorld() {
  for (ThreadSync* job : m_apPending) CThreadManager::DestroyJob(job);
  m_apPending.clear();
  // The skybox is borrowed from the source world. The matrix SetupSkybox saved goes back before
  // the reference is dropped, so the source world gets its sky where it was.
  if (m_pSkybox) {
    m_pSkybox->SetLocalMatrix(m_mSkybox);
    m_pSkybox->NotifyMatrixChanged();
    m_pSkybox->Release();
    m_pSkybox = nullptr;
  }
  // Also takes the reflection out of the shared shader parameters, so it has to run while
  // m_apTargets still holds the textures.
  ReleaseRenderTargets();
  m_pEnvMapScene = nullptr;
  m_pParticleSection = nullptr;
  if (m_pWheelOcclusion) m_pWheelOcclusion->Release();
  m_pWheelOcclusion = nullptr;
  // The mark jobs hold the address of a ring or stamp manager obtained from the drawables, so they
  // are removed before the drawables are released.
  RemoveMarkJobs();
  for (SMarkSet& set : m_aoMarkSets)
    for (CKD_MarkDrawable*& marks : set.m_apMarks) {
      if (marks) marks->Release();
      marks = nullptr;
    }
  m_aoMarkSets.clear();
  ReleaseAnimatedTargets();
  // Gives back the reference that AddParticleSystem took for the record.
  for (SParticleRecord& r : m_aoParticles) r.m_pSystem->Release();
  m_aoParticles.clear();
  m_apLODModels.clear();
  // Zero means GiveDropSprite never loaded the after-effect pictures, so there is nothing to hand
  // back.
  if (m_iAfterEffects) CRaceResourceHelper::GetInstance().ReleaseWorld(m_iAfterEffects);
}

CWorld* CGameWorld::Create() { return GMemNew<CGameWorld>(gmem, __FILE__, __LINE__, __func__); }

unsigned CGameWorld::GetClassId() const { return RaceRender::ClassId::CGameWorld; }

// Null file names become empty strings. With the gate shut, jobs made during setup wait in
// m_apPending instead of going to the thread manager.
bool CGameWorld::Load(const char* pipelineFile, const char* environmentFile) {
  if (!InitFromXML(TString<char>(pipelineFile ? pipelineFile : ""), TString<char>(environmentFile ? environmentFile : "")))
    return false;
  m_bJobsActive = false;
  return true;
}

// Builds the race's parts in an order that matters: the targets are cached before
// SetupSharedParams publishes the reflection, and the scenes come after the objects and sprites.
// OnRaceLoaded has to follow before anything is updated or drawn.
int32_t CGameWorld::SetupRace(int32_t raceType) {
  m_iRaceType = raceType;
  CEngine* engine = GetEngine();
  m_pDevice = engine ? engine->GetRenderDevice() : nullptr;
  // The camera job stands for the whole group: while it exists, the sync jobs are not made a
  // second time.
  if (!m_pCameraJob) CreateSyncJobs();
  CacheRenderTargets();
  SetupSharedParams();
  CreateWheelOcclusion(raceType);
  if (m_aoMarkSets.empty()) CreateMarkSet();
  GiveFlareSprites();
  GiveDropSprite();
  // Scenes in their drawing order; hooks come from the pipeline file.
  CCamera* camera = GetCurrentCamera();
  CreateScene(TString<char>("Shadowmap"), TString<char>("RaceShadowmap"), camera);
  CreateScene(TString<char>("EnvMap"), TString<char>("RaceEnvMap"), camera);
  // Only race types 1 and 3 get a reflection scene. With m_bReflections off it uses the pipeline
  // entry "Reflection_SkyOnly" but keeps the scene name "RaceReflection".
  if (raceType == 1 || raceType == 3) {
    CreateScene(TString<char>(m_bReflections ? "Reflection" : "Reflection_SkyOnly"), TString<char>("RaceReflection"), camera);
  }
  CreateScene(TString<char>("Race"), TString<char>("RaceScene"), camera);
  m_bSetupPending = false;
  SetupSkybox();
  if (CWorld* source = GetSourceWorld()) {
    // The list is rebuilt from nothing, so a repeated setup does not keep targets of the previous
    // race. Targets without a mesh array are left out; Render computes a bounding sphere for each
    // one kept.
    ReleaseAnimatedTargets();
    CWorldAnimatorList& animators = source->GetAnimatorManager();
    for (unsigned a = 0; a < animators.GetSize(); ++a) {
      auto* animator = dynamic_cast<CAnimator*>(animators.GetAt(a));
      if (!animator) continue;
      for (unsigned t = 0; t < animator->GetTargetsNumber(); ++t) {
        CObject3d* target = animator->GetTarget(t);
        if (target && target->GetMeshArray()) AddAnimatedTarget(target);
      }
    }
  }
  return 1;
}

// Finds the lens drop picture by comparing name hashes over the world's texture list and hands the
// first match to the drop effect. Without a drop manager or effect it ends silently; with an
// effect but no picture it reports.
void CGameWorld::GiveDropSprite() {
  // The after-effect pictures go into the world's own texture list, once.
  if (!m_iAfterEffects)
    m_iAfterEffects = CRaceResourceHelper::GetInstance().LoadTextures(kAfterEffectsFile, &GetTextureManager());
  RenderLib::CKD_MT_DropManager* drops = GetDropObject();
  AFX_EffectBased_WaterDrops* fx = drops ? drops->UpdateSide().GetEffect() : nullptr;
  if (!fx) return;
  const uint64_t key = Hash64("waterdrop");
  const CTextureManager& textures = GetTextureManager();
  for (unsigned i = 0; i < textures.GetSize(); ++i) {
    ITexture* t = textures.GetAt(i);
    if (t && t->GetId().GetNameHash() == key) {
      fx->SetDropSprite(t);
      return;
    }
  }
  Report("CGameWorld: no picture \"waterdrop\" in %s; no drops on the lens\n", kAfterEffectsFile);
}

// Makes the object through the registry by class id, so an unregistered class simply leaves the
// race without wheel occlusion. An existing object is kept, even if the race type has changed
// since.
void CGameWorld::CreateWheelOcclusion(int32_t raceType) {
  if (m_pWheelOcclusion) return;
  TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance();
  auto create = objects ? objects->GetCreateFunc(RenderLib::ClassId::CWheelOcclusion) : nullptr;
  CObject3d* made = create ? create() : nullptr;
  m_pWheelOcclusion = dynamic_cast<CWheelOcclusion*>(made);
  if (!m_pWheelOcclusion) {
    // The registry made something of another type; it is released here because nothing else refers
    // to it.
    if (made) made->Release();
    return;
  }
  // Race types 2 and 3 share one pair of settings, 1.3 and a maximum alpha of 180; the other types
  // use 1.0 and 160.
  const bool large = raceType == 2 || raceType == 3;
  m_pWheelOcclusion->Initialize(GetEngine(), 54, large ? 1.3f : 1.0f, "Gfx\\CarEffects\\Pictures\\WheelOcclusion.tga");
  m_pWheelOcclusion->SetMaxAlpha(large ? 180 : 160);
  AddObject(m_pWheelOcclusion, true);
}

void CGameWorld::GiveFlareSprites() {
  RenderLib::CKD_MT_Flare* flare = GetFlareObject();
  // A flare effect that already has flares is left alone, so running SetupRace again does not add
  // the sprites twice.
  if (!flare || !flare->Copy(0).GetEffect() || flare->Copy(0).GetEffect()->GetNumberOfFlares() != 0) return;
  ITexture* picture = RaceShared::LoadCarEffectPicture("flare.tga");
  if (!picture) {
    Report("CGameWorld: picture Gfx\\CarEffects\\Pictures\\flare.tga not found; no sun flare\n");
    return;
  }
  flare->AddSprites(picture);
  // Drops the reference that came with loading, now that the flare has been given the picture.
  picture->Release();
}

namespace game_world_marks {

// Ring lengths: quads of the skid mark and of each furrow, stamps.
constexpr unsigned kMarkSizes[CGameWorld::kMarkKinds] = {512, 768, 768, 256};

// Deduces the job type from the manager passed in, which is what lets BindMarks tell ring jobs
// from stamp jobs by a cast. The job starts with no quad; BindMarks supplies one later. Returns
// null if the job cannot be made.
template <class Manager>
RaceRender::CRaceJob* MakeMarkJob(CThreadManager& threads, Manager& manager) {
  auto* job = RaceRender::CreateThreadSync<CVBSync<Manager>>(threads);
  if (job) job->Set(&manager, nullptr);
  return job;
}

// Returns the address of the bike's own quad, not a copy, so the bike's marks must stay alive
// while they are bound. A null bike gives null, and any kind not named in the switch falls to the
// stamps.
SKD_MarkQuad* MarkQuadOf(CKD_BikeMarks* marks, unsigned kind) {
  if (!marks) return nullptr;
  switch (kind) {
    case CGameWorld::kMarkSkid: return &marks->GetSkidQuad();
    case CGameWorld::kMarkFrontFurrow: return &marks->GetFurrowQuad(0);
    case CGameWorld::kMarkRearFurrow: return &marks->GetFurrowQuad(1);
    default: return &marks->GetStampQuad();
  }
}

}  // namespace game_world_marks

// Adds one set of four drawables with their jobs. A drawable that fails leaves its slot null and
// the set is still stored, so false means only that there is no thread manager. Since true means
// the list grew by one, the loop in BindMarks is sure to end.
bool CGameWorld::CreateMarkSet() {
  CThreadManager* threads = GetThreadManager();
  if (!threads) return false;
  const CKD_MarkDrawable::eKind kinds[kMarkKinds] = {CKD_MarkDrawable::kSkid, CKD_MarkDrawable::kFurrow,
                                                     CKD_MarkDrawable::kFurrow, CKD_MarkDrawable::kStamps};
  SMarkSet set;
  for (unsigned k = 0; k < kMarkKinds; ++k) {
    auto* marks = GMemNew<CKD_MarkDrawable>(gmem, __FILE__, __LINE__, __func__);
    if (!marks) continue;
    if (!marks->Init(kinds[k], game_world_marks::kMarkSizes[k])) {
      marks->Release();
      continue;
    }
    // A mark without its look still draws, untextured (the look reports
    // what it missed).
    marks->LoadLook(this);
    set.m_apMarks[k] = marks;
    AddObject(marks, true);
    // Stamps and rings have different manager types, so each branch creates a different kind of
    // CVBSync behind the common job pointer.
    set.m_apJobs[k] = k == kMarkStamps ? game_world_marks::MakeMarkJob(*threads, marks->GetStamps())
                                       : game_world_marks::MakeMarkJob(*threads, marks->GetRing());
    if (set.m_apJobs[k]) AddThreadSync(set.m_apJobs[k]);
  }
  m_aoMarkSets.push_back(set);
  return true;
}

// Gives set number s the marks of bike s and clears the sets left over. With three sets and a
// count of 1, set 0 follows marks[0] while sets 1 and 2 get a null quad. A null array unbinds
// every set.
void CGameWorld::BindMarks(CKD_BikeMarks* const* marks, unsigned count) {
  // Sets are made on the update side as bikes need them; a set whose
  // drawables cannot be made leaves its bike (and those after it) unmarked.
  while (m_aoMarkSets.size() < count && CreateMarkSet()) {
  }
  for (unsigned s = 0; s < m_aoMarkSets.size(); ++s) {
    SMarkSet& set = m_aoMarkSets[s];
    set.m_pBound = s < count && marks ? marks[s] : nullptr;
    for (unsigned k = 0; k < kMarkKinds; ++k) {
      SKD_MarkQuad* quad = game_world_marks::MarkQuadOf(set.m_pBound, k);
      // A job is at most one of these two types, and a null job fails both casts, so empty slots
      // need no check of their own.
      if (auto* ring = dynamic_cast<CVBSync<ORV_SkidManager>*>(set.m_apJobs[k])) ring->SetPending(quad);
      if (auto* stamps = dynamic_cast<CVBSync<ORV_StampManager>*>(set.m_apJobs[k])) stamps->SetPending(quad);
    }
  }
}

// Takes the jobs away but keeps the drawables in their sets. Cleared slots are skipped, so calling
// it from RemoveRaceJobs and later from the destructor does no harm.
void CGameWorld::RemoveMarkJobs() {
  for (SMarkSet& set : m_aoMarkSets) {
    set.m_pBound = nullptr;
    for (RaceRender::CRaceJob*& job : set.m_apJobs) {
      if (job) RemoveThreadSync(job);
      job = nullptr;
    }
  }
}

// Passes the section its shadow parameters, chosen by m_iShadowMode, and the focus that
// SetShadowFocus left in the current write slot. Either half is skipped if its source is missing.
void CGameWorld::FeedShadowSection() {
  auto* shadow = dynamic_cast<RenderLib::ShadowRenderSection*>(GetShadowMapSection());
  if (!shadow) return;
  CThreadManager* manager = GetThreadManager();
  if (CKD_ShadowController* controller = manager ? CKD_ShadowController::GetInstance(*manager) : nullptr)
    shadow->SetParameters(m_iShadowMode == SHADOW_GRID ? controller->GetGridParams() : controller->GetWriteParams());
  if (m_pWorldData) {
    const CThreadWorldData::SFocus& f = m_pWorldData->m_aoFocus[m_pWorldData->WriteIndex()];
    // With the free camera active the stored direction is replaced by the fixed vector (0, 1, 0);
    // the position is still the stored one.
    const GVector3 direction = GetFreeCamera().IsActive() ? GVector3(0.0f, 1.0f, 0.0f) : f.m_vDirection;
    shadow->SetFocus(f.m_vPosition, direction, f.m_bValid != 0);
  }
}

// Searches by name on each call and returns null when the pipeline has no such section; callers
// then do nothing.
RenderLib::HeatDistortionRenderSection* CGameWorld::HeatSection() {
  return dynamic_cast<RenderLib::HeatDistortionRenderSection*>(FindRenderSection(Hash64("HeatDistortion")));
}

void CGameWorld::ResetHeatSources() {
  if (RenderLib::HeatDistortionRenderSection* heat = HeatSection()) heat->ClearEmitters();
}

void CGameWorld::AddHeatSource(const GVector3& position, float strength, float scaleX, float scaleY) {
  if (RenderLib::HeatDistortionRenderSection* heat = HeatSection())
    heat->AddEmitter({position.x, position.y, position.z, strength, scaleX, scaleY});
}

// Makes the camera job with sort key 1 and the world data job with key 2; particle jobs later take
// 11. Both hold addresses of members of this world, which RemoveRaceJobs clears again.
void CGameWorld::CreateSyncJobs() {
  CThreadManager* manager = GetThreadManager();
  if (!manager) return;
  m_pCameraJob = RaceRender::CreateThreadSync<CThreadCamera>(*manager);
  if (m_pCameraJob) {
    m_pCameraJob->SetSortKey(1);
    // Passes the addresses of the camera pointers rather than the cameras, so the job sees a later
    // change of camera without being set up again.
    m_pCameraJob->SetCameras(&m_pCurrentCamera, &m_pTempCamera);
    // Runs the job once by hand, because AddThreadSync may only queue it until OnRaceLoaded.
    m_pCameraJob->SynchronizeMT();
    AddThreadSync(m_pCameraJob);
  }
  m_pWorldData = RaceRender::CreateThreadSync<CThreadWorldData>(*manager);
  if (m_pWorldData) {
    m_pWorldData->SetSortKey(2);
    m_pWorldData->m_pEngine = GetEngine();
    m_pWorldData->m_pPaused = &m_bPaused;
    AddThreadSync(m_pWorldData);
  }
  manager->Sort();
}

// Drops the old references first, then takes one on each target found. A target the interface does
// not have leaves a null slot, which the users of m_apTargets check for.
void CGameWorld::CacheRenderTargets() {
  ReleaseRenderTargets();
  RenderLib::RenderTargetInterface* targets = GetRenderTargets();
  if (!targets) return;
  for (int i = 0; i < kTargets; ++i) {
    m_apTargets[i] = targets->GetTexture(kGameWorldTargetIds[i]);
    if (m_apTargets[i]) m_apTargets[i]->AddRef();
  }
}

void CGameWorld::SetupSharedParams() {
  CSharedParamManager* shared = TSingleton<CSharedParamManager>::GetInstance();
  if (!shared) return;
  ITexture* reflection = m_apTargets[kReflectionTarget];
  // The parameter's value is the texture pointer itself, hence the address of a local. It is null
  // if no reflection target was cached.
  shared->SetParamValue(0, &reflection);
  const float noShadingAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  shared->SetParamValue(1, noShadingAmbient);
}

void CGameWorld::ReleaseRenderTargets() {
  // The effects stop sampling a reflection this world no longer holds.
  if (ITexture* reflection = m_apTargets[kReflectionTarget]) {
    CSharedParamManager* shared = TSingleton<CSharedParamManager>::GetInstance();
    // Parameter 0 is shared by all users of the manager, so it is cleared only if it still holds
    // this world's reflection; a texture set by someone else since then stays. The value comes
    // back as raw bytes, and memcpy turns them into a pointer again.
    const void* kept = shared ? shared->GetParamValue(0) : nullptr;
    ITexture* current = nullptr;
    if (kept) std::memcpy(&current, kept, sizeof current);
    if (current == reflection) {
      ITexture* none = nullptr;
      // The manager cannot be null here: without it current stays null, while reflection is known
      // not to be.
      shared->SetParamValue(0, &none);
    }
  }
  for (ITexture*& t : m_apTargets) {
    if (t) t->Release();
    t = nullptr;
  }
}

// Picks the first object in the source world whose name hash is that of "Skybox". Once one is held
// the method returns early, so the saved matrix is not overwritten by one changed during the race.
void CGameWorld::SetupSkybox() {
  CWorld* source = GetSourceWorld();
  if (!source || m_pSkybox) return;
  const uint64_t key = Hash64("Skybox");
  CObjects3dManager& objects = source->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize() && !m_pSkybox; ++i) {
    CObject3d* o = objects.GetAt(i);
    if (o && o->GetId().GetNameHash() == key) m_pSkybox = o;
  }
  if (!m_pSkybox) return;
  m_pSkybox->AddRef();
  // The sky section draws it; normal drawing skips it.
  m_pSkybox->SetFlags(1u, 0xFFFFFFFFu);
  m_mSkybox = m_pSkybox->GetLocalMatrix();
}

void CGameWorld::ReleaseAnimatedTargets() {
  for (SAnimatedTarget& t : m_aoTargets)
    if (t.m_pTarget) t.m_pTarget->Release();
  m_aoTargets.clear();
}

// Takes one reference per entry, matched by ReleaseAnimatedTargets. An object driven by two
// animators is listed twice and holds two references, which keeps the counts balanced.
void CGameWorld::AddAnimatedTarget(CObject3d* target) {
  SAnimatedTarget t;
  t.m_pTarget = target;
  target->AddRef();
  m_aoTargets.push_back(t);
}

// Completes the setup once the race's objects are present. The queued jobs are registered before
// m_bJobsActive is set; from then on AddThreadSync passes new jobs straight to the manager.
// Clearing the cached camera and scene count makes the next Update hand the camera to the scenes
// again.
void CGameWorld::OnRaceLoaded() {
  m_apLODModels.clear();
  m_pParticleSection = FindRenderSection(Hash64("Particles"));
  CollectLODModels();
  RegisterPendingThreadSyncs();
  GameWorldViewport(GetCurrentCamera(), GetRenderTargets());
  int32_t all = 1;
  SetEnabledAll(all);
  m_pCachedCamera = nullptr;
  m_uCachedSceneCount = 0;
  m_uStartupCounter = 0;
  m_bJobsActive = true;
}

// Sorts the instanced models of this world and the source world into those PrepareLODSlice works
// through and those held at level 0. The StaticORVCategories of the configuration decide; without
// a configuration every model is fixed and the list stays empty.
void CGameWorld::CollectLODModels() {
  m_uSliceIndex = 0;
  m_uSliceCount = kSliceCount;
  const RenderLib::WorldXmlConfig* config = GetConfiguration();
  const char* const* statics = config ? config->StaticORVCategories : nullptr;
  const unsigned staticCount = config && config->StaticORVCategoriesCount > 0 ? config->StaticORVCategoriesCount : 0;
  auto gather = [&](CObjects3dManager& objects) {
    for (unsigned i = 0; i < objects.GetSize(); ++i) {
      auto* model = dynamic_cast<CInstancingLODModel3d*>(objects.GetAt(i));
      // A model may be found in both worlds, and listing it twice would prepare it twice.
      if (!model || std::find(m_apLODModels.begin(), m_apLODModels.end(), model) != m_apLODModels.end()) continue;
      CInstancingLODModel3d::SConfig& c = model->GetConfig();
      if (statics && HasAnyObjectCategory(model, statics, staticCount)) {
        m_apLODModels.push_back(model);
        c.m_bFixedLevel = false;
      } else {
        // Scenery the race does not prepare keeps its most detailed level.
        c.m_bFixedLevel = true;
        c.m_uFixedLevel = 0;
      }
      c.m_bSortOnRender = false;
    }
  };
  gather(GetObjects3dManager());
  if (CWorld* source = GetSourceWorld()) gather(source->GetObjects3dManager());
  m_apLODModels.shrink_to_fit();
}

// Jobs go to the manager only when the gate is open and a manager exists; otherwise they wait for
// RegisterPendingThreadSyncs. Null is ignored.
void CGameWorld::AddThreadSync(ThreadSync* job) {
  if (!job) return;
  CThreadManager* manager = GetThreadManager();
  if (m_bJobsActive && manager)
    manager->Add(job);
  else
    m_apPending.push_back(job);
}

void CGameWorld::RegisterPendingThreadSyncs() {
  CThreadManager* manager = GetThreadManager();
  // Without a manager the queue is kept, so a later call can still register it.
  if (!manager) return;
  for (ThreadSync* job : m_apPending) manager->Add(job);
  m_apPending.clear();
  if (CKD_ShadowController* shadows = CKD_ShadowController::GetInstance(*manager)) {
    shadows->ApplyDepthSlopeBias(GetMaterialManager());
    // The source world has a material manager of its own, so its materials need the bias applied
    // separately.
    if (CWorld* source = GetSourceWorld()) shadows->ApplyDepthSlopeBias(source->GetMaterialManager());
  }
}

// Always returns null, whichever path was taken. Callers should clear their own pointer, as the
// job must not be used afterwards.
ThreadSync* CGameWorld::RemoveThreadSync(ThreadSync* job) {
  if (!job) return nullptr;
  // A job still queued here was never registered: it goes at once.
  auto pending = std::find(m_apPending.begin(), m_apPending.end(), job);
  if (pending != m_apPending.end()) {
    m_apPending.erase(pending);
    CThreadManager::DestroyJob(job);
  } else if (CThreadManager* manager = GetThreadManager()) {
    manager->Remove(job);
  }
  return nullptr;
}

bool CGameWorld::QueueAtSync(void (*call)(void*), void* object) {
  if (!call) return false;
  return RenderLib::PushNewCommand<GameWorldSyncCall>(GetCommandThread(), RenderLib::CRenderLibThread::MODE_ONCE, call,
                                                      object);
}

// Gives the system a job slot, a record with its own reference and a double-buffering job. The
// slot and the job are secured before the system is added, so a false return leaves the world
// unchanged.
bool CGameWorld::AddParticleSystem(CParticleSystem* system, int32_t effectType) {
  if (!system) return false;
  unsigned slot = 0;
  while (slot < kParticleJobs && m_apParticleJobs[slot]) ++slot;
  if (slot == kParticleJobs) {
    Report("CGameWorld::AddParticleSystem: the %d particle job slots are taken; system not added\n", kParticleJobs);
    return false;
  }
  CThreadManager* manager = GetThreadManager();
  CDoubleBufferedParticleSystem* job =
      manager ? RaceRender::CreateThreadSync<CDoubleBufferedParticleSystem>(*manager) : nullptr;
  if (!job) return false;
  AddObject(system, false);
  system->AddRef();
  m_aoParticles.push_back({system, effectType});
  // The job gets the address of the pause flag and so follows later changes to it.
  job->SetSystem(system, &m_bPaused);
  job->SetSortKey(11);
  m_apParticleJobs[slot] = job;
  AddThreadSync(job);
  return true;
}

// Tells whether a system is drawn in the sharp pass. Spray depends on the current amount: 0.05 is
// below 0.1 and gives true, while 0.1 itself gives false. Without world data the amount counts as
// 1.0, so spray stays in the low-resolution pass.
bool CGameWorld::UsesFullResolution(int32_t effectType, const CThreadWorldData* data) {
  switch (effectType) {
    case 3: case 4: case 7: case 8: return true;  // dirt, grass, exhaust, sparks
    case 5: case 6: return (data ? data->m_afSpray[data->WriteIndex()] : 1.0f) < 0.1f;  // spray
    default: return false;  // smoke, sand, falls: the blurred low-resolution pass
  }
}

// Chooses the environment map faces to redraw, two per frame, as bits r and r + 3. Rotation 4
// gives r = 1, so bits 1 and 4, or 0x12. Three successive rotations give 0x09, 0x12 and 0x24 in
// some order, which together cover all six faces; a refresh asks for all six at once.
uint32_t CGameWorld::EnvMapFaceMask(uint32_t rotation, bool refresh) {
  if (refresh) return 0x3Fu;
  const uint32_t r = rotation % 3u;
  return (1u << r) | (1u << (r + 3u));
}

// Stores the focus in the write slot, where FeedShadowSection picks it up during Update, so it
// should be set before Update to count in the same frame. The same point also becomes the
// depth-of-field focus.
void CGameWorld::SetShadowFocus(const GVector3& position, const GVector3& direction) {
  if (!m_pWorldData) return;
  CThreadWorldData::SFocus& f = m_pWorldData->m_aoFocus[m_pWorldData->WriteIndex()];
  f.m_vPosition = position;
  f.m_vDirection = direction;
  f.m_bValid = 1;
  if (RenderLib::CKD_MT_DepthOfField* dof = GetDofObject()) dof->SetFocusPoint(position);
}

void CGameWorld::SetShowValue(int32_t value) {
  if (value == m_iShowValue) return;
  m_iShowValue = value;
  SetEnabledAll(value);
}

void CGameWorld::SetRacing(bool racing) {
  if (m_pWorldData) m_pWorldData->m_abRacing[m_pWorldData->WriteIndex()] = racing ? 1 : 0;
}

// Raises a flag for one frame. Update reads it from the write slot to redraw all environment faces
// and refresh the flare; Render reads it from the read slot, prepares every LOD model and then
// clears it.
void CGameWorld::RequestFullRefresh() {
  if (m_pWorldData) m_pWorldData->m_abFullRefresh[m_pWorldData->WriteIndex()] = 1;
}

// Shuts the gate on the update side; Render follows at the next Synchronize. Jobs already
// registered stay with the manager, and new ones are queued again.
void CGameWorld::ResetState() {
  m_bJobsActive = false;
  m_pCachedCamera = nullptr;
  m_uCachedSceneCount = 0;
  m_uStartupCounter = 0;
}

// Detaches the jobs from this world. The camera and data jobs have their borrowed pointers cleared
// before they are handed over for removal, since those point at members of this object. The
// particle records and mark drawables remain until the destructor.
void CGameWorld::RemoveRaceJobs() {
  if (m_pCameraJob) {
    m_pCameraJob->SetCameras(nullptr, nullptr);
    RemoveThreadSync(m_pCameraJob);
    m_pCameraJob = nullptr;
  }
  if (m_pWorldData) {
    m_pWorldData->m_pLast = nullptr;
    m_pWorldData->m_pPaused = nullptr;
    RemoveThreadSync(m_pWorldData);
    m_pWorldData = nullptr;
  }
  for (CDoubleBufferedParticleSystem*& job : m_apParticleJobs) {
    if (job) RemoveThreadSync(job);
    job = nullptr;
  }
  RemoveMarkJobs();
}

// Prepares the frame on the update side. Everything handed to scenes, sections and particle
// systems is set before Base3dWorld::Update is called at the end.
ORV::eWorldResult CGameWorld::Update(float& time, float& elapsed) {
  if (!m_bJobsActive) return eWorldResult_Success;
  CCamera* camera = GetCurrentCamera();
  // The camera is handed out only when it or the number of scenes has changed since the last time,
  // or after a reset of the cached values.
  if (camera != m_pCachedCamera || GetSceneCount() != m_uCachedSceneCount) {
    for (unsigned i = 0; i < GetSceneCount(); ++i)
      if (RenderLib::CWorldScene* scene = GetSceneAt(i)) scene->SetCamera(camera);
    // A width of 0 marks a camera whose viewport has not been set yet; a camera with its own
    // viewport keeps it.
    if (camera && camera->GetViewport().width == 0) GameWorldViewport(camera, GetRenderTargets());
    m_pCachedCamera = camera;
    m_uCachedSceneCount = GetSceneCount();
  }
  // The first three updates after a load retry the lookups that are still null; after that a
  // missing scene or section is taken as absent. The first of them also enables everything with
  // the value 255.
  if (m_uStartupCounter < 3) {
    if (++m_uStartupCounter == 1) {
      int32_t all = 255;
      SetEnabledAll(all);
    }
    if (!m_pEnvMapScene) m_pEnvMapScene = GetScene(Hash64("RaceEnvMap"));
    if (!m_pParticleSection) m_pParticleSection = FindRenderSection(Hash64("Particles"));
  }
  if (m_pWorldData) {
    const uint32_t w = m_pWorldData->WriteIndex();
    // The refresh flag is only read here. Render clears it when it takes the slot over.
    m_uFaceMask = EnvMapFaceMask(m_pWorldData->m_auRotation[w], m_pWorldData->m_abFullRefresh[w] != 0);
    if (auto* envMap = dynamic_cast<RenderLib::CEnvMapScene*>(m_pEnvMapScene)) {
      envMap->SetFaceMask(m_uFaceMask);
      envMap->SetCenter(m_pWorldData->View(w, 0).m_vPosition);
    }
  }
  SetAnimateSource(!m_bPaused);
  // Which pass draws each system: spray turns sharp once it has thinned.
  if (auto* particles = dynamic_cast<RenderLib::ParticleRenderSection*>(m_pParticleSection))
    for (SParticleRecord& r : m_aoParticles)
      particles->SetFullResolution(r.m_pSystem, UsesFullResolution(r.m_iType, m_pWorldData));
  // The particle task: each race system's update, then its sparks pairs
  // packed or its particles ordered back to front for this camera. A
  // paused race leaves them as they are (their jobs stop swapping too).
  if (!m_bPaused)
    for (SParticleRecord& r : m_aoParticles)
      RaceParticles::RunRaceParticleJob(*r.m_pSystem, r.m_iType, m_afParticleKeys, camera, time, elapsed);
  FeedShadowSection();
  // The sun flare keeps its offset from the eye: the sun stays where it is
  // in the sky however far the camera moves.
  if (RenderLib::CKD_MT_Flare* flare = GetFlareObject()) {
    const RenderLib::CKD_Flare::SKD_Configuration& c = flare->UpdateSide().m_oConfig;
    if (camera && (c.m_bGlowActive || c.m_bFlaresActive)) {
      flare->SetSunPosition(camera->GetWorldMatrix().GetTranslation());
      const bool refresh = m_pWorldData && m_pWorldData->m_abFullRefresh[m_pWorldData->WriteIndex()] != 0;
      flare->SetFrame(elapsed, refresh);
    }
  }
  if (RenderLib::HeatDistortionRenderSection* heat = HeatSection()) heat->SetPaused(m_bPaused);
  return Base3dWorld::Update(time, elapsed);
}

// The render side works from these copies, so a change made by the update side reaches Render only
// at this point and not in the middle of a frame.
void CGameWorld::Synchronize() {
  m_bJobsActiveRender = m_bJobsActive;
  m_pWorldDataRender = m_pWorldData;
  Base3dWorld::Synchronize();
}

// Prepares the detail levels of one slice of the models per frame. With 4 slices and 10 models,
// index 1 handles models 1, 5 and 9, and four frames cover them all. A full refresh does every
// model and leaves the slice index where it was.
void CGameWorld::PrepareLODSlice(CRenderDevice* device) {
  m_auPrepared.clear();
  const uint32_t start = m_bFullRefresh ? 0 : m_uSliceIndex;
  const uint32_t step = m_bFullRefresh ? 1 : std::max<uint32_t>(m_uSliceCount, 1);
  CCamera* camera = GetRenderCamera();
  float tangent = 1.0f;
  if (camera) {
    const float p11 = camera->GetProjMatrix()(1, 1);
    // For a perspective matrix the (1, 1) element is the cotangent of half the vertical field of
    // view, so 2.0 gives a tangent of 0.5. Zero would divide by zero and keeps the default of 1.
    if (p11 != 0.0f) tangent = std::fabs(1.0f / p11);
  }
  const float w = m_pWorldDataRender ? m_pWorldDataRender->m_fDetailReduction : 0.0f;
  // Equals 1 - 0.6 * w: no reduction gives 1.0, half gives 0.7 and full gives 0.4.
  const float h = 1.0f - w + 0.4f * w;
  for (size_t i = start; i < m_apLODModels.size(); i += step) {
    CInstancingLODModel3d* model = m_apLODModels[i];
    if (!model || (model->GetFlags() & 1u)) continue;
    bool& adjust = CInstancingLODModel3d::SConfig::m_bAdjustDistancesOnCurrentFov;
    float& reference = CInstancingLODModel3d::SConfig::m_fReferenceTangentHalfFov;
    // These two settings are static and shared by all instanced models, so they are saved and put
    // back around each one; otherwise the scaling at 725 would build up from model to model.
    const bool savedAdjust = adjust;
    const float savedReference = reference;
    if (h < 1.0f) {
      if (adjust) {
        reference *= h;
      } else {
        adjust = true;
        // Adjustment was off, so the reference starts from the current tangent: 0.5 with h = 0.7
        // gives 0.35.
        reference = h * tangent;
      }
    }
    if (device && camera) model->PrepareForRendering(device, camera);
    m_auPrepared.push_back(static_cast<unsigned>(i));
    adjust = savedAdjust;
    reference = savedReference;
  }
  if (!m_bFullRefresh && m_uSliceCount > 0) m_uSliceIndex = (m_uSliceIndex + 1) % m_uSliceCount;
}

// Draws from the render-side copies only. It stores the animated targets' centres and takes the
// refresh flag before PrepareLODSlice, which depends on m_bFullRefresh.
ORV::eWorldResult CGameWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  if (!m_bJobsActiveRender) return eWorldResult_Success;
  // The race's effects are device objects: made here, on the render side,
  // the first time the race draws (each is tried once per process).
  if (!m_bEffectsPreloaded) {
    // Set before the call, so the preload is not repeated on later frames whatever its outcome.
    m_bEffectsPreloaded = true;
    CRaceResourceHelper::GetInstance().PreloadEffects();
  }
  CThreadWorldData* data = m_pWorldDataRender;
  if (data) {
    const uint32_t r = data->ReadIndex();
    for (SAnimatedTarget& t : m_aoTargets) {
      CBoundingSphere sphere;
      t.m_pTarget->ComputeWorldBoundingSphere(sphere, true);
      t.m_avCentre[r] = sphere.GetCenter();
      t.m_abValid[r] = 1;
    }
    m_bFullRefresh = data->m_abFullRefresh[r] != 0;
    // Cleared in this slot once taken, so that one request does not cause a full refresh each time
    // the slot comes round.
    data->m_abFullRefresh[r] = 0;
  } else {
    m_bFullRefresh = false;
  }
  if (device) {
    device->SetClearColor(GColor(GetEnvironment().m_sSky.BackgroundColorViewport));
    device->SetLightsNum(0);
  }
  PrepareLODSlice(device);
  return Base3dWorld::Render(device, time, elapsed);
}

int32_t CGameWorld::ClearSceneTargets(CRenderDevice* device) {
  if (!device) return 1;
  CRenderDeviceTargetContext context(device);
  ITexture* colour[2] = {m_apTargets[0], m_apTargets[1]};
  const unsigned count = colour[0] ? (colour[1] ? 2u : 1u) : 0u;
  if (colour[0] == nullptr && colour[1]) colour[0] = colour[1];
  // A missing target or one that is not a depth stencil gives null, and the colours are then bound
  // without depth.
  auto* depth = dynamic_cast<IDepthStencil*>(m_apTargets[2]);
  if (count) {
    context.SetRenderTarget(colour, count, depth, 0);
    device->ClearRenderTarget(7, device->GetClearColor(), 1.0f, 0);
  }
  // The depth colour has to start out white, while the scene colours take the device's clear
  // colour, so it is bound and cleared on its own.
  if (m_apTargets[3]) {
    context.SetRenderTarget(&m_apTargets[3], 1, nullptr, 0);
    device->ClearRenderTarget(7, GColor(255, 255, 255, 255), 1.0f, 0);
  }
  return 1;
}

}  // namespace ORV
