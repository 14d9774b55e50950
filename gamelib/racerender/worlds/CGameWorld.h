// ORV::CGameWorld: the world a race is drawn in. A render-library world
// that adds what a race needs: the race's scenes (shadow map, environment
// map, the optional planar reflection, the race view), the camera and
// per-frame data jobs that carry the race's state to the render thread,
// one double-buffered job per race particle system, the instancing LOD
// models prepared a fifth per frame (all of them after a camera cut), and
// the environment-map faces refreshed two per frame in a three-frame
// rotation (all six after a cut).
//
// Jobs made before the race has loaded are queued and registered in one
// step by OnRaceLoaded; until then Update and Render do nothing. Every
// frame the shadow section gets the shadow controller's parameters and the
// race's focus, and the depth of field the focus point; the wheel
// occlusion object lays the bikes' contact patches. Scenes and sections
// the pipeline names but this build lacks (environment-map and reflection
// scene kinds, particle and heat sections) are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "orv/GMatrix.h"

class CDoubleBufferedParticleSystem;
class CKD_BikeMarks;
class CThreadCamera;
class CWheelOcclusion;
class CThreadWorldData;

namespace RenderLib {
class HeatDistortionRenderSection;
}

namespace RaceRender {
class CRaceJob;
}

namespace ORV {
class CKD_MarkDrawable;
class CInstancingLODModel3d;
class CObject3d;
class CParticleSystem;
class CRenderDevice;
class ITexture;
class ThreadSync;

class CGameWorld : public RenderLib::Base3dWorld, public IKD_RaceWorld {
 public:
  enum { kParticleJobs = 10, kSliceCount = 5, kTargets = 5, kReflectionTarget = 4 };
  // The after-effect pictures: the lens's rain-drop sprite "waterdrop".
  static constexpr const char* kAfterEffectsFile = "GFX\\AfterEffects.bin";
  // Shadow modes: the race's own, and the starting grid's while its world
  // is up.
  enum { SHADOW_GRID = 2, SHADOW_NORMAL = 4 };

  CGameWorld();
  ~CGameWorld() override;
  static CWorld* Create();
  unsigned GetClassId() const override;

  // ---- IKD_RaceWorld
  RenderLib::Base3dWorld* GetRenderWorld() override { return this; }
  bool Load(const char* pipelineFile, const char* environmentFile) override;
  int32_t SetupRace(int32_t raceType) override;
  void OnRaceLoaded() override;
  void ResetState() override;
  void RemoveRaceJobs() override;
  void AddThreadSync(ThreadSync* job) override;
  ThreadSync* RemoveThreadSync(ThreadSync* job) override;
  bool QueueAtSync(void (*call)(void* object), void* object) override;
  void SetShadowFocus(const GVector3& position, const GVector3& direction) override;
  void SetPaused(bool paused) override { m_bPaused = paused; }
  void SetRacing(bool racing) override;
  // Switches the world with its sections and scenes on (255) or off (0).
  void SetShowValue(int32_t value) override;
  int32_t GetShowValue() const { return m_iShowValue; }
  void RequestFullRefresh() override;

  // ---- the race's other calls
  void RegisterPendingThreadSyncs();
  // False when the ten job slots are taken (the system is then not added).
  bool AddParticleSystem(CParticleSystem* system, int32_t effectType);
  static bool UsesFullResolution(int32_t effectType, const CThreadWorldData* data);
  void CollectLODModels();
  void SetShadowMode(int32_t mode) { m_iShadowMode = mode; }
  int32_t GetShadowMode() const { return m_iShadowMode; }
  // The contact patches under the wheels (made by SetupRace; null before
  // or when the engine cannot make it). The bike graphics add their wheels
  // to it every frame.
  CWheelOcclusion* GetWheelOcclusion() const { return m_pWheelOcclusion; }
  // The ground marks: per marked bike a set of the skid-mark ring, a furrow
  // ring per wheel and the crash stamps, each drawn by its drawable and fed
  // by its mark job from that bike's marks. SetupRace makes the first set;
  // binding more bikes (every human rider's) makes the sets they need,
  // which the world keeps for later races. Set i draws marks[i]; the sets
  // past count are unbound (count 0 unbinds all, as at the end of a race).
  enum { kMarkSkid = 0, kMarkFrontFurrow, kMarkRearFurrow, kMarkStamps, kMarkKinds };
  void BindMarks(CKD_BikeMarks* const* marks, unsigned count);
  // One bike's marks in the first set (null: none bound).
  void BindMarks(CKD_BikeMarks* marks) { BindMarks(&marks, marks ? 1u : 0u); }
  const CKD_BikeMarks* GetBoundMarks(unsigned set = 0) const {
    return set < m_aoMarkSets.size() ? m_aoMarkSets[set].m_pBound : nullptr;
  }
  CKD_MarkDrawable* GetMarkDrawable(unsigned kind, unsigned set = 0) const {
    return kind < kMarkKinds && set < m_aoMarkSets.size() ? m_aoMarkSets[set].m_apMarks[kind] : nullptr;
  }
  unsigned GetMarkSetCount() const { return static_cast<unsigned>(m_aoMarkSets.size()); }
  // The heat haze behind exhausts, when the pipeline has a section
  // "HeatDistortion": emptied at the start of each frame, then one source
  // per exhaust (update thread).
  void ResetHeatSources();
  void AddHeatSource(const GVector3& position, float strength, float scaleX, float scaleY);
  // Whether the reflection scene draws the scenery (the race's detail
  // setting) or only the sky.
  void SetReflections(bool on) { m_bReflections = on; }

  // The environment-map faces to refresh: faces r and r + 3 of the
  // rotation r, all six on a refresh request.
  static uint32_t EnvMapFaceMask(uint32_t rotation, bool refresh);

  // Render side, the race scene's first hook: clears the scene targets.
  int32_t ClearSceneTargets(CRenderDevice* device);

  ORV::eWorldResult Update(float& time, float& elapsed) override;
  ORV::eWorldResult Render(CRenderDevice* device, float& time, float& elapsed) override;
  void Synchronize() override;

  // ---- inspection
  bool AreJobsActive() const { return m_bJobsActive; }
  bool IsSetupPending() const { return m_bSetupPending; }
  unsigned GetPendingJobCount() const { return static_cast<unsigned>(m_apPending.size()); }
  CThreadCamera* GetCameraJob() const { return m_pCameraJob; }
  CThreadWorldData* GetWorldDataJob() const { return m_pWorldData; }
  CDoubleBufferedParticleSystem* GetParticleJob(unsigned slot) const {
    return slot < kParticleJobs ? m_apParticleJobs[slot] : nullptr;
  }
  const std::vector<CInstancingLODModel3d*>& GetLODModels() const { return m_apLODModels; }
  uint32_t GetSliceIndex() const { return m_uSliceIndex; }
  uint32_t GetSliceCount() const { return m_uSliceCount; }
  uint32_t GetFaceMask() const { return m_uFaceMask; }
  // Which LOD models the last render prepared (indices into the list).
  const std::vector<unsigned>& GetLastPrepared() const { return m_auPrepared; }
  int32_t GetRaceType() const { return m_iRaceType; }

 private:
  struct SAnimatedTarget {
    CObject3d* m_pTarget = nullptr;
    uint8_t m_abValid[2] = {0, 0};
    GVector3 m_avCentre[2];
  };
  struct SParticleRecord {
    CParticleSystem* m_pSystem;
    int32_t m_iType;
  };

  void CreateSyncJobs();
  void CacheRenderTargets();
  // Every effect samples the reflection target and lights unshaded
  // materials in full through the engine's shared parameters.
  void SetupSharedParams();
  void ReleaseRenderTargets();
  void SetupSkybox();
  void ReleaseAnimatedTargets();
  void AddAnimatedTarget(CObject3d* target);
  void PrepareLODSlice(CRenderDevice* device);
  void CreateWheelOcclusion(int32_t raceType);
  // The sun flare's sprites, with their picture (reported when missing).
  void GiveFlareSprites();
  // The after-effect pictures loaded and "waterdrop" given to the water-drop
  // effect as its sprite (reported when missing: no drops drawn).
  void GiveDropSprite();
  // One more mark set; false when its drawables cannot be made.
  bool CreateMarkSet();
  void RemoveMarkJobs();
  void FeedShadowSection();
  RenderLib::HeatDistortionRenderSection* HeatSection();

  bool m_bJobsActive = false;
  bool m_bJobsActiveRender = false;
  bool m_bSetupPending = true;
  std::vector<SAnimatedTarget> m_aoTargets;
  std::vector<ThreadSync*> m_apPending;
  CDoubleBufferedParticleSystem* m_apParticleJobs[kParticleJobs] = {};
  CThreadCamera* m_pCameraJob = nullptr;
  CThreadWorldData* m_pWorldData = nullptr;
  CThreadWorldData* m_pWorldDataRender = nullptr;
  std::vector<CInstancingLODModel3d*> m_apLODModels;
  std::vector<unsigned> m_auPrepared;
  bool m_bFullRefresh = true;
  uint32_t m_uSliceIndex = 0;
  uint32_t m_uSliceCount = 1;
  std::vector<SParticleRecord> m_aoParticles;
  std::vector<float> m_afParticleKeys;  // the depth sort's scratch keys
  CCamera* m_pCachedCamera = nullptr;
  unsigned m_uCachedSceneCount = 0;
  uint32_t m_uStartupCounter = 0;
  ITexture* m_apTargets[kTargets] = {};
  CObject3d* m_pSkybox = nullptr;
  GMatrix m_mSkybox;
  RenderLib::CWorldScene* m_pEnvMapScene = nullptr;
  RenderLib::CWorldRenderSection* m_pParticleSection = nullptr;
  CRenderDevice* m_pDevice = nullptr;
  bool m_bPaused = false;
  int32_t m_iShowValue = 255;
  int32_t m_iShadowMode = SHADOW_NORMAL;
  int32_t m_iRaceType = 0;
  uint32_t m_uFaceMask = 0x3F;
  bool m_bReflections = true;
  bool m_bEffectsPreloaded = false;
  CWheelOcclusion* m_pWheelOcclusion = nullptr;
  int32_t m_iAfterEffects = 0;  // the resource helper's handle of the pictures
  struct SMarkSet {
    CKD_MarkDrawable* m_apMarks[kMarkKinds] = {};        // a reference each
    RaceRender::CRaceJob* m_apJobs[kMarkKinds] = {};      // registered with the world
    CKD_BikeMarks* m_pBound = nullptr;
  };
  std::vector<SMarkSet> m_aoMarkSets;
};

}  // namespace ORV
