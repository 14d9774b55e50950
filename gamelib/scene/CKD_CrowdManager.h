// CKD_CrowdManager: the track's crowd and scenery, a scene manager with two
// object lists. The race loads it with the track: the track's scenery
// world (its stands and the places for fans and trees) goes into a world
// of the crowd's own, the scenery scene file binds the shared models there
// and scatters them over the places (each on a different random one), and
// the race hands the crowd-object list to its world. The race's teardown
// unloads it. A track without scenery loads nothing, and its world receives
// an empty list.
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

  // The track's scenery world (a world archive) and the scene file that
  // places the shared models in it. Any crowd loaded before goes first.
  // False, with nothing kept, when either does not load; a model left
  // without a place is reported and stays where its root is.
  bool LoadCrowd(const char* sceneryFile, const char* sceneFile);
  // Everything a loaded crowd holds goes; nothing when none is loaded.
  void Unload();
  bool IsLoaded() const { return m_loaded; }
  ORV::CObjects3dManager& GetCrowdObjects() { return m_crowdObjects; }
  // The crowd's objects join the world (the object list only). The crowd's
  // world keeps their meshes, materials and textures until Unload.
  void AddCrowdToWorld(ORV::CWorld* world);

 private:
  bool m_loaded = false;
  ORV::CWorld* m_crowdWorldA = nullptr;
  ORV::CWorld* m_crowdWorldB = nullptr;
  int32_t m_crowdFile = 0;
  ORV::CObjects3dManager m_objects;
  ORV::CObjects3dManager m_crowdObjects;
};
