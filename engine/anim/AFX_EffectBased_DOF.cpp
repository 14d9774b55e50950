/*
 * Blurs a picture by depth in one full-screen pass, which can also apply a fog and add a glow that
 * would otherwise need passes of their own. The constructor looks up four techniques, one for each
 * mix of fog and glow, and Render picks among them by what SetFog and SetGlow left and what the
 * effect file offers. SetFoldedParams uploads the blur settings both for Render and for another
 * effect that folds the same blur into its own pass.
 */
#include "engine/anim/AFX_EffectBased_DOF.h"

#include <algorithm>

#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

const char* const kDofParamNames[] = {"OriginalColorTexture", "DownSampledColorTexture", "OriginalDepthTexture",
                                      "DepthTargetTexture",   "maxCoC",  "Zfocus",  "exponent",  "max_range",
                                      "filterTapsAndWeights", "invTextureSize", "Projection",
                                      // The folded fog's (Fog.fx's names; the corners are world-space rays).
                                      "FogDensityAtViewHeight", "HeightFalloff", "NoFogThreshold", "FogColour",
                                      "FogStrength", "FogFarTL", "FogFarTR", "FogFarBL", "FogFarBR",
                                      // The added glow's.
                                      "BloomLinearTexture", "BloomStrength"};

// Twelve points inside the unit circle, which InitKernel scales to texture coordinates.
const float kPoissonDisc[AFX_EffectBased_DOF::kTapCount][2] = {
    {-0.326212f, -0.40581f}, {0.519456f, 0.767022f},  {-0.840144f, -0.07358f}, {0.96234f, -0.194983f},
    {-0.695914f, 0.457137f}, {0.473434f, -0.480026f}, {-0.203345f, 0.620716f}, {0.185461f, -0.893124f},
    {0.507431f, 0.64425f},   {-0.791559f, -0.59771f}, {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}};

}  // namespace

AFX_EffectBased_DOF::AFX_EffectBased_DOF() {
  if (!LoadEffect("DOF.fx")) return;
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kDofParamNames[i]);
  m_hTechnique = Technique("DOF");
  m_hApplyDOF = Pass(m_hTechnique, "ApplyDOF");
  m_hDownSampling = Pass(m_hTechnique, "DownSampling");
  m_hFogTechnique = Technique("DOFFog");
  m_hFogPass = Pass(m_hFogTechnique, "ApplyDOF");
  m_hGlowTechnique = Technique("DOFBloom");
  m_hGlowPass = Pass(m_hGlowTechnique, "ApplyDOF");
  m_hFogGlowTechnique = Technique("DOFFogBloom");
  m_hFogGlowPass = Pass(m_hFogGlowTechnique, "ApplyDOF");
  InitKernel();
}

AFX_EffectBased_DOF::~AFX_EffectBased_DOF() {
  AfterFXHoldTexture(m_pInputColorTexture, nullptr);
  AfterFXHoldTexture(m_pInputDepthTexture, nullptr);
}

AfterFXBase* AFX_EffectBased_DOF::Create() { return GMemNew<AFX_EffectBased_DOF>(gmem, __FILE__, __LINE__, __func__); }

unsigned AFX_EffectBased_DOF::GetClassId() const { return ClassId::AFX_EffectBased_DOF; }

// Uses the focus distance at the time of the call, so set the focus first and call again after
// changing it. With near 0.1, far 50 and focus 5 the range is max(4.9, 45) = 45.
void AFX_EffectBased_DOF::SetMaxRange(const CCamera& camera) {
  const SFrustumParams& p = camera.GetFrustumParams();
  m_fMaxRange = std::max(m_fZFocus - p.m_fNear, p.m_fFar - m_fZFocus);
}

// Runs from the constructor once the effect has loaded; after a change of back-buffer size the
// taps are stale until it is called again.
void AFX_EffectBased_DOF::InitKernel() {
  unsigned width, height;
  AfterFXBackBufferSize(width, height);
  // A device without a size yet gives taps of zero length rather than
  // infinities.
  const float sx = width ? 0.5f / float(width) : 0.0f, sy = height ? 0.5f / float(height) : 0.0f;
  for (unsigned i = 0; i < kTapCount; ++i)
    m_avTaps[i] = GVector4(kPoissonDisc[i][0] * sx, kPoissonDisc[i][1] * sy, 1.0f, 0.0f);
}

void AFX_EffectBased_DOF::SetFoldedParams(EffectWrapper& fx, const HwHandle* handles) const {
  fx.SetFloatParam(handles[0], m_fMaxCoC);
  // The focus goes over as a fraction of the range, 5 / 70 = 0.071 with the defaults; a range of 0
  // sends 0 instead of dividing by it.
  fx.SetFloatParam(handles[1], m_fMaxRange != 0.0f ? m_fZFocus / m_fMaxRange : 0.0f);
  fx.SetFloatParam(handles[2], m_fExponent);
  fx.SetFloatParam(handles[3], m_fMaxRange);
  // Hands over the array as a run of floats, which relies on the GVector4 taps lying back to back.
  fx.SetVector4ArrayParam(handles[4], &m_avTaps[0].x, kTapCount);
}

void AFX_EffectBased_DOF::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_pEffect) return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  ITexture* colour = m_pInputColorTexture ? m_pInputColorTexture : device->GetRenderTarget(0);
  ITexture* depth = m_pInputDepthTexture;
  if (!depth) {
    device->Resolve(0x10004);
    depth = device->GetRenderTarget(0);
  }
  AfterFXOverwriteStates(states);
  fx.SetMatrixParam(m_ahParams[kProjection], device->GetTransform(TRANSFORM_PROJECTION));
  SetFoldedParams(fx, &m_ahParams[kMaxCoC]);
  const unsigned cw = colour ? colour->GetWidth(0) : 0, ch = colour ? colour->GetHeight(0) : 0;
  fx.SetVector2Param(m_ahParams[kInvTextureSize], cw ? 1.0f / float(cw) : 0.0f, ch ? 1.0f / float(ch) : 0.0f);
  // A fog the effect file has no pass for is dropped here, and the blur still draws.
  const bool fog = m_pFog && m_hFogPass;
  if (fog) m_pFog->SetFoldedParams(fx, &m_ahParams[kFogDensityAtViewHeight]);
  // CanApplyGlow asks for the passes with and without fog, so the choice below needs no further
  // check.
  const bool glow = m_pGlow && CanApplyGlow();
  if (glow) {
    fx.SetTextureParam(m_ahParams[kGlow], m_pGlow);
    const float strength[4] = {m_fGlowStrength, m_fGlowStrength, m_fGlowStrength, 1.0f};
    fx.SetVector4Param(m_ahParams[kGlowStrength], strength);
  }
  const pl::gfx::FxHandle technique = glow ? (fog ? m_hFogGlowTechnique : m_hGlowTechnique)
                                           : (fog ? m_hFogTechnique : m_hTechnique);
  if (!BeginTechnique(technique)) return;
  // One pass: the blur amount comes from the depth at each pixel.
  fx.SetTextureParam(m_ahParams[kOriginalDepth], depth);
  fx.SetTextureParam(m_ahParams[kOriginalColor], colour);
  // Chosen by the same two flags as the technique, since a pass has to belong to the technique
  // that was begun.
  DrawPass(device, glow ? (fog ? m_hFogGlowPass : m_hGlowPass) : (fog ? m_hFogPass : m_hApplyDOF));
  EndEffect();
}

}  // namespace ORV
