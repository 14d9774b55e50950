#include "gamelib/scene/CKD_CrowdManager.h"

#include "engine/scene/World.h"
#include "gamelib/scene/CRaceResourceHelper.h"

namespace {
void EmptyCrowdWorld(ORV::CWorld* world) {
  if (!world) return;
  world->GetObjects3dManager().RemoveAll();
  world->GetAlphaObjects3dManager().RemoveAll();
  world->GetTextureManager().RemoveAll();
  world->GetMaterialManager().RemoveAll();
  world->GetMeshManager().RemoveAll();
  world->GetAnimationManager().RemoveAll();
  world->GetAnimatorManager().RemoveAll();
}
}  // namespace

CKD_CrowdManager& CKD_CrowdManager::GetInstance() {
  static CKD_CrowdManager crowd;
  return crowd;
}

CKD_CrowdManager::CKD_CrowdManager() {
  m_objects.Reserve(160);
  m_crowdObjects.Reserve(160);
}

CKD_CrowdManager::~CKD_CrowdManager() { Unload(); }

void CKD_CrowdManager::Unload() {
  if (!m_loaded) return;
  m_objects.RemoveAll();
  m_crowdObjects.RemoveAll();
  EmptyCrowdWorld(m_crowdWorldB);
  EmptyCrowdWorld(m_crowdWorldA);
  for (ORV::CWorld** w : {&m_crowdWorldA, &m_crowdWorldB})
    if (*w) {
      (*w)->Release();
      *w = nullptr;
    }
  DeletePlacer();
  CRaceResourceHelper::GetInstance().ReleaseWorld(m_crowdFile);
  DeleteAnimatedObjects();
  DeleteStaticObjects();
  m_loaded = false;
}

void CKD_CrowdManager::AddCrowdToWorld(ORV::CWorld* world) {
  if (world) world->TransferResources(&m_crowdObjects, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
