/*
 * Drives one scene from queued changes to a finished picture. Changes to the bindings and the
 * update camera are pushed as commands to the scene's own thread, and a persistent command there
 * runs Synchronize, which copies the camera and then lets FoldPasses decide which passes merge.
 * Render reads the results of that step: the render camera, the fold marks and the binding order.
 * It tests visibility, settles buffer parity and resolve masks, then walks the list once, drawing
 * each active binding. The binding list is shared by all these steps, and positions in it serve as
 * keys for visibility slots and enable flags, so its order matters.
 */
#include "gamelib/renderlib/CWorldScene.h"

#include <string>
#include <utility>

#include "engine/render/FrameWorkStats.h"
#include "engine/render/PictureOnDisplay.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/Objects3dManager.h"
#include "gamelib/renderlib/AfterEffectRenderSection.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/NoFlagRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace RenderLib {

namespace {

// Takes the new reference before dropping the old one, so putting the same object back in its slot
// cannot destroy it in between. Null is accepted on either side, which makes a null value the way
// to release a slot.
template <class T>
void SceneSwapRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

constexpr uint32_t kSceneZWriteEnable = 2;

// The two requests that Render and the parity count treat as ping-pong colours. At the end of
// Render, 2 stands for texture 1 and 3 for texture 17.
bool SceneIsColourPair(int32_t number) { return number == 2 || number == 3; }

}  // namespace

// ---------------------------------------------------------------- bindings

CWorldScene::SectionBinding& CWorldScene::SectionBinding::operator=(const SectionBinding& other) {
  // Without this return, assigning a binding to itself would reset its flags to 0xFF. The three
  // fold fields are not copied; the next FoldPasses sets them afresh.
  if (this == &other) return *this;
  SceneSwapRef(section, other.section);
  SceneSwapRef(preFunction, other.preFunction);
  SceneSwapRef(postFunction, other.postFunction);
  visibilityCheck = other.visibilityCheck;
  targets = other.targets;
  resolveMask = other.resolveMask;
  flags = 0xFF;
  testFlags = other.testFlags;
  sectionFlags = other.sectionFlags;
  return *this;
}

CWorldScene::SectionBinding::~SectionBinding() {
  SceneSwapRef<CWorldRenderSection>(section, nullptr);
  SceneSwapRef<IRenderFunction>(postFunction, nullptr);
  SceneSwapRef<IRenderFunction>(preFunction, nullptr);
}

// Bit 2 of the flags governs drawing, while Update looks at bit 1. A folded binding counts as
// inactive here, so parity, resolve masks and the display choice all leave it out.
bool CWorldScene::SectionBinding::IsActive() const {
  return section && !folded && (flags & 2u) && section->IsRenderEnabled();
}

// ---------------------------------------------------------------- commands

class CWorldScene::AddWRSectionsCmd : public CThreadCommand {
 public:
  // Copies the whole list, so the sections and functions stay referenced while the command waits
  // and the caller may drop its own list at once. The flag arrays are emptied because Execute
  // sizes them from the object counts at that later moment.
  AddWRSectionsCmd(CWorldScene* scene, const std::vector<SectionBinding>& bindings)
      : m_pScene(scene), m_oBindings(bindings) {
    m_pScene->AddRef();
    for (SectionBinding& b : m_oBindings) {
      b.testFlags.clear();
      b.sectionFlags.clear();
    }
  }
  ~AddWRSectionsCmd() override { m_pScene->Release(); }
  void Execute() override {
    for (const SectionBinding& b : m_oBindings) {
      m_pScene->m_oBindings.push_back(b);
      SectionBinding& added = m_pScene->m_oBindings.back();
      // Zero is the value TestVisibility writes for an object outside the frustum, so new objects
      // start as not visible until a test has run.
      if (added.section && added.visibilityCheck != VISIBILITY_SKIP) {
        added.testFlags.assign(added.section->GetObjects().GetSize(), 0);
        added.sectionFlags.assign(added.section->GetObjects().GetSize(), 0);
      }
    }
    // The new bindings have no test slots yet; the dirty mark makes the next TestVisibility queue
    // the set-up that creates them.
    m_pScene->m_bVisibilityDirty = true;
  }

 private:
  CWorldScene* m_pScene;
  std::vector<SectionBinding> m_oBindings;
};

class CWorldScene::SetCameraCmd : public CThreadCommand {
 public:
  // The command keeps its own references to scene and camera until it is destroyed, and Execute
  // takes a further one for the scene's slot. A null camera is allowed and clears the update
  // camera.
  SetCameraCmd(CWorldScene* scene, ORV::CCamera* camera) : m_pScene(scene), m_pCamera(camera) {
    m_pScene->AddRef();
    if (m_pCamera) m_pCamera->AddRef();
  }
  ~SetCameraCmd() override {
    if (m_pCamera) m_pCamera->Release();
    m_pScene->Release();
  }
  void Execute() override { SceneSwapRef(m_pScene->m_pCamera, m_pCamera); }

 private:
  CWorldScene* m_pScene;
  ORV::CCamera* m_pCamera;
};

class CWorldScene::SetWRSEnabledCmd : public CThreadCommand {
 public:
  SetWRSEnabledCmd(CWorldScene* scene, unsigned index, uint32_t flags) : m_pScene(scene), m_uIndex(index), m_uFlags(flags) {
    m_pScene->AddRef();
  }
  ~SetWRSEnabledCmd() override { m_pScene->Release(); }
  // The index is checked against the list as it stands when the command runs, not when it was
  // queued.
  void Execute() override { m_pScene->SetBindingFlags(m_uIndex, m_uFlags); }

 private:
  CWorldScene* m_pScene;
  unsigned m_uIndex;
  uint32_t m_uFlags;
};

class CWorldScene::InitObjectVisibilityTestCmd : public CThreadCommand {
 public:
  explicit InitObjectVisibilityTestCmd(CWorldScene* scene) : m_pScene(scene) { m_pScene->AddRef(); }
  ~InitObjectVisibilityTestCmd() override { m_pScene->Release(); }
  void Execute() override { m_pScene->ExecuteVisibilitySetup(); }

 private:
  CWorldScene* m_pScene;
};

class CWorldScene::SynchronizeCmd : public CThreadCommand {
 public:
  // The reference keeps the scene until its thread is gone: the thread may
  // run this once more in the synchronisation that ends it.
  explicit SynchronizeCmd(CWorldScene* scene) : m_pScene(scene) { m_pScene->AddRef(); }
  ~SynchronizeCmd() override { m_pScene->Release(); }
  // Synchronize is virtual, so a derived scene gets its own override called from here.
  void Execute() override { m_pScene->Synchronize(); }

 private:
  CWorldScene* m_pScene;
};

// ---------------------------------------------------------------- scene

CWorldScene::CWorldScene() = default;

// The queued SynchronizeCmd holds a reference to the scene, so releasing the last outside
// reference does not lead here while that command lives: EndThread has to come first. Calling it
// again below does nothing once the thread pointer is null.
CWorldScene::~CWorldScene() {
  ReleaseTests();
  m_oBindings.clear();
  SetFunctions(nullptr, nullptr);
  SceneSwapRef<ORV::CCamera>(m_pCamera, nullptr);
  SceneSwapRef<ORV::CCamera>(m_pRenderCamera, nullptr);
  EndThread();
}

// The device, manager, targets and world are kept as plain pointers without references, so they
// must outlive their use by the scene. A second call replaces these pointers but keeps an existing
// thread and render camera. With a null manager no thread is made, and Synchronize then returns at
// once.
bool CWorldScene::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                       Base3dWorld* world) {
  m_pDevice = device;
  m_pThreadManager = manager;
  m_pTargets = targets;
  m_pWorld = world;
  if (!m_pThread && manager) {
    m_pThread = CreateRenderLibThread(manager);
    if (!m_pThread) return false;
    manager->Add(m_pThread);
    PushNewCommand<SynchronizeCmd>(m_pThread, CRenderLibThread::MODE_PERSISTENT, this);
  }
  if (!m_pRenderCamera)
    m_pRenderCamera = static_cast<ORV::CCamera*>(ORV::CObjects3dManager::Create(ORV::ClassId::CCamera));
  return m_pRenderCamera != nullptr;
}

// Clearing the pointer also turns Synchronize into a no-op, which matters if the persistent
// command runs once more while the thread is ending.
void CWorldScene::EndThread() {
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

bool CWorldScene::AddWRSections(const std::vector<SectionBinding>& bindings) {
  return PushNewCommand<AddWRSectionsCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, bindings);
}

bool CWorldScene::SetCamera(ORV::CCamera* camera) {
  return PushNewCommand<SetCameraCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, camera);
}

bool CWorldScene::SetWRSEnabled(unsigned index, uint32_t flags) {
  return PushNewCommand<SetWRSEnabledCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, index, flags);
}

void CWorldScene::SetBindingFlags(unsigned index, uint32_t flags) {
  if (index < m_oBindings.size()) m_oBindings[index].flags = flags;
}

// Null is stored as an empty name, and the hash is taken from the stored copy, so name and hash
// stay in step.
void CWorldScene::SetName(const char* name) {
  m_sName = name ? name : "";
  m_uNameHash = ORV::Hash64(m_sName.c_str());
}

void CWorldScene::SetOptions(bool skipBeginScene, bool skipCameraUpdate, bool autoResolve) {
  m_bSkipBeginScene = skipBeginScene;
  m_bSkipCameraUpdate = skipCameraUpdate;
  m_bAutoResolve = autoResolve;
}

void CWorldScene::SetFunctions(IRenderFunction* pre, IRenderFunction* post) {
  SceneSwapRef(m_pPre, pre);
  SceneSwapRef(m_pPost, post);
}

// ---------------------------------------------------------------- visibility

void CWorldScene::ReleaseTests() {
  for (VisibilityTestEntry& e : m_oTests)
    if (e.object) e.object->Release();
  m_oTests.clear();
}

// Collects the distinct objects to test and, for each, the flags its answer must reach. Two
// bindings that draw parts under the same root share one entry with several slots, so that root is
// tested once a frame. With no bindings the dirty mark stays set, and a later test queues the
// set-up again.
void CWorldScene::ExecuteVisibilitySetup() {
  // Cleared first so that a scene marked dirty again later can queue another set-up.
  m_bSetupQueued = false;
  // Rebuilt whole: every slot names a flag array as it is now.
  ReleaseTests();
  for (size_t b = 0; b < m_oBindings.size(); ++b) {
    SectionBinding& binding = m_oBindings[b];
    if (!binding.section) continue;
    if (binding.visibilityCheck == VISIBILITY_SKIP) {
      m_bVisibilityDirty = false;
      continue;
    }
    if (binding.visibilityCheck != VISIBILITY_ROOT_OBJECT && binding.visibilityCheck != VISIBILITY_EACH_OBJECT)
      continue;
    const ORV::CObjects3dManager& objects = binding.section->GetObjects();
    // Sized by the object count so that flag i belongs to the object at index i; the slots built
    // below rely on that match.
    binding.testFlags.assign(objects.GetSize(), 0);
    binding.sectionFlags.assign(objects.GetSize(), 0);
    for (unsigned i = 0; i < objects.GetSize(); ++i) {
      ORV::CObject3d* tested = objects.GetAt(i);
      if (binding.visibilityCheck == VISIBILITY_ROOT_OBJECT)
        while (tested->GetParent()) tested = tested->GetParent();
      // Packs the binding into the upper half and the object index into the lower, which needs a
      // 64-bit size_t. Binding 2 with object 5 gives 2 * 4294967296 + 5 = 8589934597, which
      // TestVisibility splits back into 2 and 5.
      const size_t slot = (b << 32) | i;
      VisibilityTestEntry* entry = nullptr;
      for (VisibilityTestEntry& e : m_oTests)
        if (e.object == tested) entry = &e;
      if (!entry) {
        tested->AddRef();
        // Growing the vector may move its entries, so the pointer is taken again after the push
        // and not kept for the next object.
        m_oTests.push_back(VisibilityTestEntry{tested, {}});
        entry = &m_oTests.back();
      }
      entry->flagSlots.push_back(slot);
    }
    m_bVisibilityDirty = false;
  }
}

// While the set-up is outstanding no test is made and the flags keep their earlier values. The
// queued mark stops every frame from pushing another command; if the push fails it stays false and
// the next frame tries again.
void CWorldScene::TestVisibility(const ORV::CCamera* camera) {
  if (m_bVisibilityDirty) {
    if (!m_bSetupQueued)
      m_bSetupQueued = PushNewCommand<InitObjectVisibilityTestCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this);
    return;
  }
  if (!camera) return;
  ORV::CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  for (VisibilityTestEntry& e : m_oTests) {
    const uint32_t visible = e.object->IsVisibleNormalized(frustum) ? 1u : 0u;
    for (size_t slot : e.flagSlots) {
      const size_t b = slot >> 32, i = slot & 0xFFFFFFFFu;
      // A slot that no longer falls inside the current list or flag array is ignored, not written
      // out of range.
      if (b < m_oBindings.size() && i < m_oBindings[b].testFlags.size()) m_oBindings[b].testFlags[i] = visible;
    }
  }
}

// Refreshes the section's copy from the latest test on each call, so a test made this frame is
// seen by this frame's drawing. The returned pointer refers to the binding's own array and lasts
// only as long as that binding stays in place.
const std::vector<uint32_t>* CWorldScene::SectionVisibility(SectionBinding& binding) {
  if (binding.visibilityCheck == VISIBILITY_SKIP) return nullptr;
  binding.sectionFlags = binding.testFlags;
  return &binding.sectionFlags;
}

// ---------------------------------------------------------------- frame

int32_t CWorldScene::Update(float& time, float& elapsed) {
  // Scene bit 1 allows updating and bit 2 allows rendering. The flags start at 0, so a scene does
  // neither until SetFlags is called.
  if (!(m_uFlags & 1u)) return 1;
  // Folding is not checked here: a section whose pass is drawn by another binding still gets its
  // update.
  for (SectionBinding& b : m_oBindings)
    if (b.section && (b.flags & 1u) && b.section->IsUpdateEnabled()) b.section->Update(m_pCamera, time, elapsed);
  return 1;
}

void CWorldScene::Synchronize() {
  if (!m_pThread) return;
  // Render works from this copy alone, so a new or moved update camera shows up in the picture
  // only after the next synchronisation.
  if (m_pCamera && m_pRenderCamera) m_pCamera->Copy(*m_pRenderCamera, nullptr);
  for (SectionBinding& b : m_oBindings) {
    if (!b.section) continue;
    b.sectionFlags = b.testFlags;
    b.section->Synchronize();
  }
  FoldPasses();
}

// Looks first for a fog that the following pass can take, then for a bloom that the preceding pass
// can take. With fog, motion blur and bloom all working in place on colour 2 with the same input
// depth, and both sides agreeing, the fog and then the bloom are marked folded, and the motion
// blur draws all three.
void CWorldScene::FoldPasses() {
  // The old marks must go first, because IsActive rejects a folded binding and last time's folds
  // would hide passes from both walks.
  for (SectionBinding& b : m_oBindings) {
    b.folded = false;
    b.foldedIn = nullptr;
    b.foldedAfter = nullptr;
  }
  SectionBinding* fog = nullptr;
  for (SectionBinding& b : m_oBindings) {
    if (!b.IsActive()) continue;
    auto* host = dynamic_cast<FogFoldingSection*>(b.section);
    // The fog reads and writes the picture the next pass then reads, with
    // the same depth: that pass can take the fog's picture as it was before.
    if (fog && host && host->CanApplyFog() && b.targets.inputColour == fog->targets.outputColour &&
        b.targets.outputColour == fog->targets.outputColour && b.targets.inputDepth == fog->targets.inputDepth) {
      fog->folded = true;
      b.foldedIn = fog->section;
    }
    // Only an in-place fog is remembered, and only as far as the next active binding; a pass in
    // between ends the chance to fold.
    fog = dynamic_cast<FogRenderSection*>(b.section) && b.targets.inputColour == b.targets.outputColour ? &b : nullptr;
  }
  // A bloom asking for its glow alone adds that glow to the picture it
  // reads: the in-place pass right before it over the same picture can add
  // it, the glow made from what that pass reads.
  SectionBinding* previous = nullptr;
  for (SectionBinding& b : m_oBindings) {
    if (!b.IsActive()) continue;
    auto* bloom = dynamic_cast<BloomRenderSection*>(b.section);
    auto* host = previous ? dynamic_cast<BloomFoldingSection*>(previous->section) : nullptr;
    if (bloom && host && bloom->CanFold() && host->CanApplyGlow() &&
        previous->targets.inputColour == previous->targets.outputColour &&
        b.targets.inputColour == previous->targets.outputColour &&
        b.targets.outputColour == previous->targets.outputColour) {
      b.folded = true;
      previous->foldedAfter = b.section;
      // A host takes one bloom at most, and the folded bloom cannot be a host itself, so the
      // search starts afresh with the next binding.
      previous = nullptr;
      continue;
    }
    previous = &b;
  }
}

// Folded passes do not count, so the fold marks must be settled before Render asks. Fog and motion
// blur on colour 2 give 2 % 2 = 0 when drawn apart, but 1 % 2 = 1 once the fog is folded.
uint32_t CWorldScene::ComputePingPongParity() const {
  uint32_t count = 0;
  for (const SectionBinding& b : m_oBindings)
    if (b.IsActive() && b.targets.outputColour == b.targets.inputColour && SceneIsColourPair(b.targets.outputColour))
      ++count;
  return count % 2;
}

// Groups neighbouring active bindings that write the same targets without reading them, and
// resolves once at the end of a group whose result is read later. Say bindings 0 and 1 write
// colour 2 and depth 2 with inputs of 1, and binding 2 reads colour 2 and writes colour 3. Binding
// 2 ends the group, its read puts mask 31 on binding 1, and binding 2 gets 31 as the end of the
// last group.
void CWorldScene::ComputeResolveMasks() {
  const size_t n = m_oBindings.size();
  int32_t previousColour = 1, previousDepth = 1;
  size_t lastGroupEnd = n;  // the last member of the last group started
  size_t i = 0;
  while (i < n) {
    SectionBinding& b = m_oBindings[i];
    b.resolveMask = 0;
    if (!b.IsActive()) {
      ++i;
      continue;
    }
    int32_t colour = b.targets.outputColour, depth = b.targets.outputDepth;
    // A request of 1 for both outputs names no target of its own here: the binding carries on with
    // the previous group's targets, or is left without a mask when no group came before.
    if (colour == 1 && depth == 1) {
      if (previousColour == 1 && previousDepth == 1) {
        ++i;
        continue;
      }
      colour = previousColour;
      depth = previousDepth;
    }
    size_t last = i;
    size_t next = i + 1;
    for (; next < n; ++next) {
      SectionBinding& x = m_oBindings[next];
      // The outer loop jumps straight to the binding that ended the group, so the members in
      // between have their old masks cleared here.
      x.resolveMask = 0;
      if (!x.IsActive()) continue;
      const bool colourOk =
          colour == 1 || (x.targets.outputColour == colour && x.targets.inputColour != colour);
      const bool depthOk = depth == 1 || (x.targets.outputDepth == depth && x.targets.inputDepth != depth);
      if (!colourOk || !depthOk) break;
      // A group that began without a depth output takes the first one a member names, and later
      // members must then match it.
      if (depth == 1) depth = x.targets.outputDepth;
      last = next;
    }
    if (next < n) {
      // The search starts with the binding that broke the group, since that one often reads what
      // the group wrote.
      for (size_t k = next; k < n; ++k) {
        const SectionBinding& r = m_oBindings[k];
        if (r.IsActive() && (r.targets.inputColour == colour || r.targets.inputDepth == depth)) {
          m_oBindings[last].resolveMask = kResolveAll;
          break;
        }
      }
    }
    lastGroupEnd = last;
    previousColour = colour;
    previousDepth = depth;
    i = next;
  }
  // The last group resolves whether or not a binding reads it. The index still equals n when no
  // group was started, and then nothing is marked.
  if (lastGroupEnd < n) m_oBindings[lastGroupEnd].resolveMask = kResolveAll;
}

// Returning the binding count for none lets Render compare indices without a special case, as no
// index reaches it.
size_t CWorldScene::PictureOnDisplayFrom(ORV::CRenderDevice* device) const {
  const size_t none = m_oBindings.size();
  if (!m_pTargets || !m_pTargets->GetPictureOnDisplay() || device->GetFrontDisplayBuffersNumber() == 0) return none;
  ORV::ITexture* display = device->GetDisplayBuffer(0);
  ORV::ITexture* picture = m_pTargets->GetTexture(1);
  if (!display || !picture || display->GetWidth(0) != picture->GetWidth(0) ||
      display->GetHeight(0) != picture->GetHeight(0))
    return none;
  // The last in-place pass over the scene colour writes the finished
  // picture; nothing after it may read that picture back.
  size_t last = none;
  bool readAfter = false;
  for (size_t i = 0; i < m_oBindings.size(); ++i) {
    const SectionBinding& b = m_oBindings[i];
    if (!b.IsActive()) continue;
    if (b.targets.outputColour == 2 && b.targets.inputColour == 2) {
      last = i;
      // An earlier read concerned a picture this pass has now replaced, so only reads after the
      // latest in-place pass count. In-place, read, in-place gives index 2; in-place, read gives
      // none.
      readAfter = false;
    } else if (b.targets.inputColour == 2) {
      readAfter = true;
    }
  }
  return readAfter ? none : last;
}

int32_t CWorldScene::Render(ORV::CRenderDevice* device, float& time, float& elapsed) {
  if (!(m_uFlags & 2u) || !device) return 1;
  ORV::CFrameWorkStats& workStats = ORV::CFrameWorkStats::Instance();
  const bool measured = workStats.IsEnabled();
  if (measured) workStats.EnterSection(device->GetNativeDevice(), m_sName.c_str());
  ORV::CCamera* camera = m_pRenderCamera;
  // The test fills the flags the sections read below. The parity follows, ahead of GetTargets, so
  // the buffer choice is made before the first request is turned into textures.
  TestVisibility(camera);
  if (m_pTargets) m_pTargets->SetCurrentBuffer(ComputePingPongParity());
  // With automatic resolving off, the masks that came with the bindings are used unchanged.
  if (m_bAutoResolve) ComputeResolveMasks();
  if (!m_bSkipBeginScene) device->BeginScene(m_sName.c_str());
  if (!m_bSkipCameraUpdate && camera) camera->BeginCameraUpdate(device);
  if (m_pPre) m_pPre->Execute(device, camera, time, elapsed);

  SectionTargetSet bound;
  ORV::CRenderDeviceTargetContext targetContext;
  ORV::ITexture* lastWritten = nullptr;
  // The passes from here on that would write texture 1 write the display
  // buffer instead.
  const size_t onDisplayFrom = PictureOnDisplayFrom(device);
  ORV::ITexture* const finalPicture = onDisplayFrom < m_oBindings.size() ? m_pTargets->GetTexture(1) : nullptr;
  bool drewOnDisplay = false;
  for (size_t index = 0; index < m_oBindings.size(); ++index) {
    SectionBinding& binding = m_oBindings[index];
    if (!binding.IsActive()) {
      // A folded pass's functions still run where the pass would have.
      if (binding.folded && binding.preFunction) binding.preFunction->Execute(device, camera, time, elapsed);
      if (binding.folded && binding.postFunction) binding.postFunction->Execute(device, camera, time, elapsed);
      continue;
    }
    CWorldRenderSection* section = binding.section;
    // A pass that would leave its targets as they are is passed over with
    // its target switch (its functions have nothing else to run around).
    if (!binding.preFunction && !binding.postFunction && section->LeavesTargetsAsTheyAre(SectionVisibility(binding)))
      continue;
    if (measured)
      workStats.EnterSection(device->GetNativeDevice(),
                             (std::string(m_sName.c_str()) + "/" + section->GetName().c_str()).c_str());
    SectionTargetSet set;
    if (m_pTargets) m_pTargets->GetTargets(binding.targets, set);
    // Compares the actual texture, not the request number, because a pass over the colour pair may
    // be writing the other buffer. The set owns a reference for each slot, hence the AddRef and
    // Release around the swap.
    if (finalPicture && index >= onDisplayFrom && set.colour[0] == finalPicture) {
      ORV::ITexture* display = device->GetDisplayBuffer(0);
      display->AddRef();
      set.colour[0]->Release();
      set.colour[0] = display;
      drewOnDisplay = true;
    }
    if (set.colour[1] && section->HasRenderState(kSceneZWriteEnable, 0)) {
      set.colour[1]->Release();
      set.colour[1] = nullptr;
      // The count reaches up to the highest slot still filled. Slots 0 and 1 become a count of 1,
      // while slots 0, 1 and 2 become 3 with an empty slot in the middle.
      set.colourCount = set.colour[3] ? 4 : set.colour[2] ? 3 : set.colour[0] ? 1 : 0;
    }
    section->SetTargets(set);
    const bool anyTarget = set.colour[0] || set.colour[1] || set.colour[2] || set.colour[3] || set.depth;
    if (anyTarget && m_pTargets) {
      if (!targetContext.IsContextOpen()) targetContext.OpenContext(device);
      // Compares with what was bound last, so neighbouring passes with equal targets share one
      // bind. lastWritten can stay as it is in that case, since the colour texture is the same.
      bool same = set.depth == bound.depth;
      for (int k = 0; k < 4; ++k) same = same && set.colour[k] == bound.colour[k];
      if (!same) {
        bound = set;
        m_pTargets->BindTargets(set, targetContext);
        if (SceneIsColourPair(binding.targets.outputColour)) lastWritten = set.colour[0];
      }
    }
    ORV::CRenderDeviceStateContext& states = section->GetStateContext();
    states.OpenContext(device);
    section->ApplyRenderStates();
    if (!m_bSkipCameraUpdate && camera) device->SetViewport(camera->GetViewport());
    const bool autoLight = LightSection(device, section);
    if (binding.preFunction) binding.preFunction->Execute(device, camera, time, elapsed);
    // The folded section is lent to the host for this one Render call and taken back afterwards.
    // The binding holds no reference to it, so the host must not be left with the pointer.
    auto* host = binding.foldedIn ? dynamic_cast<FogFoldingSection*>(section) : nullptr;
    if (host) host->SetFoldedFog(dynamic_cast<FogRenderSection*>(binding.foldedIn));
    auto* glowHost = binding.foldedAfter ? dynamic_cast<BloomFoldingSection*>(section) : nullptr;
    if (glowHost) glowHost->SetFoldedBloom(dynamic_cast<BloomRenderSection*>(binding.foldedAfter));
    section->Render(device, camera, SectionVisibility(binding), time, elapsed);
    if (host) host->SetFoldedFog(nullptr);
    if (glowHost) glowHost->SetFoldedBloom(nullptr);
    if (binding.postFunction) binding.postFunction->Execute(device, camera, time, elapsed);
    if (autoLight) device->SetLightsNum(0);
    states.CloseContext();
    // Runs after the section and its functions have drawn, so their output is included. A mask of
    // 31 is passed as 0x1001F.
    if (binding.resolveMask) device->Resolve(binding.resolveMask + 0x10000u);
    if (measured) workStats.LeaveSection(device->GetNativeDevice());
  }

  if (targetContext.IsContextOpen()) {
    const SectionBinding* taken = nullptr;
    if (!m_oBindings.empty()) {
      taken = &m_oBindings.back();
      // A closing NoFlagRenderSection does not decide where the picture ends up; the binding
      // before it does, if there is one.
      if (taken->section && taken->section->GetClassId() == ClassId::NoFlagRenderSection)
        taken = m_oBindings.size() > 1 ? &m_oBindings[m_oBindings.size() - 2] : nullptr;
    }
    if (drewOnDisplay) {
      ORV::NotePictureOnDisplay(device, finalPicture);
    } else if (taken && lastWritten && SceneIsColourPair(taken->targets.outputColour) && m_pTargets) {
      ORV::ITexture* finalTarget = m_pTargets->GetTexture(taken->targets.outputColour == 2 ? 1 : 17);
      // Copying is needed only when the passes left the picture in the other buffer of the pair.
      // If colour 2 was last written to texture 1 itself, nothing is drawn here.
      if (finalTarget && finalTarget != lastWritten) {
        SectionTargetSet alone;
        {
          // The texture is put into borrowed without an AddRef, so the slot is set back to null
          // before borrowed is destroyed; alone is filled by copy assignment in between.
          SectionTargetSet borrowed;
          borrowed.colour[0] = finalTarget;
          alone = borrowed;
          borrowed.colour[0] = nullptr;
        }
        alone.colourCount = 1;
        m_pTargets->BindTargets(alone, targetContext);
        if (!m_bSkipCameraUpdate && camera) device->SetViewport(camera->GetViewport());
        ORV::CRenderDeviceStateContext copyStates(device);
        // Blending must be off so that the quad replaces the target's contents; the white colour
        // leaves the source values unchanged.
        copyStates.SetRenderState(ORV::RS_ALPHABLENDENABLE, nullptr, 0);
        DrawScreenQuad(device, lastWritten, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                       ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR);
        copyStates.CloseContext();
        device->Resolve(0x10002u);
      }
    }
    targetContext.CloseContext();
  }
  // The scene's target context is already closed at this point, but the camera update and the
  // device scene are still open for the function.
  if (m_pPost) m_pPost->Execute(device, camera, time, elapsed);
  if (!m_bSkipCameraUpdate && camera) camera->EndCameraUpdate();
  if (!m_bSkipBeginScene) device->EndScene();
  if (measured) workStats.LeaveSection(device->GetNativeDevice());
  return 1;
}

// The result is true even when the default light is not an IRenderLight. The device's lights are
// then left alone here, and the caller still sets their number to 0 after the section has drawn.
bool CWorldScene::LightSection(ORV::CRenderDevice* device, CWorldRenderSection* section) {
  if (!section->GetDefaultLight() || !section->GetAutoSetDirLight()) return false;
  if (auto* light = dynamic_cast<ORV::IRenderLight*>(section->GetDefaultLight())) {
    device->SetLightsNum(1);
    device->SetLight(0, light);
  }
  return true;
}

unsigned CDefaultWorldScene::GetClassId() const { return DefaultSceneClassId(); }

}  // namespace RenderLib
