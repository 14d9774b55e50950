// RenderLib::CWorldRenderSection: one pass of a world's render pipeline,
// made from a WorldRenderSection entry of the pipeline file. It carries its
// name (scenes bind it by name hash), its enable flags (bit 0 update, bit 1
// render), its sorting plug-in, its reflection mode, its render states and
// its lighting choices, and owns a command thread of its own through which
// the game thread's changes reach it. The kinds (mesh, sky, shadow,
// particle, glow, copy and after-effect passes) derive from it; this base
// draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {
class CMaterial;
class CRenderDevice;
class CThreadManager;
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

  CWorldRenderSection();
  ~CWorldRenderSection() override;
  unsigned GetClassId() const override = 0;

  // Keeps the device, thread manager and world, and makes and registers the
  // section's command thread. False when the thread cannot be made.
  virtual bool Initialize(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world);
  // Render side: ends the command thread (the manager removes it after
  // this synchronisation) and forgets it.
  void EndThread();

  void SetName(const char* name);
  const ORV::TString<char>& GetName() const { return m_sName; }
  uint64_t GetNameHash() const { return m_uNameHash; }
  uint32_t GetFlags() const { return m_uFlags; }
  void SetFlags(uint32_t flags) { m_uFlags = flags; }

  // The plug-in holds the sorter; the section holds one reference on it.
  void SetPlugIn(CWRSPlugInInterface* plugIn);
  CWRSPlugInInterface* GetPlugIn() const { return m_pPlugIn; }
  void SetReflection(int32_t mode) { m_iReflection = mode; }
  int32_t GetReflection() const { return m_iReflection; }
  // One reference held.
  void SetLowResMaterial(ORV::CMaterial* material);
  ORV::CMaterial* GetLowResMaterial() const { return m_pLowResMaterial; }
  void SetLowQualityModels(bool on) { m_bLowQualityModels = on; }
  bool GetLowQualityModels() const { return m_bLowQualityModels; }
  // An empty name switches the automatic light off.
  void SetDefaultDirLight(const char* name, bool autoSet);
  const ORV::TString<char>& GetDefaultDirLight() const { return m_sDefaultDirLight; }
  bool GetAutoSetDirLight() const { return m_bAutoSetDirLight; }
  bool IsLightLookupPending() const { return m_bLightLookupPending; }
  void SetRenderStates(std::vector<RenderStateSetting> states) { m_oStates = std::move(states); }
  const std::vector<RenderStateSetting>& GetRenderStates() const { return m_oStates; }
  // After-effect kinds switch their effect off when the graphics option is.
  virtual void SetEffectEnabled(bool on) { m_bEffectEnabled = on; }
  bool IsEffectEnabled() const { return m_bEffectEnabled; }

  CRenderLibThread* GetCommandThread() const { return m_pThread; }
  Base3dWorld* GetWorld() const { return m_pWorld; }
  ORV::CRenderDevice* GetRenderDevice() const { return m_pDevice; }

  // The state-stack group of an engine render-state number.
  static uint32_t StateGroup(uint32_t state);

 private:
  ORV::TString<char> m_sName;
  uint64_t m_uNameHash = 0;
  uint32_t m_uFlags = 0;
  CWRSPlugInInterface* m_pPlugIn = nullptr;
  int32_t m_iReflection = REFLECTION_NONE;
  ORV::CMaterial* m_pLowResMaterial = nullptr;
  bool m_bLowQualityModels = false;
  ORV::TString<char> m_sDefaultDirLight;
  bool m_bAutoSetDirLight = false;
  bool m_bLightLookupPending = false;
  bool m_bEffectEnabled = true;
  std::vector<RenderStateSetting> m_oStates;
  CRenderLibThread* m_pThread = nullptr;
  ORV::CRenderDevice* m_pDevice = nullptr;
  ORV::CThreadManager* m_pThreadManager = nullptr;
  Base3dWorld* m_pWorld = nullptr;
};

}  // namespace RenderLib
