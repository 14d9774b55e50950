/*
 * Steers the focus distance of the depth-of-field effect. Update moves the filter value on the
 * update side, and after the index swap Prepare hands that value to the effect on the render side.
 */
#include "gamelib/renderlib/CKD_DepthOfField.h"

#include <cmath>

#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"

namespace RenderLib {

void CKD_DepthOfField::SKD_Params::SetDefaults() {
  m_bActive = false;
  m_fExponent = 0.01f;
  m_fMaxCoC = 0.1f;
  m_fDefaultZFocus = 20.0f;
  m_fLowPassHalfingTime = 0.0f;
}

// Sets the rate but leaves value alone. With a step of 1/30 s, a half-life of 1/30 s gives a
// factor of 0.5, and one of 0.1 s about 0.21.
void CKD_DepthOfField::LowPassFilter::Init(float stepSeconds, float halfLifeSeconds) {
  halfLife = halfLifeSeconds;
  factor = 1.0f;
  if (halfLifeSeconds > 0.0f) factor = 1.0f - std::pow(0.5f, stepSeconds / halfLifeSeconds);
  step = stepSeconds;
}

void CKD_DepthOfField::Update(const ORV::CCamera* camera, float) {
  // While the effect is off the value stands still, so the focus glides on from there when it is
  // turned on.
  if (!camera || !m_oParams.m_bActive) return;
  const float d = (m_vFocusPoint - camera->GetWorldMatrix().GetTranslation()).Length();
  // From 20 towards 30 with a factor of 0.5 the value becomes 25, then 27.5; a factor of 1 jumps
  // straight to the target.
  m_oFilter.value += (d - m_oFilter.value) * m_oFilter.factor;
}

ORV::AFX_EffectBased_DOF* CKD_DepthOfField::Prepare() {
  ORV::AFX_EffectBased_DOF* fx = m_pEffect.Get();
  if (!fx) return nullptr;
  fx->SetEnabled(m_oParams.m_bActive);
  if (!m_oParams.m_bActive) return nullptr;
  fx->SetExponent(m_oParams.m_fExponent);
  fx->SetMaxCircleOfConfusionPixelSize(m_oParams.m_fMaxCoC);
  fx->SetZFocus(m_oFilter.value);
  return fx;
}

void CKD_DepthOfField::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  if (!device || !camera) return;
  if (ORV::AFX_EffectBased_DOF* fx = Prepare()) fx->Render(device, camera, 0);
}

bool CKD_MT_DepthOfField::AttachEffect() {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_DOF>(ORV::ClassId::AFX_EffectBased_DOF);
  if (!fx) return false;
  for (CKD_DepthOfField& copy : m_aCopies) {
    copy.SetEffect(fx);
    copy.m_oFilter.Init(kFilterStep, copy.m_oParams.m_fLowPassHalfingTime);
    copy.m_oFilter.value = copy.m_oParams.m_fDefaultZFocus;
  }
  fx->Release();
  return true;
}

void CKD_MT_DepthOfField::SetParameters(const CKD_DepthOfField::SKD_Params& params) {
  CKD_DepthOfField& side = UpdateSide();
  side.m_oParams = params;
  // The current focus is carried over, so new parameters cause no jump; m_fDefaultZFocus counts
  // only in AttachEffect.
  const float value = side.m_oFilter.value;
  side.m_oFilter.Init(kFilterStep, params.m_fLowPassHalfingTime);
  side.m_oFilter.value = value;
}

}  // namespace RenderLib
