// RenderLib::CWorldScene: a named view of a render-library world. A scene
// renders an ordered list of section bindings (section, visibility test,
// functions around it, the targets it reads and writes) with its camera,
// between an optional function before and after. Bindings and camera reach
// the scene through its own command thread, so the game thread may set
// them while the render thread draws. Scene kinds derive from it and are
// made by the world through TRegistry<CWorldScene> by the Hash32 of their
// name ("Default", "EnvMap", "Reflection").
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/renderlib/RenderTargetInterface.h"
#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {
class CCamera;
class CRenderDevice;
class CThreadManager;
}  // namespace ORV

namespace RenderLib {

class Base3dWorld;
class CRenderLibThread;
class CWorldRenderSection;
class IRenderFunction;

class CWorldScene : public ORV::Object {
 public:
  enum EVisibility : int32_t { VISIBILITY_SKIP = 1, VISIBILITY_ROOT_OBJECT = 2, VISIBILITY_EACH_OBJECT = 3 };

  // One section binding; copies hold their own references.
  struct SectionBinding {
    CWorldRenderSection* section = nullptr;
    int32_t visibilityCheck = 0;
    IRenderFunction* preFunction = nullptr;
    IRenderFunction* postFunction = nullptr;
    RenderTargetRequest targets;
    uint32_t resolveMask = 0;
    uint32_t flags = 255;

    SectionBinding() = default;
    SectionBinding(const SectionBinding& other) { *this = other; }
    SectionBinding& operator=(const SectionBinding& other);
    ~SectionBinding();
  };

  CWorldScene();
  ~CWorldScene() override;
  unsigned GetClassId() const override = 0;

  // Keeps the device, managers and world and makes and registers the
  // scene's command thread; false when it cannot be made.
  virtual bool Initialize(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                          Base3dWorld* world);
  // Queued: the binding list replaces the scene's at the next
  // synchronisation; likewise the camera (one reference, may be null).
  bool AddWRSections(const std::vector<SectionBinding>& bindings);
  bool SetCamera(ORV::CCamera* camera);
  // Render side: bit 0 and 1 of a binding's flags from the enable state.
  void SetWRSEnabled(unsigned index, uint32_t state);
  // Render side: ends the command thread and forgets it.
  void EndThread();

  // The frame's work; 1 on success. The base does nothing.
  virtual int32_t Update(float& time, float& elapsed);
  virtual int32_t Render(ORV::CRenderDevice* device, float& time, float& elapsed);

  void SetName(const char* name);
  const ORV::TString<char>& GetName() const { return m_sName; }
  uint64_t GetNameHash() const { return m_uNameHash; }
  uint32_t GetFlags() const { return m_uFlags; }
  void SetFlags(uint32_t flags) { m_uFlags = flags; }
  void SetOptions(bool skipBeginScene, bool skipCameraUpdate, bool autoResolve);
  bool GetSkipBeginScene() const { return m_bSkipBeginScene; }
  bool GetSkipCameraUpdate() const { return m_bSkipCameraUpdate; }
  bool GetAutoResolve() const { return m_bAutoResolve; }
  // The scene's own functions; one reference each, null for none.
  void SetFunctions(IRenderFunction* pre, IRenderFunction* post);
  IRenderFunction* GetPreFunction() const { return m_pPre; }
  IRenderFunction* GetPostFunction() const { return m_pPost; }

  unsigned GetBindingCount() const { return static_cast<unsigned>(m_oBindings.size()); }
  const SectionBinding& GetBinding(unsigned index) const { return m_oBindings[index]; }
  ORV::CCamera* GetCamera() const { return m_pCamera; }
  CRenderLibThread* GetCommandThread() const { return m_pThread; }
  Base3dWorld* GetWorld() const { return m_pWorld; }
  RenderTargetInterface* GetTargets() const { return m_pTargets; }

 private:
  class SetBindingsCmd;
  class SetCameraCmd;

  ORV::TString<char> m_sName;
  uint64_t m_uNameHash = 0;
  uint32_t m_uFlags = 0;
  bool m_bSkipBeginScene = false;
  bool m_bSkipCameraUpdate = false;
  bool m_bAutoResolve = false;
  IRenderFunction* m_pPre = nullptr;
  IRenderFunction* m_pPost = nullptr;
  std::vector<SectionBinding> m_oBindings;
  ORV::CCamera* m_pCamera = nullptr;
  CRenderLibThread* m_pThread = nullptr;
  ORV::CRenderDevice* m_pDevice = nullptr;
  RenderTargetInterface* m_pTargets = nullptr;
  Base3dWorld* m_pWorld = nullptr;
};

// The scene kind "Default": renders its bindings in order with its camera.
class CDefaultWorldScene : public CWorldScene {
 public:
  unsigned GetClassId() const override;
};

}  // namespace RenderLib
