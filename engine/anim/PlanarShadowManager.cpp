/*
 * Turns lights and scene objects into a shadow texture, and separately draws additive specular
 * quads. Generate culls objects into candidates, then for each shadow-casting light picks the
 * casters in range, publishes the active light index and projection, and calls the embedded
 * renderer, whose upload methods read those values back through the owner pointer. Filled colour
 * channels are summed by AccumulateCount. SetRenderDevice, SetCamera and a successful Initialize
 * have to come before Generate, which otherwise returns without drawing.
 */
#include "engine/anim/PlanarShadowManager.h"

#include <algorithm>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureUtils.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// The value travels inside the pointer argument itself, not as an address to read from; going
// through uintptr_t widens it to pointer size first.
template <class T>
void PlanarState(CRenderDeviceStateContext& context, T state, uint32_t value) {
  context.SetRenderState(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)), sizeof value);
}

constexpr unsigned kPlanarResolve = 0x20002;

}  // namespace

// ================================================================ renderer

CPlanarShadowmapRenderer::CPlanarShadowmapRenderer(const CPlanarShadowManager* owner)
    : m_pOwner(owner), m_hGenerateShadow(0), m_hGenerateShadowSkinned(0), m_hSkinMatrixPalette(0),
      m_hTransformMatrix(0), m_hProjectionMatrix(0), m_hLightPosAndInvRad(0), m_hLightDirAndFalloff(0) {}

// A handle of 0 stands for a parameter the effect lacks, and the upload methods skip it. The two
// techniques are registered as sections, 0 for plain casters and CASTER_SKINNED for skinned ones.
bool CPlanarShadowmapRenderer::InitializeEffectHandles() {
  EffectWrapper* fx = m_pEffect;
  if (!fx) return false;
  m_hGenerateShadow = fx->GetTechniqueByName("GenerateShadow");
  m_hGenerateShadowSkinned = fx->GetTechniqueByName("GenerateShadow_Skinned");
  m_hSkinMatrixPalette = fx->GetParamIndexByName("g_aSkinMatrixPalette");
  m_hTransformMatrix = fx->GetParamIndexByName("transformMatrix");
  m_hProjectionMatrix = fx->GetParamIndexByName("projectionMatrix");
  m_hLightPosAndInvRad = fx->GetParamIndexByName("lightPosAndInvRad");
  m_hLightDirAndFalloff = fx->GetParamIndexByName("lightDirAndFalloff");
  AddRenderSection(0, m_hGenerateShadow);
  AddRenderSection(CASTER_SKINNED, m_hGenerateShadowSkinned);
  return true;
}

// Reads the owner's active light at the time of the call, so the manager must set the light index
// and projection before it renders.
void CPlanarShadowmapRenderer::UploadShadowEffectCommonParameters(CRenderDeviceStateContext& context) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device || !m_pOwner) return;
  if (m_hTransformMatrix) m_pEffect->SetMatrixParam(m_hTransformMatrix, device->GetTransform(TRANSFORM_VIEWPROJ));
  if (m_hLightPosAndInvRad) m_pEffect->SetVector4Param(m_hLightPosAndInvRad, m_pOwner->GetActiveLightPosAndInvRad());
  if (m_hLightDirAndFalloff) m_pEffect->SetVector4Param(m_hLightDirAndFalloff, m_pOwner->GetActiveDirAndFalloff());
  // Skinned palettes lead to world space: that technique flattens with the
  // light's projection alone.
  const HwHandle flatten = m_pEffect->GetParamIndexByName("g_mPlanarProjection");
  if (flatten) m_pEffect->SetMatrixParam(flatten, m_pOwner->GetActiveProjectionMatrix());
}

void CPlanarShadowmapRenderer::UploadShadowEffectCasterParameters(CRenderDeviceStateContext& context,
                                                                  const SShadowCaster& caster) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!m_pEffect || !device || !m_pOwner) return;
  const CGrowableArray<GMatrix>* palette = device->GetSkinMatrixPalette();
  if (m_hSkinMatrixPalette && palette && !palette->empty()) {
    const EffectWrapper::SFXParam* p = m_pEffect->GetParam(m_hSkinMatrixPalette);
    // The count is capped by the palette, the engine limit and the room in the effect parameter,
    // at 64 bytes per 4x4 float matrix: a 3840-byte parameter takes at most 60. A missing
    // parameter gives 0 and nothing is uploaded.
    const unsigned count = std::min({palette->size(), kMaxSkinMatrices, p ? p->m_uSize / 64u : 0u});
    if (count) m_pEffect->SetMatrixArrayParam(m_hSkinMatrixPalette, palette->data(), count);
  }
  // Row vectors multiply from the left, so the caster goes to world space first and is flattened
  // second; swapping the factors would flatten in object space.
  if (m_hProjectionMatrix)
    m_pEffect->SetMatrixParam(m_hProjectionMatrix, caster.object->GetWorldMatrix() * m_pOwner->GetActiveProjectionMatrix());
}

// ================================================================ manager

CPlanarShadowManager::CPlanarShadowManager()
    : m_pBlur(nullptr), m_bBlur(false), m_oRenderer(this), m_pDevice(nullptr), m_pCamera(nullptr),
      m_pLightChannels(nullptr), m_pShadowTexture(nullptr), m_uActiveLight(0), m_mActiveProjection(IdentityFlag),
      m_oPlane(0.0f, 0.0f, 1.0f, 0.0f), m_pEffect(nullptr), m_fShadowPower(0.5f), m_fSpecularPower(4.0f),
      m_bGenerating(false), m_bRenderRecurse(false), m_uLastLightsDrawn(0), m_uLastAccumulations(0) {}

// A copy starts empty and uninitialised, sharing nothing with its source. The textures and blur
// helper are owned through raw pointers, so a memberwise copy would free them twice.
CPlanarShadowManager::CPlanarShadowManager(const CPlanarShadowManager&) : CPlanarShadowManager() {}

CPlanarShadowManager::~CPlanarShadowManager() { Uninitialize(); }

// A point v maps to k v - (P . v) L, with the divide by w still to come. For the plane z = 0 and a
// light at (0, 0, 10), k is 10; the point (1, 0, 5) gives (10, 0, 0, 5), which is (2, 0, 0), where
// the ray from the light meets the plane.
void CPlanarShadowManager::GenerateProjectionMatrix(const GPlane& p, const GVector3& light, GMatrix& out) {
  const float plane[4] = {p.a, p.b, p.c, p.d};
  const float l[4] = {light.x, light.y, light.z, 1.0f};
  const float k = p.GetDot4(light);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out(j, i) = (i == j ? k : 0.0f) - l[i] * plane[j];
}

// Starts from a full Uninitialize, so a second call, for example with a new screen size, replaces
// the old resources instead of leaking them. Lights, plane, camera and device are kept.
bool CPlanarShadowManager::Initialize(unsigned width, unsigned height) {
  Uninitialize();
  m_oRenderer.SetOwner(this);
  // Without its effect the manager has nothing to draw with: it stays
  // uninitialised rather than looking handles up on nothing.
  if (!m_oRenderer.Initialize(TString<char>("PlanarShadow.fx")) || !m_oRenderer.GetEffect()) {
    Uninitialize();
    return false;
  }
  m_pEffect = m_oRenderer.GetEffect();
  if (!m_pBlur) m_pBlur = GMemNew<TextureUtils>(gmem, __FILE__, __LINE__, __func__);
  // Gives a render-target texture with one mip level, or null when creation or initialisation
  // fails; a half-made texture is released here.
  auto make = [width, height](eTEXTUREFORMAT format) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    if (t && t->Initialize(width, height, 1, format, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0,
                           MULTISAMPLE_NONE) != TEXRESULT_SUCCESS)
      ReleaseAndClear(t);
    return t;
  };
  // The work texture needs four channels, one per light of a batch, while the sum needs only one.
  m_pLightChannels = make(TEXFMT_A8R8G8B8);
  m_pShadowTexture = make(TEXFMT_A8);
  // IsInitialized looks at the light-channel texture alone, so when just the shadow texture fails
  // everything is torn down to keep that answer right.
  if (!m_pLightChannels || !m_pShadowTexture) {
    Uninitialize();
    return false;
  }
  m_oHandles.m_hAccumulateShadows = m_pEffect->GetTechniqueByName("AccumulateShadows");
  m_oHandles.m_hPlanarShadowTexture = m_pEffect->GetParamIndexByName("g_PlanarShadowTexture");
  m_oHandles.m_hGenerateSpecular = m_pEffect->GetTechniqueByName("GenerateSpecular");
  m_oHandles.m_hLightPosAndInvRad = m_pEffect->GetParamIndexByName("lightPosAndInvRad");
  m_oHandles.m_hLightDirAndFalloff = m_pEffect->GetParamIndexByName("lightDirAndFalloff");
  m_oHandles.m_hViewerPosition = m_pEffect->GetParamIndexByName("viewerPosition");
  m_oHandles.m_hPowerExponent = m_pEffect->GetParamIndexByName("powerExponent");
  m_oHandles.m_hWorldViewProjTemp = m_pEffect->GetParamIndexByName("g_mWorldViewProjTemp");
  return true;
}

// Also serves as the clean-up for a failed Initialize, so it has to cope with members that were
// never created. Swapping with temporaries gives the arrays' memory back, which clear() need not
// do.
void CPlanarShadowManager::Uninitialize() {
  CGrowableArray<const CObject3d*>().swap(m_apLightCasters);
  CGrowableArray<const CObject3d*>().swap(m_apCandidates);
  CGrowableArray<CBoundingSphere>().swap(m_aCandidateSpheres);
  if (m_pBlur) {
    GMemDelete(gmem, m_pBlur);
    m_pBlur = nullptr;
  }
  ReleaseAndClear(m_pLightChannels);
  ReleaseAndClear(m_pShadowTexture);
  m_oRenderer.Uninitialize();
  // The effect pointer is borrowed from the renderer, so it is dropped without a release. The
  // handles are reset with it because they mean nothing for another effect.
  m_pEffect = nullptr;
  m_oHandles = SFXHandles();
}

ITexture* CPlanarShadowManager::GetShadowTexture() const { return m_pShadowTexture; }

// During Generate the inverse radius returned is the one already scaled by the light's shadow
// range divisor. An index past the list, as with no lights at all, gives zeros.
GVector4 CPlanarShadowManager::GetActiveLightPosAndInvRad() const {
  if (m_uActiveLight >= m_aLights.size()) return GVector4(0, 0, 0, 0);
  const PlanarShadowLightData& l = m_aLights[m_uActiveLight];
  return GVector4(l.x, l.y, l.z, l.invRadius);
}

GVector4 CPlanarShadowManager::GetActiveDirAndFalloff() const {
  if (m_uActiveLight >= m_aLights.size()) return GVector4(0, 0, 0, 0);
  const PlanarShadowLightData& l = m_aLights[m_uActiveLight];
  return GVector4(l.dx, l.dy, l.dz, l.falloff);
}

void CPlanarShadowManager::Accumulate(CRenderDeviceTargetContext& targets, CRenderDeviceStateContext& states,
                                      bool final) {
  AccumulateCount(targets, states, final);
}

// Adds the four channels to what the shadow texture already holds. The blend factors are not set
// here: Generate has set both to one, and any other caller must do the same for the result to be a
// sum.
void CPlanarShadowManager::AccumulateCount(CRenderDeviceTargetContext& targets, CRenderDeviceStateContext& states,
                                           bool final) {
  CRenderDevice* device = m_pDevice;
  if (!device || !IsInitialized()) return;
  ++m_uLastAccumulations;
  // Resolves the work texture while it is still the render target, before the switch to the shadow
  // texture and before the quad samples it.
  device->Resolve(kPlanarResolve);
  ITexture* shadow[1] = {m_pShadowTexture};
  targets.SetRenderTarget(shadow, 1, nullptr, 0);
  PlanarState(states, RS_COLORWRITEENABLE, 15);
  PlanarState(states, RS_ALPHABLENDENABLE, 1);
  PlanarState(states, RS_CULLMODE, CULL_NONE);
  pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
  if (fx) {
    if (m_oHandles.m_hPlanarShadowTexture) m_pEffect->SetTextureParam(m_oHandles.m_hPlanarShadowTexture, m_pLightChannels);
    // BeginTechnique answers the number of passes; with none, neither the pass nor End is run.
    // Only pass 0 is used.
    if (m_pEffect->BeginTechnique(m_oHandles.m_hAccumulateShadows) > 0) {
      fx->BeginPass(0);
      device->DrawFullscreenQuad2d(-1, -1);
      fx->EndPass();
      fx->End();
    }
  }
  if (final) device->Resolve(kPlanarResolve);
  // Blending was needed just for the sum; it goes back to off, the state Generate chose for
  // drawing casters.
  PlanarState(states, RS_ALPHABLENDENABLE, 0);
}

// The early return comes before the scene, contexts and camera update are opened. Past it there is
// no other return, so each of them is closed at the end.
void CPlanarShadowManager::Generate(const CObjects3dManager& objects) {
  CRenderDevice* device = m_pDevice;
  if (!device || !IsInitialized() || !m_pCamera) return;
  m_uLastLightsDrawn = 0;
  m_uLastAccumulations = 0;
  // A scene is ended here only if it was begun here; a caller's scene stays open.
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("planar shadows");
  CRenderDeviceTargetContext targets(device);
  CRenderDeviceStateContext states(device);
  m_bGenerating = true;
  PlanarState(states, RS_ZENABLE, 0);
  PlanarState(states, RS_ZWRITEENABLE, 0);
  PlanarState(states, RS_ALPHATESTENABLE, 0);
  PlanarState(states, RS_CULLMODE, CULL_NONE);
  PlanarState(states, RS_SRCBLEND, BLEND_ONE);
  PlanarState(states, RS_DESTBLEND, BLEND_ONE);
  PlanarState(states, RS_ALPHABLENDENABLE, 0);
  if (m_oHandles.m_hPowerExponent) m_pEffect->SetFloatParam(m_oHandles.m_hPowerExponent, m_fShadowPower);

  // The shadow texture is cleared up front because accumulation adds to it, and because a frame
  // without casters must still leave it at 0.
  ITexture* shadow[1] = {m_pShadowTexture};
  targets.SetRenderTarget(shadow, 1, nullptr, 0);
  m_pCamera->BeginCameraUpdate(device);
  device->ClearRenderTarget(1, GColor(0u), 1.0f, 0);

  CFrustum frustum = m_pCamera->GetWorldFrustum();
  frustum.Normalize();
  const GVector3 eye = m_pCamera->GetWorldMatrix().GetTranslation();
  const float far = m_pCamera->GetFarPlane();
  m_apCandidates.clear();
  m_aCandidateSpheres.clear();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    const CObject3d* object = objects.GetAt(i);
    if (!object || object->IsChild() || object->IsHidden()) continue;
    CBoundingSphere sphere;
    object->ComputeWorldBoundingSphere(sphere, false);
    const GVector3 d = sphere.GetCenter() - eye;
    // The distance is compared squared to save a root, and the negated form also drops an object
    // whose distance is not a number. The frustum was normalised above for the sphere tests.
    if (!(d * d < far * far) || sphere.CalculateCollisionNormalized(frustum) == CFrustum::OUTSIDE) continue;
    // The two arrays run in parallel: a sphere belongs to the candidate at the same index, so both
    // must grow together.
    m_apCandidates.push_back(object);
    m_aCandidateSpheres.push_back(sphere);
  }

  bool drawn = false;
  if (!m_apCandidates.empty()) {
    ITexture* channels[1] = {m_pLightChannels};
    targets.SetRenderTarget(channels, 1, nullptr, 0);
    unsigned channel = 0;
    enum { kNone, kDrawn, kFull } pending = kNone;
    for (unsigned l = 0; l < m_aLights.size(); ++l) {
      PlanarShadowLightData& light = m_aLights[l];
      if (!light.castsShadows) continue;
      const float saved = light.invRadius;
      // The scaled value is written into the light itself because the renderer reads it from
      // there. An inverse radius of 0.1 with a divisor of 2 becomes 0.05, a range of 20. A zero
      // divisor leaves it unscaled.
      if (light.shadowRangeDivisor != 0.0f) light.invRadius /= light.shadowRangeDivisor;
      const float range = light.invRadius != 0.0f ? 1.0f / light.invRadius : 0.0f;
      const GVector3 position(light.x, light.y, light.z);
      m_apLightCasters.clear();
      // A light whose range lies outside the view keeps an empty caster list and so uses up no
      // channel.
      if (CBoundingSphere(position, range).CalculateCollisionNormalized(frustum) != CFrustum::OUTSIDE) {
        for (unsigned c = 0; c < m_apCandidates.size(); ++c) {
          const GVector3 d = m_aCandidateSpheres[c].GetCenter() - position;
          if (d.Length() <= range + m_aCandidateSpheres[c].GetRadius()) m_apLightCasters.push_back(m_apCandidates[c]);
        }
      }
      if (!m_apLightCasters.empty()) {
        // A full batch is summed only when another light needs room, so exactly four lights cost
        // one accumulation, the final one, and five cost two. The sum switches the render target,
        // hence the rebinding.
        if (pending == kFull) {
          AccumulateCount(targets, states, false);
          targets.SetRenderTarget(channels, 1, nullptr, 0);
        }
        // The first light of a batch wipes all four channels, so a batch of fewer than four adds
        // nothing left over from the one before.
        if (channel == 0) {
          PlanarState(states, RS_COLORWRITEENABLE, 15);
          device->ClearRenderTarget(1, GColor(0u), 1.0f, 0);
        }
        // Masks 1, 2, 4 and 8 confine each light to its own channel.
        PlanarState(states, RS_COLORWRITEENABLE, 1u << channel);
        // Index and projection must be in place before Render, whose uploads fetch them from this
        // manager.
        m_uActiveLight = l;
        GenerateProjectionMatrix(m_oPlane, position, m_mActiveProjection);
        m_oRenderer.Render(states, m_apLightCasters, m_pCamera, m_bRenderRecurse ? 0u : 2u);
        ++m_uLastLightsDrawn;
        drawn = true;
        pending = channel == 3 ? kFull : kDrawn;
        channel = (channel + 1) % 4;
      }
      // Undoes the range scaling; without it the light's radius would drift with each frame and
      // ProjectLights would see the wrong range.
      light.invRadius = saved;
    }
  }
  // The last batch, full or partial, is still waiting here. Blurring is skipped when nothing was
  // drawn, as the texture is then uniformly 0.
  if (drawn) {
    AccumulateCount(targets, states, true);
    if (m_bBlur && m_pBlur) m_pBlur->Blur(&targets, m_pShadowTexture, eTextureBlur_5, 15, TextureUtils::s_defaultAllFacesEnabled);
  } else {
    targets.SetRenderTarget(shadow, 1, nullptr, 0);
    device->Resolve(kPlanarResolve);
  }
  // The lists hold plain pointers to scene objects, so they are emptied rather than kept beyond
  // the call.
  m_apLightCasters.clear();
  m_apCandidates.clear();
  m_aCandidateSpheres.clear();
  m_bGenerating = false;
  m_pCamera->EndCameraUpdate();
  if (ownScene) device->EndScene();
  states.CloseContext();
  targets.CloseContext();
}

// Needs no camera, unlike Generate.
void CPlanarShadowManager::Clear() {
  CRenderDevice* device = m_pDevice;
  if (!device || !IsInitialized()) return;
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("planar shadows");
  ITexture* shadow[1] = {m_pShadowTexture};
  CRenderDeviceTargetContext targets(device);
  targets.SetRenderTarget(shadow, 1, nullptr, 0);
  device->ClearRenderTarget(1, GColor(0u), 1.0f, 0);
  if (ownScene) device->EndScene();
  targets.CloseContext();
}

// Draws into whatever render target is current, and opens no device scene of its own. Every light
// that passes the range test draws all the quads, and blending with factors of one adds the spots
// up.
void CPlanarShadowManager::ProjectLights(const CGrowableArray<GVector3>& points) {
  CRenderDevice* device = m_pDevice;
  pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
  if (!device || !fx || !m_pCamera || points.size() < 4 || m_aLights.empty()) return;
  m_pCamera->BeginCameraUpdate(device);
  CRenderDeviceStateContext states(device);
  PlanarState(states, RS_DEFAULTSHADERTEXTURE, 0);
  PlanarState(states, RS_ZENABLE, 0);
  PlanarState(states, RS_ZWRITEENABLE, 0);
  PlanarState(states, RS_SEPARATEALPHABLENDENABLE, 0);
  PlanarState(states, RS_ALPHABLENDENABLE, 1);
  PlanarState(states, RS_SRCBLEND, BLEND_ONE);
  PlanarState(states, RS_DESTBLEND, BLEND_ONE);
  PlanarState(states, RS_CULLMODE, CULL_NONE);
  PlanarState(states, RS_ALPHATESTENABLE, 0);
  CFrustum frustum = m_pCamera->GetWorldFrustum();
  frustum.Normalize();
  const GMatrix viewProj = m_pCamera->GetViewMatrix() * m_pCamera->GetProjMatrix();
  if (m_oHandles.m_hViewerPosition)
    m_pEffect->SetVector3Param(m_oHandles.m_hViewerPosition, m_pCamera->GetWorldMatrix().GetTranslation());
  if (m_oHandles.m_hWorldViewProjTemp) m_pEffect->SetMatrixParam(m_oHandles.m_hWorldViewProjTemp, viewProj);
  if (m_oHandles.m_hPowerExponent) m_pEffect->SetFloatParam(m_oHandles.m_hPowerExponent, m_fSpecularPower);
  if (m_pEffect->BeginTechnique(m_oHandles.m_hGenerateSpecular) > 0) {
    fx->BeginPass(0);
    const unsigned quads = points.size() / 4;  // a partial last group is left out
    for (unsigned l = 0; l < m_aLights.size(); ++l) {
      PlanarShadowLightData& light = m_aLights[l];
      if (!light.drawsSpecular) continue;
      const float saved = light.invRadius;
      if (light.specularRangeDivisor != 0.0f) light.invRadius /= light.specularRangeDivisor;
      const float range = light.invRadius != 0.0f ? 1.0f / light.invRadius : 0.0f;
      // Only the near plane is tested: the light is skipped once its signed distance to that plane
      // reaches its range.
      if (frustum.GetNearPlane().GetDot4(GVector3(light.x, light.y, light.z)) < range) {
        if (m_oHandles.m_hLightPosAndInvRad)
          m_pEffect->SetVector4Param(m_oHandles.m_hLightPosAndInvRad, GVector4(light.x, light.y, light.z, light.invRadius));
        if (m_oHandles.m_hLightDirAndFalloff)
          m_pEffect->SetVector4Param(m_oHandles.m_hLightDirAndFalloff, GVector4(light.dx, light.dy, light.dz, light.falloff));
        // The light's parameters change while the pass is already open, so they have to be
        // committed before the quads are drawn.
        m_pEffect->CommitChanges();
        for (unsigned q = 0; q < quads; ++q)
          device->DrawQuad(points[4 * q], points[4 * q + 1], points[4 * q + 2], points[4 * q + 3]);
      }
      // Restored for skipped lights too, since the scaling was applied before the test.
      light.invRadius = saved;
    }
    fx->EndPass();
    fx->End();
  }
  m_pCamera->EndCameraUpdate();
  states.CloseContext();
}

}  // namespace ORV
