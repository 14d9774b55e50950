/*
 * Runs the mobile objects of a race from one list that keeps the awake ones in front, so the
 * per-step loops can stop at the first sleeper. Prepare builds fixed tables over the list once the
 * objects are set up, and ResetAll stores the ground map that the contact pass uses. Simulate
 * moves the objects and counts their waking time down; ResolveObjectContacts parts overlapping
 * pairs and wakes both. Waking or sleeping can reorder the list, so the loops save the next link
 * or work on a copy of the order.
 */
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"

#include <cmath>

#include "gamelib/vehicles/mobobj/CKD_MobObjCone.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjDist.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;

namespace mobobj_mngr {

int32_t WakeSteps(float rate) {
  // The count covers 15 seconds of steps, so a rate of 60 gives 900. A zero, negative or NaN rate
  // gives 1, and the upper bound keeps the cast in range.
  const float n = rate * 15.0f;
  if (!(n >= 1.0f)) return 1;
  return n < 1e6f ? static_cast<int32_t>(n) : 1000000;
}

}  // namespace mobobj_mngr

CKD_MobObjMngr::~CKD_MobObjMngr() {
  m_bEnabled = 0;
  // The tables only point at the objects, which belong to the list, so they go first and DeleteAll
  // then destroys the objects themselves.
  FreeArrays();
  DeleteAll();
}

void CKD_MobObjMngr::FreeArrays() {
  EngineDeleteArray(m_apObjects);
  EngineDeleteArray(m_aiDelay);
  EngineDeleteArray(m_apOrder);
  // The pointers are cleared because Prepare and the destructor both come through here and must
  // not free a table twice.
  m_apObjects = nullptr;
  m_aiDelay = nullptr;
  m_apOrder = nullptr;
  m_iNumObjects = 0;
}

CKD_MobObj* CKD_MobObjMngr::AllocMobObj(int kind) {
  CKD_MobObj* o = nullptr;
  if (kind == CKD_MobObj::kCone)
    o = GenericLib::EngineNew<CKD_MobObjCone>();
  else if (kind == CKD_MobObj::kBox)
    o = GenericLib::EngineNew<CKD_MobObjDist>();
  else
    Physics::Report("", "CKD_MobObjMngr::AllocMobObj", "tipo di oggetto mobile non supportato");
  // From here the list owns the object, but the tables do not include it until Prepare runs again.
  if (o) PushFront(o);
  return o;
}

bool CKD_MobObjMngr::Prepare() {
  // Mass and radius are read below, so each object's Setup must have run before this. The tables
  // keep the list order of this moment, which lets m_apObjects[i] and m_aiDelay[i] stay paired
  // when the list is reordered later.
  FreeArrays();
  const int n = GetCount();
  if (n <= 0) {
    m_bEnabled = 0;
    return false;
  }
  m_apObjects = GenericLib::EngineNewArray<CKD_MobObj*>(static_cast<size_t>(n));
  m_aiDelay = GenericLib::EngineNewArray<int32_t>(static_cast<size_t>(n));
  m_apOrder = GenericLib::EngineNewArray<CKD_MobObj*>(static_cast<size_t>(n));
  if (!m_apObjects || !m_aiDelay || !m_apOrder) {
    FreeArrays();
    m_bEnabled = 0;
    return false;
  }
  m_iNumObjects = n;
  m_fMaxRadius = m_fMaxRadius2 = 0.0f;
  int i = 0;
  for (CKD_MobObj* o = First(); o && i < n; o = Next(o), ++i) {
    m_apObjects[i] = o;
    // The limit is stored squared, to be compared without a root: a mass of 5 gives a limit of 3
    // and stores 9.
    const float limit = 0.6f * o->m_Body.m_fMass;
    o->m_fSpinLimit2 = limit * limit;
    if (o->m_fRadius > m_fMaxRadius) {
      m_fMaxRadius = o->m_fRadius;
      m_fMaxRadius2 = o->m_fRadius2;
    }
  }
  m_bEnabled = 1;
  return true;
}

void CKD_MobObjMngr::ResetAll(const CKD_CollisionManager* ground, uint32_t handle) {
  m_pGroundMap = ground;
  m_iGroundHandle = handle;
  const SKD_AdjTracking* track = nullptr;
  const GVector3* point = nullptr;
  // An object that finds no ground moves to the back: the walk follows the
  // saved next link and stops after count objects.
  CKD_MobObj* o = First();
  for (int i = GetCount(); o && i > 0; --i) {
    CKD_MobObj* next = Next(o);
    o->Reset();
    // A count of 1 lasts for one settling step: Simulate then brings it to 0 by either branch,
    // unless the object hangs more than 2 above the ground.
    if (o->LocateGround(ground, handle, track, point)) o->m_iActive = 1;
    o = next;
  }
}

void CKD_MobObjMngr::Simulate(float dt, float forceDt, bool settling) {
  CKD_MobObj* o = First();
  for (int i = GetCount(); o && i > 0 && o->IsAwake(); --i) {
    CKD_MobObj* next = Next(o);
    Physics::RigidBody& b = o->m_Body;
    b.m_vForce.y -= 9.81f * b.m_fMass;
    o->ApplyForces(forceDt, settling ? 1.0f : 5.0f);
    b.Integrate(dt);
    o->UpdateVertices();
    // An object high above the ground has its waking time renewed, so it cannot fall asleep in
    // mid-air. A clearance of 1e9 or more does not renew it.
    if (o->m_fClearance > 2.0f && o->m_fClearance < 1e9f) {
      o->SetActive(mobobj_mngr::WakeSteps(forceDt > 0.0f ? 1.0f / forceDt : 0.0f));
    } else if (settling) {
      // Three contacts and a speed under 0.1 put the object to sleep at once; otherwise one step
      // is taken off its count.
      if (o->m_iNumContacts >= 3 && b.m_vVelocity.Length2() < 0.01f)
        o->SetActive(0);
      else
        o->SetActive(o->m_iActive - 1);
    }
    o = next;
  }
}

void CKD_MobObjMngr::UpdateGroundContacts() {
  CKD_MobObj* o = First();
  for (int i = GetCount(); o && i > 0 && o->IsAwake(); --i) {
    CKD_MobObj* next = Next(o);
    o->UpdateGroundContacts(m_pGroundMap, m_iGroundHandle);
    o = next;
  }
}

void CKD_MobObjMngr::ResolveObjectContacts(float wakeRate, float restitution) {
  CKD_MobObj* first = First();
  if (!first || !m_apOrder) return;
  // Objects created after Prepare have no room in the order table.
  int n = 0;
  for (CKD_MobObj* o = first; o && n < m_iNumObjects; o = Next(o)) m_apOrder[n++] = o;
  // One contact distance, taken from the first object's radius, serves all pairs: a radius of 0.5
  // gives 0.9.
  const float c = 1.8f * first->m_fRadius;
  const int32_t wake = mobobj_mngr::WakeSteps(wakeRate);
  for (int i = 0; i < n; ++i) {
    CKD_MobObj& a = *m_apOrder[i];
    // The list had the awake objects first: past the first sleeper only
    // sleeping pairs are left.
    if (!a.IsAwake()) break;
    for (int k = i + 1; k < n; ++k) {
      CKD_MobObj& b = *m_apOrder[k];
      Physics::RigidBody& ba = a.m_Body;
      Physics::RigidBody& bb = b.m_Body;
      const GVector3 delta = bb.m_vPosition - ba.m_vPosition;
      const float d2 = delta.Length2();
      // Coinciding centres give no direction to push along, so the first object is lifted by the
      // contact distance instead.
      if (d2 < 1e-6f) {
        ba.m_vPosition.y += c;
        a.SetActive(wake);
        continue;
      }
      if (!(d2 < c * c)) continue;
      const float d = std::sqrt(d2);
      const GVector3 mid = (ba.m_vPosition + bb.m_vPosition) * 0.5f;
      const GVector3 la = mid - ba.m_vPosition, lb = mid - bb.m_vPosition;
      const GVector3 n = delta / d;
      const float j = ba.GetImpulse(la * 0.3f, lb * 0.3f, n, bb, restitution);
      // Only bodies that close in are pushed apart by an impulse; the
      // overlap is taken out below either way.
      if (j < 0.0f) {
        const GVector3 impulse = n * j;
        ba.ApplyImpulse(impulse, la);
        bb.ApplyImpulse(-impulse, lb);
      }
      a.SetActive(wake);
      b.SetActive(wake);
      // Each body moves by 15 % of the overlap, so a pass removes 30 %: with c = 0.9 and d = 0.7
      // each moves 0.03 and the distance grows to 0.76. Later pairs in the pass see the moved
      // positions.
      const float s = (c - d) * 0.5f * 0.3f;
      ba.m_vPosition -= n * s;
      bb.m_vPosition += n * s;
    }
  }
}
