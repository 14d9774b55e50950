/*
 * Keeps the models, textures, animations and effects that races share, loaded once and lent to the
 * worlds that need them. PreloadResources fills the helper's own lists, builds graphics and a
 * rider component per rider and records the list sizes. AssignRaceGraphics and CreateGhostGraphics
 * draw on these and add copies; ProcessReleases deletes what was added for the race and trims the
 * lists back to the recorded sizes. Worlds and archive memory are not freed on the spot but handed
 * to a release queue. Files loaded on request are tracked by integer handles, where 0 means none.
 */
#include "gamelib/scene/CRaceResourceHelper.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

#include "engine/anim/AnimClassIds.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/renderlib/SceneArchives.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/OwnLodMaterials.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Report.h"

// The position in this table is the effect's slot, since PreloadEffects loads entry i into
// m_apEffects[i]; reordering the names would move the effects to other slots.
const char* const CRaceResourceHelper::kEffectNames[kEffects] = {
    "Bloom.fx",   "MotionBlur.fx",     "Fog.fx",       "DOF.fx",          "GenericParticle.fx",
    "Generic.fx", "DepthInverter.fx",  "WaterDrops.fx", "Blurring.fx",    "LowResMaterial.fx",
    "Shadowmap.fx", "Flare.fx",        "HeatDistortion.fx", "WheelOcclusion.fx"};

namespace {

CRaceResourceHelper::BikeGraphicsMaker g_pfnBikeGraphicsMaker = nullptr;

// A memory image's load memory, as the archive loader hands it out.
void ReleaseArchiveMemory(const void* memory) { DestroySceneArchiveMemory(memory); }

template <class M>
void AppendMissing(M& target, const M& source) {
  for (unsigned i = 0; i < source.GetSize(); ++i)
    if (source.GetAt(i) && !target.Contains(source.GetAt(i))) target.Add(source.GetAt(i));
}

// Removes the entry at index count until none is left there: with 13 entries and a count of 10,
// index 10 is removed three times. What was listed first survives, so entries to keep must come
// before those to drop.
template <class M>
void TrimTo(M& manager, uint32_t count) {
  while (manager.GetSize() > count) manager.RemoveByIndex(count);
}

void MergeInto(ORV::CWorld& target, ORV::CWorld& source) {
  target.TransferResources(&source.GetObjects3dManager(), &source.GetAlphaObjects3dManager(),
                           &source.GetMeshManager(), &source.GetMaterialManager(), &source.GetTextureManager(),
                           &source.GetAnimationManager(), &source.GetAnimatorManager());
}

// An empty stored name matches nothing, not even another empty name, so a helper with no cached
// track does not report a hit. The hash makes the comparison ignore letter case.
bool SameName(const ORV::TString<char>& a, const char* b) {
  return !a.IsEmpty() && b && ORV::Hash64(a.c_str()) == ORV::Hash64(b);
}

}  // namespace

CRaceResourceHelper& CRaceResourceHelper::GetInstance() {
  static CRaceResourceHelper helper;
  return helper;
}

CRaceResourceHelper::CRaceResourceHelper() : m_pLoader(&m_oArchiveLoader), m_pQueue(&m_oOwnQueue) {
  // The entry under 0 reserves that key, so RegisterArchive cannot hand out 0, which the load
  // functions return for failure.
  m_oLoadedFiles[0] = nullptr;
  m_oTrackName.reserve(64);
}

CRaceResourceHelper::~CRaceResourceHelper() {
  ReleaseAll();
  m_aUmbrellaCharacters.clear();
  ReleaseEffects();
  ReleaseGroup(m_oUmbrellas);
  for (auto& entry : m_oLoadedFiles) QueueArchive(entry.second);
  m_oLoadedFiles.clear();
  QueueWorld(m_pTrackWorld);
  QueueArchive(m_pTrackArchive);
  m_pTrackArchive = nullptr;
  m_oOwnQueue.ExecuteReleaseObjects();
}

void CRaceResourceHelper::SetBikeGraphicsMaker(BikeGraphicsMaker maker) { g_pfnBikeGraphicsMaker = maker; }

// ---- loading

void CRaceResourceHelper::PreloadFile(const char* path) {
  ORV::CWorld* world = nullptr;
  void* archive = nullptr;
  if (!path || !m_pLoader->LoadWorld(path, &world, &archive) || !world) {
    ORV::Report("CRaceResourceHelper: %s did not load\n", path ? path : "(null)");
    return;
  }
  // The resources are added to the helper's own lists, which keep them after the world is
  // released. The archive memory is kept as well until ReleaseAll, which empties the lists before
  // it queues the archives.
  TransferFrom(world, nullptr);
  world->Release();
  if (archive) m_apArchives.push_back(archive);
}

void CRaceResourceHelper::LoadEffect(int32_t slot, const char* name) {
  if (slot < 0 || slot >= kEffects || !name || m_apEffects[slot]) return;
  m_apEffects[slot] = m_pLoader->LoadEffect(name);
  if (!m_apEffects[slot]) ORV::Report("CRaceResourceHelper: effect %s did not load\n", name);
}

// Looks for the first free key from m_iNextHandle upward: if that is 5 and keys 5 and 6 are taken,
// it gives 7 and starts from 8 next time. A null archive is registered too, so a file that loaded
// without separate memory still gets a non-zero handle.
int32_t CRaceResourceHelper::RegisterArchive(void* archive) {
  int32_t handle = m_iNextHandle;
  while (m_oLoadedFiles.count(handle)) ++handle;
  m_oLoadedFiles[handle] = archive;
  m_iNextHandle = handle + 1;
  return handle;
}

int32_t CRaceResourceHelper::LoadTextures(const char* path, ORV::CTextureManager* textures) {
  void* archive = nullptr;
  if (!path || !textures || !m_pLoader->LoadTextures(path, textures, &archive)) {
    ORV::Report("CRaceResourceHelper: textures of %s did not load\n", path ? path : "(null)");
    return 0;
  }
  return RegisterArchive(archive);
}

int32_t CRaceResourceHelper::LoadTextureFile(const char* path, ORV::CWorld* world) {
  return world ? LoadTextures(path, &world->GetTextureManager()) : 0;
}

int32_t CRaceResourceHelper::LoadModelFile(const char* path, ORV::CWorld* world) {
  if (!world) return 0;
  ORV::CWorld* loaded = nullptr;
  void* archive = nullptr;
  if (!path || !m_pLoader->LoadWorld(path, &loaded, &archive) || !loaded) {
    ORV::Report("CRaceResourceHelper: %s did not load\n", path ? path : "(null)");
    return 0;
  }
  // The target takes the resources before the loaded world is let go. The returned handle stands
  // for the archive memory alone; releasing it does not take the objects out of the target world.
  MergeInto(*world, *loaded);
  loaded->Release();
  return RegisterArchive(archive);
}

void CRaceResourceHelper::LoadIntoGroup(const char* path, SLoadGroup& group) {
  if (!group.world) group.world = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
  if (!group.world) return;
  const int32_t handle = LoadModelFile(path, group.world);
  if (handle) group.handles.push_back(handle);
}

void CRaceResourceHelper::TransferFrom(ORV::CWorld* world, ORV::CWorld* target) {
  if (!world) return;
  if (target) {
    MergeInto(*target, *world);
    return;
  }
  AppendMissing(m_oObjects, world->GetObjects3dManager());
  AppendMissing(m_oFlaggedObjects, world->GetAlphaObjects3dManager());
  AppendMissing(m_oTextures, world->GetTextureManager());
  AppendMissing(m_oMaterials, world->GetMaterialManager());
  AppendMissing(m_oMeshes, world->GetMeshManager());
  AppendMissing(m_oAnimations, world->GetAnimationManager());
  AppendMissing(m_oAnimators, world->GetAnimatorManager());
}

// A name that matches the cached track returns the cached world without loading. Otherwise the new
// world is loaded first and the old one queued after it has succeeded, so a failure leaves the
// cache intact. The helper keeps ownership: no reference is added for the caller.
ORV::CWorld* CRaceResourceHelper::LoadTrackWorld(const char* name) {
  if (!name || !*name) return nullptr;
  if (m_pTrackWorld && SameName(m_oTrackName, name)) {
    m_bTrackWorldInUse = true;
    return m_pTrackWorld;
  }
  ORV::CWorld* world = nullptr;
  void* archive = nullptr;
  if (!m_pLoader->LoadWorld(name, &world, &archive) || !world) {
    ORV::Report("CRaceResourceHelper: track world %s did not load\n", name);
    return nullptr;
  }
  // A cached world nobody released would be lost here: it goes to the
  // queue like any other.
  QueueWorld(m_pTrackWorld);
  QueueArchive(m_pTrackArchive);
  m_pTrackWorld = world;
  m_pTrackArchive = archive;
  m_oTrackName = name;
  m_bTrackWorldInUse = true;
  return world;
}

// ---- sharing

void CRaceResourceHelper::AddPreloadedToWorld(ORV::CWorld* world) {
  if (!m_bPreloaded || !world) return;
  // The objects enter the world hidden, so a preloaded model is not drawn until something shows
  // it.
  HideObjects(m_oObjects);
  world->TransferResources(&m_oObjects, &m_oFlaggedObjects, &m_oMeshes, &m_oMaterials, &m_oTextures, &m_oAnimations,
                           &m_oAnimators);
}

void CRaceResourceHelper::ShareUmbrellaWorld(ORV::CWorld* world) {
  if (!m_oUmbrellas.world || !world) return;
  ORV::CObjects3dManager& objects = m_oUmbrellas.world->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i); o && !o->GetParent()) o->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  MergeInto(*world, *m_oUmbrellas.world);
}

// ---- releasing

void CRaceResourceHelper::QueueArchive(void* archive) {
  // Archive memory has to go back through the archive loader's own function, hence the explicit
  // deleter. The pointer is taken by value, so callers clear their own copy.
  if (archive) m_pQueue->ReleaseObject(&archive, &ReleaseArchiveMemory);
}

void CRaceResourceHelper::QueueWorld(ORV::CWorld*& world) {
  if (world) m_pQueue->ReleaseObject(&world);
}

// The handle is zeroed through the reference even when it is unknown, so releasing it twice does
// nothing the second time. Despite the name, what is queued is archive memory; a world the file
// was merged into is not touched.
void CRaceResourceHelper::ReleaseWorld(int32_t& handle) {
  if (handle != 0) {
    auto it = m_oLoadedFiles.find(handle);
    if (it != m_oLoadedFiles.end()) {
      QueueArchive(it->second);
      m_oLoadedFiles.erase(it);
    }
  }
  handle = 0;
}

void CRaceResourceHelper::ReleaseLoadedFiles(std::vector<int32_t>& handles) {
  for (int32_t& h : handles) ReleaseWorld(h);
  handles.clear();
}

// The world is queued ahead of the archive memory its files were loaded with. Clearing the handles
// leaves the vector's capacity, so shrink_to_fit asks for that back too.
void CRaceResourceHelper::ReleaseGroup(SLoadGroup& group) {
  QueueWorld(group.world);
  ReleaseLoadedFiles(group.handles);
  group.handles.shrink_to_fit();
}

void CRaceResourceHelper::ReleaseTrackWorldIfOther(const char* name, int32_t raceKindType) {
  // Acts for kind 3 alone. A null name counts as another track, because SameName is false for it,
  // and the cached world is then queued.
  if (raceKindType != 3 || m_oTrackName.IsEmpty() || SameName(m_oTrackName, name)) return;
  QueueWorld(m_pTrackWorld);
  QueueArchive(m_pTrackArchive);
  m_pTrackArchive = nullptr;
  m_oTrackName.Clear();
}

void CRaceResourceHelper::ReleasePendingWorld(bool force, int32_t gameMode, int32_t session) {
  // Without force, mode 3 keeps the track through sessions other than 0 and 12: mode 3 with
  // session 5 returns here, while mode 3 with session 12, or mode 2 with session 5, goes on.
  if (!force && gameMode == 3 && session != 0 && session != 12) return;
  if (!m_bTrackWorldInUse) return;
  QueueWorld(m_pTrackWorld);
  QueueArchive(m_pTrackArchive);
  m_pTrackArchive = nullptr;
  m_oTrackName.Clear();
  m_bTrackWorldInUse = false;
}

void CRaceResourceHelper::DeleteGraphics(IKD_BikeGraphics* graphics) {
  if (!graphics) return;
  graphics->SetRegistered(false);
  delete graphics;
}

// Drops what was listed after preloading, such as the copies CloneObject adds for a race. The
// index used for a list must match the one in GetManagerSizes, or the list would be cut to
// another's size.
void CRaceResourceHelper::TrimManagers() {
  TrimTo(m_oObjects, m_auPreloadCounts[kObjects]);
  TrimTo(m_oFlaggedObjects, m_auPreloadCounts[kFlaggedObjects]);
  TrimTo(m_oTextures, m_auPreloadCounts[kTextures]);
  TrimTo(m_oMaterials, m_auPreloadCounts[kMaterials]);
  TrimTo(m_oMeshes, m_auPreloadCounts[kMeshes]);
  TrimTo(m_oAnimations, m_auPreloadCounts[kAnimations]);
  TrimTo(m_oAnimators, m_auPreloadCounts[kAnimators]);
}

void CRaceResourceHelper::ProcessReleases() {
  if (m_bPreloaded) {
    // The ghost's pair first: it is not a race-only copy but lives one race.
    if (m_pGhostGraphics) {
      // The ghost is taken out of the shared list before it is deleted, so the loop below does not
      // meet a dangling pointer.
      std::erase(m_apGraphics, m_pGhostGraphics);
      DeleteGraphics(m_pGhostGraphics);
      m_pGhostGraphics = nullptr;
    }
    if (m_pGhostRider) {
      std::erase(m_apRiders, m_pGhostRider);
      delete m_pGhostRider;
      m_pGhostRider = nullptr;
    }
    for (IKD_BikeGraphics*& g : m_apGraphics) {
      if (!g) continue;
      g->DetachFromWorld();
      if (!g->IsRaceOnly()) continue;
      // The rider has to be read before the graphics object is deleted; it is then deleted after
      // the graphics that refer to it.
      CKD_RiderComponent* rider = g->GetRider();
      if (rider) std::erase(m_apRiders, rider);
      DeleteGraphics(g);
      delete rider;
      // The slot is set to null rather than erased, because erasing would invalidate the running
      // loop; the sweep after the loop removes the nulls.
      g = nullptr;
    }
    std::erase(m_apGraphics, nullptr);
    TrimManagers();
  }
  // Another queue set in place of the own one is not run here; its items wait until its owner runs
  // it.
  if (m_pQueue == &m_oOwnQueue) m_oOwnQueue.ExecuteReleaseObjects();
}

void CRaceResourceHelper::ReleaseAll() {
  delete m_pAnimationSet;
  m_pAnimationSet = nullptr;
  // The components go before the models they hold.
  for (IKD_BikeGraphics* g : m_apGraphics) DeleteGraphics(g);
  for (CKD_RiderComponent* r : m_apRiders) delete r;
  m_apGraphics.clear();
  m_apRiders.clear();
  // The ghost pair was in the two lists and has been deleted with them, so its pointers are just
  // cleared; deleting through them would free the objects twice.
  m_pGhostGraphics = nullptr;
  m_pGhostRider = nullptr;
  m_oObjects.RemoveAll();
  m_oFlaggedObjects.RemoveAll();
  m_oTextures.RemoveAll();
  m_oMaterials.RemoveAll();
  m_oMeshes.RemoveAll();
  m_oAnimations.RemoveAll();
  m_oAnimators.RemoveAll();
  for (uint32_t& c : m_auPreloadCounts) c = 0;
  for (ORV::CWorld*& w : m_apAnimationWorlds) QueueWorld(w);
  m_apAnimationWorlds.clear();
  for (void* a : m_apArchives) QueueArchive(a);
  m_apArchives.clear();
  // The umbrella girls are preloaded too: they hold device objects, so they
  // go with the rest while the engine lives, not at the process's exit.
  m_aUmbrellaCharacters.clear();
  ReleaseGroup(m_oUmbrellas);
  m_bPreloaded = false;
}

void CRaceResourceHelper::ReleaseEffects() {
  for (ORV::EffectWrapper*& e : m_apEffects) ORV::ReleaseIfNotNull(e);
}

// ---- preloading

void CRaceResourceHelper::PreloadResources() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_PilotMng* pilots = db ? db->m_poPilots : nullptr;
  std::vector<CDB_Pilot*> riders;
  // Without a database or pilot manager the list is empty and the preload still runs, with the
  // models but no rider graphics.
  for (uint32_t i = 0; pilots && i < pilots->GetCount(); ++i) riders.push_back(pilots->GetItem(i));
  PreloadResources(riders.data(), static_cast<uint32_t>(riders.size()));
}

void CRaceResourceHelper::PreloadResources(CDB_Pilot* const* riders, uint32_t count) {
  if (m_bPreloaded) return;
  if (!m_bEffectsDeferred) PreloadEffects();
  char path[64];
  for (int n = 1; n <= kBikes; ++n) {
    std::snprintf(path, sizeof path, "Bikes\\Bike%02i\\Bike%02i.bin", n, n);
    PreloadFile(path);
  }
  LoadTextures("Bikes\\BikeShared\\BikeTextures.bin", &m_oTextures);
  PreloadFile("Rider\\rider_a.bin");
  PreloadFile("Cockpit\\Hands.bin");
  for (int n = 1; n <= kUmbrellaModels; ++n) {
    std::snprintf(path, sizeof path, "Characters\\Umbrella\\Umbrella%02i.bin", n);
    LoadIntoGroup(path, m_oUmbrellas);
  }
  m_uRiderCount = riders ? count : 0;
  // The bikes' graphics are built once the model files are in, because they search m_oObjects for
  // their chassis; the umbrella girls need the rider count set just above.
  PreloadBikeGraphics(1, riders, m_uRiderCount);
  PreloadUmbrellas();
  // Measured after the riders' copies are made, so bikes cloned for a second rider on a model
  // count as preloaded and survive TrimManagers. The flag comes last: until it is set,
  // AddPreloadedToWorld, AssignRaceGraphics and CreateGhostGraphics do nothing.
  GetManagerSizes(m_auPreloadCounts);
  m_bPreloaded = true;
}

void CRaceResourceHelper::PreloadEffects() {
  // The flag marks the first attempt, not its success, so effects that failed are not tried and
  // reported again by later calls.
  if (m_bEffectsTried) return;
  m_bEffectsTried = true;
  for (int32_t i = 0; i < kEffects; ++i) LoadEffect(i, kEffectNames[i]);
}

void CRaceResourceHelper::GetManagerSizes(uint32_t sizes[kManagers]) const {
  sizes[kObjects] = m_oObjects.GetSize();
  sizes[kFlaggedObjects] = m_oFlaggedObjects.GetSize();
  sizes[kTextures] = m_oTextures.GetSize();
  sizes[kMaterials] = m_oMaterials.GetSize();
  sizes[kMeshes] = m_oMeshes.GetSize();
  sizes[kAnimations] = m_oAnimations.GetSize();
  sizes[kAnimators] = m_oAnimators.GetSize();
}

// ---- the bikes and their riders

uint64_t CRaceResourceHelper::RiderKey(const CDB_Pilot& rider) {
  // The key is widened with its sign, so a negative key such as -1 becomes 0xFFFFFFFFFFFFFFFF.
  // Graphics are built and searched with this one conversion, which keeps the two comparable.
  return static_cast<uint64_t>(static_cast<int64_t>(rider.m_oKey.m_iKey));
}

void CRaceResourceHelper::GetCockpitNames(const char* bikeModel, ORV::TString<char>& archive,
                                          ORV::TString<char>& root) {
  // "Bike03" gives the archive "Bike03" and the root "Cockpit@Bike03"; null gives "" and
  // "Cockpit@".
  archive = bikeModel ? bikeModel : "";
  root = "Cockpit@";
  root += archive;
}

void CRaceResourceHelper::FillVehicleNames(ModelDefinition::CVehicleNames& names, const CDB_Pilot& rider) {
  names.Fill(rider);
}

void CRaceResourceHelper::FillRiderNames(ModelDefinition::CRiderNames& names, const CDB_Pilot& rider) {
  names.Fill(rider);
}

IKD_BikeGraphics* CRaceResourceHelper::MakeGraphics() {
  static bool s_bReported = false;
  IKD_BikeGraphics* g = g_pfnBikeGraphicsMaker ? g_pfnBikeGraphicsMaker() : nullptr;
  if (!g && !s_bReported) {
    s_bReported = true;
    ORV::Report("CRaceResourceHelper: no bike graphics maker installed; the bikes are not drawn\n");
  }
  return g;
}

// Builds a bike's graphics and its rider component and lists both, so the helper owns them and the
// returned pointer is borrowed. The model may be null; the pair is built all the same. Null comes
// back when no graphics object can be made, and then nothing is listed. The raceOnly mark decides
// the pair's lifetime, since ProcessReleases deletes the pairs that carry it.
IKD_BikeGraphics* CRaceResourceHelper::BuildRiderGraphics(const CDB_Pilot& rider, ORV::CObject3d* model,
                                                          bool raceOnly) {
  IKD_BikeGraphics* graphics = MakeGraphics();
  if (!graphics) return nullptr;
  ModelDefinition::CVehicleNames vehicleNames;
  ModelDefinition::CRiderNames riderNames;
  FillVehicleNames(vehicleNames, rider);
  FillRiderNames(riderNames, rider);
  const uint64_t key = RiderKey(rider);
  auto* riderComponent = new CKD_RiderComponent();
  riderComponent->Initialize(key, riderNames.GetEntry(ModelDefinition::CRiderNames::kSuit).name.c_str(),
                             riderNames.GetEntry(ModelDefinition::CRiderNames::kHelmet).GetQualifiedName().c_str(),
                             rider.m_iAnimSet, true, this);
  riderComponent->ApplyLivery(riderNames.GetSuitPaintwork());
  graphics->SetRaceOnly(raceOnly);
  graphics->Init(key, model, vehicleNames, 1);
  graphics->SetRider(riderComponent);
  // The mount node is passed by its qualified name, for instance "RiderPos@Bike03", so this relies
  // on the qualifier that CVehicleNames::Fill has set.
  riderComponent->AttachToVehicleModel(
      graphics->GetRiderHost(),
      vehicleNames.GetEntry(ModelDefinition::CVehicleNames::kRiderPos).GetQualifiedName().c_str());
  m_apGraphics.push_back(graphics);
  m_apRiders.push_back(riderComponent);
  return graphics;
}

void CRaceResourceHelper::PreloadBikeGraphics(int32_t initFlag, CDB_Pilot* const* riders, uint32_t count) {
  (void)initFlag;
  if (!m_pAnimationSet) m_pAnimationSet = new CKD_AnimationSet();
  if (!riders) return;
  for (uint32_t i = 0; i < count; ++i) {
    const CDB_Pilot* rider = riders[i];
    if (!rider) continue;
    ModelDefinition::CVehicleNames names;
    names.Fill(*rider);
    // The lower-case prefix still finds a node named "Chassis@Bike03", as the hash ignores letter
    // case. Without a match the model stays null and the graphics are built with a null model.
    ORV::TString<char> chassis("chassis@");
    chassis += names.GetModelQualifier();
    ORV::CObject3d* model =
        FindObject3dInManager(m_oObjects, ORV::Hash64(chassis.c_str()), ORV::ClassId::CLODModel3d);
    // Every rider owns his bike: a second rider on a model gets a copy.
    if (model && FindGraphicsComponentByModel(model)) model = CloneObject(model);
    // The pair is listed before the next rider's turn, and that is how the test above sees that a
    // model is already taken.
    BuildRiderGraphics(*rider, model, false);
  }
}

void CRaceResourceHelper::AssignRaceGraphics(int32_t count, SKD_VehicleEntry* const* entries,
                                             IKD_BikeGraphics** slots) {
  // Returning here leaves the slots as the caller passed them. Past this point a slot is cleared
  // first, so an entry with no rider yields null.
  if (!m_bPreloaded || !entries || !slots) return;
  for (int32_t i = 0; i < count; ++i) {
    slots[i] = nullptr;
    const SKD_VehicleEntry* entry = entries[i];
    const CDB_Pilot* rider = entry ? entry->m_poPilot : nullptr;
    if (!rider) continue;
    const uint8_t flags = entry->m_uFlags;
    // Remote is tested first, so such an entry gets a copy whatever its other flags say. The copy
    // is race-only and goes in ProcessReleases.
    if (flags & SKD_VehicleEntry::REMOTE) {
      IKD_BikeGraphics* preloaded = FindGraphicsComponent(RiderKey(*rider));
      ORV::CObject3d* copy = nullptr;
      if (preloaded) {
        // Fade and part matrices are reset before the model is cloned, so that the copy does not
        // inherit a state left by earlier use.
        preloaded->SetFadeLevel(255);
        preloaded->ResetPartMatrices();
        copy = preloaded->GetModel() ? CloneObject(preloaded->GetModel()) : nullptr;
      }
      slots[i] = BuildRiderGraphics(*rider, copy, true);
    } else if ((flags & (SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST)) ==
               (SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST)) {
      // This case needs both flags, human and ghost. The slot is null unless CreateGhostGraphics
      // has run since the last ProcessReleases.
      slots[i] = m_pGhostGraphics;
    } else {
      slots[i] = FindGraphicsComponent(RiderKey(*rider));
    }
  }
}

void CRaceResourceHelper::CreateGhostGraphics(const CDB_Pilot* rider) {
  if (!m_bPreloaded || !rider || m_pGhostGraphics) return;
  IKD_BikeGraphics* preloaded = FindGraphicsComponent(RiderKey(*rider));
  ORV::CObject3d* copy = preloaded && preloaded->GetModel() ? CloneObject(preloaded->GetModel()) : nullptr;
  // BuildRiderGraphics returns the graphics alone; a list that has grown shows that a rider was
  // made as well, and it is then the last entry. The ghost is not race-only, so ProcessReleases
  // finds the pair through these two pointers.
  const size_t riders = m_apRiders.size();
  m_pGhostGraphics = BuildRiderGraphics(*rider, copy, false);
  if (m_pGhostGraphics && m_apRiders.size() > riders) m_pGhostRider = m_apRiders.back();
}

void CRaceResourceHelper::PreloadUmbrellas() {
  ORV::CWorld* world = m_oUmbrellas.world;
  if (!world || m_uRiderCount == 0 || !m_aUmbrellaCharacters.empty()) return;
  constexpr uint32_t kSlotsPerModel = 8;
  const uint32_t slots = m_uRiderCount;
  if (slots > kUmbrellaModels * kSlotsPerModel)
    ORV::Report("CRaceResourceHelper: %u umbrella slots, the models carry %u; the rest are skipped\n", slots,
                kUmbrellaModels * kSlotsPerModel);
  int clone = 1;
  for (uint32_t slot = 0; slot < slots && slot < kUmbrellaModels * kSlotsPerModel; ++slot) {
    // Slots run through the models eight at a time: slot 0 is the loaded girl of model 1, slots 1
    // to 7 are her copies, and slot 8 starts model 2.
    if (slot % kSlotsPerModel != 0) {
      // A copy of the model's loaded girl with an animator of its own.
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%02d", clone);
      ORV::TString<char> qualifier;
      qualifier.Format("%s%02d", "Umbrella", static_cast<int>(slot / kSlotsPerModel) + 1);
      GCharacter3D::Character3D copy;
      // This function appends just the loaded girls to m_aUmbrellaCharacters, so back() is the
      // current model's own girl. The number grows on success alone, which keeps the prefixes 01,
      // 02 and so on without gaps.
      if (CopyUmbrellaGirl(m_aUmbrellaCharacters.back(), qualifier.c_str(), prefix, *world, copy))
        ++clone;
      continue;
    }
    // The loaded girl serves the model's first slot.
    const int model = static_cast<int>(slot / kSlotsPerModel) + 1;
    ModelDefinition::CUmbrellaNames names;
    ORV::TString<char> qualifier;
    qualifier.Format("%s%02d", "Umbrella", model);
    names.SetQualifier(qualifier.c_str());
    const ORV::TString<char> bodyName = names.GetEntry(ModelDefinition::CUmbrellaNames::kBody).GetQualifiedName();
    const ORV::TString<char> umbrellaName =
        names.GetEntry(ModelDefinition::CUmbrellaNames::kUmbrella).GetQualifiedName();
    ORV::CObject3d* body = FindObject3dInManager(world->GetObjects3dManager(), ORV::Hash64(bodyName.c_str()), 0);
    ORV::CObject3d* umbrella =
        FindObject3dInManager(world->GetObjects3dManager(), ORV::Hash64(umbrellaName.c_str()), 0);
    ORV::CAnimator* animator = nullptr;
    // The animator carries the model's name, such as "Umbrella01", with no node name before it.
    // The list holds plain objects, so the class is checked before the cast.
    const uint64_t animatorHash = ORV::Hash64(qualifier.c_str());
    ORV::CWorldAnimatorList& animators = world->GetAnimatorManager();
    for (unsigned i = 0; i < animators.GetSize() && !animator; ++i) {
      ORV::Object* o = animators.GetAt(i);
      if (o && o->GetClassId() == ORV::ClassId::CAnimator &&
          static_cast<ORV::CAnimator*>(o)->GetId().GetNameHash() == animatorHash)
        animator = static_cast<ORV::CAnimator*>(o);
    }
    GCharacter3D::Character3D girl;
    // Ids 0 and 1 are the ones CopyUmbrellaGirl reads back. The girl is appended even when a part
    // is missing; her copies then fail, instead of being made from the previous model's girl.
    if (body) girl.AddNode(body, 0);
    if (umbrella) girl.AddNode(umbrella, 1);
    girl.SetAnimator(animator);
    m_aUmbrellaCharacters.push_back(girl);
  }
}

bool CRaceResourceHelper::CopyUmbrellaGirl(const GCharacter3D::Character3D& girl, const char* model,
                                           const char* prefix, ORV::CWorld& world, GCharacter3D::Character3D& copy) {
  ORV::CObject3d* body = girl.GetNodeById(0);
  ORV::CObject3d* umbrella = girl.GetNodeById(1);
  ORV::CAnimator* animator = girl.GetAnimator();
  if (!model || !prefix || !body || !umbrella || !animator || !animator->GetAnimation(0)) return false;
  ModelDefinition::CUmbrellaNames names;
  names.SetQualifier(model);
  const ORV::TString<char> bodyName = names.GetEntry(ModelDefinition::CUmbrellaNames::kBody).GetQualifiedName();
  const ORV::TString<char> umbrellaName = names.GetEntry(ModelDefinition::CUmbrellaNames::kUmbrella).GetQualifiedName();
  // Everything is copied into a list of its own first, so that a failure
  // leaves the target lists as they were.
  ORV::CObjects3dManager made;
  ORV::CMeshManager madeMeshes;
  ORV::CMaterialManager madeMaterials;
  ORV::CObject3d* bodyCopy = CloneObjectTree(body, &made, nullptr, &madeMeshes, &madeMaterials);
  ORV::CObject3d* umbrellaCopy = CloneObjectTree(umbrella, &made, nullptr, &madeMeshes, &madeMaterials);
  ORV::CAnimator* own = ORV::CAnimatorManager::Create();
  // Nothing has reached the world's lists yet: the local lists let go of the copies on return, and
  // the animator is released by hand.
  if (!bodyCopy || !umbrellaCopy || !own) {
    if (own) own->Release();
    return false;
  }
  own->AddAnimation(animator->GetAnimation(0), 1.0f);
  own->SetAnimTime(0, 1.0f);
  // Bones of an animated model (the girl's posing rig) are copied with the
  // model once per copy, so that each copy moves a skeleton of its own
  // rather than the loaded girl's.
  std::vector<std::pair<const ORV::CObject3d*, ORV::CObject3d*>> rigs;
  ORV::TString<char> name;
  for (unsigned t = 0; t < animator->GetTargetsNumber() && t < own->GetTargetsNumber(); ++t) {
    ORV::CObject3d* target = animator->GetTarget(t);
    // Body and umbrella targets go to their copies; another target stays as it is unless the rig
    // search below finds its bone in a copied model.
    ORV::CObject3d* mapped = target == body ? bodyCopy : target == umbrella ? umbrellaCopy : target;
    const ORV::CObject3d* root = target;
    while (root && root->GetParent()) root = root->GetParent();
    if (mapped == target && root && root != target && root->GetClassId() == ORV::ClassId::AnimatedLODModel3d) {
      auto rig = std::find_if(rigs.begin(), rigs.end(), [root](const auto& r) { return r.first == root; });
      if (rig == rigs.end()) {
        ORV::CObject3d* rigCopy = CloneAnimatedModel(root, &made, &madeMeshes, &madeMaterials);
        if (rigCopy) {
          name.Format("%srig@%s", prefix, model);
          rigCopy->SetName(name);
        }
        // A rig that could not be copied is remembered as null, so its other bones do not try
        // again; their targets stay on the loaded rig.
        rig = rigs.insert(rigs.end(), {root, rigCopy});
      }
      ORV::CObject3d* bone = rig->second ? FindObject3dInTreeByHash(rig->second, target->GetId().GetNameHash()) : nullptr;
      if (bone) mapped = bone;
    }
    own->SetTarget(t, mapped);
  }
  // With prefix "01" and model "Umbrella01" the body copy and the animator are both called
  // "01corpo@Umbrella01", and the umbrella copy "01ombrello@Umbrella01".
  name.Format("%s%s", prefix, bodyName.c_str());
  bodyCopy->SetName(name);
  ORV::CObjectId id;
  id.SetName(name);
  own->SetId(id);
  name.Format("%s%s", prefix, umbrellaName.c_str());
  umbrellaCopy->SetName(name);
  own->ManualUpdate();
  for (unsigned i = 0; i < made.GetSize(); ++i) world.GetObjects3dManager().Add(made.GetAt(i));
  for (unsigned i = 0; i < madeMeshes.GetSize(); ++i) world.GetMeshManager().Add(madeMeshes.GetAt(i));
  for (unsigned i = 0; i < madeMaterials.GetSize(); ++i) world.GetMaterialManager().Add(madeMaterials.GetAt(i));
  world.GetAnimatorManager().Add(own);
  own->Release();
  copy.ReleaseResources();
  copy.AddNode(bodyCopy, 0);
  copy.AddNode(umbrellaCopy, 1);
  copy.SetAnimator(own);
  return true;
}

// The ghost and the race-only copies carry the same key as the preloaded bike they were made from,
// so they are passed over and the key leads to the preloaded one.
IKD_BikeGraphics* CRaceResourceHelper::FindGraphicsComponent(uint64_t key) const {
  for (IKD_BikeGraphics* g : m_apGraphics)
    if (g && g != m_pGhostGraphics && !g->IsRaceOnly() && g->GetKey() == key) return g;
  return nullptr;
}

IKD_BikeGraphics* CRaceResourceHelper::FindGraphicsComponentByModel(const ORV::CObject3d* model) const {
  for (IKD_BikeGraphics* g : m_apGraphics)
    if (g && model && g->GetModel() == model) return g;
  return nullptr;
}

CKD_RiderComponent* CRaceResourceHelper::FindRiderComponentByModel(const ORV::CObject3d* model) const {
  for (CKD_RiderComponent* r : m_apRiders)
    if (r && model && static_cast<const ORV::CObject3d*>(r->GetRiderModel()) == model) return r;
  return nullptr;
}

namespace {

// Source material -> its copy, for one tree's copy.
using MaterialCopies = std::vector<std::pair<const ORV::CMaterial*, ORV::CMaterial*>>;

// An instance of the mesh (its buffers shared) drawing in the copy of its
// material, both listed; the caller gets a reference of its own. Null when
// either cannot be made.
ORV::CMesh* OwnMeshCopy(ORV::CMesh* mesh, MaterialCopies& copies, ORV::CMeshManager& meshes,
                        ORV::CMaterialManager& materials) {
  ORV::CMesh* copy = mesh ? ORV::CMeshManager::Create() : nullptr;
  if (!copy) return nullptr;
  if (!mesh->Instance(*copy)) {
    copy->Release();
    return nullptr;
  }
  if (const ORV::CMaterial* source = mesh->GetMaterial()) {
    // Meshes that draw in one material also share its copy, found again through this list: three
    // meshes with one material give three mesh copies and one material copy.
    auto made = std::find_if(copies.begin(), copies.end(), [source](const auto& c) { return c.first == source; });
    ORV::CMaterial* own = made != copies.end() ? made->second : nullptr;
    if (!own) {
      own = ORV::CMaterialManager::Create(source->GetClassId());
      if (!own || !source->Copy(*own)) {
        if (own) own->Release();
        copy->Release();
        return nullptr;
      }
      materials.Add(own);
      own->Release();  // the list holds it
      copies.emplace_back(source, own);
    }
    copy->AddMaterial(own);
  }
  meshes.Add(copy);
  return copy;
}

// The model draws meshes of its own in place of the shared ones, in the
// same order (a level-of-detail model in the same levels). A model whose
// copies cannot all be made keeps sharing.
void GiveOwnMeshes(ORV::CObject3d& model, MaterialCopies& copies, ORV::CMeshManager& meshes,
                   ORV::CMaterialManager& materials) {
  const auto make = [&](ORV::CMesh* mesh) { return OwnMeshCopy(mesh, copies, meshes, materials); };
  const uint32_t id = model.GetClassId();
  if (id == ORV::ClassId::CLODModel3d || id == ORV::ClassId::AnimatedLODModel3d) {
    ReplaceLodMeshes(static_cast<ORV::CLODModel3d*>(&model), make);
    return;
  }
  if (id != ORV::ClassId::CModel3d && id != ORV::ClassId::CAnimatedModel3d) return;
  auto& plain = static_cast<ORV::CModel3d&>(model);
  // The array is copied by value, because removing meshes below changes the model's own array.
  const ORV::CGrowableArray<ORV::CMesh*> shared = *plain.GetMeshArray();
  ORV::CGrowableArray<ORV::CMesh*> own;
  bool ok = true;
  for (unsigned m = 0; m < shared.size() && ok; ++m) {
    ORV::CMesh* mesh = make(shared[m]);
    ok = mesh && own.push_back(mesh);
    if (!ok && mesh) mesh->Release();
  }
  // The swap waits until the last copy is made, so a failure halfway leaves the model with its
  // shared meshes.
  if (ok) {
    for (unsigned m = 0; m < shared.size(); ++m) plain.RemoveMesh(shared[m]);
    for (unsigned m = 0; m < own.size(); ++m) plain.AddMesh(own[m], false);
  }
  for (unsigned m = 0; m < own.size(); ++m) own[m]->Release();
}

}  // namespace

// Copies breadth first: the queue pairs a source node with the copy of its parent, so a parent
// exists before its children are attached. The result is borrowed, as the lists hold the
// references, and is null when the root itself cannot be created. Without mesh and material lists
// the copies go on sharing the source's meshes.
ORV::CObject3d* CRaceResourceHelper::CloneObjectTree(const ORV::CObject3d* source, ORV::CObjects3dManager* objects,
                                                     ORV::CObjects3dManager* flagged, ORV::CMeshManager* meshes,
                                                     ORV::CMaterialManager* materials) {
  if (!source || !objects) return nullptr;
  ORV::CObject3d* root = nullptr;
  MaterialCopies copies;
  std::deque<std::pair<const ORV::CObject3d*, ORV::CObject3d*>> queue;
  queue.emplace_back(source, nullptr);
  while (!queue.empty()) {
    auto [node, parent] = queue.front();
    queue.pop_front();
    ORV::CObject3d* copy = ORV::CObjects3dManager::Create(node->GetClassId());
    if (!copy) continue;  // a class without a creator: its subtree stays out
    node->Instance(*copy);
    if (meshes && materials && copy->GetMeshArray() && !copy->GetMeshArray()->empty())
      GiveOwnMeshes(*copy, copies, *meshes, *materials);
    objects->Add(copy);
    if (flagged && (node->GetFlags() & 0x8)) flagged->Add(copy);
    if (parent) {
      parent->AddChildInPosition(copy);
      // Set after the attachment, so the child ends at the source's offset from its parent
      // whatever attaching did to the matrix. The root has no parent copy and skips this.
      copy->SetLocalMatrix(node->GetLocalMatrix());
      copy->NotifyMatrixChanged();
    }
    if (!root) root = copy;
    copy->Release();  // the managers hold it
    for (unsigned i = 0; i < node->GetChildren().size(); ++i)
      if (node->GetChildren()[i]) queue.emplace_back(node->GetChildren()[i], copy);
  }
  return root;
}

// The copies join the helper's lists, so one made after preloading lies past the recorded counts
// and is dropped from them by the next ProcessReleases.
ORV::CObject3d* CRaceResourceHelper::CloneObject(const ORV::CObject3d* source) {
  return CloneObjectTree(source, &m_oObjects, &m_oFlaggedObjects, &m_oMeshes, &m_oMaterials);
}

// ---- look-ups

ORV::CObject3d* CRaceResourceHelper::FindObject3dInManager(const ORV::CObjects3dManager& manager, uint64_t hash,
                                                           uint32_t classId) const {
  for (unsigned i = 0; i < manager.GetSize(); ++i) {
    ORV::CObject3d* o = manager.GetAt(i);
    if (o && o->GetId().GetNameHash() == hash && (classId == 0 || o->GetClassId() == classId)) return o;
  }
  return nullptr;
}

void CRaceResourceHelper::ResolveDummyObjects(std::vector<SDummy>& dummies, const ORV::CWorld* world) {
  for (SDummy& d : dummies) {
    ORV::CObject3d* found = nullptr;
    if (world) {
      const ORV::CObjects3dManager& objects = world->GetObjects3dManager();
      const uint64_t hash = ORV::Hash64(d.name.c_str());
      for (unsigned i = 0; i < objects.GetSize() && !found; ++i) {
        ORV::CObject3d* o = objects.GetAt(i);
        if (o && o->GetClassId() == ORV::ClassId::CNullObject && o->GetId().GetNameHash() == hash) found = o;
      }
    }
    // The new reference is taken before the old one is given up, so an object found again is not
    // destroyed in between. With no world the entries end up null.
    if (found) found->AddRef();
    if (d.object) d.object->Release();
    d.object = found;
  }
}

void CRaceResourceHelper::DropDummyObjects(std::vector<SDummy>& dummies) {
  for (SDummy& d : dummies)
    if (d.object) {
      d.object->Release();
      d.object = nullptr;
    }
}

// Children are searched before the node itself, so a descendant with the same name is returned
// rather than the root.
ORV::CObject3d* CRaceResourceHelper::FindObject3dInTreeByHash(ORV::CObject3d* root, uint64_t hash) {
  if (!root) return nullptr;
  const auto& children = root->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (ORV::CObject3d* hit = FindObject3dInTreeByHash(children[i], hash)) return hit;
  return root->GetId().GetNameHash() == hash ? root : nullptr;
}

namespace {
ORV::CObject3d* FindInTreeOfClass(ORV::CObject3d* root, uint64_t hash, uint32_t classId) {
  if (!root) return nullptr;
  const auto& children = root->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (ORV::CObject3d* hit = FindInTreeOfClass(children[i], hash, classId)) return hit;
  return root->GetId().GetNameHash() == hash && root->GetClassId() == classId ? root : nullptr;
}
}  // namespace

ORV::CObject3d* CRaceResourceHelper::FindSceneObjectByName(const char* name, ORV::CObject3d* root) const {
  if (!name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  static const uint32_t kClasses[] = {ORV::ClassId::CModel3d, ORV::ClassId::CLODModel3d,
                                      ORV::ClassId::CAnimatedModel3d, ORV::ClassId::AnimatedLODModel3d};
  // The classes are tried in turn over the whole tree or list, so a CModel3d of that name is
  // returned ahead of a CLODModel3d even if the latter is listed first.
  for (uint32_t c : kClasses) {
    ORV::CObject3d* hit = root ? FindInTreeOfClass(root, hash, c) : FindObject3dInManager(m_oObjects, hash, c);
    if (hit) return hit;
  }
  return nullptr;
}

void CRaceResourceHelper::HideObjects(ORV::CObjects3dManager& objects) {
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i)) o->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
}

// ---- the riders' resources

ORV::CObject3d* CRaceResourceHelper::FindObject(uint64_t nameHash, uint32_t classId) {
  return FindObject3dInManager(m_oObjects, nameHash, classId);
}

ORV::CObject3d* CRaceResourceHelper::CreateInstance(ORV::CObject3d* model) {
  ORV::CObject3d* copy = CloneObject(model);
  if (!copy) return nullptr;
  // This extra reference belongs to the caller. When the skeleton cannot be copied it is given
  // back; the copy itself stays in the helper's lists until they are trimmed or emptied.
  copy->AddRef();
  if (model->GetClassId() == ORV::ClassId::AnimatedLODModel3d && !GiveOwnSkeleton(*model, *copy)) {
    copy->Release();
    return nullptr;
  }
  return copy;
}

ORV::CObject3d* CRaceResourceHelper::CloneAnimatedModel(const ORV::CObject3d* model, ORV::CObjects3dManager* objects,
                                                        ORV::CMeshManager* meshes, ORV::CMaterialManager* materials) {
  ORV::CObject3d* copy = CloneObjectTree(model, objects, nullptr, meshes, materials);
  // Unlike in CreateInstance, a failed skeleton copy is not an error here: the copy is returned
  // and keeps the skeleton it has.
  if (copy && model->GetClassId() == ORV::ClassId::AnimatedLODModel3d) GiveOwnSkeleton(*model, *copy);
  return copy;
}

bool CRaceResourceHelper::GiveOwnSkeleton(const ORV::CObject3d& model, ORV::CObject3d& copy) {
  // The copy's level 0 shares the model's skeleton, whose bones are the
  // model's: every rider posed from it would move the first. It gets a
  // skeleton of its own bones instead, in the model's bone order.
  const auto& source = static_cast<const ORV::AnimatedLODModel3d&>(model);
  auto& target = static_cast<ORV::AnimatedLODModel3d&>(copy);
  const ORV::CSkeleton* shared = source.GetSkeleton(0);
  if (!shared) return true;
  ORV::CSkeleton* own = ORV::CSkeletonManager::Create();
  if (!own) return false;
  bool complete = true;
  // The new skeleton must repeat the model's bone indices, so AddBone has to return i. A bone that
  // is missing, is of another class or lands on another index ends the loop, and the copy's
  // skeleton is then not replaced.
  for (unsigned i = 0; i < shared->GetBonesNumber() && complete; ++i) {
    const ORV::CBone* bone = shared->GetBone(i);
    ORV::CObject3d* found = bone ? FindObject3dInTreeByHash(&target, bone->GetId().GetNameHash()) : nullptr;
    complete = found && found->GetClassId() == ORV::ClassId::CBone &&
               own->AddBone(static_cast<ORV::CBone*>(found), bone->GetPreSkinMatrix()) == i;
  }
  if (complete) target.SetSkeleton(0, own, source.IsUsingLocalBone(0));
  own->Release();
  if (!complete) ORV::Report("CRaceResourceHelper: the copy of %s lacks bones; it is not used\n", model.DebugGetName().c_str());
  return complete;
}

ORV::CAnimator* CRaceResourceHelper::FindAnimator(uint64_t nameHash) {
  for (unsigned i = 0; i < m_oAnimators.GetSize(); ++i) {
    ORV::Object* o = m_oAnimators.GetAt(i);
    if (!o || o->GetClassId() != ORV::ClassId::CAnimator) continue;
    auto* animator = static_cast<ORV::CAnimator*>(o);
    if (animator->GetId().GetNameHash() == nameHash) return animator;
  }
  return nullptr;
}

ORV::CAnimator* CRaceResourceHelper::FindAnimatorOf(const ORV::CAnimation* animation) const {
  for (unsigned i = 0; animation && i < m_oAnimators.GetSize(); ++i) {
    ORV::Object* o = m_oAnimators.GetAt(i);
    if (!o || o->GetClassId() != ORV::ClassId::CAnimator) continue;
    auto* animator = static_cast<ORV::CAnimator*>(o);
    for (unsigned a = 0; a < animator->GetAnimationsNumber(); ++a)
      if (animator->GetAnimation(a) == animation) return animator;
  }
  return nullptr;
}

ORV::CAnimation* CRaceResourceHelper::FindAnimation(uint64_t nameHash) {
  for (unsigned i = 0; i < m_oAnimations.GetSize(); ++i) {
    ORV::Object* o = m_oAnimations.GetAt(i);
    if (!o || o->GetClassId() != ORV::ClassId::CAnimation) continue;
    auto* animation = static_cast<ORV::CAnimation*>(o);
    if (animation->GetNameHash() == nameHash) return animation;
  }
  return nullptr;
}

bool CRaceResourceHelper::LoadAnimationArchive(const char* binPath, ORV::CAnimation& into, bool& copied) {
  // The return value tells whether the archive loaded, and copied whether it held an animation; a
  // loaded archive without one gives true with copied false. The first animation in the list is
  // the one used.
  copied = false;
  ORV::CWorld* world = nullptr;
  void* archive = nullptr;
  if (!binPath || !m_pLoader->LoadWorld(binPath, &world, &archive) || !world) return false;
  ORV::CWorldAnimationList& animations = world->GetAnimationManager();
  for (unsigned i = 0; i < animations.GetSize(); ++i) {
    ORV::Object* o = animations.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimation) {
      static_cast<const ORV::CAnimation*>(o)->Copy(into, nullptr);
      copied = true;
      break;
    }
  }
  // The copy may share the archive's tracks: the world stays until
  // ReleaseAll.
  m_apAnimationWorlds.push_back(world);
  if (archive) m_apArchives.push_back(archive);
  return true;
}

// Made on demand, so it can be used before preloading. ReleaseAll deletes the set, so the
// reference must not be kept past that.
CKD_AnimationSet& CRaceResourceHelper::GetAnimationSet() {
  if (!m_pAnimationSet) m_pAnimationSet = new CKD_AnimationSet();
  return *m_pAnimationSet;
}

// ---- the race-sync job

CRaceResourceHelper::CThreadRaceSync::CThreadRaceSync(void* object, Deleter deleter, CRaceResourceHelper* helper)
    : m_pObject(object), m_pfnDelete(deleter), m_pHelper(helper) {}

bool CRaceResourceHelper::CThreadRaceSync::SynchronizeMT() {
  // The object is deleted before the helper's releases run, and clearing the pointer keeps a
  // second run from deleting it again.
  if (m_pObject && m_pfnDelete) m_pfnDelete(m_pObject);
  m_pObject = nullptr;
  if (m_pHelper) m_pHelper->ProcessReleases();
  return true;
}
