// RenderLib::Base3dWorld: the render library's world, an engine world that
// owns a configurable render pipeline. Its render sections are made from
// the world pipeline file; its named scenes are made on request from the
// same file and each renders an ordered list of section bindings into the
// shared render targets. It keeps the environment settings of its track or
// set, a task scheduler for parallel update work, a debug free camera and
// its own command thread: every change the game thread makes reaches the
// render side through it, at the engine's next synchronisation.
//
// Calling order: construct (through TRegistry<ORV::CWorld> by 0x81468C7E),
// SetEngine, InitFromXML, CreateScene for each scene wanted, then Update
// and Render every frame; SetEnabledAll switches world, sections, scenes
// and bindings; ClearWorld returns it to an uninitialised world that keeps
// its command thread, Terminate ends it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/CTaskScheduler.h"
#include "gamelib/renderlib/SceneEnvSettings.h"
#include "orv/TString.h"

namespace ORV {
class CCamera;
class CEngine;
class CMaterial;
class CThreadManager;
}  // namespace ORV

namespace RenderLib {

class CKD_MT_Bloom;
class CKD_MT_DepthOfField;
class CKD_MT_DropManager;
class CKD_MT_Flare;
class CKD_MT_Fog;
class CKD_MT_MotionBlur;
class CRenderLibThread;
class CWorldRenderSection;
class CWorldScene;
class IDynamicReflection;
class IRenderFunction;
class RenderTargetInterface;
struct WorldXmlConfig;
struct WorldXmlRenderSection;
struct WorldXmlScene;

// The debug free camera: toggled by the "TOGGLE_ENGRABBER" action of the
// "FPSCameraActions" map (at most once a second), it then drives the
// world's camera from a first-person camera. Without that camera class the
// grabber stays inert.
class CEnGrabber {
 public:
  ~CEnGrabber() { Release(); }
  // False (and inert) when the first-person camera cannot be made.
  bool Init(ORV::CEngine* engine);
  void Update(ORV::CCamera* camera, float time, float elapsed);
  bool IsActive() const { return m_bActive && m_bEnabled; }
  void SetEnabled(bool on) { m_bEnabled = on; }
  // Off, with its time values reset.
  void SwitchOff();
  void Release();

 private:
  ORV::CEngine* m_pEngine = nullptr;
  ORV::CObject3d* m_pFreeCamera = nullptr;
  bool m_bActive = false;
  bool m_bActiveThisFrame = false;
  bool m_bEnabled = true;
  float m_fLastTime = -1.0f;
  float m_fLastElapsed = -1.0f;
  float m_fCoolDown = -1.0f;
};

class Base3dWorld : public ORV::CWorld {
 public:
  // Graphics options the owner copies from the game's settings.
  enum EOption { OPT_FOG, OPT_DOF, OPT_WATER_DROPS, OPT_BLOOM, OPT_DYNAMIC_SHADOWS, OPT_PARTICLES, OPT_MOTION_BLUR,
                 OPT_HIGH_RES_TEXTURES, OPT_COUNT };

  Base3dWorld();
  ~Base3dWorld() override;
  static ORV::CWorld* Create();
  unsigned GetClassId() const override;

  void SetEngine(ORV::CEngine* engine, RenderTargetInterface* targets);
  bool InitFromXML(const ORV::TString<char>& pipelineFile, const ORV::TString<char>& environmentFile);
  void CreateScene(const ORV::TString<char>& type, const ORV::TString<char>& name, ORV::CCamera* camera);
  CWorldScene* GetScene(uint64_t nameHash) const;
  unsigned GetSceneCount() const { return static_cast<unsigned>(m_oSceneMap.size()); }
  CWorldScene* GetSceneAt(unsigned index) const;
  CWorldRenderSection* FindRenderSection(uint64_t nameHash) const;
  unsigned GetSectionCount() const { return static_cast<unsigned>(m_oSections.size()); }

  void SetEnabledAll(const int32_t& state);
  void ClearWorld();
  // A clear asked for and not yet carried out at a synchronisation: what is
  // built into the world before then would be cleared with it.
  bool IsClearPending() const { return m_bClearPending.load(); }
  void Terminate();
  void RunTask(CTaskScheduler::TaskFunc task, void* data);
  void ReadEnvironment(const char* path);
  void ReleaseConfiguration();

  ORV::eWorldResult Update(float& time, float& elapsed) override;
  ORV::eWorldResult Render(ORV::CRenderDevice* device, float& time, float& elapsed) override;
  // Render side, at every synchronisation (the world's persistent command).
  virtual void Synchronize();
  // Binds the kinds the world knows by class id (after effects, shadow map).
  virtual void RegisterRenderSection(CWorldRenderSection* section);
  // Render side, as a section joins the world's list: an after-effect
  // section takes its option's switch.
  void FollowOption(CWorldRenderSection* section);
  // Reads the lights into the environment (unless it says never), then
  // pushes the environment onto lights, device ambient and the material
  // groups; asks the motion blur to reset.
  virtual void ApplyEnvironment();

  // ---- resources and objects (update thread; the sections receive them
  // at the next synchronisation)
  ORV::eWorldResult TransferResources(const ORV::CObjects3dManager* objects, const ORV::CObjects3dManager* alphaObjects,
                                      const ORV::CMeshManager* meshes, const ORV::CMaterialManager* materials,
                                      const ORV::CTextureManager* textures, const ORV::CWorldAnimationList* animations,
                                      const ORV::CWorldAnimatorList* animators, const void* skeletons = nullptr) override;
  int32_t AddObject(ORV::CObject3d* object, bool alpha);
  // The loaded world whose objects this world draws (one reference); its
  // animators start and its objects and alpha objects are transferred.
  void SetSourceWorld(ORV::CWorld* world);
  ORV::CWorld* GetSourceWorld() const { return m_pSourceWorld; }
  void RegisterLight(ORV::CObject3d* light);
  ORV::CObject3d* FindDirectionalLight(const char* name) const;
  ORV::CObject3d* FindAmbientLight(const char* name) const;
  // Looks the configured names up in the lights for every light not yet
  // held.
  void ResolveLights();
  const ORV::CObjects3dManager& GetLights() const { return m_oLights; }
  const ORV::CObjects3dManager& GetParticles() const { return m_oParticles; }
  ORV::CObject3d* GetStaticLight() const { return m_pStaticLight; }
  ORV::CObject3d* GetDynamicLight() const { return m_pDynamicLight; }
  ORV::CObject3d* GetAmbientLight() const { return m_pAmbientLight; }
  enum EMaterialGroup { GROUP_SHADOW_INTENSITY, GROUP_DYNAMIC_AMBIENT, GROUP_STATIC_SHADOW_FADE, GROUP_DYNAMIC_RESOURCE,
                        GROUP_COUNT };
  const ORV::CMaterialManager& GetMaterialGroup(EMaterialGroup group) const { return m_aGroups[group]; }
  // Render side: whether anything samples the environment cube - a material
  // of the dynamic-resource group (given the cube at the synchronisation
  // after it joined) or a binding reading the cube's colour. The
  // environment scenes draw no face while nothing does.
  bool IsEnvironmentCubeRead() const;
  void CaptureLights();
  void ApplyLights();

  // ---- dynamic reflections (queued; pointer-sized ids)
  bool AddDynamicReflection(ORV::CObject3d* object, const IDynamicReflection* reflection);
  bool RemoveDynamicReflection(const IDynamicReflection* reflection);
  const IDynamicReflection* GetDynamicReflection(const ORV::CObject3d* object) const;
  unsigned GetDynamicReflectionCount() const { return static_cast<unsigned>(m_oReflections.size()); }
  // The world's section for objects no other section claims (render side;
  // made on first need).
  CWorldRenderSection* GetNoFlagSection();

  // ---- accessors
  const WorldXmlConfig* GetConfiguration() const { return m_pConfig; }
  const ORV::TString<char>& GetConfigurationFile() const { return m_sConfigFile; }
  SceneEnvSettings& GetEnvironment() { return m_oEnvironment; }
  const std::string& GetEnvironmentPath() const { return m_sEnvPath; }
  const std::string& GetEnvironmentSuffix() const { return m_sEnvSuffix; }
  CRenderLibThread* GetCommandThread() const { return m_pThread; }
  ORV::CEngine* GetEngine() const { return m_pEngine; }
  ORV::CThreadManager* GetThreadManager() const { return m_pThreadManager; }
  RenderTargetInterface* GetRenderTargets() const { return m_pTargets; }
  // Render side: a section drew over the background (the sky, particles)
  // without writing the scene's depth, so the pixels left at the far plane
  // no longer all hold the background colour. The motion blur takes the
  // note once a frame, after the sections that draw before it.
  void NoteBackgroundCovered() { m_bBackgroundCovered = true; }
  bool TakeBackgroundCovered() {
    const bool covered = m_bBackgroundCovered;
    m_bBackgroundCovered = false;
    return covered;
  }
  ORV::CCamera* GetWorldCamera() const { return m_pWorldCamera; }
  ORV::CMaterial* GetLowResMaterial() const { return m_pLowResMaterial; }
  CTaskScheduler& GetScheduler() { return m_oScheduler; }
  void SetSchedulerEnabled(bool on) { m_bSchedulerEnabled = on; }
  bool GetOption(EOption option) const { return m_abOptions[option]; }
  // The anti-aliasing level the owner copies beside the options.
  uint8_t GetAntiAliasing() const { return m_uAntiAliasing; }
  void SetAntiAliasing(uint8_t level) { m_uAntiAliasing = level; }
  // Whether Update advances the source world's animators.
  bool GetAnimateSource() const { return m_bAnimateSource; }
  void SetAnimateSource(bool on) { m_bAnimateSource = on; }
  // Also switches the after-effect sections of the option's kind in the
  // world; a section made before and listed after (at the next
  // synchronisation) follows the option as it then stands.
  void SetOption(EOption option, bool on);
  CWorldRenderSection* GetShadowMapSection() const { return m_pShadowMapSection; }
  CWorldRenderSection* GetEffectSection(EOption option) const;
  // The after-effect parameter objects (update side for the cameras and
  // the race; render side for the sections). They exist between
  // InitFromXML and the clearing of the world: null otherwise.
  CKD_MT_DropManager* GetDropObject() const { return m_pDropObject; }
  CKD_MT_DepthOfField* GetDofObject() const { return m_pDofObject; }
  CKD_MT_Fog* GetFogObject() const { return m_pFogObject; }
  CKD_MT_Bloom* GetBloomObject() const { return m_pBloomObject; }
  CKD_MT_MotionBlur* GetMotionBlurObject() const { return m_pMotionBlurObject; }
  // The sun flare's: it draws once a world gives it sprites and the
  // cameras switch its glow or flares on.
  CKD_MT_Flare* GetFlareObject() const { return m_pFlareObject; }
  // The fixed step the world advances its effect objects by.
  static constexpr float kEffectStep = 0.0340627f;
  CEnGrabber& GetFreeCamera() { return m_oGrabber; }
  // The camera the render thread draws with (the engine world's snapshot
  // camera), refreshed from the current camera at every synchronisation.
  ORV::CCamera* GetRenderCamera() const { return GetTempCamera(); }

  // The processor count the scheduler starts with (null: the process's).
  using ProcessorCountFunc = unsigned (*)();
  static void SetProcessorCountFunc(ProcessorCountFunc function);

 private:
  class AddSceneToWorld;
  class AddRenderSection;
  class SetEnabledAllCmd;
  class SynchronizeWorldCmd;
  class ClearWorldCmd;
  class TerminateWorldCmd;
  class TransferResourcesCmd;
  class AddDynamicReflectionCmd;
  class RemoveDynamicReflectionCmd;

  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  void StartScheduler();
  void CreateEffectObjects();
  void DestroyEffectObjects();
  void CreateLowResMaterial();
  void CreateRenderSection(const WorldXmlRenderSection& entry);
  // Render side: the commands' work.
  void ExecuteAddScene(CWorldScene* scene, const WorldXmlScene* entry, ORV::CCamera* camera);
  void ExecuteSetEnabledAll(uint32_t state);
  void ExecuteClearWorld();
  void ExecuteTerminate();
  IRenderFunction* MakeFunction(const char* name, uintptr_t userWord);
  static int32_t CombineResult(bool first, int32_t previous, bool ran, int32_t result);
  void GroupMaterials(const ORV::CObject3d* object);
  void ExecuteTransfer(const ORV::CObjects3dManager& objects);
  // Hands the object to every section whose object flag is key; false when
  // there is none.
  bool DistributeByKey(ORV::CObject3d* object, const char* key);
  void ExecuteAddReflection(ORV::CObject3d* object, const IDynamicReflection* reflection);
  void ExecuteRemoveReflection(const IDynamicReflection* reflection);
  void MarkReflectionSections(const ORV::CObject3d* object);
  void ReleaseLights();

  ORV::CObjects3dManager m_oLights;
  ORV::TString<char> m_sConfigFile;
  WorldXmlConfig* m_pConfig = nullptr;
  std::map<uint64_t, CWorldScene*> m_oSceneMap;
  std::vector<CWorldScene*> m_oSceneList;
  std::multimap<std::string, CWorldRenderSection*, NoCaseLess> m_oSections;
  CRenderLibThread* m_pThread = nullptr;
  ORV::CEngine* m_pEngine = nullptr;
  ORV::CThreadManager* m_pThreadManager = nullptr;
  RenderTargetInterface* m_pTargets = nullptr;
  ORV::CWorld* m_pSourceWorld = nullptr;
  bool m_bAnimateSource = true;
  ORV::CObjects3dManager m_oParticles;
  bool m_abOptions[OPT_COUNT];
  uint8_t m_uAntiAliasing = 0;
  CKD_MT_DropManager* m_pDropObject = nullptr;
  CKD_MT_DepthOfField* m_pDofObject = nullptr;
  CKD_MT_Fog* m_pFogObject = nullptr;
  CKD_MT_Bloom* m_pBloomObject = nullptr;
  CKD_MT_MotionBlur* m_pMotionBlurObject = nullptr;
  CKD_MT_Flare* m_pFlareObject = nullptr;
  CWorldRenderSection* m_apEffectSections[5] = {};
  CWorldRenderSection* m_pFlareSection = nullptr;
  ORV::CMaterial* m_pLowResMaterial = nullptr;
  bool m_bSchedulerEnabled = false;
  bool m_bBackgroundCovered = false;
  std::atomic<bool> m_bClearPending{false};
  CTaskScheduler m_oScheduler;
  SceneEnvSettings m_oEnvironment;
  std::string m_sEnvPath;
  std::string m_sEnvSuffix;
  uint32_t m_uLastEnabled = 0;
  bool m_bResourcesChanged = false;
  bool m_bCubeMaterials = false;  // the dynamic-resource group's state at the last synchronisation
  CWorldRenderSection* m_pShadowMapSection = nullptr;
  ORV::CCamera* m_pWorldCamera = nullptr;
  CEnGrabber m_oGrabber;
  ORV::TString<char> m_sNoFlagSection;
  ORV::CObject3d* m_pStaticLight = nullptr;
  ORV::CObject3d* m_pDynamicLight = nullptr;
  ORV::CObject3d* m_pAmbientLight = nullptr;
  ORV::CMaterialManager m_aGroups[GROUP_COUNT];
  struct ReflectionEntry {
    const ORV::CObject3d* object;
    const IDynamicReflection* reflection;
  };
  std::vector<ReflectionEntry> m_oReflections;  // by object address
};

}  // namespace RenderLib
