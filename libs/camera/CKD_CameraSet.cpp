/*
 * Holds the child cameras, picks the current one and blends the view when that choice changes. The
 * selection methods end in SetCurrentIndex, which starts a transition from the view still in the
 * shared frame record. On each Update the current child writes its view into that record and
 * StepTransition then mixes it with the stored start view. Selection does nothing until SetData
 * has supplied the record. Children come from the factory and go back to it in DestroyChildren.
 */
#include "libs/camera/CKD_CameraSet.h"

#include <cmath>
#include <cstring>
#include <string>

#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"
#include "orv/Hash.h"

namespace cameralib {

CKD_CameraSet::CKD_CameraSet() = default;

CKD_CameraSet::~CKD_CameraSet() { DestroyChildren(); }

void CKD_CameraSet::DestroyChildren() {
  for (CKD_Camera* c : m_oChildren) CKD_CameraFactory::Get().Destroy(c);
  m_oChildren.clear();
  // The history holds plain pointers to children, so it must be emptied with them or PopCamera
  // could select a destroyed camera.
  for (CKD_Camera*& h : m_apHistory) h = nullptr;
}

void CKD_CameraSet::Build() {
  CKD_Camera::Build();
  DestroyChildren();
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p || !p->psCameras) return;
  const uint32_t n = p->uiCameraCount < kMaxChildren ? p->uiCameraCount : kMaxChildren;
  m_oChildren.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    if (CKD_Camera* c = CKD_CameraFactory::Get().Create(p->psCameras[i])) AddChild(c);
}

void CKD_CameraSet::AddChild(CKD_Camera* child) {
  if (!child) return;
  child->SetParent(this);
  m_oChildren.push_back(child);
  // After a rebuild the old index may lie past the end: with index 3, the first child added brings
  // it back to 0. The push above keeps size() - 1 from wrapping.
  if (m_uCurrent > m_oChildren.size() - 1) m_uCurrent = static_cast<uint32_t>(m_oChildren.size() - 1);
  if (m_pData) child->SetData(m_pData);
}

int CKD_CameraSet::IndexOf(const CKD_Camera* child) const {
  for (size_t i = 0; i < m_oChildren.size(); ++i)
    if (m_oChildren[i] == child) return static_cast<int>(i);
  return -1;
}

CKD_Camera* CKD_CameraSet::GetCurrentCamera() const {
  return m_uCurrent < m_oChildren.size() ? m_oChildren[m_uCurrent] : nullptr;
}

// An index past the end is allowed and means no current camera. The transition starts before
// Deactivate and Activate, because either may write to the record that still holds the old view.
void CKD_CameraSet::SetCurrentIndex(uint32_t index) {
  if (!m_pData) return;
  SKD_CameraData& d = *m_pData;
  CKD_Camera* from = GetCurrentCamera();
  CKD_Camera* to = index < m_oChildren.size() ? m_oChildren[index] : nullptr;
  SKD_TransitionRequest request;
  if (from && to) {
    const bool yes1 = GetTransition(from, to, request);
    // The reverse pair is asked for when the request is marked two-way after the first call, so
    // one entry can serve both directions.
    const bool yes2 = request.m_bTwoWay && GetTransition(to, from, request);
    if (yes1 || yes2)
      StartTransition(request.m_fDuration, request.m_iMode);
    else
      m_oTransition.m_fElapsed = -1.0f;
  } else {
    m_oTransition.m_fElapsed = -1.0f;
  }
  if (from) from->Deactivate(d);
  m_uCurrent = index;
  if (to) to->Activate(d);
}

void CKD_CameraSet::SelectCamera(CKD_Camera* child) {
  const int i = IndexOf(child);
  // An unknown or null child maps to the child count, which deselects the current camera.
  SetCurrentIndex(i < 0 ? GetChildCount() : static_cast<uint32_t>(i));
}

void CKD_CameraSet::SelectCameraByName(const char* name) {
  const uint32_t hash = ORV::Hash32(name ? name : "");
  uint32_t i = 0;
  for (; i < m_oChildren.size(); ++i)
    if (m_oChildren[i]->GetNameHash() == hash) break;
  SetCurrentIndex(i);
}

void CKD_CameraSet::SelectNext() {
  if (m_oChildren.empty()) return;
  SetCurrentIndex((m_uCurrent + 1) % static_cast<uint32_t>(m_oChildren.size()));
}

// Follows current children down through nested sets. A set without a current child is itself
// returned, so the result is not null.
CKD_Camera* CKD_CameraSet::GetActiveLeaf() {
  CKD_Camera* at = this;
  while (at->IsSet()) {
    CKD_Camera* next = static_cast<CKD_CameraSet*>(at)->GetCurrentCamera();
    if (!next) break;
    at = next;
  }
  return at;
}

void CKD_CameraSet::PushCamera(CKD_Camera* child) {
  int used = 0;
  while (used < kHistory && m_apHistory[used]) ++used;
  // A full history drops its oldest entry: A B C D, pushed while E is current, becomes B C D E.
  if (used == kHistory) {
    for (int i = 1; i < kHistory; ++i) m_apHistory[i - 1] = m_apHistory[i];
    used = kHistory - 1;
  }
  m_apHistory[used] = GetCurrentCamera();
  SelectCamera(child);
}

void CKD_CameraSet::PopCamera() {
  int used = 0;
  while (used < kHistory && m_apHistory[used]) ++used;
  if (used == 0) return;
  CKD_Camera* back = m_apHistory[used - 1];
  m_apHistory[used - 1] = nullptr;
  SelectCamera(back);
}

CKD_Camera* CKD_CameraSet::FindChildByHash(uint32_t hash) {
  for (CKD_Camera* c : m_oChildren)
    if (c->GetNameHash() == hash) return c;
  return nullptr;
}

// Each set consumes one part of the path: "a\b" finds child "a" here and passes "b" on to it. The
// first part is copied because the hash needs a terminated string.
CKD_Camera* CKD_CameraSet::FindChild(const char* path) {
  if (!path) return nullptr;
  const char* slash = strchr(path, '\\');
  if (!slash) return FindChildByHash(ORV::Hash32(path));
  const std::string head(path, slash);
  CKD_Camera* c = FindChildByHash(ORV::Hash32(head.c_str()));
  return c ? c->FindChild(slash + 1) : nullptr;
}

int32_t CKD_CameraSet::GetMode() const {
  const CKD_Camera* c = GetCurrentCamera();
  return c ? c->GetMode() : MODE_NONE;
}

void CKD_CameraSet::SetData(SKD_CameraData* data) {
  m_pData = data;
  for (CKD_Camera* c : m_oChildren) c->SetData(data);
}

void CKD_CameraSet::ResolveReferences(CKD_Camera* root) {
  // Children may be rebuilt by the call: walk by index.
  for (size_t i = 0; i < m_oChildren.size(); ++i) m_oChildren[i]->ResolveReferences(root);
}

void CKD_CameraSet::Activate(SKD_CameraData& d) {
  CKD_Camera::Activate(d);
  if (CKD_Camera* c = GetCurrentCamera()) c->Activate(d);
}

void CKD_CameraSet::Deactivate(SKD_CameraData& d) {
  if (CKD_Camera* c = GetCurrentCamera())
    c->Deactivate(d);
  else
    CKD_Camera::Deactivate(d);
}

void CKD_CameraSet::ApplyBehaviours(SKD_CameraData& d) {
  CKD_Camera::ApplyBehaviours(d);
  if (CKD_Camera* c = GetCurrentCamera()) c->ApplyBehaviours(d);
}

void CKD_CameraSet::StartTransition(float duration, int32_t mode) {
  const SKD_CameraData& d = *m_pData;
  SKD_CameraTransition& t = m_oTransition;
  t.m_fElapsed = 0.0f;
  t.m_fDuration = duration;
  t.m_iMode = mode;
  t.m_iEasing = 1;
  t.m_vStartEye = d.m_vEye;
  t.m_vStartUp = d.m_vUp;
  t.m_vStartTarget = d.m_vTarget;
  t.m_fStartFov = d.m_fFov;
  // Start points are kept in the vehicle's frame and turned back with its present matrix at each
  // step, so the start view travels with the bike. The up vector stays in world space.
  if (t.m_bVehicleRelative) {
    t.m_vStartEye = InverseTransformPoint(d.m_mVehicle, t.m_vStartEye);
    t.m_vStartTarget = InverseTransformPoint(d.m_mVehicle, t.m_vStartTarget);
  }
}

void CKD_CameraSet::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  // The child must write first, since the blend uses its view as the end point. Nested sets finish
  // their own blend before the outer one starts.
  if (CKD_Camera* c = GetCurrentCamera()) c->Update(d);
  StepTransition(d);
}

void CKD_CameraSet::StepTransition(SKD_CameraData& d) {
  SKD_CameraTransition& tr = m_oTransition;
  if (tr.m_fElapsed < 0.0f) return;
  tr.m_fElapsed += d.m_fUnscaledFrameTime;
  // At the end the child's view is left untouched. This test also catches a zero duration before
  // the division below.
  if (tr.m_fElapsed >= tr.m_fDuration) {
    tr.m_fElapsed = -1.0f;
    return;
  }
  float t = tr.m_fElapsed / tr.m_fDuration;
  switch (tr.m_iEasing) {
    case 0:
      break;
    case 1: {
      // Slow at both ends: t = 0.5 gives a = 0.75 and a result of 0.4375.
      const float a = 1.0f - t * t;
      t = 1.0f - a * a;
      break;
    }
    case 2:
      // Fast start, long tail: t = 0.5 gives about 0.92, and the curve reaches about 0.993 at t =
      // 1.
      t = 1.0f - std::exp(-5.0f * t);
      break;
    default:
      t = 0.3f * t + 2.4f * t * t - 1.7f * t * t * t;
      break;
  }
  GVector3 startEye = tr.m_vStartEye;
  GVector3 startTarget = tr.m_vStartTarget;
  if (tr.m_bVehicleRelative) {
    startEye = TransformPoint(d.m_mVehicle, startEye);
    startTarget = TransformPoint(d.m_mVehicle, startTarget);
  }
  // Modes other than 0 turn offsets around the bike instead of cutting straight across. The
  // target's offsets are measured from the child's own eye, so results stay in locals until all
  // three are computed.
  const GVector3 p = d.BikePosition();
  GVector3 eye = d.m_vEye, up = d.m_vUp, target = d.m_vTarget;
  switch (tr.m_iMode) {
    case 0:
      eye = LerpV(startEye, d.m_vEye, t);
      up = LerpV(tr.m_vStartUp, d.m_vUp, t);
      target = LerpV(startTarget, d.m_vTarget, t);
      break;
    case 1:
      eye = p + HorizontalArc(t, startEye - p, d.m_vEye - p);
      up = HorizontalArc(t, tr.m_vStartUp, d.m_vUp);
      target = d.m_vEye + HorizontalArc(t, startTarget - d.m_vEye, d.m_vTarget - d.m_vEye);
      break;
    default:
      eye = p + Slerp(t, startEye - p, d.m_vEye - p);
      up = Slerp(t, tr.m_vStartUp, d.m_vUp);
      target = d.m_vEye + Slerp(t, startTarget - d.m_vEye, d.m_vTarget - d.m_vEye);
      break;
  }
  d.m_vEye = eye;
  d.m_vUp = up;
  d.m_vTarget = target;
  // The field of view uses the same eased t in each mode: from 1.0 to 0.8 at t = 0.4375 gives
  // 0.9125.
  d.m_fFov = tr.m_fStartFov + (d.m_fFov - tr.m_fStartFov) * t;
}

}  // namespace cameralib
