/*
 * Turns the camera's movement between frames into a reprojection matrix and draws the blur with
 * it, folding in a fog and a glow when they are set. SetCamera must run before Render each frame,
 * as it builds the matrix and then moves the history on. Render picks one of four shader variants,
 * then draws either a single quad or, with a matching depth buffer, a cheap pass over everything
 * followed by the blur on distant pixels only. The depth buffer and input textures are held by
 * reference; the fog and glow are not.
 */
#include "engine/anim/AFX_EffectBased_MotionBlur.h"

#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"
#include "orv/GMathLib.h"
#include "orv/GQuaternion.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Same order and length as the header's parameter enum. The nine fog names must stay adjacent,
// since Render passes the address of the first as an array.
const char* const kMotionParamNames[] = {
    "ColorTexture", "DepthTexture", "CurrentViewToPrevViewProjection", "BlurStep", "BlurStrength", "Projection",
    "CameraFarTL", "CameraFarTR", "CameraFarBL", "CameraFarBR",
    // The folded fog's (Fog.fx's names; the corners are world-space rays).
    "FogDensityAtViewHeight", "HeightFalloff", "NoFogThreshold", "FogColour", "FogStrength", "FogFarTL", "FogFarTR",
    "FogFarBL", "FogFarBR",
    // The added glow's.
    "BloomLinearTexture", "BloomStrength",
    // The quads' device depth when not below 0: the far plane's for the background's.
    "QuadDepth"};

}  // namespace

AFX_EffectBased_MotionBlur::AFX_EffectBased_MotionBlur() {
  if (!LoadEffect("MotionBlur.fx")) return;
  m_hTechnique = Technique("MotionBlur");
  m_hPass = Pass(m_hTechnique, "Effect");
  m_hFogTechnique = Technique("MotionBlurFog");
  m_hFogPass = Pass(m_hFogTechnique, "Effect");
  m_hGlowTechnique = Technique("MotionBlurBloom");
  m_hGlowPass = Pass(m_hGlowTechnique, "Effect");
  m_hFogGlowTechnique = Technique("MotionBlurFogBloom");
  m_hFogGlowPass = Pass(m_hFogGlowTechnique, "Effect");
  // Ordered by the index Render computes: 0 plain, 1 fog, 2 glow, 3 both.
  const char* const sharp[4] = {"MotionBlurSharp", "MotionBlurFogSharp", "MotionBlurBloomSharp",
                                "MotionBlurFogBloomSharp"};
  for (unsigned i = 0; i < 4; ++i) {
    m_ahSharpTechniques[i] = Technique(sharp[i]);
    m_ahSharpPasses[i] = Pass(m_ahSharpTechniques[i], "Effect");
  }
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kMotionParamNames[i]);
}

AFX_EffectBased_MotionBlur::~AFX_EffectBased_MotionBlur() {
  AfterFXHoldTexture(m_pInputTexture, nullptr);
  AfterFXHoldTexture(m_pInputDepthTexture, nullptr);
  SetDepthBuffer(nullptr);
}

void AFX_EffectBased_MotionBlur::SetDepthBuffer(IDepthStencil* depth) {
  // The new reference is taken before the old one is dropped, so setting the same buffer again
  // cannot free it in between.
  if (depth) depth->AddRef();
  if (m_pDepthBuffer) m_pDepthBuffer->Release();
  m_pDepthBuffer = depth;
}

AfterFXBase* AFX_EffectBased_MotionBlur::Create() {
  return GMemNew<AFX_EffectBased_MotionBlur>(gmem, __FILE__, __LINE__, __func__);
}

unsigned AFX_EffectBased_MotionBlur::GetClassId() const { return ClassId::AFX_EffectBased_MotionBlur; }

void AFX_EffectBased_MotionBlur::SetCamera(const CCamera& camera, bool keepHistory) {
  const GMatrix& view = camera.GetViewMatrix();
  const GMatrix toView = camera.GetWorldMatrix() * view;
  GVector3 far[4];
  AfterFXFarCorners(camera.GetFrustumParams(), far);
  for (unsigned i = 0; i < 4; ++i) {
    const GVector3 d = far[i].GetTransformedPoint(toView);
    // A zero-length corner is left as it is, since normalising it would divide by zero.
    m_avFarCorners[i] = d.Length2() > 0.0f ? d.Normalized() : d;
  }
  const GMatrix& projection = camera.GetProjMatrix();
  GMatrix inverseView(IdentityFlag);
  view.GetInverse(inverseView);
  // After a reset the previous frame is made equal to this one, so the motion comes out as
  // identity and nothing blurs. The countdown starts at 1, which covers the first frame too.
  if (m_uResetCountdown) {
    m_mPreviousView = view;
    m_mPreviousProjection = projection;
  }
  // Vectors multiply from the left: this view to world, then world to the previous view.
  const GMatrix motion = inverseView * m_mPreviousView;
  GVector3 scale(1.0f, 1.0f, 1.0f), translation(0.0f, 0.0f, 0.0f);
  GQuaternion rotation;
  GMathMatrixDecompose(&scale, &rotation, &translation, motion);
  GMatrix reprojection = motion;
  if (m_uResetCountdown) {
    --m_uResetCountdown;
    m_vSmoothedTranslation = translation;
  } else if (m_bSmoothing) {
    // With a factor of 0.9, a steady translation of 1 starting from 0 gives 0.1, then 0.19,
    // closing in on 1. Only the translation is smoothed; the matrix is rebuilt with this frame's
    // own scale and rotation.
    m_vSmoothedTranslation = translation * (1.0f - m_fSmoothing) + m_vSmoothedTranslation * m_fSmoothing;
    GMathMatrixTransformation(reprojection, &scale, &rotation, &m_vSmoothedTranslation);
  } else {
    // Kept up to date while smoothing is off, so that turning it on continues from the latest
    // motion.
    m_vSmoothedTranslation = translation;
  }
  m_mCurrentToPrevious = reprojection * m_mPreviousProjection;
  // Must follow the matrix above, which still needs the old view and projection.
  if (!keepHistory) {
    m_mPreviousView = view;
    m_mPreviousProjection = projection;
  }
}

void AFX_EffectBased_MotionBlur::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_pEffect) return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  fx.SetMatrixParam(m_ahParams[kCurrentToPrevious], m_mCurrentToPrevious);
  fx.SetMatrixParam(m_ahParams[kProjection], device->GetTransform(TRANSFORM_PROJECTION));
  for (unsigned i = 0; i < 4; ++i) fx.SetVector3Param(m_ahParams[kFarTL + i], m_avFarCorners[i]);
  fx.SetFloatParam(m_ahParams[kBlurStrength], m_fBlurStrength);
  fx.SetFloatParam(m_ahParams[kBlurStep], m_fBlurStep);
  fx.SetTextureParam(m_ahParams[kColor], m_pInputTexture ? m_pInputTexture : device->GetRenderTarget(0));
  fx.SetTextureParam(m_ahParams[kDepth],
                     m_pInputDepthTexture ? m_pInputDepthTexture : device->GetDepthRenderTarget());
  const bool fog = m_pFog && m_hFogPass;
  if (fog) m_pFog->SetFoldedParams(fx, &m_ahParams[kFogDensityAtViewHeight]);
  // CanApplyGlow asks for the glow pass both with and without fog, so either choice below has a
  // pass to draw.
  const bool glow = m_pGlow && CanApplyGlow();
  if (glow) {
    fx.SetTextureParam(m_ahParams[kGlow], m_pGlow);
    const float strength[4] = {m_fGlowStrength, m_fGlowStrength, m_fGlowStrength, 1.0f};
    fx.SetVector4Param(m_ahParams[kGlowStrength], strength);
  }
  AfterFXOverwriteStates(states);
  // Fog adds 1 and glow adds 2, so both together select entry 3 of each table.
  const unsigned kind = (glow ? 2u : 0u) + (fog ? 1u : 0u);
  const pl::gfx::FxHandle techniques[4] = {m_hTechnique, m_hFogTechnique, m_hGlowTechnique, m_hFogGlowTechnique};
  const pl::gfx::FxHandle passes[4] = {m_hPass, m_hFogPass, m_hGlowPass, m_hFogGlowPass};
  // Split over the depth buffer only where it covers the target exactly.
  ITexture* target = device->GetRenderTarget(0);
  IDepthStencil* depth = m_pDepthBuffer;
  // A null depth from here on means no split: the buffer is unset, the variant has no sharp pass,
  // or the sizes differ from the target's.
  if (!depth || !m_ahSharpPasses[kind] || !target || depth->GetWidth(0) != target->GetWidth(0) ||
      depth->GetHeight(0) != target->GetHeight(0))
    depth = nullptr;
  // The mark is 0x80, the top bit of an 8-bit stencil, so fewer bits could not hold it.
  const bool background = depth && m_bPlainBackground && m_ahParams[kQuadDepth] && depth->GetStencilBufferBits() >= 8;
  auto state = [&states](eRenderStatePixelTest s, uint32_t v) {
    states.SetRenderState(s, reinterpret_cast<void*>(uintptr_t{v}), 0);
  };
  auto draw = [this, device](pl::gfx::FxHandle technique, pl::gfx::FxHandle pass) {
    if (BeginTechnique(technique)) {
      DrawPass(device, pass);
      EndEffect();
    }
  };
  if (!depth) {
    draw(techniques[kind], passes[kind]);
    return;
  }
  // Every pixel first as the blur leaves the near ones, with no depth buffer
  // bound: a software rasteriser shades a pass without one about twice as
  // fast. The blurring quad then redraws the pixels beyond the fade-in.
  CRenderDeviceTargetContext targets;
  targets.OpenContext(device);
  ITexture* list[1] = {target};
  targets.SetRenderTarget(list, 1, nullptr, 0);
  draw(m_ahSharpTechniques[kind], m_ahSharpPasses[kind]);
  targets.SetRenderTarget(list, 1, depth, 0);
  state(RS_ZENABLE, 1);
  if (background) {
    // The background's pixels, already drawn, take a mark (no colour). The
    // blurring quad only tests it: a software rasteriser passes over what
    // fails an early test unless the test also writes.
    device->ClearRenderTarget(0x4u, GColor(0u), 1.0f, 0);  // the stencil alone
    // The marking quad lies at depth 1.0, so it passes where the buffer still holds 1.0 and fails
    // where something nearer was drawn, such as 0.98. There STENCILZFAIL keeps the cleared 0.
    state(RS_ZFUNC, CMP_LESSEQUAL);
    state(RS_STENCILENABLE, 1);
    state(RS_STENCILFUNC, CMP_ALWAYS);
    state(RS_STENCILREF, kBackgroundStencil);
    state(RS_STENCILMASK, kBackgroundStencil);
    state(RS_STENCILWRITEMASK, kBackgroundStencil);
    state(RS_STENCILFAIL, STENCILOP_KEEP);
    state(RS_STENCILZFAIL, STENCILOP_KEEP);
    state(RS_STENCILPASS, STENCILOP_REPLACE);
    state(RS_COLORWRITEENABLE, 0);
    fx.SetFloatParam(m_ahParams[kQuadDepth], 1.0f);
    // No colour is written, so the plain variant serves whatever fog or glow is in use.
    draw(m_ahSharpTechniques[0], m_ahSharpPasses[0]);
    // A negative value gives the quads back their own depth; left at 1.0, the blurring quad would
    // be placed at the far plane.
    fx.SetFloatParam(m_ahParams[kQuadDepth], -1.0f);
    state(RS_COLORWRITEENABLE, 0xF);
    // Marked pixels compare 0x80 with 0x80 and are skipped; the others compare 0x80 with 0 and go
    // on to the blur.
    state(RS_STENCILFUNC, CMP_NOTEQUAL);
    state(RS_STENCILPASS, STENCILOP_KEEP);
    state(RS_STENCILWRITEMASK, 0);
  }
  // Needed with or without the marking: the quad passes only where the stored depth is greater
  // than its own, so nearer pixels keep the first pass's result.
  state(RS_ZFUNC, CMP_LESS);
  draw(techniques[kind], passes[kind]);
  targets.CloseContext();
}

}  // namespace ORV
