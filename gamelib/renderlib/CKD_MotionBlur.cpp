#include "gamelib/renderlib/CKD_MotionBlur.h"

#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"

namespace RenderLib {

void CKD_MotionBlur::SKD_Params::SetDefaults() {
  m_bActive = false;
  m_fStrenght = 0.2f;
  m_bSmooth = true;
  m_fSmoothness = 0.1f;
}

void CKD_MotionBlur::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  // Saturates rather than wrapping back to 0, which would read as "not
  // rendered" and keep a consumed reset alive.
  if (m_uRenderCount < 255) ++m_uRenderCount;
  ORV::AFX_EffectBased_MotionBlur* fx = m_pEffect.Get();
  if (!device || !camera || !fx) return;
  fx->SetEnabled(m_oParams.m_bActive);
  if (m_oParams.m_bActive) {
    fx->SetBlurStrength(m_oParams.m_fStrenght);
    fx->SetSmoothing(m_oParams.m_bSmooth, m_oParams.m_fSmoothness);
  }
  if (m_bResetHistory) {
    m_bResetHistory = false;
    fx->Reset();
  }
  fx->SetCamera(*camera, false);
  fx->Render(device, camera, 0);
}

bool CKD_MT_MotionBlur::AttachEffect() {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_MotionBlur>(ORV::ClassId::AFX_EffectBased_MotionBlur);
  if (!fx) return false;
  m_aCopies[0].SetEffect(fx);
  m_aCopies[1].SetEffect(fx);
  fx->Release();
  return true;
}

bool CKD_MT_MotionBlur::SynchronizeMT() {
  // The update side's count, taken before the copy: the renders since the
  // previous synchronisation.
  const uint8_t renders = UpdateSide().m_uRenderCount;
  UpdateSide() = RenderSide();
  if (renders != 0) UpdateSide().m_bResetHistory = false;
  m_aCopies[0].m_uRenderCount = 0;
  m_aCopies[1].m_uRenderCount = 0;
  return false;
}

}  // namespace RenderLib
