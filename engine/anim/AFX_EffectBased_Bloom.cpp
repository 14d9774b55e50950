/*
 * Makes a glow from a picture in three off-screen targets and adds it, with an optional colour
 * grade, to the caller's target. Render and RenderGlow both upload the settings with SetParams and
 * then share DrawGlowPasses, which goes from the source to the bright, blur and glow targets in
 * turn. Render carries on with a final full-screen pass, while RenderGlow stops at the glow target
 * for a neighbouring pass to add. A successful DrawGlowPasses leaves the technique begun, so its
 * callers owe the EndEffect.
 */
#include "engine/anim/AFX_EffectBased_Bloom.h"

#include "engine/anim/AFX_EffectBased_DOF.h"
#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

const char* const kBloomPassNames[] = {"BrightPass",           "UserSourcePass",    "BlurPass1",  "BlurPass2",
                                       "BlurPass3WithoutCLUT", "BlurPass3WithCLUT", "CLUTOnlyPass"};
// In the order of the parameter enum. The fog's nine and the depth of field's five must stay in
// unbroken runs, because DrawGlowPasses passes the address of a run's first handle and the other
// effect counts on from there.
const char* const kBloomParamNames[] = {
    "SourceTexture", "BloomTexture", "BloomLinearTexture", "BloomStart", "BloomExp", "BloomDesat", "BlurSize",
    "BlurStrength", "CLUTLuminosity", "CLUTContrast", "CLUTGamma", "CLUTDesat", "HalfXPixelInUVBloom",
    "HalfYPixelInUVBloom", "DepthTexture", "Projection",
    // The folded fog's (Fog.fx's names; the corners are world-space rays).
    "FogDensityAtViewHeight", "HeightFalloff", "NoFogThreshold", "FogColour", "FogStrength", "FogFarTL", "FogFarTR",
    "FogFarBL", "FogFarBR",
    // The folded depth of field's (DOF.fx's names).
    "maxCoC", "Zfocus", "exponent", "max_range", "filterTapsAndWeights"};

// Render state values travel as pointers, so a number is cast into one; a plain nullptr therefore
// stands for 0, or off.
void* BloomState(uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

AFX_EffectBased_Bloom::AFX_EffectBased_Bloom() {
  unsigned width, height;
  AfterFXBackBufferSize(width, height);
  // A 1280 by 720 back buffer gives 256 by 144 before rounding; the bright target gets twice the
  // rounded size each way.
  const unsigned w = AfterFXRoundSize(width / 5), h = AfterFXRoundSize(height / 5);
  // The targets exist whether or not the effect loads.
  m_pBrightTarget = AfterFXCreateTarget(2 * w, 2 * h, TEXFMT_A8R8G8B8);
  m_pGlowTarget = AfterFXCreateTarget(w, h, TEXFMT_A8R8G8B8);
  m_pBlurTarget = AfterFXCreateTarget(w, h, TEXFMT_A8R8G8B8);
  if (!LoadEffect("Bloom.fx")) return;
  m_hTechnique = Technique("Bloom");
  for (unsigned i = 0; i < kPassCount; ++i) m_ahPasses[i] = Pass(m_hTechnique, kBloomPassNames[i]);
  m_hFogTechnique = Technique("BloomFog");
  m_hFogBright = Pass(m_hFogTechnique, "BrightPassFog");
  m_hDofTechnique = Technique("BloomDOF");
  m_hDofBright = Pass(m_hDofTechnique, "BrightPassDOF");
  m_hDofFogBright = Pass(m_hDofTechnique, "BrightPassDOFFog");
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kBloomParamNames[i]);
}

AFX_EffectBased_Bloom::~AFX_EffectBased_Bloom() {
  AfterFXHoldTexture(m_pInputTexture, nullptr);
  AfterFXHoldTexture(m_pUserSourceTexture, nullptr);
  for (ITexture2d** t : {&m_pBrightTarget, &m_pGlowTarget, &m_pBlurTarget})
    if (*t) {
      (*t)->Release();
      *t = nullptr;
    }
}

AfterFXBase* AFX_EffectBased_Bloom::Create() {
  return GMemNew<AFX_EffectBased_Bloom>(gmem, __FILE__, __LINE__, __func__);
}

unsigned AFX_EffectBased_Bloom::GetClassId() const { return ClassId::AFX_EffectBased_Bloom; }

void AFX_EffectBased_Bloom::SetParams(CRenderDevice* device) {
  EffectWrapper& fx = *m_pEffect;
  fx.SetFloatParam(m_ahParams[kLuminosity], m_fCLUTLuminosity);
  fx.SetFloatParam(m_ahParams[kContrast], m_fCLUTContrast);
  fx.SetFloatParam(m_ahParams[kGamma], m_fCLUTGamma);
  fx.SetFloatParam(m_ahParams[kDesat], m_fCLUTDesat);
  fx.SetFloatParam(m_ahParams[kBloomStart], m_fBloomStart);
  fx.SetFloatParam(m_ahParams[kBloomExp], m_fBloomExp);
  fx.SetFloatParam(m_ahParams[kBloomDesat], m_fBloomDesat);
  fx.SetFloatParam(m_ahParams[kBlurSize], m_fBlurSize);
  const float strength[4] = {m_fBlurStrength, m_fBlurStrength, m_fBlurStrength, 1.0f};
  fx.SetVector4Param(m_ahParams[kBlurStrength], strength);
  // Half a texel of the glow target in texture coordinates, for example 0.5 / 256 = 0.00195 for a
  // width of 256. The target must exist here, so both callers check it before SetParams.
  fx.SetFloatParam(m_ahParams[kHalfX], 0.5f / float(m_pGlowTarget->GetWidth(0)));
  fx.SetFloatParam(m_ahParams[kHalfY], 0.5f / float(m_pGlowTarget->GetHeight(0)));
  fx.SetMatrixParam(m_ahParams[kProjection], device->GetTransform(TRANSFORM_PROJECTION));
}

bool AFX_EffectBased_Bloom::DrawGlowPasses(CRenderDevice* device, CRenderDeviceStateContext& states,
                                           ITexture* source, bool bright, bool user, ITexture* depth,
                                           const AFX_EffectBased_Fog* fog, const AFX_EffectBased_DOF* dof) {
  EffectWrapper& fx = *m_pEffect;
  AfterFXTargetScope targets;
  targets.Open(device);
  const bool folded = bright && (fog || dof);
  if (folded) {
    // The blurred or fogged bright passes are techniques of their own.
    if (fog) fog->SetFoldedParams(fx, &m_ahParams[kFogDensityAtViewHeight]);
    if (dof) dof->SetFoldedParams(fx, &m_ahParams[kDofMaxCoC]);
    fx.SetTextureParam(m_ahParams[kDepth], depth);
    // With both given the depth of field's technique is taken, since it also holds the combined
    // pass; the pass chosen below must belong to the technique begun here.
    if (!BeginTechnique(dof ? m_hDofTechnique : m_hFogTechnique)) return false;
    targets.Set(m_pBrightTarget);
    fx.SetTextureParam(m_ahParams[kSource], source);
    DrawPass(device, dof ? (fog ? m_hDofFogBright : m_hDofBright) : m_hFogBright);
    device->Resolve(0x1001E);
    EndEffect();
  }
  if (!BeginTechnique(m_hTechnique)) return false;
  if (bright && !folded) {
    targets.Set(m_pBrightTarget);
    fx.SetTextureParam(m_ahParams[kSource], source);
    DrawPass(device, m_ahPasses[kPassBright]);
    device->Resolve(0x1001E);
  }
  if (user && m_pUserSourceTexture) {
    // Over a bright pass the user source is mixed by its alpha, so an alpha of 0.25 keeps three
    // quarters of the bright colour. Without a bright pass there is nothing beneath it to mix
    // with.
    if (bright) {
      states.SetRenderState(RS_ALPHABLENDENABLE, BloomState(1), 0);
      states.SetRenderState(RS_SRCBLEND, BloomState(BLEND_SRCALPHA), 0);
      states.SetRenderState(RS_DESTBLEND, BloomState(BLEND_INVSRCALPHA), 0);
    }
    targets.Set(m_pBrightTarget);
    fx.SetTextureParam(m_ahParams[kSource], m_pUserSourceTexture);
    DrawPass(device, m_ahPasses[kPassUserSource]);
    device->Resolve(0x1001E);
    // Blending goes off again so that the blur passes replace their targets' contents.
    states.SetRenderState(RS_ALPHABLENDENABLE, nullptr, 0);
  }
  // The two blurs move between targets, bright to blur and blur to glow, since a pass can't read
  // the target it is drawing into.
  targets.Set(m_pBlurTarget);
  fx.SetTextureParam(m_ahParams[kBloom], m_pBrightTarget);
  device->Resolve(0x3001E);
  DrawPass(device, m_ahPasses[kPassBlur1]);
  device->Resolve(0x3001E);
  targets.Set(m_pGlowTarget);
  fx.SetTextureParam(m_ahParams[kBloom], m_pBlurTarget);
  DrawPass(device, m_ahPasses[kPassBlur2]);
  device->Resolve(0x3001E);
  // The later passes draw into the caller's target.
  targets.Close();
  return true;
}

bool AFX_EffectBased_Bloom::RenderGlow(CRenderDevice* device, ITexture* source, ITexture* depth,
                                       const AFX_EffectBased_Fog* fog, const AFX_EffectBased_DOF* dof) {
  // The mode must equal MODE_BRIGHT exactly: 3 or 5 also want a colour look-up or a user source,
  // which this path leaves out.
  if (m_iBloomMode != MODE_BRIGHT || !device || !m_pEffect || !source || !CanFoldGlow() || ((fog || dof) && !depth))
    return false;
  // Both passes are asked for even when no fog is given, so the answer doesn't depend on the fog.
  if (dof && !(m_hDofBright && m_hDofFogBright)) return false;
  CRenderDeviceStateContext states(device);
  SetParams(device);
  AfterFXOverwriteStates(states);
  const bool drawn = DrawGlowPasses(device, states, source, true, false, depth, fog, dof);
  if (drawn) EndEffect();
  return drawn;
}

void AFX_EffectBased_Bloom::Render(CRenderDevice* device, const CCamera*, unsigned) {
  // The targets are needed even for a look-up alone, because SetParams reads the glow target's
  // size.
  if (m_iBloomMode == 0 || !device || !m_pEffect || !m_pBrightTarget || !m_pGlowTarget || !m_pBlurTarget) return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  SetParams(device);
  // Fetched now, while target 0 is still the caller's, as DrawGlowPasses binds its own.
  ITexture* source = m_pInputTexture ? m_pInputTexture : device->GetRenderTarget(0);
  AfterFXOverwriteStates(states);
  const bool bright = (m_iBloomMode & MODE_BRIGHT) != 0;
  const bool user = (m_iBloomMode & MODE_USER_SOURCE) != 0;
  if (bright || user) {
    if (!DrawGlowPasses(device, states, source, bright, user, nullptr, nullptr, nullptr)) return;
  } else if (!BeginTechnique(m_hTechnique)) {
    return;
  }
  // Set again because a user source pass leaves its own texture in this parameter.
  fx.SetTextureParam(m_ahParams[kSource], source);
  pl::gfx::FxHandle last = 0;
  if (bright || user) {
    fx.SetTextureParam(m_ahParams[kBloomLinear], m_pGlowTarget);
    // Mode 1 ends in the pass without the look-up and 3 in the one with it; 2 by itself takes the
    // look-up pass below.
    last = m_ahPasses[(m_iBloomMode & MODE_CLUT) ? kPassWithCLUT : kPassWithoutCLUT];
  } else if (m_iBloomMode & MODE_CLUT) {
    last = m_ahPasses[kPassCLUTOnly];
  }
  // A mode with none of the three bits has no final pass: nothing is drawn.
  DrawPass(device, last);
  EndEffect();
}

}  // namespace ORV
