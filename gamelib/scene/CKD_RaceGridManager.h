// CKD_RaceGridManager: the starting-grid scene shown before a race. A grid
// world of its own is dressed from "data\RaceGridScene.xml": one umbrella
// girl per rider at her grid slot in a randomly drawn animation, with a
// planar reflection, and the camera "camera01" that flies from slot to slot
// along the grid. The flight starts at the first human rider's slot and
// goes on slot by slot; the race leaves its pre-start state once the camera
// has passed the last human rider of the leading run (IsSequenceOver).
//
// The race lends itself (IKD_GridRace) and loads the scene, the game flow
// starts, updates and stops it, the race's teardown unloads it. Listeners
// hear (2, 0) before each camera move, (0, 0) after it, and (1, 0) when the
// race reaches its grid-page state during a flight. Update side only; the
// visibility changes reach the render side as jobs at the next
// synchronisation point (applied at once without a thread manager).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/scene/CKD_SceneManager.h"
#include "gamelib/scene/IKD_GridRace.h"

namespace ORV {
class CThreadManager;
}

class CKD_RaceGridManager : public CKD_SceneManager {
 public:
  static constexpr const char* kSceneFile = "data\\RaceGridScene.xml";
  static constexpr uint32_t kGridWorldClassId = 0x4E3B1CE5u;
  static constexpr uint32_t kGameWorldClassId = 0xF388812Bu;
  enum ENotify : int32_t { NOTIFY_MOVED = 0, NOTIFY_RACE_STARTED = 1, NOTIFY_MOVING = 2 };
  // The race state in which the grid page takes over.
  static constexpr int32_t kGridPageState = 2;

  static CKD_RaceGridManager& GetInstance();

  CKD_RaceGridManager();
  ~CKD_RaceGridManager() override;

  // ---- seams (race, race rendering, engine)
  void SetRace(IKD_GridRace* race) { m_pRace = race; }
  IKD_GridRace* GetRace() const { return m_pRace; }
  void SetHooks(const SKD_GridWorldHooks& hooks) { m_oHooks = hooks; }
  void SetThreadManager(ORV::CThreadManager* threads) { m_pThreads = threads; }
  // The scene file read by LoadScene (tests; the game's by default).
  void SetSceneFile(const char* path) { m_sSceneFile = path ? path : kSceneFile; }

  void SetGameWorld(ORV::CWorld* world);
  void LoadScene();
  void Start();
  void Update(float dt);
  void Stop();
  bool IsSequenceOver() const;
  void Unload();

  // The grid intro plays: loaded, with a camera, running.
  bool IsPlaying() const { return m_bLoaded && m_pCamera && m_bRunning; }
  bool IsLoaded() const { return m_bLoaded; }
  bool IsRunning() const { return m_bRunning; }
  int32_t GetGridIndex() const { return m_iGridIndex; }
  CKD_SceneAnimatedObject* GetCamera() const { return m_pCamera; }
  ORV::CWorld* GetGridWorld() const { return m_pGridWorld; }
  const std::string& GetQualifier() const { return m_sQualifier; }
  unsigned GetReflectionCount() const { return static_cast<unsigned>(m_apReflections.size()); }
  // The null object the camera flies to for grid index i, or null.
  ORV::CObject3d* FindCameraDummy(int32_t index) const;

 private:
  void ReadGridSceneFile();
  void SetupGirls();
  CKD_SceneAnimatedObject* FindGirl(const SKD_RaceParameters& p, int32_t entry) const;
  void AddGirlReflections();
  void AddDynamicReflection(ORV::CObject3d* object);
  void MoveCamera(ORV::CObject3d* dummy);
  void FlyToCurrentSlot();
  void QueueGridVisibility(bool hide);
  void SetUpdateByte(uint8_t value);

  IKD_GridRace* m_pRace = nullptr;
  SKD_GridWorldHooks m_oHooks;
  ORV::CThreadManager* m_pThreads = nullptr;
  std::string m_sSceneFile = kSceneFile;

  ORV::CWorld* m_pGameWorld = nullptr;  // one reference
  ORV::CWorld* m_pGridWorld = nullptr;  // one reference
  bool m_bLoaded = false;
  bool m_bRunning = false;
  CKD_SceneAnimatedObject* m_pCamera = nullptr;
  std::string m_sCameraName;
  std::string m_sGridSceneFile;
  std::string m_sQualifier;
  int32_t m_iGridIndex = 0;
  int32_t m_iGridFile = 0;  // load handle of the track's grid scene world
  std::vector<ORV::ThreadSync*> m_apReflections;
};
