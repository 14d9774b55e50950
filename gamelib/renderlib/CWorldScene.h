// RenderLib::CWorldScene: a named view of a render-library world. A scene
// renders an ordered list of section bindings (section, visibility test,
// functions around it, the targets it reads and writes) with its own render
// camera, a copy of the update camera taken at every synchronisation. Each
// frame it tests its objects against the render camera's frustum (one test
// per object, the answer landing in every binding that draws it), binds
// each active binding's targets (only when they change), applies the
// section's states and light, lets the section draw, resolves what later
// bindings read, and finally copies an image left in the second scene
// colour pair to the first (where the targets allow it, the last pass over
// the scene colour draws straight onto the display buffer instead, noted
// for the frame's composer). A fog pass with a motion blur or a depth of
// field as the next active pass over the same picture is folded into that
// pass (one full-screen pass instead of two), and so is a bloom asking for
// its glow alone right after a motion blur, a depth of field or a fog.
// Bindings and camera reach the scene through its own command thread, so
// the game thread may set them while the render thread draws. Scene kinds
// derive from it and are made by the world through TRegistry<CWorldScene> by
// the Hash32 of their name ("Default", "EnvMap", "Reflection").
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/scene/Object3dId.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {
class CCamera;
class CObject3d;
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
  static constexpr uint32_t kResolveAll = 31;

  // One section binding; copies hold their own references. A copy takes
  // the fields up to the resolve mask and both flag arrays and starts
  // enabled (0xFF).
  struct SectionBinding {
    CWorldRenderSection* section = nullptr;
    int32_t visibilityCheck = 0;
    IRenderFunction* preFunction = nullptr;
    IRenderFunction* postFunction = nullptr;
    RenderTargetRequest targets;
    uint32_t resolveMask = 0;
    uint32_t flags = 0xFF;
    std::vector<uint32_t> testFlags;     // written by the visibility test
    std::vector<uint32_t> sectionFlags;  // the copy the section reads
    // Set at every synchronisation: another binding draws this one's pass
    // with its own (the binding runs its functions only), and the earlier
    // and the later binding whose passes this one draws too (not held).
    bool folded = false;
    CWorldRenderSection* foldedIn = nullptr;
    CWorldRenderSection* foldedAfter = nullptr;

    SectionBinding() = default;
    SectionBinding(const SectionBinding& other) { *this = other; }
    SectionBinding& operator=(const SectionBinding& other);
    ~SectionBinding();
    bool IsActive() const;
  };

  struct VisibilityTestEntry {
    ORV::CObject3d* object;          // one reference
    std::vector<size_t> flagSlots;   // (binding << 32 | index) of the test-side flags it writes
  };

  CWorldScene();
  ~CWorldScene() override;
  unsigned GetClassId() const override = 0;

  // Keeps the device, managers and world, makes the command thread (with
  // the persistent synchronisation command) and the render camera. False
  // when either cannot be made.
  virtual bool Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                    Base3dWorld* world);
  // Queued: the bindings are appended, the camera (one reference, may be
  // null) replaces the update camera, at the next synchronisation.
  bool AddWRSections(const std::vector<SectionBinding>& bindings);
  bool SetCamera(ORV::CCamera* camera);
  bool SetWRSEnabled(unsigned index, uint32_t flags);
  // Render side: the enable flags of binding index (enable-all command).
  void SetBindingFlags(unsigned index, uint32_t flags);
  // Render side: ends the command thread and forgets it.
  void EndThread();
  // Render side: the object visibility must be set up again (new objects).
  void SetVisibilityDirty() { m_bVisibilityDirty = true; }
  bool IsVisibilityDirty() const { return m_bVisibilityDirty; }

  virtual int32_t Update(float& time, float& elapsed);
  virtual int32_t Render(ORV::CRenderDevice* device, float& time, float& elapsed);
  virtual void Synchronize();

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
  ORV::CCamera* GetRenderCamera() const { return m_pRenderCamera; }
  CRenderLibThread* GetCommandThread() const { return m_pThread; }
  Base3dWorld* GetWorld() const { return m_pWorld; }
  RenderTargetInterface* GetTargets() const { return m_pTargets; }
  unsigned GetVisibilityTestCount() const { return static_cast<unsigned>(m_oTests.size()); }

  // The ping-pong parity: in-place passes on scene colour 2 or 3, mod 2.
  uint32_t ComputePingPongParity() const;
  // Sets every binding's resolve mask by the automatic walk.
  void ComputeResolveMasks();
  // Marks the passes folded into the next active one (fog into motion
  // blur) or into the one before (bloom into motion blur, depth of field
  // or fog), after the sections have synchronised.
  void FoldPasses();
  // The first binding whose writes to texture 1 go to the device's display
  // buffer instead: the last active in-place pass over the scene colour,
  // where the targets allow the picture on the display, the display buffer
  // has texture 1's size and no later pass reads the scene colour. The
  // binding count for none.
  size_t PictureOnDisplayFrom(ORV::CRenderDevice* device) const;

 protected:
  // The visibility test against a camera (the render camera, or a cube
  // face's); queues the set-up while it is dirty.
  void TestVisibility(const ORV::CCamera* camera);
  // The section-side flags of a binding as the section reads them (null
  // for SkipVisibility).
  const std::vector<uint32_t>* SectionVisibility(SectionBinding& binding);
  std::vector<SectionBinding>& Bindings() { return m_oBindings; }
  // A section that lights itself gets its default light as the device's
  // only light; true when it did (the caller switches lights off after).
  static bool LightSection(ORV::CRenderDevice* device, CWorldRenderSection* section);
  ORV::CRenderDevice* GetDevice() const { return m_pDevice; }

 private:
  class AddWRSectionsCmd;
  class SetCameraCmd;
  class SetWRSEnabledCmd;
  class InitObjectVisibilityTestCmd;
  class SynchronizeCmd;

  void ExecuteVisibilitySetup();
  void ReleaseTests();

  ORV::TString<char> m_sName;
  uint64_t m_uNameHash = 0;
  ORV::CCamera* m_pCamera = nullptr;
  ORV::CCamera* m_pRenderCamera = nullptr;
  uint32_t m_uFlags = 0;
  std::vector<SectionBinding> m_oBindings;
  bool m_bVisibilityDirty = true;
  bool m_bSetupQueued = false;
  std::vector<VisibilityTestEntry> m_oTests;
  CRenderLibThread* m_pThread = nullptr;
  ORV::CThreadManager* m_pThreadManager = nullptr;
  RenderTargetInterface* m_pTargets = nullptr;
  Base3dWorld* m_pWorld = nullptr;
  ORV::CRenderDevice* m_pDevice = nullptr;
  bool m_bSkipBeginScene = false;
  bool m_bSkipCameraUpdate = false;
  bool m_bAutoResolve = false;
  IRenderFunction* m_pPre = nullptr;
  IRenderFunction* m_pPost = nullptr;
};

// The scene kind "Default": renders its bindings in order with its camera.
class CDefaultWorldScene : public CWorldScene {
 public:
  unsigned GetClassId() const override;
};

}  // namespace RenderLib
