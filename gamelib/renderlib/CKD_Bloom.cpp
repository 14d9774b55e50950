/*
 * Passes the bloom and colour look-up parameters to one engine effect shared by both copies of the
 * parameter object. Render goes through Prepare, which returns the effect only when there is
 * something to draw; nothing evolves between frames, so Update is empty.
 */
#include "gamelib/renderlib/CKD_Bloom.h"

#include <cmath>

#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"

namespace RenderLib {

void CKD_Bloom::SKD_Params::SetDefaults() {
  m_bEffectActive = true;
  m_bBloomEnable = false;
  m_bUserSourceEnabled = false;
  m_fUserSourceMultiplier = 1.0f;
  m_BloomStart = 0.67f;
  m_BloomExp = 2.0f;
  m_BloomDesat = 0.6f;
  m_BlurSize = 0.007f;
  m_BlurStrength = 3.0f;
  m_bCLUTEnable = false;
  m_fCLUTLuminosity = 0.0f;
  m_fCLUTContrast = 1.1f;
  m_fCLUTGammaLight = 1.3f;
  m_fCLUTGammaNoLight = 1.0f;
  m_fCLUTDesat = 0.1f;
}

float CKD_Bloom::ComputeGamma(const SKD_Params& p, const ORV::GVector3& f, const ORV::GVector3& l) {
  const float a = f.x * f.x + f.z * f.z;
  const float b = l.x * l.x + l.z * l.z;
  // Looking straight up or down, or a light from the zenith: no side to
  // tell, the camera counts as facing the light.
  if (a < 0.01f || b < 0.01f) return p.m_fCLUTGammaLight;
  const float e = ((l.z * f.z + l.x * f.x) / std::sqrt(a * b) + 1.0f) * 0.5f;
  return (1.0f - e) * p.m_fCLUTGammaLight + e * p.m_fCLUTGammaNoLight;
}

ORV::AFX_EffectBased_Bloom* CKD_Bloom::Prepare(const ORV::CCamera* camera) {
  ORV::AFX_EffectBased_Bloom* fx = m_pEffect.Get();
  if (!m_pLight || !fx) return nullptr;
  // The off state is passed on before leaving, so the effect itself is disabled too.
  fx->SetEnabled(m_oParams.m_bEffectActive);
  if (!m_oParams.m_bEffectActive) return nullptr;
  int32_t mode = 0;
  if (m_oParams.m_bBloomEnable) mode |= ORV::AFX_EffectBased_Bloom::MODE_BRIGHT;
  if (m_oParams.m_bCLUTEnable) mode |= ORV::AFX_EffectBased_Bloom::MODE_CLUT;
  if (m_oParams.m_bUserSourceEnabled) mode |= ORV::AFX_EffectBased_Bloom::MODE_USER_SOURCE;
  fx->SetBloomMode(mode);
  fx->SetBloomStart(m_oParams.m_BloomStart);
  fx->SetBloomExp(m_oParams.m_BloomExp);
  fx->SetBloomDesat(m_oParams.m_BloomDesat);
  fx->SetBlurSize(m_oParams.m_BlurSize);
  fx->SetBlurStrength(m_oParams.m_BlurStrength);
  if (m_oParams.m_bCLUTEnable) {
    // Without a camera, +Z stands in as the forward axis.
    const ORV::GVector3 forward = camera ? camera->GetWorldMatrix().GetZAxis() : ORV::GVector3(0.0f, 0.0f, 1.0f);
    fx->SetCLUTGamma(ComputeGamma(m_oParams, forward, m_pLight->GetWorldMatrix().GetZAxis()));
    fx->SetCLUTLuminosity(m_oParams.m_fCLUTLuminosity);
    fx->SetCLUTContrast(m_oParams.m_fCLUTContrast);
    fx->SetCLUTDesat(m_oParams.m_fCLUTDesat);
  }
  return fx;
}

void CKD_Bloom::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  if (ORV::AFX_EffectBased_Bloom* fx = Prepare(camera)) fx->Render(device, camera, 0);
}

bool CKD_MT_Bloom::AttachEffect() {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_Bloom>(ORV::ClassId::AFX_EffectBased_Bloom);
  if (!fx) return false;
  m_aCopies[0].SetEffect(fx);
  m_aCopies[1].SetEffect(fx);
  // Each copy holds its own reference by now, so the one from creation is dropped.
  fx->Release();
  return true;
}

}  // namespace RenderLib
