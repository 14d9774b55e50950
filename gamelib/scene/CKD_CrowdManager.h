// CKD_CrowdManager: the track's crowd, a scene manager with two object
// lists. The race hands the crowd-object list to its world when it loads
// the track and unloads the crowd at its teardown. No crowd data exists
// yet: nothing loads one, and the list the world receives stays empty.
#pragma once

#include <cstdint>

#include "engine/scene/Objects3dManager.h"
#include "gamelib/scene/CKD_SceneManager.h"

namespace ORV {
class CWorld;
}

class CKD_CrowdManager : public CKD_SceneManager {
 public:
  static CKD_CrowdManager& GetInstance();

  CKD_CrowdManager();
  ~CKD_CrowdManager() override;

  // Everything a loaded crowd holds goes; nothing when none is loaded.
  void Unload();
  bool IsLoaded() const { return m_loaded; }
  ORV::CObjects3dManager& GetCrowdObjects() { return m_crowdObjects; }
  // The crowd's objects join the world (the object list only).
  void AddCrowdToWorld(ORV::CWorld* world);

 private:
  bool m_loaded = false;
  ORV::CWorld* m_crowdWorldA = nullptr;
  ORV::CWorld* m_crowdWorldB = nullptr;
  int32_t m_crowdFile = 0;
  ORV::CObjects3dManager m_objects;
  ORV::CObjects3dManager m_crowdObjects;
};
