/*
 * Renders the shadow map from a pair of parameter slots that change roles once a frame.
 * SetParameters and SetFocus fill the write slot, Update works out its volume, and Synchronize
 * swaps the slots and clears the flags of the new write slot. Render then takes the read slot,
 * sets up the shadow-map manager from it, generates the map and gives map and matrix to the
 * device. The setters therefore have to run before Update, and again for each frame they are to
 * affect.
 */
#include "gamelib/renderlib/ShadowRenderSection.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/OOBoundingBox.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/RenderTargetInterface.h"

namespace RenderLib {

namespace {

// Render thread only.
float g_shadowSlopeStart = -1.0f;
// Both start at -1, which differs from the default pair of 200 and 2, so the first ApplyParameters
// with the defaults does reach the materials.
float g_shadowSlopeEnd = -1.0f;

constexpr uint32_t kAlphaRefState = ORV::RS_ALPHAREF;

// Walks the object and its children recursively. Null objects, null meshes and materials that are
// not NGEffectMaterial are passed over.
void ShadowSetSlopeBias(const ORV::CObject3d* object, const float (&pair)[2]) {
  if (!object) return;
  if (const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray())
    for (unsigned i = 0; i < meshes->size(); ++i)
      if (const ORV::CMesh* mesh = (*meshes)[i])
        if (auto* effect = dynamic_cast<ORV::NGEffectMaterial*>(mesh->GetMaterial()))
          effect->SetParamByName("g_v2DepthSlopeBias", pair, sizeof pair);
  const ORV::CGrowableArray<ORV::CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) ShadowSetSlopeBias(children[i], pair);
}

}  // namespace

void ShadowRenderSection::GetDepthSlopeBias(float& start, float& end) {
  start = g_shadowSlopeStart;
  end = g_shadowSlopeEnd;
}

void ShadowRenderSection::ResetDepthSlopeBias() { g_shadowSlopeStart = g_shadowSlopeEnd = -1.0f; }

// Searches from the back, so with entries 8 and then 64 the result is 64. The value is limited
// before the cast, which would otherwise turn 256 into 0.
uint8_t ShadowRenderSection::AlphaThresholdFromStates() const {
  const std::vector<RenderStateSetting>& states = GetRenderStates();
  for (auto it = states.rbegin(); it != states.rend(); ++it)
    if (it->state == kAlphaRefState) return it->value >= 256u ? 255u : static_cast<uint8_t>(it->value);
  return 16;
}

// A base result other than 1 is passed on as it is. An initialised manager is kept on a repeated
// call, while the slots and the object box are reset. Given a depth target, the manager uses it,
// with the colour target or null; otherwise it is set up from the device. Returns -1 when that
// fails.
int32_t ShadowRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  const int32_t base = CWorldRenderSection::Init(device, manager, world);
  if (base != 1) return base;
  m_iWrite = 0;
  m_iRead = 1;
  m_aSlots[0].changed = 0;
  m_aSlots[m_iWrite].focused = 0;
  m_aSlots[m_iRead] = m_aSlots[m_iWrite];
  m_oObjectBox.Assign(ORV::GVector3(0.0f, 0.0f, 0.0f), ORV::GVector3(0.0f, 0.0f, 0.0f));
  if (m_oManager.IsInitialized()) return 1;
  RenderTargetInterface* targets = world ? world->GetRenderTargets() : nullptr;
  auto* colour = dynamic_cast<ORV::ITexture2d*>(targets ? targets->GetTexture(kShadowTexture) : nullptr);
  auto* depth = dynamic_cast<ORV::IDepthStencil*>(targets ? targets->GetTexture(kShadowDepth) : nullptr);
  const bool ok = depth ? m_oManager.Initialize(depth, colour, 512) : m_oManager.Initialize(device, 2048, 1024, 24, 512);
  if (!ok) return -1;
  m_oManager.SetAlphaThreshold(AlphaThresholdFromStates());
  return 1;
}

// Synchronize clears the flag, not the stored values, when the slot comes back for writing; from
// then on the old values are ignored.
void ShadowRenderSection::SetParameters(const SceneEnvSettings::SShadowParams& params) {
  m_aSlots[m_iWrite].params = params;
  m_aSlots[m_iWrite].changed = 1;
}

// The direction need not have unit length, as ComputeFocusVolume normalises it. Point and
// direction have no effect when focused is false.
void ShadowRenderSection::SetFocus(const ORV::GVector3& point, const ORV::GVector3& direction, bool focused) {
  m_aSlots[m_iWrite].focusPoint = point;
  m_aSlots[m_iWrite].focusDirection = direction;
  m_aSlots[m_iWrite].focused = focused ? 1 : 0;
}

// Chooses among three volumes: the box around the objects when the slot has neither parameters nor
// focus, a box turned along the focus direction when focused, and otherwise an axis-aligned box
// around the camera. Focus without parameters uses the default sizes.
void ShadowRenderSection::ComputeFocusVolume(ShadowParamSlot& slot, const ORV::CCamera* camera) const {
  if (!slot.changed && !slot.focused) {
    slot.volume.Assign(m_oObjectBox);
    return;
  }
  SceneEnvSettings::SShadowParams defaults;
  const SceneEnvSettings::SShadowParams& p = slot.changed ? slot.params : defaults;
  const float top = p.fOOBBTop, bottom = p.fOOBBBottom, side = p.fOOBBSide;
  if (slot.focused) {
    ORV::GVector3 d = slot.focusDirection;
    if (d.Length2() < 1e-12f) d = ORV::GVector3(0.0f, 0.0f, 1.0f);
    d.Normalize();
    // The middle of the span from bottom to top along d: with the defaults of 20 and -5 it lies
    // 7.5 from the focus point, and the box is 25 deep.
    const ORV::GVector3 centre = slot.focusPoint + d * ((top + bottom) * 0.5f);
    ORV::GVector3 up = camera ? camera->GetWorldMatrix().GetZAxis() : ORV::GVector3(0.0f, 1.0f, 0.0f);
    // When the camera looks along d the cross product vanishes and x could not be normalised.
    // World y replaces it, or world x if d is itself nearly vertical.
    if ((up ^ d).Length2() < 1e-8f) up = std::fabs(d.y) < 0.9f ? ORV::GVector3(0, 1, 0) : ORV::GVector3(1, 0, 0);
    // The frame looks along d (its z axis) from the centre.
    ORV::GVector3 x = up ^ d;
    x.Normalize();
    const ORV::GVector3 y = d ^ x;
    ORV::GMatrix frame(ORV::IdentityFlag);
    frame.SetXAxis(x);
    frame.SetYAxis(y);
    frame.SetZAxis(d);
    frame.SetTranslation(centre);
    slot.volume.Assign(ORV::COOBoundingBox(frame, side, side, top - bottom));
    slot.plane.Assign(slot.focusPoint + d, d);
  } else {
    const ORV::GVector3 at = camera ? camera->GetWorldMatrix().GetTranslation() : ORV::GVector3(0.0f, 0.0f, 0.0f);
    const ORV::CAABoundingBox box(at + ORV::GVector3(-side, bottom, -side), at + ORV::GVector3(side, top, side));
    slot.volume.Assign(box);
    // A quarter of the way up the box: with the defaults 7.5 - 6.25 = 1.25 above the camera.
    const ORV::GVector3 centre = at + ORV::GVector3(0.0f, (top + bottom) * 0.5f - (top - bottom) * 0.25f, 0.0f);
    slot.plane.Assign(centre, ORV::GVector3(0.0f, 1.0f, 0.0f));
  }
}

// The change state is read before the base Update runs. After a change the volume is left to
// Synchronize, which first has to grow the object box.
int32_t ShadowRenderSection::Update(ORV::CCamera* camera, float time, float elapsed) {
  if (!IsUpdateEnabled()) return 1;
  const bool changed = HaveObjectsChanged();
  const int32_t result = CWorldRenderSection::Update(camera, time, elapsed);
  if (changed)
    m_uRecomputeBox = 1;
  else
    ComputeFocusVolume(m_aSlots[m_iWrite], camera);
  return result;
}

// The early returns come before the swap, so the slots keep their roles while dynamic shadows are
// off or there is no command thread.
void ShadowRenderSection::Synchronize() {
  Base3dWorld* world = GetWorld();
  if (world && !world->GetOption(Base3dWorld::OPT_DYNAMIC_SHADOWS)) {
    SetFlags(0);
    return;
  }
  if (!GetCommandThread()) return;
  CWorldRenderSection::Synchronize();
  if (m_uRecomputeBox) {
    const ORV::CObjects3dManager& objects = GetObjects();
    for (unsigned i = 0; i < objects.GetSize(); ++i) {
      const ORV::CObject3d* object = objects.GetAt(i);
      if (const ORV::CAABoundingBox* local = object ? object->GetLocalBoundingBox() : nullptr)
        if (local->IsAssigned()) m_oObjectBox.Grow(*local, object->GetWorldMatrix());
    }
    m_uRecomputeBox = 0;
    // This is still the slot Update worked on. It has to receive the new box before the swap hands
    // it to Render.
    ShadowParamSlot& slot = m_aSlots[m_iWrite];
    if (!slot.changed && !slot.focused) slot.volume.Assign(m_oObjectBox);
  }
  std::swap(m_iWrite, m_iRead);
  // The new write slot holds values from an earlier frame; without this they would pass for
  // settings of the coming one.
  m_aSlots[m_iWrite].changed = 0;
  m_aSlots[m_iWrite].focused = 0;
}

// Cuts the plane with the eight edges of the view pyramid, four from the eye to the far corners
// and four around the far rectangle, and returns the smallest and largest depth found. The far
// corners are the near extents scaled up: near 1, far 1000 and right 0.5 give x = 500. The near
// distance must not exceed the far one, as std::clamp requires. A miss still sets both outputs.
bool ShadowRenderSection::FocusDepthRange(const ORV::CCamera& camera, const ORV::GPlane& plane, float& nearOut,
                                          float& farOut) {
  const ORV::SFrustumParams& f = camera.GetFrustumParams();
  const float nearDist = f.m_fNear, back = f.m_fFar;
  const float k = nearDist > 0.0f ? back / nearDist : 1.0f;
  const float x = f.m_fRight * k, y = f.m_fTop * k;
  const ORV::GMatrix& w = camera.GetWorldMatrix();
  const ORV::GVector3 eye = w.GetTranslation();
  auto toWorld = [&](float vx, float vy, float vz) { return eye + w.GetXAxis() * vx + w.GetYAxis() * vy + w.GetZAxis() * vz; };
  const ORV::GVector3 corners[4] = {toWorld(x, y, back), toWorld(x, -y, back), toWorld(-x, -y, back),
                                    toWorld(-x, y, back)};
  const ORV::GVector3 forward = w.GetZAxis();
  bool any = false;
  float lo = 0.0f, hi = 0.0f;
  auto cut = [&](const ORV::GVector3& a, const ORV::GVector3& b) {
    const float da = plane.GetDot4(a), db = plane.GetDot4(b);
    // Edges wholly on one side have no cut. Equal distances, including an edge lying in the plane,
    // would divide by zero below.
    if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f) || da == db) return;
    const ORV::GVector3 p = a + (b - a) * (da / (da - db));
    const float depth = (p - eye) * forward;
    lo = any ? std::min(lo, depth) : depth;
    hi = any ? std::max(hi, depth) : depth;
    any = true;
  };
  for (int i = 0; i < 4; ++i) {
    cut(eye, corners[i]);
    cut(corners[i], corners[(i + 1) & 3]);
  }
  if (!any) {
    nearOut = nearDist;
    farOut = back;
    return false;
  }
  nearOut = std::clamp(lo, nearDist, back);
  farOut = std::clamp(hi, nearDist, back);
  return true;
}

void ShadowRenderSection::ApplyParameters(const ORV::CCamera* camera) {
  const ShadowParamSlot& slot = m_aSlots[m_iRead];
  SceneEnvSettings::SShadowParams defaults;
  const SceneEnvSettings::SShadowParams& p = slot.changed ? slot.params : defaults;
  m_oManager.SetViewFrustumShadowFarDist(p.fAdjustedFarPlaneDist);
  m_oManager.SetViewFrustumShadowNearDist(p.fAdjustedNearPlaneDist);
  ORV::SLiSPSMParams lispsm = m_oManager.GetLiSPSMParams();
  lispsm.m_fClosedFormFactor = p.fAdjustFactor;
  m_oManager.SetLiSPSMParams(lispsm);
  m_oManager.SetDepthBias(p.fConstDepthBias);
  if (p.fStartDepthBias != g_shadowSlopeStart || p.fEndDepthBias != g_shadowSlopeEnd) {
    const float pair[2] = {p.fStartDepthBias, p.fEndDepthBias};
    const ORV::CObjects3dManager& objects = GetObjects();
    for (unsigned i = 0; i < objects.GetSize(); ++i) ShadowSetSlopeBias(objects.GetAt(i), pair);
    g_shadowSlopeStart = p.fStartDepthBias;
    g_shadowSlopeEnd = p.fEndDepthBias;
  }
  if (slot.focused && camera && camera->GetFOVDeg() < kNarrowFovDeg) {
    float rangeNear = 0.0f, rangeFar = 0.0f;
    FocusDepthRange(*camera, slot.plane, rangeNear, rangeFar);
    const ORV::CShadowmapManager::SConfig& c = m_oManager.GetConfig();
    const float managerNear = c.m_fViewFrustumShadowNearDist, managerFar = c.m_fViewFrustumShadowFarDist;
    const float n = std::max(rangeNear, managerNear);
    float b = std::min(rangeFar, managerFar);
    // Keeps the range from turning inside out. With manager distances 0 and 250 and a focus range
    // of 300 to 400, n is 300 and b is 250, so b becomes 550.
    if (b < n) b = n + (managerFar - managerNear);
    m_oManager.SetViewFrustumShadowNearDist(n);
    m_oManager.SetViewFrustumShadowFarDist(b);
  }
}

int32_t ShadowRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                    float, float) {
  if (!IsRenderEnabled() || HaveObjectsChanged() || !GetDefaultLight() || !device || !camera) return 1;
  if (!m_oManager.IsInitialized()) return 1;
  // The low-quality LODs apply to the generation of the map alone; no return may be added before
  // RestoreLODs.
  if (GetLowQualityModels()) ApplyLowQualityLODs(camera);
  ApplyParameters(camera);
  // The world builds the state list after Init: the threshold is taken
  // again here, where the list is complete.
  m_oManager.SetAlphaThreshold(AlphaThresholdFromStates());
  m_oManager.SetRenderFlags(2);
  m_oManager.Generate(device, camera, GetDefaultLight(), m_aSlots[m_iRead].volume, GetObjects());
  if (GetLowQualityModels()) RestoreLODs();
  device->SetShadowMap(m_oManager.GetShadowmap());
  device->SetWorldToShadowMapMatrix(m_oManager.GetWorldToSMapMatrix());
  return 1;
}

}  // namespace RenderLib
