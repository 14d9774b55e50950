// CKD_MobObjMngr: all mobile track objects of a race in one list, the
// awake ones first. It owns them (destroying it destroys them). The vehicle
// manager creates it empty, lets the graphics create the objects
// (AllocMobObj, then each object's Setup), calls Prepare once, ResetAll
// before each start, and in every race sub-step of step dt, while
// m_bEnabled is set:
//   Simulate(dt, dt, true);
//   per object i of m_apObjects whose m_aiDelay[i] is 0 (a positive delay
//     only counts down), against the bikes within reach (hull radius +
//     m_fMaxRadius, ground-plane distance d2 from the bike's body): when
//     d2 > m_fMaxRadius2 - 0.05 its CheckCollWithCarAndApplyImpulse (bike,
//     dt, 1), else its PushOutOfVehicle (bike, d2, dt); the first hit ends
//     the object's bikes; then the object's next delay;
//   UpdateGroundContacts();
//   ResolveObjectContacts(1 / dt, 1).
#pragma once

#include <cstdint>

#include "gamelib/vehicles/mobobj/CKD_MobObj.h"
#include "libs/genericlib/CKD_BiList.h"

class CKD_CollisionManager;

class CKD_MobObjMngr : public CKD_BiList {
 public:
  CKD_MobObjMngr() = default;
  ~CKD_MobObjMngr() override;

  // kind 0 a cone, 1 a box, pushed at the front; null (reported) for any
  // other kind or when memory is refused.
  CKD_MobObj* AllocMobObj(int kind);
  // The object table and delays for the objects now in the list; false
  // (disabled) when there are none.
  bool Prepare();
  void ResetAll(const CKD_CollisionManager* ground, uint32_t handle);
  // The force and integration step of the awake objects.
  void Simulate(float dt, float forceDt, bool settling);
  // The ground pass of the awake objects.
  void UpdateGroundContacts();
  void ResolveObjectContacts(float wakeRate, float restitution);

  CKD_MobObj* First() const { return static_cast<CKD_MobObj*>(GetFirst()); }
  static CKD_MobObj* Next(const CKD_MobObj* o) { return static_cast<CKD_MobObj*>(o->GetNext()); }

  uint8_t m_bEnabled = 0;
  const CKD_CollisionManager* m_pGroundMap = nullptr;
  uint32_t m_iGroundHandle = 0;
  float m_fMaxRadius = 0.0f;
  float m_fMaxRadius2 = 0.0f;
  CKD_MobObj** m_apObjects = nullptr;
  int32_t* m_aiDelay = nullptr;
  int32_t m_iNumObjects = 0;

 private:
  void FreeArrays();
  // The list order of a pass, taken before objects that wake move.
  CKD_MobObj** m_apOrder = nullptr;
};
