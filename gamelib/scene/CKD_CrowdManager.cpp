/*
 * Builds the crowd in a world of its own and lends its objects to the race's world. LoadCrowd
 * fills that world from the scenery file, lets the inherited Load and AddToWorld put the models
 * in, then lists the resulting objects; AddCrowdToWorld passes that list on. m_loaded is set as
 * soon as the world exists, so Unload can also undo a load that stopped halfway.
 */
#include "gamelib/scene/CKD_CrowdManager.h"

#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"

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

// The lists point at objects of the crowd's world, so they are emptied before the world is emptied
// and released. The guard makes repeated calls and the destructor's call do nothing.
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
  Resources().ReleaseWorld(m_crowdFile);
  DeleteAnimatedObjects();
  DeleteStaticObjects();
  m_loaded = false;
}

// Unload comes before the argument check, so a call with an empty scenery name still drops the
// previous crowd.
bool CKD_CrowdManager::LoadCrowd(const char* sceneryFile, const char* sceneFile) {
  Unload();
  if (!sceneryFile || !*sceneryFile || !sceneFile) return false;
  m_crowdWorldA = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
  if (!m_crowdWorldA) return false;
  // From here Unload undoes whatever was made.
  m_loaded = true;
  m_crowdFile = Resources().LoadModelFile(sceneryFile, m_crowdWorldA);
  if (!m_crowdFile || !Load(sceneFile)) {
    ORV::Report("CKD_CrowdManager: the scenery %s with %s did not load\n", sceneryFile, sceneFile);
    Unload();
    return false;
  }
  // Models without a place are only reported; the load still counts as a success.
  if (!AddToWorld(m_crowdWorldA)) ORV::Report("CKD_CrowdManager: some of %s found no place\n", sceneFile);
  // Every object of the crowd's world is the race's to draw; its world
  // leaves out what it does not draw (null objects, bones).
  const ORV::CObjects3dManager& objects = m_crowdWorldA->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i)) {
      m_objects.Add(o);
      m_crowdObjects.Add(o);
    }
  return true;
}

void CKD_CrowdManager::AddCrowdToWorld(ORV::CWorld* world) {
  if (world) world->TransferResources(&m_crowdObjects, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
