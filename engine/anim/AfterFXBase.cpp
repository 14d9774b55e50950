/*
 * Supplies the shared steps of the full-screen effects: loading, drawing, target handling and
 * camera geometry. A draw goes through BeginTechnique, one or more DrawPass calls and EndEffect,
 * and the last two belong only after a successful begin. AfterFXTargetScope brackets drawing into
 * other targets, and its Close puts the caller's back. The free functions keep no state of their
 * own; the size helpers read the first hardware device, and the frustum helpers build on one
 * another.
 */
#include "engine/anim/AfterFXBase.h"

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FrustumParams.h"
#include "orv/ClassIds.h"

namespace ORV {

AfterFXBase::~AfterFXBase() { ReleaseIfNotNull(m_pEffect); }

// Meant for one call per object, since m_pEffect is assigned without releasing an earlier effect.
// The destructor gives the reference back.
bool AfterFXBase::LoadEffect(const char* file) {
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  EffectWrapper* effect = nullptr;
  if (!cache || pl::gfx::Failed(cache->CreateEffectFromFile(file, &effect, SInitEffectParams::DEFAULT,
                                                            eCreateEffectMode_Shared)))
    effect = nullptr;
  m_pEffect = effect;
  return m_pEffect != nullptr;
}

// A technique of 0 leaves the effect's current one in place. The pass count is not used, because
// callers pick passes by handle. Each true result needs a matching EndEffect.
bool AfterFXBase::BeginTechnique(pl::gfx::FxHandle technique) {
  if (!m_pEffect || !m_pEffect->GetEffect()) return false;
  if (technique && pl::gfx::Failed(m_pEffect->GetEffect()->SetTechnique(technique))) return false;
  uint32_t passes = 0;
  return pl::gfx::Succeeded(m_pEffect->GetEffect()->Begin(&passes, 0));
}

void AfterFXBase::DrawPass(CRenderDevice* device, pl::gfx::FxHandle pass) {
  // A pass the effect file lacks draws nothing: the quad would otherwise go
  // out with whatever shaders were bound last.
  if (!pass || !m_pEffect) return;
  m_pEffect->BeginPassByHandle(pass);
  // Parameter values changed since they were last sent must reach the device inside the pass and
  // before the quad is drawn.
  if (m_pEffect->IsChanged()) m_pEffect->CommitChanges();
  AfterFXDrawQuad(device);
  m_pEffect->GetEffect()->EndPass();
}

void AfterFXBase::EndEffect() {
  if (m_pEffect && m_pEffect->GetEffect()) m_pEffect->GetEffect()->End();
}

void AfterFXTargetScope::Open(CRenderDevice* device) {
  // Reopening an open scope first restores what it held, so the earlier targets are not lost.
  Close();
  if (!device) return;
  m_oContext.OpenContext(device);
  m_bOpen = true;
  if (device->IsInScene()) return;
  m_bRemembered = true;
  // The scope takes its own references, so the remembered targets stay alive until Close even if
  // their other owners let go.
  for (unsigned i = 0; i < 4; ++i) {
    m_apSaved[i] = device->GetRenderTarget(i);
    if (m_apSaved[i]) m_apSaved[i]->AddRef();
  }
  m_pSavedDepth = device->GetDepthRenderTarget();
  if (m_pSavedDepth) m_pSavedDepth->AddRef();
}

// Needs an open scope, as the change goes through its context.
void AfterFXTargetScope::Set(ITexture* target) {
  ITexture* list[1] = {target};
  m_oContext.SetRenderTarget(list, 1, nullptr, 0);
}

void AfterFXTargetScope::Close() {
  // The destructor also calls this, so closing a scope that is already closed has to do nothing.
  if (!m_bOpen) return;
  m_bOpen = false;
  if (m_bRemembered) {
    // Binding comes before the releases, because the scope may hold the last reference to a
    // target. It must also come before CloseContext, since it uses that context.
    m_oContext.SetRenderTarget(m_apSaved, 4, m_pSavedDepth, 0);
    for (ITexture*& t : m_apSaved)
      if (t) {
        t->Release();
        t = nullptr;
      }
    if (m_pSavedDepth) m_pSavedDepth->Release();
    m_pSavedDepth = nullptr;
    m_bRemembered = false;
  }
  m_oContext.CloseContext();
}

// The slot owns one reference; passing null gives it up and empties the slot.
void AfterFXHoldTexture(ITexture*& slot, ITexture* texture) {
  if (texture) texture->AddRef();
  if (slot) slot->Release();
  slot = texture;
}

// The caller owns the returned texture and releases it. A texture that fails to initialise is
// released here.
ITexture2d* AfterFXCreateTarget(unsigned width, unsigned height, eTEXTUREFORMAT format) {
  auto* target = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  if (target && target->Initialize(width, height, 1, format, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                   TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE) != TEXRESULT_SUCCESS) {
    target->Release();
    target = nullptr;
  }
  return target;
}

void AfterFXBackBufferSize(unsigned& width, unsigned& height) {
  width = height = 0;
  const CRenderDevice* device = g_pFirstHardwareRenderDevice;
  if (!device) return;
  if (device->GetFrontDisplayBuffersNumber() > 0) {
    if (const ITexture* back = device->GetDisplayBuffer(0)) {
      width = back->GetWidth(0);
      height = back->GetHeight(0);
    }
  }
  // If either side is zero, both are replaced by the engine's configured size, so the two values
  // come from the same source.
  if (width == 0 || height == 0) {
    width = device->GetEngineParams().width;
    height = device->GetEngineParams().height;
  }
}

unsigned AfterFXRoundSize(unsigned v) {
  if (v < 3) return 1;
  // Comparing with v / 2 keeps p at or below v, so the shift cannot overflow. For 426, p is 256
  // and the remainder 170 exceeds 128, giving 512; for 384 the remainder is exactly 128, giving
  // 256.
  unsigned p = 1;
  while (p <= v / 2) p <<= 1;
  return v - p > p / 2 ? p * 2 : p;
}

void AfterFXOverwriteStates(CRenderDeviceStateContext& states) {
  states.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
  states.SetRenderState(RS_CULLMODE, reinterpret_cast<void*>(uintptr_t{CULL_NONE}), 0);
  states.SetRenderState(RS_ALPHABLENDENABLE, nullptr, 0);
  states.SetRenderState(RS_ZENABLE, nullptr, 0);
  states.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
}

void AfterFXDrawQuad(CRenderDevice* device) {
  // The size stays -1 x -1 when no target is bound.
  int width = -1, height = -1;
  if (const ITexture* target = device->GetRenderTarget(0)) {
    width = static_cast<int>(target->GetWidth(0));
    height = static_cast<int>(target->GetHeight(0));
  }
  device->DrawFullscreenQuad2d(width, height);
}

void ComputeFrustumCorners(const SFrustumParams& p, GVector3 (&c)[8]) {
  const float x1 = p.m_fLeft, x2 = p.m_fRight, yu = p.m_fTop, yl = p.m_fBottom, n = p.m_fNear, f = p.m_fFar;
  // The frustum's sides are given at the near plane and widen in proportion to depth: near 1, far
  // 100 and right 0.5 put the far right edge at 50. A near distance of 0 avoids the division and
  // collapses the far corners onto the axis.
  const float k = n != 0.0f ? f / n : 0.0f;
  c[0] = GVector3(x2, yu, n);
  c[1] = GVector3(x1, yu, n);
  c[2] = GVector3(x1, yl, n);
  c[3] = GVector3(x2, yl, n);
  c[4] = GVector3(k * x2, k * yu, f);
  c[5] = GVector3(k * x1, k * yu, f);
  c[6] = GVector3(k * x1, k * yl, f);
  c[7] = GVector3(k * x2, k * yl, f);
}

// ComputeFrustumCorners goes round the rectangle from the top right, while this order runs row by
// row, hence the reshuffle.
void AfterFXFarCorners(const SFrustumParams& params, GVector3 (&corners)[4]) {
  GVector3 all[8];
  ComputeFrustumCorners(params, all);
  corners[0] = all[5];  // top left
  corners[1] = all[4];  // top right
  corners[2] = all[6];  // bottom left
  corners[3] = all[7];  // bottom right
}

void AfterFXCameraRays(const CCamera& camera, GVector3& position, GVector3 (&directions)[4]) {
  position = camera.GetLocalMatrix().GetTranslation();
  GVector3 far[4];
  AfterFXFarCorners(camera.GetFrustumParams(), far);
  const GMatrix& world = camera.GetWorldMatrix();
  for (unsigned i = 0; i < 4; ++i) {
    GVector3 d = far[i].GetTransformedPoint(world) - position;
    // A corner that coincides with the position has no direction and is passed on as a zero vector
    // instead of being divided by its length.
    directions[i] = d.Length2() > 0.0f ? d.Normalized() : d;
  }
}

}  // namespace ORV
