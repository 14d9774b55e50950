/*
 * Turns parameter records into behaviours and lets one installed factory replace the built-in one
 * for the whole process. Callers go through Get, so an installed subclass also serves the cameras'
 * own Build and DestroyBehaviours.
 */
#include "libs/camera/CKD_BehaviourFactory.h"

#include <atomic>

#include "libs/camera/CKD_BehavAnticipation.h"
#include "libs/camera/CKD_BehavCollision.h"
#include "libs/camera/CKD_BehavTargetNoise.h"
#include "libs/camera/CKD_BehavVibration.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraReport.h"

namespace cameralib {

namespace {
std::atomic<CKD_BehaviourFactory*> g_installedBehaviourFactory{nullptr};
}  // namespace

CKD_BehaviourFactory::~CKD_BehaviourFactory() {
  // The exchange clears the pointer only if it still names this factory, so destroying one that
  // was already replaced leaves its successor installed.
  CKD_BehaviourFactory* self = this;
  g_installedBehaviourFactory.compare_exchange_strong(self, nullptr);
}

CKD_BehaviourFactory& CKD_BehaviourFactory::Get() {
  static CKD_BehaviourFactory s_own;
  CKD_BehaviourFactory* f = g_installedBehaviourFactory.load();
  return f ? *f : s_own;
}

// Only the pointer is stored; the caller keeps ownership of the factory.
void CKD_BehaviourFactory::Install(CKD_BehaviourFactory* factory) { g_installedBehaviourFactory.store(factory); }

CKD_Behaviour* CKD_BehaviourFactory::Create(const CKD_Behaviour::SKD_Params* p) {
  if (!p) return nullptr;
  const uint32_t id = p->m_uiClassId;
  CKD_Behaviour* b = nullptr;
  if (id == ClassIds::BehavCollision())
    b = new CKD_BehavCollision();
  else if (id == ClassIds::BehavAnticipation())
    b = new CKD_BehavAnticipation();
  else if (id == ClassIds::BehavTargetNoise())
    b = new CKD_BehavTargetNoise();
  else if (id == ClassIds::BehavVibration())
    b = new CKD_BehavVibration();
  else if (id == ClassIds::BehavZoom())
    b = new CKD_BehavZoom();
  if (!b) {
    CameraReport("cameralib::CKD_BehaviourFactory::Create", "false", "Unknown Behaviour Type");
    return nullptr;
  }
  // The behaviour keeps a pointer to the record, not a copy, so the record must outlive it.
  b->SetParams(p);
  return b;
}

// The virtual destructor makes deletion through the base pointer run the concrete one.
void CKD_BehaviourFactory::Destroy(CKD_Behaviour* behaviour) { delete behaviour; }

}  // namespace cameralib
