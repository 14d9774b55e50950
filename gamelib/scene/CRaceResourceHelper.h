// CRaceResourceHelper: the process-wide owner of what races share. It
// preloads once the post-processing effects, the seven bikes, the shared
// bike textures, the rider and cockpit hands and the umbrella-girl models,
// makes one bike graphics component with its rider for every rider of the
// database, keeps the last track world for the next race and tracks every
// model or texture file loaded later under an integer handle (from 1).
//
// Nothing it lends is freed on the update side: worlds and archive memory
// go to the engine's release queue, which the render side flushes. After a
// race the race-sync job runs ProcessReleases at the synchronisation point:
// the race-only copies are deleted and every manager is trimmed back to its
// size right after the preload. Without an engine (tools, tests) the
// helper's own queue stands in and ProcessReleases flushes it.
//
// It answers the riders' requests for shared models, animators and
// animation archives (IKD_RiderResources). Everything runs on the update
// side except ProcessReleases; the helper has no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "engine/runtime/ThreadSync.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/World.h"
#include "gamelib/scene/CKD_ArchiveSceneLoader.h"
#include "gamelib/vehicles/rider/Character3D.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "orv/ReleaseQueue.h"
#include "orv/TString.h"

namespace ORV {
class EffectWrapper;
}
namespace ModelDefinition {
class CRiderNames;
class CVehicleNames;
}  // namespace ModelDefinition
class CDB_Pilot;
class CKD_RiderComponent;
class IKD_BikeGraphics;
struct SKD_VehicleEntry;

class CRaceResourceHelper : public IKD_RiderResources {
 public:
  enum { kEffects = 14, kBikes = 7, kUmbrellaModels = 4, kManagers = 7 };
  // The order of the manager sizes (GetManagerSizes, preload counts).
  enum { kObjects = 0, kFlaggedObjects, kTextures, kMaterials, kMeshes, kAnimations, kAnimators };
  static const char* const kEffectNames[kEffects];

  using BikeGraphicsMaker = IKD_BikeGraphics* (*)();

  // A world and the handles of the files loaded into it.
  struct SLoadGroup {
    ORV::CWorld* world = nullptr;
    std::vector<int32_t> handles;
  };

  // The one instance, made on first use.
  static CRaceResourceHelper& GetInstance();

  CRaceResourceHelper();
  ~CRaceResourceHelper() override;
  CRaceResourceHelper(const CRaceResourceHelper&) = delete;
  CRaceResourceHelper& operator=(const CRaceResourceHelper&) = delete;

  // ---- seams
  // Null puts the archive loader back.
  void SetLoader(IKD_SceneLoader* loader) { m_pLoader = loader ? loader : &m_oArchiveLoader; }
  CKD_ArchiveSceneLoader& GetArchiveLoader() { return m_oArchiveLoader; }
  // The picture size from which every world and texture file the helper
  // loads drops its largest level (512 without high-resolution textures);
  // 0 keeps every level.
  void SetTextureSizeLimit(unsigned limit) { m_oArchiveLoader.SetTextureSizeLimit(limit); }
  unsigned GetTextureSizeLimit() const { return m_oArchiveLoader.GetTextureSizeLimit(); }
  // The engine's release queue; null: the helper's own, flushed by
  // ProcessReleases.
  void SetReleaseQueue(ORV::ReleaseQueue* queue) { m_pQueue = queue ? queue : &m_oOwnQueue; }
  ORV::ReleaseQueue& GetReleaseQueue() { return *m_pQueue; }
  // Race rendering's maker of bike graphics components; without one no
  // rider gets graphics (reported once).
  static void SetBikeGraphicsMaker(BikeGraphicsMaker maker);

  // ---- loading (update side)
  void PreloadFile(const char* path);
  void LoadEffect(int32_t slot, const char* name);
  int32_t RegisterArchive(void* archive);
  // 0 when the file does not load.
  int32_t LoadTextures(const char* path, ORV::CTextureManager* textures);
  int32_t LoadTextureFile(const char* path, ORV::CWorld* world);
  int32_t LoadModelFile(const char* path, ORV::CWorld* world);
  // The names the cockpit loads its model and its hands' textures by: an
  // archive's objects (or only its textures) into a world, as a handle for
  // ReleaseWorld; 0 when nothing loaded.
  int32_t LoadArchiveIntoWorld(const char* path, ORV::CWorld* world) { return LoadModelFile(path, world); }
  int32_t LoadTexturesIntoWorld(const char* path, ORV::CWorld* world) { return LoadTextureFile(path, world); }
  void LoadIntoGroup(const char* path, SLoadGroup& group);
  // Appends what the target does not hold yet of the world's managers;
  // null target: the helper's own.
  void TransferFrom(ORV::CWorld* world, ORV::CWorld* target);
  // The cached world when the name matches, else a fresh load that becomes
  // the cache; null (cache kept) when the file does not load.
  ORV::CWorld* LoadTrackWorld(const char* name);

  // ---- sharing
  void AddPreloadedToWorld(ORV::CWorld* world);
  void ShareUmbrellaWorld(ORV::CWorld* world);

  // ---- releasing
  // The handle's archive goes to the release queue; the handle becomes 0.
  void ReleaseWorld(int32_t& handle);
  void ReleaseLoadedFiles(std::vector<int32_t>& handles);
  void ReleaseGroup(SLoadGroup& group);
  // raceKindType: the current race kind's type (3: the world is released
  // when another track comes).
  void ReleaseTrackWorldIfOther(const char* name, int32_t raceKindType);
  // Game mode 3 with a session other than 0 and 12 keeps the cached world
  // unless forced.
  void ReleasePendingWorld(bool force, int32_t gameMode = 0, int32_t session = 0);
  void ProcessReleases();
  // Everything the preload made goes (the umbrella girls too), until the
  // next preload.
  void ReleaseAll();
  // The preloaded effects go back to the engine's resource cache (before
  // the engine ends; the destructor does it otherwise).
  void ReleaseEffects();

  // ---- preloading and the bikes
  // The fourteen effects, once per process (a name without its file is
  // reported once and its slot stays empty). Effects are device objects
  // made where the device lives: in the running game the preload defers
  // them to race rendering, which calls this on the render side.
  void PreloadEffects();
  void SetEffectsDeferred(bool deferred) { m_bEffectsDeferred = deferred; }
  // The riders of the game database.
  void PreloadResources();
  void PreloadResources(CDB_Pilot* const* riders, uint32_t count);
  void PreloadBikeGraphics(int32_t initFlag, CDB_Pilot* const* riders, uint32_t count);
  // Slot i gets vehicle i's graphics: a race-only copy for REMOTE entries,
  // the ghost's for HUMAN|GHOST, else the rider's preloaded component
  // (null when it has none). Nothing before the preload.
  void AssignRaceGraphics(int32_t count, SKD_VehicleEntry* const* entries, IKD_BikeGraphics** slots);
  // The ghost bike's graphics and rider, for the given rider.
  void CreateGhostGraphics(const CDB_Pilot* rider);
  // One umbrella slot per rider, eight per umbrella model: the first slot
  // of a model is the loaded girl, the others copies of her with their
  // own animator. Slots beyond the fourth model are skipped.
  void PreloadUmbrellas();
  // A copy of a loaded umbrella girl of the model ("Umbrella01") for a
  // place of its own: her body and umbrella trees with meshes and
  // materials of their own, her posing rig with a skeleton of its own and
  // an animator of its own that carries her first animation on the copies;
  // the copies and the animator are named "<prefix><name>" and the rig
  // "<prefix>rig@<model>". They go into the world's lists; the character
  // takes the copies as the girl's nodes 0 and 1. False, with the world as
  // it was, when she lacks a node, her animator or its animation.
  static bool CopyUmbrellaGirl(const GCharacter3D::Character3D& girl, const char* model, const char* prefix,
                               ORV::CWorld& world, GCharacter3D::Character3D& copy);
  const std::vector<GCharacter3D::Character3D>& GetUmbrellaCharacters() const { return m_aUmbrellaCharacters; }
  IKD_BikeGraphics* GetGhostGraphics() const { return m_pGhostGraphics; }

  IKD_BikeGraphics* FindGraphicsComponent(uint64_t key) const;
  IKD_BikeGraphics* FindGraphicsComponentByModel(const ORV::CObject3d* model) const;
  CKD_RiderComponent* FindRiderComponentByModel(const ORV::CObject3d* model) const;
  // A copy of the object tree in the helper's managers: its own objects
  // (class, names, flags and local matrices of the source) with meshes and
  // materials of its own (see CloneObjectTree).
  ORV::CObject3d* CloneObject(const ORV::CObject3d* source);
  // A skinned model's copy takes a skeleton of its own copied bones; false
  // (reported) when a bone of the model's skeleton is missing from it.
  static bool GiveOwnSkeleton(const ORV::CObject3d& model, ORV::CObject3d& copy);
  // A copy of the object tree, breadth first, listed in the object lists.
  // With mesh and material lists every model of the copy draws meshes of
  // its own (sharing the source's vertex and index buffers) in copies of
  // the source's materials, each source material copied once: a fade, a
  // wheel blur or a picture put on one copy stays on it. Without them the
  // copy shares the source's meshes and materials.
  static ORV::CObject3d* CloneObjectTree(const ORV::CObject3d* source, ORV::CObjects3dManager* objects,
                                         ORV::CObjects3dManager* flagged, ORV::CMeshManager* meshes = nullptr,
                                         ORV::CMaterialManager* materials = nullptr);
  // A copy of an animated model's tree in the lists (held there): a
  // skinned model gets a skeleton of its own copied bones. Null when the
  // model's class cannot be made.
  static ORV::CObject3d* CloneAnimatedModel(const ORV::CObject3d* model, ORV::CObjects3dManager* objects,
                                            ORV::CMeshManager* meshes = nullptr,
                                            ORV::CMaterialManager* materials = nullptr);

  static void FillVehicleNames(ModelDefinition::CVehicleNames& names, const CDB_Pilot& rider);
  static void FillRiderNames(ModelDefinition::CRiderNames& names, const CDB_Pilot& rider);
  // The key a rider's components carry: the rider's key, sign-extended.
  static uint64_t RiderKey(const CDB_Pilot& rider);
  // The cockpit of a bike model: its archive's name under "Cockpit\"
  // (the model's own name) and the root object, "Cockpit@<model>".
  static void GetCockpitNames(const char* bikeModel, ORV::TString<char>& archive, ORV::TString<char>& root);

  // ---- look-ups
  // A place a scene finds by name: the world's null object of that name,
  // held by one reference, or null.
  struct SDummy {
    std::string name;
    ORV::CObject3d* object = nullptr;
  };
  // Each entry takes the world's null object of its name (null when the
  // world has none or no world is given), letting go of what it held.
  static void ResolveDummyObjects(std::vector<SDummy>& dummies, const ORV::CWorld* world);
  static void DropDummyObjects(std::vector<SDummy>& dummies);
  ORV::CObject3d* FindObject3dInManager(const ORV::CObjects3dManager& manager, uint64_t hash, uint32_t classId) const;
  static ORV::CObject3d* FindObject3dInTreeByHash(ORV::CObject3d* root, uint64_t hash);
  // Models of the four model classes by name, in the tree or else among
  // the preloaded objects.
  ORV::CObject3d* FindSceneObjectByName(const char* name, ORV::CObject3d* root) const;
  static void HideObjects(ORV::CObjects3dManager& objects);

  // ---- state
  bool IsPreloaded() const { return m_bPreloaded; }
  void GetManagerSizes(uint32_t sizes[kManagers]) const;
  const uint32_t* GetPreloadCounts() const { return m_auPreloadCounts; }
  uint32_t GetRiderCount() const { return m_uRiderCount; }
  unsigned GetGraphicsCount() const { return static_cast<unsigned>(m_apGraphics.size()); }
  IKD_BikeGraphics* GetGraphics(unsigned i) const { return m_apGraphics[i]; }
  unsigned GetRiderComponentCount() const { return static_cast<unsigned>(m_apRiders.size()); }
  ORV::EffectWrapper* GetEffect(int32_t slot) const { return slot >= 0 && slot < kEffects ? m_apEffects[slot] : nullptr; }
  size_t GetLoadedFileCount() const { return m_oLoadedFiles.size() - 1; }
  const char* GetTrackWorldName() const { return m_oTrackName.c_str(); }
  bool IsTrackWorldInUse() const { return m_bTrackWorldInUse; }
  ORV::CWorld* GetUmbrellaWorld() const { return m_oUmbrellas.world; }
  ORV::CObjects3dManager& GetObjects() { return m_oObjects; }
  const ORV::CTextureManager& GetPreloadedTextures() const { return m_oTextures; }
  // Render targets 5 and 6 belong to the render pipeline: none yet.
  void* GetRenderTarget5() const { return nullptr; }
  void* GetRenderTarget6() const { return nullptr; }

  // ---- IKD_RiderResources
  ORV::CObject3d* FindObject(uint64_t nameHash, uint32_t classId) override;
  ORV::CObject3d* CreateInstance(ORV::CObject3d* model) override;
  ORV::CAnimator* FindAnimator(uint64_t nameHash) override;
  ORV::CAnimation* FindAnimation(uint64_t nameHash) override;
  // The preloaded animator that carries the animation, or null.
  ORV::CAnimator* FindAnimatorOf(const ORV::CAnimation* animation) const;
  bool LoadAnimationArchive(const char* binPath, ORV::CAnimation& into, bool& copied) override;
  CKD_AnimationSet& GetAnimationSet() override;

  // The render-side job of a race's teardown: at the synchronisation point
  // it deletes the object handed to it and runs ProcessReleases, once.
  class CThreadRaceSync : public ORV::ThreadSync {
   public:
    using Deleter = void (*)(void* object);
    CThreadRaceSync(void* object, Deleter deleter, CRaceResourceHelper* helper);
    void UpdateST() override {}
    void RenderST() override {}
    bool SynchronizeST() override { return SynchronizeMT(); }
    void UpdateMT() override {}
    void RenderMT() override {}
    bool SynchronizeMT() override;

   private:
    void* m_pObject;
    Deleter m_pfnDelete;
    CRaceResourceHelper* m_pHelper;
  };

 private:
  IKD_BikeGraphics* MakeGraphics();
  // A rider component and bike graphics for one rider on the given model,
  // linked and listed.
  IKD_BikeGraphics* BuildRiderGraphics(const CDB_Pilot& rider, ORV::CObject3d* model, bool raceOnly);
  void QueueArchive(void* archive);
  void QueueWorld(ORV::CWorld*& world);
  void TrimManagers();
  void DeleteGraphics(IKD_BikeGraphics* graphics);

  IKD_SceneLoader* m_pLoader;
  CKD_ArchiveSceneLoader m_oArchiveLoader;
  ORV::ReleaseQueue m_oOwnQueue;
  ORV::ReleaseQueue* m_pQueue;

  int32_t m_iLoadFlags = 0;
  ORV::CTextureManager m_oTextures;
  ORV::CMaterialManager m_oMaterials;
  ORV::CMeshManager m_oMeshes;
  ORV::CObjects3dManager m_oObjects;
  ORV::CObjects3dManager m_oFlaggedObjects;
  ORV::CWorldAnimationList m_oAnimations;
  ORV::CWorldAnimatorList m_oAnimators;
  uint32_t m_auPreloadCounts[kManagers] = {};
  CKD_AnimationSet* m_pAnimationSet = nullptr;
  std::vector<void*> m_apArchives;
  std::map<int32_t, void*> m_oLoadedFiles;
  int32_t m_iNextHandle = 0;
  uint32_t m_uRiderCount = 0;
  std::vector<IKD_BikeGraphics*> m_apGraphics;
  std::vector<CKD_RiderComponent*> m_apRiders;
  bool m_bPreloaded = false;
  bool m_bTrackWorldInUse = false;
  ORV::CWorld* m_pTrackWorld = nullptr;
  void* m_pTrackArchive = nullptr;
  ORV::TString<char> m_oTrackName;
  IKD_BikeGraphics* m_pGhostGraphics = nullptr;
  CKD_RiderComponent* m_pGhostRider = nullptr;
  SLoadGroup m_oUmbrellas;
  std::vector<GCharacter3D::Character3D> m_aUmbrellaCharacters;
  ORV::EffectWrapper* m_apEffects[kEffects] = {};
  bool m_bEffectsTried = false;
  bool m_bEffectsDeferred = false;
  // Animation archives loaded for the riders, kept until ReleaseAll.
  std::vector<ORV::CWorld*> m_apAnimationWorlds;
};
