// CKD_GraphicsManager: the drawing side of all bikes in a race. The vehicle
// list comes from the vehicle manager (CKD_GenericManager); each vehicle's
// bike graphics component does the per-bike work. Once per rendered frame
// Update fades recovering bikes, measures every bike against the camera,
// orders them nearest first (the focused bike ahead of all) and runs their
// frames in that order, so the nearest bikes win the few fine levels of
// detail the module's budgets allow; after each physics step the bikes take
// their pose from the physics.
//
// Car effects, marks, the cockpit and the track-line drawables are not
// here: the hooks a bike is given (IKD_BikeGraphicsHooks) call them.
#pragma once

#include <cstdint>

#include "gamelib/racerender/SKD_DrawOrderList.h"
#include "gamelib/vehicles/CKD_GenericManager.h"

class CKD_GraphicsComponent;
class CKD_PhysicsComponent;
class IKD_BikeGraphicsHooks;
class IKD_RaceWorld;

class CKD_GraphicsManager : public virtual CKD_GenericManager {
 public:
  // Race-record flags of StartRace: present, computer-driven, a further
  // mark that keeps the bike from being the human rider's.
  enum : uint8_t { kRecordPresent = 1, kRecordComputer = 2, kRecordMark = 4 };

  CKD_GraphicsManager() = default;
  ~CKD_GraphicsManager() override;

  // The race world (null: none); every bike keeps it.
  void SetWorld(IKD_RaceWorld* world);
  IKD_RaceWorld* GetWorld() const { return m_pWorld; }
  // The hooks every bike is given (effects, cockpit, wheel shadows).
  void SetHooks(IKD_BikeGraphicsHooks* hooks);
  // Every vehicle's physics rebuilds its collision hull from its bike
  // model (last to first), then the budgets are set for the field.
  void InitVehicles();
  // The budgets for the field (menu screens call it too); the count the
  // menus pass is ignored: the manager knows its entries.
  void UpdateEffectLimits(int32_t ignored = 0);
  // The level-0 budgets of bike and rider: count (-1: 8) with more than
  // two entries, else two.
  void SetEffectLimit(int32_t count);

  // The race start: per entry its record flags (null: every bike a
  // computer's) and the race's weather; render jobs registered.
  void StartRace(const uint8_t* recordFlags, int32_t weather);
  void EndRace();

  // The race's focused vehicle (its physics index, -1 none) and whether
  // the bikes want full detail this frame (opening states, close views).
  void SetFocusVehicle(int32_t index) { m_iFocusVehicle = index; }
  void SetFullDetail(bool full) { m_bFullDetail = full; }
  void Update(float frameTime, float stepTime, bool updateRiders);
  void PostPhysicsUpdate(float stepTime);

  // The bike of entry i, or null.
  CKD_GraphicsComponent* GetComponent(int32_t i) const;
  const SKD_DrawOrderList& GetDrawOrder() const { return m_oOrder; }
  float GetLodScale() const { return m_fLodScale; }

  // The fade of a bike recovering after a crash: 1 at rest, 0.3 when the
  // recovery has just started, linear in between.
  static float RecoveryFade(const CKD_PhysicsComponent& physics);
  static int32_t FadeAlpha(float fade);

 private:
  IKD_RaceWorld* m_pWorld = nullptr;
  IKD_BikeGraphicsHooks* m_pHooks = nullptr;
  SKD_DrawOrderList m_oOrder;
  int32_t m_iFocusVehicle = -1;
  bool m_bFullDetail = false;
  float m_fLodScale = 1.0f;
};
