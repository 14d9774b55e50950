/*
 * Implements what the cameras share: naming of parameter records, ownership of behaviours and the
 * per-frame defaults. Build creates the behaviours through the behaviour factory, Activate resets
 * them, and ApplyBehaviours runs them on the frame's record. Disabled behaviours stay in the list
 * but are skipped in all three passes, activation, application and deactivation.
 */
#include "libs/camera/CKD_Camera.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "libs/camera/CKD_BehaviourFactory.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CameraReport.h"
#include "libs/camera/SKD_CameraData.h"
#include "orv/Hash.h"

namespace cameralib {

namespace {
// Shared by the whole process and atomic, so records constructed on different threads still get
// different numbers, starting at 1.
std::atomic<int> g_unnamedCameras{0};
std::atomic<int> g_unnamedBehaviours{0};
}  // namespace

bool CopyBoundedName(char* field, int size, const char* name) {
  if (!name) name = "";
  // The bounded scan reads at most size bytes of the name. For a field of 128, a name of 127 fits
  // whole, while one of 128 is cut to 127. The size must be at least 1 to leave room for the
  // terminator.
  const size_t len = strnlen(name, static_cast<size_t>(size));
  const bool cut = len >= static_cast<size_t>(size);
  const size_t n = cut ? static_cast<size_t>(size) - 1 : len;
  memcpy(field, name, n);
  memset(field + n, 0, static_cast<size_t>(size) - n);
  return cut;
}

CKD_Behaviour::SKD_Params::SKD_Params() {
  char name[kNameSize];
  snprintf(name, sizeof name, "Unnamed Behaviour %d", ++g_unnamedBehaviours);
  SetName(name);
}

void CKD_Behaviour::SKD_Params::SetName(const char* name) {
  // The hash covers the full name, so two long names that share their first 127 characters are
  // still hashed from different text.
  m_uiNameHash = ORV::Hash32(name ? name : "");
  // The stored copy is always terminated, so a name of 128 characters or
  // more keeps its first 127.
  if (CopyBoundedName(m_szName, kNameSize, name))
    CameraReport("cameralib::CKD_Behaviour::SKD_Params::SetName", "strlen(name) < 128",
                 "Behaviour name too long, will be truncated");
}

CKD_Camera::SKD_Params::SKD_Params() {
  char name[kNameSize];
  snprintf(name, sizeof name, "Unnamed Camera %d", ++g_unnamedCameras);
  SetName(name);
}

void CKD_Camera::SKD_Params::SetName(const char* name) {
  m_uiNameHash = ORV::Hash32(name ? name : "");
  if (CopyBoundedName(m_szCameraName, kNameSize, name))
    CameraReport("cameralib::CKD_Camera::SKD_Params::SetName", "strlen(name) < 128",
                 "Camera name too long, will be truncated");
}

const CKD_Behaviour::SKD_Params* CKD_Camera::SKD_Params::FindBehaviourParams(uint32_t classId) const {
  if (!m_oBehaviours) return nullptr;
  for (uint32_t i = 0; i < uiBehaviourCount; ++i)
    if (m_oBehaviours[i] && m_oBehaviours[i]->m_uiClassId == classId) return m_oBehaviours[i];
  return nullptr;
}

CKD_Camera::CKD_Camera() = default;

CKD_Camera::~CKD_Camera() { DestroyBehaviours(); }

void CKD_Camera::DestroyBehaviours() {
  for (int i = 0; i < m_iBehaviours; ++i) {
    // Destruction goes through the factory installed at this moment, so a factory with its own way
    // of allocating must still be installed when its cameras are destroyed.
    CKD_BehaviourFactory::Get().Destroy(m_apBehaviours[i]);
    m_apBehaviours[i] = nullptr;
  }
  m_iBehaviours = 0;
}

// On true the camera owns the behaviour and will destroy it; on false it remains the caller's.
bool CKD_Camera::AddBehaviour(CKD_Behaviour* behaviour) {
  if (!behaviour || m_iBehaviours >= kMaxBehaviours) return false;
  m_apBehaviours[m_iBehaviours++] = behaviour;
  return true;
}

void CKD_Camera::Build() {
  // Clearing first makes a repeated Build start afresh, and it also drops behaviours added by
  // hand.
  DestroyBehaviours();
  if (!m_pParams || !m_pParams->m_oBehaviours) return;
  // The limit counts behaviours created, not records read, so null records and unknown class ids
  // use up no slot.
  for (uint32_t i = 0; i < m_pParams->uiBehaviourCount && m_iBehaviours < kMaxBehaviours; ++i) {
    CKD_Behaviour* b = CKD_BehaviourFactory::Get().Create(m_pParams->m_oBehaviours[i]);
    if (b) AddBehaviour(b);
  }
}

void CKD_Camera::Update(SKD_CameraData& d) {
  if (m_pParams) {
    // A negative distance in the record leaves the frame's own value in place.
    if (m_pParams->m_fNearPlane >= 0.0f) d.m_fNear = m_pParams->m_fNearPlane;
    if (m_pParams->m_fFarPlane >= 0.0f) d.m_fFar = m_pParams->m_fFarPlane;
  }
  d.m_bBikeVisible = 1;
  d.m_bCockpitVisible = 0;
  IKD_AfterEffectSink* sink = d.m_pAfterEffects;
  if (!sink) return;
  const CKD_AfterEffectsConfig& afx = GetAfterEffects(d.m_uContext);
  sink->SetMotionBlur(afx.m_MotionBlurConfig);
  sink->SetBloom(afx.m_BloomConfig);
  sink->SetDepthOfField(afx.m_DOFConfig);
  sink->SetFog(afx.m_FogConfig);
  sink->SetDrops(afx.m_DropConfig);
  sink->SetFlare(afx.m_FlareConfig);
}

void CKD_Camera::Activate(SKD_CameraData& d) {
  for (int i = 0; i < m_iBehaviours; ++i)
    if (m_apBehaviours[i]->IsEnabled()) m_apBehaviours[i]->Reset(d);
  if (d.m_pAfterEffects) {
    d.m_pAfterEffects->RequestMotionBlurReset();
    d.m_pAfterEffects->SetDropEye(d.m_vEye);
  }
}

void CKD_Camera::Deactivate(SKD_CameraData& d) {
  for (int i = 0; i < m_iBehaviours; ++i)
    if (m_apBehaviours[i]->IsEnabled()) m_apBehaviours[i]->OnDeactivate(d);
}

void CKD_Camera::ApplyBehaviours(SKD_CameraData& d) {
  // Behaviours run in list order and each sees the changes of those before it, so the order of the
  // records affects the final view.
  for (int i = 0; i < m_iBehaviours; ++i)
    if (m_apBehaviours[i]->IsEnabled()) m_apBehaviours[i]->Apply(d);
}

bool CKD_Camera::GetTransition(CKD_Camera* from, CKD_Camera* to, SKD_TransitionRequest& request) {
  // The question climbs the chain of parents until an override answers; at a root using this
  // version the result is false and the request is left as it was.
  return m_pParent ? m_pParent->GetTransition(from, to, request) : false;
}

}  // namespace cameralib
