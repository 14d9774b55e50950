// RenderLib::CWorldRenderSection: one pass of a world's render pipeline,
// made from a WorldRenderSection entry of the pipeline file. It holds the
// objects admitted to it (in admission order), the plug-in that turns them
// into a render list, the render states it draws with, the target set its
// scene binds for it and its options (reflection mode, low-resolution
// material, low-quality models, a default directional light). It owns a
// command thread: every change of its object set is a command run at the
// engine's synchronisation point, so the render thread never sees the set
// change under it. While the set has changed and the plug-in has not yet
// rebuilt its records, the kinds that draw from the list draw nothing.
//
// The kinds (mesh, sky, PVS, glow, copy, shadow, particle and after-effect
// passes) derive from it and define Render.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/scene/Objects3dManager.h"
#include "gamelib/renderlib/RenderItem.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "orv/GMatrix.h"
#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {
class CCamera;
class CMaterial;
class CObject3d;
class CThreadManager;
class NGEffectMaterial;
}  // namespace ORV

namespace RenderLib {

class Base3dWorld;
class CRenderLibThread;
class CWRSPlugInInterface;

// One render state of a section: the state-stack group the engine keeps it
// in (1 for states 0-24, 2 for 25-32, 3 for 33-42, 4 for 43-64, else 0),
// the engine's state number and the value's bits.
struct RenderStateSetting {
  uint32_t group;
  uint32_t state;
  uint32_t value;
};

class CWorldRenderSection : public ORV::Object {
 public:
  enum EReflection : int32_t { REFLECTION_NONE = 0, REFLECTION_PRECOMPUTED = 1, REFLECTION_DYNAMIC = 2 };
  // The levels a section forces when low-quality models are on and the
  // model has no "LowQualityLOD" property.
  static constexpr int32_t kDefaultLowQualityLOD = 3;
  static constexpr int32_t kDefaultInstancingLowQualityLOD = 1;

  CWorldRenderSection();
  ~CWorldRenderSection() override;
  unsigned GetClassId() const override = 0;

  // Keeps the device, thread manager and world, makes and registers the
  // section's command thread when it has none, and initialises the
  // plug-in. 1 on success; kinds answer -1 when a resource they need
  // cannot be made.
  virtual int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world);
  // Render thread, before the scene binds the section's targets: true when
  // its pass would leave them exactly as they are this frame, so the scene
  // passes it over with its target switch. visibility as for Render.
  virtual bool LeavesTargetsAsTheyAre(const std::vector<uint32_t>* visibility) const {
    (void)visibility;
    return false;
  }
  // Render thread. visibility: one flag per object (1 visible), or null.
  virtual int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                         float time, float elapsed) = 0;
  // Update thread: queues the plug-in rebuild after a change.
  virtual int32_t Update(ORV::CCamera* camera, float time, float elapsed);
  // Synchronisation point: the default-light lookup and the LOD tables.
  virtual void Synchronize();
  // Queues the removal of every object.
  virtual void Clear();
  virtual void OnDefaultLightFound() {}

  // Render side: ends the command thread (the manager removes it after
  // this synchronisation) and forgets it; releases the plug-in, the
  // low-resolution material and the default light.
  void ReleaseResources();
  void EndThread() { ReleaseResources(); }

  // ---- objects
  // Queues the object (one reference held by the command).
  bool AddObjects(ORV::CObject3d* object);
  bool AddObjects(const ORV::CObjects3dManager& objects);
  // The admission filter; true when the object was added.
  bool AddObject(ORV::CObject3d* object);
  void ClearObjects();
  bool QueueInitObjectsToRender();
  const ORV::CObjects3dManager& GetObjects() const { return m_oObjects; }
  bool HaveObjectsChanged() const { return m_bObjectsChanged; }
  void MarkObjectsChanged() { m_bObjectsChanged = true; }
  const ORV::GMatrix* FindPrecomputedReflection(const ORV::CObject3d* object) const;

  // ---- set-up
  void SetName(const char* name);
  const ORV::TString<char>& GetName() const { return m_sName; }
  uint64_t GetNameHash() const { return m_uNameHash; }
  uint32_t GetFlags() const { return m_uFlags; }
  void SetFlags(uint32_t flags) { m_uFlags = flags; }
  bool IsUpdateEnabled() const { return (m_uFlags & 1u) != 0; }
  bool IsRenderEnabled() const { return (m_uFlags & 2u) != 0; }

  // The plug-in holds the sorter; the section holds one reference on it.
  void SetPlugIn(CWRSPlugInInterface* plugIn);
  CWRSPlugInInterface* GetPlugIn() const { return m_pPlugIn; }
  void SetReflection(int32_t mode) { m_iReflection = mode; }
  int32_t GetReflection() const { return m_iReflection; }
  void SetInvertCulling(bool on) { m_bInvertCulling = on; }
  bool GetInvertCulling() const { return m_bInvertCulling; }
  // One reference held.
  void SetLowResMaterial(ORV::CMaterial* material);
  ORV::CMaterial* GetLowResMaterial() const { return m_pLowResMaterial; }
  void SetLowQualityModels(bool on) { m_bLowQualityModels = on; }
  bool GetLowQualityModels() const { return m_bLowQualityModels; }
  // An empty name switches the automatic light off.
  void SetDefaultDirLight(const char* name, bool autoSet);
  const ORV::TString<char>& GetDefaultDirLight() const { return m_sDefaultDirLight; }
  ORV::CObject3d* GetDefaultLight() const { return m_pDefaultLight; }
  bool GetAutoSetDirLight() const { return m_bAutoSetDirLight; }
  bool IsLightLookupPending() const { return m_bLightLookupPending; }
  void SetRenderStates(std::vector<RenderStateSetting> states) { m_oStates = std::move(states); }
  const std::vector<RenderStateSetting>& GetRenderStates() const { return m_oStates; }
  // True when the list sets the state to the value.
  bool HasRenderState(uint32_t state, uint32_t value) const;
  // After-effect kinds switch their effect off when the graphics option is.
  virtual void SetEffectEnabled(bool on) { m_bEffectEnabled = on; }
  bool IsEffectEnabled() const { return m_bEffectEnabled; }

  CRenderLibThread* GetCommandThread() const { return m_pThread; }
  Base3dWorld* GetWorld() const { return m_pWorld; }
  ORV::CRenderDevice* GetRenderDevice() const { return m_pDevice; }

  // ---- drawing (render thread)
  ORV::CRenderDeviceStateContext& GetStateContext() { return m_oStateContext; }
  void SetTargets(const SectionTargetSet& targets) { m_oTargets = targets; }
  const SectionTargetSet& GetTargets() const { return m_oTargets; }
  // The render states through the state context, in list order.
  void ApplyRenderStates();
  int32_t DrawRenderList(const RenderList& list, ORV::CRenderDevice* device, const ORV::CCamera* camera);
  int32_t DrawRenderListLowRes(const RenderList& list, ORV::CRenderDevice* device, const ORV::CCamera* camera);
  // Engine cull mode of a mirrored pass: clockwise and counter-clockwise
  // swap, anything else draws both sides.
  static int32_t InvertCullMode(int32_t mode) { return mode == 1 ? 2 : mode == 2 ? 1 : 0; }

  // ---- low-quality models
  void BuildLowQualityLODTable();
  void ApplyLowQualityLODs(const ORV::CCamera* camera);
  void RestoreLODs();

  // The state-stack group of an engine render-state number.
  static uint32_t StateGroup(uint32_t state);

 protected:
  // The PVS kinds admit "Static" objects only from the world's source world.
  virtual bool AdmitsStaticOnlyFromSource() const { return false; }
  bool CullInverted() const { return m_iReflection != REFLECTION_NONE || m_bInvertCulling; }
  // For the kinds that take the changed object set in themselves instead of
  // through the plug-in's records.
  void ClearObjectsChanged() { m_bObjectsChanged = false; }
  void ReleaseDefaultLight();
  void SetLightLookupPending() { m_bLightLookupPending = !m_sDefaultDirLight.IsEmpty(); }

 private:
  class AddObjectsCmd;
  class InitObsToRenderCmd;
  class ClearWRSCmd;

  struct LodEntry {
    ORV::CObject3d* model;
    int32_t saved;
    int32_t wanted;
  };
  struct InstancingLodEntry {
    ORV::CObject3d* model;
    int32_t saved;
    uint8_t savedInUse;
    int32_t wanted;
  };

  void ExecuteInitObjects();
  // Draws the items whose objects draw themselves (both routines).
  void DrawObjectItems(const RenderList& list, const ORV::CCamera* camera);
  void SetItemView(ORV::CRenderDevice* device, const RenderItem& item, const ORV::GMatrix& saved,
                   const ORV::GMatrix*& current, ORV::GMatrix& scratch);
  static void SetItemGeometry(ORV::CRenderDevice* device, const RenderItem& item);
  // The item's effect material (a parameter-block one or one of the
  // engine's fixed-layout ones), with its view and geometry set on the
  // device; null, with nothing set, for an item that is hidden, has no
  // effect material or is drawn by its object (which sets objectItems).
  ORV::CMaterial* PrepareDrawItem(ORV::CRenderDevice* device, const RenderItem& item, const ORV::GMatrix& saved,
                                  const ORV::GMatrix*& current, ORV::GMatrix& scratch, bool& objectItems);

  ORV::TString<char> m_sName;
  uint64_t m_uNameHash = 0;
  uint32_t m_uFlags = 0;
  ORV::CObjects3dManager m_oObjects;
  bool m_bObjectsChanged = false;
  ORV::CRenderDeviceStateContext m_oStateContext;
  SectionTargetSet m_oTargets;
  std::vector<RenderStateSetting> m_oStates;
  CWRSPlugInInterface* m_pPlugIn = nullptr;
  CRenderLibThread* m_pThread = nullptr;
  Base3dWorld* m_pWorld = nullptr;
  ORV::CThreadManager* m_pThreadManager = nullptr;
  ORV::CRenderDevice* m_pDevice = nullptr;
  std::vector<int32_t> m_oSavedCullModes;
  std::vector<std::pair<const ORV::CObject3d*, ORV::GMatrix>> m_oPrecomputed;  // by object address
  int32_t m_iReflection = REFLECTION_NONE;
  bool m_bInvertCulling = false;
  ORV::CMaterial* m_pLowResMaterial = nullptr;
  ORV::CObject3d* m_pDefaultLight = nullptr;
  ORV::TString<char> m_sDefaultDirLight;
  bool m_bAutoSetDirLight = false;
  bool m_bLightLookupPending = false;
  bool m_bLowQualityModels = false;
  bool m_bLodTablePending = false;
  std::vector<LodEntry> m_oLodTable;
  std::vector<InstancingLodEntry> m_oInstancingLodTable;
  bool m_bEffectEnabled = true;
};

// The mirror matrix of the plane of the object's (or its nearest boxed
// ancestor's) bounding box; false without a box.
bool ComputePlaneReflectionMatrix(const ORV::CObject3d* object, ORV::GMatrix& out);

}  // namespace RenderLib
