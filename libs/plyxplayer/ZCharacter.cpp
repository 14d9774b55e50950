/*
 * Implements what characters share: their lifetime and the geometry queries used by navigation.
 * AddRef and Release count the holders and move the character out of and into the manager's
 * garbage list, while destruction is left to the manager. The geometry queries that take an
 * instance bring its world matrix up to date and pass it to the matrix versions, which subclasses
 * with a shape override.
 */
#include "libs/plyxplayer/ZCharacter.h"

#include <cmath>

#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Report.h"

CKD_ZCharacter::CKD_ZCharacter(uint16_t id, CKD_ZCharacterMng* manager)
    : m_poManager(manager), m_uId(id), m_iType(kCharBase), m_bInitialised(0), m_iRefCount(0) {
  // The result of AddCharacter is dropped here, so a creator that must know whether the character
  // was listed has to ask the manager, for example with Holds.
  if (m_poManager) m_poManager->AddCharacter(this);
}

CKD_ZCharacter::~CKD_ZCharacter() {
  // The derived part is already destroyed at this point, so this runs the base Uninit; a subclass
  // must free its own data in its own destructor.
  if (m_bInitialised) Uninit();
  if (m_poManager) m_poManager->LeaveGarbage(this);
}

void CKD_ZCharacter::Uninit() {
  m_bInitialised = 0;
  if (m_poManager) m_poManager->LeaveGarbage(this);
}

// Overrides need to call this version: if the flag stays 0, AddRef runs Init again each time.
void CKD_ZCharacter::Init() {
  if (m_bInitialised) ORV::Report("CKD_ZCharacter::Init: Init called twice, this object has been already Init");
  m_bInitialised = 1;
}

void CKD_ZCharacter::AddRef() {
  if (!m_bInitialised) Init();
  ++m_iRefCount;
  if (m_iGarbageState == 0 && m_poManager) m_poManager->LeaveGarbage(this);
}

void CKD_ZCharacter::Release() {
  if (--m_iRefCount <= 0) {
    // Clamping keeps a surplus Release from leaving a negative count, which would make the next
    // AddRef stop at 0 or below.
    m_iRefCount = 0;
    if (m_poManager) m_poManager->EnterGarbage(this);
  }
}

bool CKD_ZCharacter::Intersection(const ORV::GMatrix&, const ORV::GVector2&, const ORV::GVector2&, ORV::GVector2*) {
  ORV::Report("CKD_ZCharacter::Intersection: Intersection required to a bitmap");
  return false;
}

bool CKD_ZCharacter::Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin,
                                  const ORV::GVector2& direction, ORV::GVector2* hit) {
  if (!instance) return false;
  instance->UpdateWorldMatrix();
  return Intersection(instance->GetWorldMatrix(), origin, direction, hit);
}

bool CKD_ZCharacter::IsPointInside(const ORV::GMatrix&, const ORV::GVector2&) {
  ORV::Report("CKD_ZCharacter::IsPointInside: Geometry calculation maded on a bitmap");
  return false;
}

bool CKD_ZCharacter::IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point) {
  if (!instance) return false;
  instance->UpdateWorldMatrix();
  return IsPointInside(instance->GetWorldMatrix(), point);
}

bool CKD_ZCharacter::GetMiddlePoint(const ORV::GMatrix&, ORV::GVector2*) {
  ORV::Report("CKD_ZCharacter::GetMiddlePoint: Geometry calculation maded on a bitmap");
  return false;
}

bool CKD_ZCharacter::GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle) {
  if (!instance) return false;
  instance->UpdateWorldMatrix();
  return GetMiddlePoint(instance->GetWorldMatrix(), middle);
}

bool CKD_ZCharacter::RaySegment(const ORV::GVector2& o, const ORV::GVector2& d, const ORV::GVector2& a,
                                const ORV::GVector2& b, ORV::GVector2* hit) {
  // o + t*d = a + s*(b - a)
  const float ex = b.x - a.x, ey = b.y - a.y;
  // The cross product of ray and segment, zero when they are parallel; the test below also
  // protects the divisions. Example: o (0,0), d (1,0), a (2,-1), b (2,3) give den 4, t 8/4 = 2 and
  // s 1/4, so the hit is (2,0).
  const float den = d.x * ey - d.y * ex;
  if (std::fabs(den) < 1e-6f) return false;
  const float ax = a.x - o.x, ay = a.y - o.y;
  const float t = (ax * ey - ay * ex) / den;
  const float s = (ax * d.y - ay * d.x) / den;
  if (s < 0.0f || s > 1.0f || t < 0.0f) return false;
  if (hit) {
    hit->x = o.x + t * d.x;
    hit->y = o.y + t * d.y;
  }
  return true;
}
