#include "gamelib/renderlib/CWorldScene.h"

#include <utility>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/Hash.h"

namespace RenderLib {

namespace {

template <class T>
void SceneSwapRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

}  // namespace

CWorldScene::SectionBinding& CWorldScene::SectionBinding::operator=(const SectionBinding& other) {
  if (this == &other) return *this;
  SceneSwapRef(section, other.section);
  SceneSwapRef(preFunction, other.preFunction);
  SceneSwapRef(postFunction, other.postFunction);
  visibilityCheck = other.visibilityCheck;
  targets = other.targets;
  resolveMask = other.resolveMask;
  flags = other.flags;
  return *this;
}

CWorldScene::SectionBinding::~SectionBinding() {
  SceneSwapRef<CWorldRenderSection>(section, nullptr);
  SceneSwapRef<IRenderFunction>(preFunction, nullptr);
  SceneSwapRef<IRenderFunction>(postFunction, nullptr);
}

class CWorldScene::SetBindingsCmd : public CThreadCommand {
 public:
  SetBindingsCmd(CWorldScene* scene, const std::vector<SectionBinding>& bindings)
      : m_pScene(scene), m_oBindings(bindings) {
    m_pScene->AddRef();
  }
  ~SetBindingsCmd() override { m_pScene->Release(); }
  void Execute() override { m_pScene->m_oBindings.swap(m_oBindings); }

 private:
  CWorldScene* m_pScene;
  std::vector<SectionBinding> m_oBindings;
};

class CWorldScene::SetCameraCmd : public CThreadCommand {
 public:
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

CWorldScene::CWorldScene() = default;

CWorldScene::~CWorldScene() {
  m_oBindings.clear();
  SetFunctions(nullptr, nullptr);
  SceneSwapRef<ORV::CCamera>(m_pCamera, nullptr);
  if (m_pThread) m_pThread->Terminate();
}

bool CWorldScene::Initialize(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                             Base3dWorld* world) {
  m_pDevice = device;
  m_pTargets = targets;
  m_pWorld = world;
  if (m_pThread || !manager) return true;
  m_pThread = CreateRenderLibThread(manager);
  if (!m_pThread) return false;
  manager->Add(m_pThread);
  return true;
}

bool CWorldScene::AddWRSections(const std::vector<SectionBinding>& bindings) {
  return PushNewCommand<SetBindingsCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, bindings);
}

bool CWorldScene::SetCamera(ORV::CCamera* camera) {
  return PushNewCommand<SetCameraCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, camera);
}

void CWorldScene::SetWRSEnabled(unsigned index, uint32_t state) {
  if (index >= m_oBindings.size()) return;
  uint32_t& flags = m_oBindings[index].flags;
  flags = (flags & ~3u) | (state & 3u);
}

void CWorldScene::EndThread() {
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

int32_t CWorldScene::Update(float&, float&) { return 1; }
int32_t CWorldScene::Render(ORV::CRenderDevice*, float&, float&) { return 1; }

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

unsigned CDefaultWorldScene::GetClassId() const { return DefaultSceneClassId(); }

}  // namespace RenderLib
