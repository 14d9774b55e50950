#include "engine/scene/World.h"

#include "engine/scene/Camera.h"
#include "orv/Hash.h"

namespace ORV {

CWorld::CWorld() {}

CWorld::~CWorld() {
  if (m_pCurrentCamera) m_pCurrentCamera->Release();
  if (m_pTempCamera) m_pTempCamera->Release();
  m_pCurrentCamera = m_pTempCamera = nullptr;
  m_pfnPostRender = nullptr;
}

eWorldResult CWorld::Initialize() {
  if (!m_pTempCamera) {
    // Without the camera class nothing is created; Render then draws with
    // the current camera alone.
    m_pTempCamera = static_cast<CCamera*>(CCamera::Create());
    if (m_pTempCamera) m_pTempCamera->SetName(TString<char>("CWorldTempCamera"));
  }
  return eWorldResult_Success;
}

eWorldResult CWorld::Update(float&, float&) { return eWorldResult_Success; }

eWorldResult CWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  CallPostRender(device, time, elapsed);
  return eWorldResult_Success;
}

eWorldResult CWorld::RegisterPostRenderCallback(PostRenderCallback callback, void* user) {
  m_pfnPostRender = callback;
  m_pPostRenderUser = user;
  return eWorldResult_Success;
}

void CWorld::CallPostRender(CRenderDevice* device, float& time, float& elapsed) {
  if (m_pfnPostRender) m_pfnPostRender(device, time, elapsed, m_pPostRenderUser);
}

void CWorld::SetCurrentCamera(CCamera* camera) {
  if (camera) camera->AddRef();
  if (m_pCurrentCamera) m_pCurrentCamera->Release();
  m_pCurrentCamera = camera;
}

void CWorld::SetName(const char* name) {
  m_oName = name ? name : "";
  m_uId = Hash64(m_oName.c_str());
}

}  // namespace ORV
