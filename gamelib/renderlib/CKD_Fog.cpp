/*
 * Hands the fog settings to the engine effect just before it draws. Render calls Prepare, which
 * switches the effect, derives the colour for the current view through BlendColour and passes on
 * the camera. Both copies of the double-buffered holder are given the same effect.
 */
#include "gamelib/renderlib/CKD_Fog.h"

#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"

namespace RenderLib {

namespace {
constexpr uint32_t FogPack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}
}  // namespace

void CKD_Fog::SKD_Params::SetDefaults() {
  m_bActive = false;
  m_cSunSideColor = FogPack(200, 3, 0, 255);
  m_cDarkSideColor = FogPack(40, 0, 50, 255);
  m_fDensity = 0.01f;
  m_fHeightFalloff = 0.1f;
  m_fNoFogThreshold = 0.00001f;
  m_fStrength = 1.0f;
}

uint32_t CKD_Fog::BlendColour(uint32_t dark, uint32_t sun, float t) {
  uint32_t out = 0xFF000000u;
  for (unsigned i = 0; i < 3; ++i) {
    const int d = static_cast<int>((dark >> (8 * i)) & 0xFFu);
    const int s = static_cast<int>((sun >> (8 * i)) & 0xFFu);
    // The cast truncates towards zero: dark 50 and sun 0 at t 0.25 give 50 - 12 = 38.
    int v = d + static_cast<int>(static_cast<float>(s - d) * t);
    v = v < 0 ? 0 : v > 255 ? 255 : v;  // t outside 0..1 (a light of odd length) stays a colour
    out |= static_cast<uint32_t>(v) << (8 * i);
  }
  return out;
}

ORV::AFX_EffectBased_Fog* CKD_Fog::Prepare(const ORV::CCamera* camera) {
  ORV::AFX_EffectBased_Fog* fx = m_pEffect.Get();
  if (!fx) return nullptr;
  fx->SetEnabled(m_oParams.m_bActive);
  // Without a light there is no direction to blend by, so the effect keeps the values it was last
  // given.
  if (m_oParams.m_bActive && m_pLight) {
    const ORV::GVector3 forward = camera ? camera->GetWorldMatrix().GetZAxis() : ORV::GVector3(0.0f, 0.0f, 1.0f);
    // For unit axes the dot product runs from -1 to 1 and maps to 0 to 1: looking along the
    // light's axis gives 1, the full sun-side colour, and at right angles to it 0.5.
    const float t = (forward * m_pLight->GetWorldMatrix().GetZAxis() + 1.0f) * 0.5f;
    fx->SetDensity(m_oParams.m_fDensity);
    fx->SetHeightFalloff(m_oParams.m_fHeightFalloff);
    fx->SetNoFogThreshold(m_oParams.m_fNoFogThreshold);
    fx->SetStrength(m_oParams.m_fStrength);
    fx->SetFogColour(ORV::GColor(BlendColour(m_oParams.m_cDarkSideColor, m_oParams.m_cSunSideColor, t)));
  }
  if (camera) fx->SetCamera(*camera);
  return fx;
}

void CKD_Fog::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  ORV::AFX_EffectBased_Fog* fx = Prepare(camera);
  if (fx && device && camera) fx->Render(device, camera, 0);
}

bool CKD_MT_Fog::AttachEffect() {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_Fog>(ORV::ClassId::AFX_EffectBased_Fog);
  if (!fx) return false;
  m_aCopies[0].SetEffect(fx);
  m_aCopies[1].SetEffect(fx);
  fx->Release();
  return true;
}

}  // namespace RenderLib
