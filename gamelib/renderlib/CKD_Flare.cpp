#include "gamelib/renderlib/CKD_Flare.h"

#include "engine/render/Texture.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

// The sprites: colour, size (a share of the view's height), place on the
// line from the middle of the view (1 on the sun, 0 in the middle,
// negative beyond it). The first is the glow.
struct SSprite {
  float r, g, b, a, size, position;
};
constexpr SSprite kSprites[] = {
    {1.0f, 0.95f, 0.8f, 0.9f, 0.3f, 1.0f},
    {1.0f, 0.8f, 0.5f, 0.35f, 0.06f, 0.5f},
    {0.6f, 0.8f, 1.0f, 0.3f, 0.1f, -0.25f},
    {1.0f, 0.6f, 0.8f, 0.25f, 0.05f, -0.6f},
};

}  // namespace

void CKD_Flare::Apply() {
  ORV::AFX_EffectBased_Flare* fx = m_pEffect.Get();
  if (!fx) return;
  fx->SetPosition(m_vSunPosition + m_oConfig.m_vSunOffset);
  fx->SetFadeTime(m_oConfig.m_fFadeTime);
  fx->SetOccluderSize(m_oConfig.m_fOccluderSize);
  for (unsigned i = 0; i < fx->GetNumberOfFlares(); ++i)
    fx->SetFlareEnabled(i, i == 0 ? m_oConfig.m_bGlowActive : m_oConfig.m_bFlaresActive);
}

void CKD_Flare::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  ORV::AFX_EffectBased_Flare* fx = m_pEffect.Get();
  if (!fx || !device) return;
  Apply();
  fx->SetEnabled(m_oConfig.m_bGlowActive || m_oConfig.m_bFlaresActive);
  if (!fx->GetEnabled()) return;
  fx->CheckOcclusion(m_fFrameTime, false);
  fx->Render(device, camera, 0);
}

bool CKD_MT_Flare::AttachEffect() {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_Flare>(ORV::ClassId::AFX_EffectBased_Flare);
  if (!fx) return false;
  m_aCopies[0].SetEffect(fx);
  m_aCopies[1].SetEffect(fx);
  fx->Release();
  return true;
}

bool CKD_MT_Flare::AddSprites(ORV::ITexture* picture) {
  ORV::AFX_EffectBased_Flare* fx = m_aCopies[0].GetEffect();
  if (!fx || !picture || fx->GetNumberOfFlares() != 0) return false;
  for (const SSprite& s : kSprites) fx->AddFlare(ORV::GVector4(s.r, s.g, s.b, s.a), s.size, s.position, false, picture);
  return true;
}

}  // namespace RenderLib
