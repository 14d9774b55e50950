#include "gamelib/renderlib/CWorldRenderSection.h"

#include "engine/render/Material.h"
#include "engine/runtime/ThreadManager.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "orv/Hash.h"

namespace RenderLib {

CWorldRenderSection::CWorldRenderSection() = default;

CWorldRenderSection::~CWorldRenderSection() {
  SetPlugIn(nullptr);
  SetLowResMaterial(nullptr);
  // A thread still registered belongs to the thread manager; it only has to
  // stop calling us.
  if (m_pThread) m_pThread->Terminate();
}

bool CWorldRenderSection::Initialize(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  m_pDevice = device;
  m_pThreadManager = manager;
  m_pWorld = world;
  if (m_pThread || !manager) return true;
  m_pThread = CreateRenderLibThread(manager);
  if (!m_pThread) return false;
  manager->Add(m_pThread);
  return true;
}

void CWorldRenderSection::EndThread() {
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

void CWorldRenderSection::SetName(const char* name) {
  m_sName = name ? name : "";
  m_uNameHash = ORV::Hash64(m_sName.c_str());
}

void CWorldRenderSection::SetPlugIn(CWRSPlugInInterface* plugIn) {
  if (plugIn) plugIn->AddRef();
  if (m_pPlugIn) {
    m_pPlugIn->SetSection(nullptr);
    m_pPlugIn->Release();
  }
  m_pPlugIn = plugIn;
  if (m_pPlugIn) m_pPlugIn->SetSection(this);
}

void CWorldRenderSection::SetLowResMaterial(ORV::CMaterial* material) {
  if (material) material->AddRef();
  if (m_pLowResMaterial) m_pLowResMaterial->Release();
  m_pLowResMaterial = material;
}

void CWorldRenderSection::SetDefaultDirLight(const char* name, bool autoSet) {
  const bool named = name && *name;
  m_sDefaultDirLight = named ? name : "";
  m_bAutoSetDirLight = named && autoSet;
  m_bLightLookupPending = named;
}

uint32_t CWorldRenderSection::StateGroup(uint32_t state) {
  if (state <= 24) return 1;
  if (state <= 32) return 2;
  if (state <= 42) return 3;
  if (state <= 64) return 4;
  return 0;
}

}  // namespace RenderLib
