// The particle materials' shared core and the generic particle material.
#include "engine/render/ParticleEffectMaterial.h"

#include <algorithm>
#include <cstring>

#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// ================================================================ core
CParticleMaterialCore::CParticleMaterialCore(unsigned textureSlots)
    : TEffectMaterial<IParticleMaterial>("UnknownMaterial", MATERIAL_PIPELINE_PARTICLE),
      m_uTextureSlots(textureSlots > 3 ? 3 : textureSlots) {}

// Only the texture slots are released here. The palettes are borrowed pointers that this class
// never frees, so their owner must keep them alive while the material draws.
CParticleMaterialCore::~CParticleMaterialCore() { ReleaseTextures(); }

void CParticleMaterialCore::ReleaseTextures() {
  for (const ITexture*& t : m_apTextures) ReleaseMaterialTexture(t);
}

// Slots at or beyond the count given to the constructor are ignored without a report: the generic
// material has two, so a texture for slot 2 is dropped and GetTexture(2) answers null.
void CParticleMaterialCore::SetTexture(const ITexture* texture, unsigned slot) {
  if (slot < m_uTextureSlots) SwapMaterialTexture(m_apTextures[slot], texture);
}

const ITexture* CParticleMaterialCore::GetTexture(unsigned slot) const {
  return slot < m_uTextureSlots ? m_apTextures[slot] : nullptr;
}

// Only clears the handle, so a name can be chosen before an effect is held. BeginParticleDraw
// looks the name up at the next draw.
void CParticleMaterialCore::SelectTechniqueByName(const TString<char>& name) {
  m_sTechnique = name;
  m_hTechnique = 0;
}

// Cancels the rotation that world and view would give the quads. For a world with uniform scale 2,
// W x V is 2R followed by a translation T; R^-1 x W x V then leaves just scale 2 and T, so the
// quad lies parallel to the screen at its place in view space.
GMatrix CParticleMaterialCore::CameraFacingWorld(const GMatrix& world, const GMatrix& view) {
  GMatrix r = world * view;
  for (int axis = 0; axis < 3; ++axis) {
    GVector3 row(r(axis, 0), r(axis, 1), r(axis, 2));
    const float length = row.Length();
    // An axis of length zero stays as it is, which avoids a division by zero.
    if (length > 0.0f) row = row * (1.0f / length);
    r(axis, 0) = row.x;
    r(axis, 1) = row.y;
    r(axis, 2) = row.z;
    r(axis, 3) = 0.0f;
  }
  // R must be a pure rotation: a translation left in it would be undone by the inverse as well and
  // would move the particles.
  r.SetTranslation(GVector3(0.0f, 0.0f, 0.0f));
  r(3, 3) = 1.0f;
  GMatrix inverse;
  // Without an inverse the world matrix is returned as it came, so the quads are drawn unturned.
  if (!r.GetInverse(inverse)) return world;
  return inverse * world;
}

void CParticleMaterialCore::SendPalette(HwHandle param, const GVector4* palette, unsigned pass) {
  const EffectWrapper::SFXParam* p = m_pEffect ? m_pEffect->GetParam(param) : nullptr;
  if (!p) return;
  GVector4 batch[kBatch];
  // Zeroed first because a short or missing palette fills only part of the batch, and the unused
  // entries would otherwise hold stack garbage.
  std::memset(batch, 0, sizeof batch);
  // Only entries the particle count covers are read; the palettes need not
  // be padded to a whole batch.
  const uint64_t first = static_cast<uint64_t>(pass) * kBatch;
  // With 100 particles, pass 1 starts at entry 64 and copies 36; the other 28 stay zero. The start
  // is computed in 64 bits so that a large pass number can't wrap round to a valid entry.
  if (palette && first < m_uCount) {
    const unsigned n = static_cast<unsigned>(std::min<uint64_t>(kBatch, m_uCount - first));
    std::memcpy(batch, palette + first, n * sizeof(GVector4));
  }
  // A four-float vector takes 16 bytes, so a parameter of 512 bytes receives 32 entries and never
  // more than it has room for.
  const unsigned elements = std::min(kBatch, p->m_uSize / 16u);
  if (elements) m_pEffect->SetVector4ArrayParam(param, &batch[0].x, elements);
}

// Needs a begun draw: BeginParticleDraw clears the flag, so after a draw that was turned down no
// palette is sent. The palettes go out before the effect's pass begins.
bool CParticleMaterialCore::BeginPass(const unsigned& pass, const CRenderDeviceStateContext&) {
  if (!m_bBegun) return false;
  SendPalette(m_hScalePalette, m_pScalePalette, pass);
  SendPalette(m_hColorPalette, m_pColorPalette, pass);
  SendPalette(m_hPositionPalette, m_pPositionPalette, pass);
  m_pEffect->ClearChanged();
  // Every batch draws with the technique's first pass.
  return pl::gfx::Succeeded(m_pEffect->GetEffect()->BeginPass(0));
}

bool CParticleMaterialCore::BeginParticleDraw(const CRenderDeviceStateContext& context) {
  // Cleared before the early return, so that the flag of an earlier draw can't let BeginPass
  // through.
  m_bBegun = false;
  if (m_uCount == 0 || !m_pEffect || !m_pEffect->GetEffect()) return false;
  m_oBlend.Apply(context, false);
  // The handle is kept between draws; SelectTechniqueByName, LoadEffect and Load set it to 0 to
  // force a new lookup.
  if (!m_hTechnique) m_hTechnique = TechniqueByName(m_sTechnique.c_str());
  return true;
}

// Reads the device's transforms at the time of the call, so the camera must already be loaded. It
// uses m_pEffect unchecked and may run only after BeginParticleDraw answered true.
void CParticleMaterialCore::SendCameraMatrices(const CRenderDevice& device, const SCameraParams& params,
                                               bool cameraFacing) {
  EffectWrapper& fx = *m_pEffect;
  const GMatrix& view = device.GetTransform(TRANSFORM_VIEW);
  const GMatrix& proj = device.GetTransform(TRANSFORM_PROJECTION);
  const GMatrix& deviceWorld = device.GetTransform(TRANSFORM_WORLD);
  const GMatrix world = cameraFacing ? CameraFacingWorld(deviceWorld, view) : deviceWorld;
  // The inverse projection starts as identity, so the effect is never sent an uninitialised
  // matrix.
  GMatrix invView, invProj(IdentityFlag);
  view.GetInverseON(invView);
  proj.GetInverse(invProj);
  // Built from the world chosen above, so worldView and worldViewProj carry the camera-facing turn
  // too, while viewProj doesn't.
  const GMatrix worldView = world * view;
  if (params.view) fx.SetMatrixParam(params.view, view);
  if (params.invView) fx.SetMatrixParam(params.invView, invView);
  if (params.world) fx.SetMatrixParam(params.world, world);
  if (params.proj) fx.SetMatrixParam(params.proj, proj);
  if (params.projI) fx.SetMatrixParam(params.projI, invProj);
  if (params.worldView) fx.SetMatrixParam(params.worldView, worldView);
  if (params.worldViewProj) fx.SetMatrixParam(params.worldViewProj, worldView * proj);
  if (params.viewProj) fx.SetMatrixParam(params.viewProj, view * proj);
}

int CParticleMaterialCore::EndParticleDraw(HwHandle userData) {
  // y: a scene depth is given (texture 1); the effect hides what lies
  // behind it, for a pass that has no depth buffer of the scene's size.
  if (userData)
    m_pEffect->SetVector4Param(userData, GVector4(m_fSoftness, m_apTextures[1] ? 1.0f : 0.0f, 0.0f, 0.0f));
  if (BeginTechnique() <= 0) return 0;
  // Rounds up to whole batches: 64 particles give 1 pass, 65 give 2 and 100 give 2. The sum is
  // made in 64 bits so that adding 63 can't overflow.
  return static_cast<int>((static_cast<uint64_t>(m_uCount) + kBatch - 1) / kBatch);
}

// BeginPass uploads through these three handles, so they must be set anew whenever the effect
// changes.
void CParticleMaterialCore::SetPaletteParams(HwHandle scale, HwHandle colour, HwHandle position) {
  m_hScalePalette = scale;
  m_hColorPalette = colour;
  m_hPositionPalette = position;
}

void CParticleMaterialCore::CopyParticleFieldsTo(CParticleMaterialCore& target) const {
  // Copies all three slots, whatever number the material uses; unused ones are simply null.
  for (unsigned i = 0; i < 3; ++i) SwapMaterialTexture(target.m_apTextures[i], m_apTextures[i]);
  CopyEffectTo(target);
  // The handles are copied and not looked up again, which relies on the target holding the effect
  // that CopyEffectTo gave it.
  target.m_hScalePalette = m_hScalePalette;
  target.m_hColorPalette = m_hColorPalette;
  target.m_hPositionPalette = m_hPositionPalette;
}

// ================================================================ generic particles
const char* const CParticleEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture",  "g_DepthTexture",   "g_mWorld",          "g_mView",
    "g_mInvView",      "g_mProj",          "g_mWorldViewProj",  "g_mWorldView",
    "g_mViewProj",     "g_mProjI",         "g_v3WorldCamPos",   "LightDir",
    "ParticleUserData", "ParticleWorldScalePalette", "ParticleColorPalette", "ParticleWorldPositionPalette"};
const char* const CParticleEffectMaterial::kDefaultEffect = "GenericParticle.fxobj";

CMaterial* CParticleEffectMaterial::Create() {
  return GMemNew<CParticleEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

// Two texture slots: 0 for the diffuse texture and 1 for the scene depth.
CParticleEffectMaterial::CParticleEffectMaterial() : CParticleMaterialCore(2) {}

unsigned CParticleEffectMaterial::GetClassId() const { return ClassId::CParticleEffectMaterial; }

bool CParticleEffectMaterial::LoadEffect(const TString<char>& file, eCreateEffectMode mode) {
  EffectWrapper* effect = nullptr;
  // The new effect is made before the old one is released, so a failure leaves the current effect
  // and its handles untouched.
  if (!EffectWrapper::CreateEffectFromFile(file.c_str(), &effect, SInitEffectParams::DEFAULT, mode) || !effect)
    return false;
  ReleaseIfNotNull(m_pEffect);
  m_pEffect = effect;
  // The old handle belonged to the released effect.
  m_hTechnique = 0;
  // One index serves both lists, so kParamNames must keep the order of eParam.
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  SetPaletteParams(m_aParams[P_ScalePalette], m_aParams[P_ColorPalette], m_aParams[P_PositionPalette]);
  return true;
}

int CParticleEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  if (!BeginParticleDraw(context)) return 0;
  EffectWrapper& fx = *m_pEffect;
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_apTextures[0]));
  if (m_aParams[P_DepthTexture]) fx.SetTextureParam(m_aParams[P_DepthTexture], MutableTexture(m_apTextures[1]));
  const GVector3 up(0.0f, 1.0f, 0.0f);
  if (m_aParams[P_LightDir]) fx.SetVector3ArrayParam(m_aParams[P_LightDir], &up, 1);
  if (const CRenderDevice* device = context.GetRenderDevice()) {
    if (m_aParams[P_WorldCamPos]) fx.SetVector3Param(m_aParams[P_WorldCamPos], device->GetCameraPosition());
    // The handles fill SCameraParams by position. All have the same type, so a swapped pair would
    // compile and send the wrong matrices.
    SendCameraMatrices(*device, {m_aParams[P_View], m_aParams[P_InvView], m_aParams[P_World], m_aParams[P_Proj],
                                 m_aParams[P_ProjI], m_aParams[P_WorldView], m_aParams[P_WorldViewProj],
                                 m_aParams[P_ViewProj]},
                       true);
  }
  return EndParticleDraw(m_aParams[P_ParticleUserData]);
}

bool CParticleEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CParticleEffectMaterial>(targetMaterial);
  if (!target) return true;
  CopyParticleFieldsTo(*target);
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

// Load reads these fields in the same order, so a change here needs the same change there. The
// palette pointers and the particle count are run-time data and aren't written here.
SerializeResult CParticleEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IParticleMaterial*>(this), ClassId::IParticleMaterial);
  SaveMaterialTexture(stream, m_apTextures[0]);
  SaveMaterialTexture(stream, m_apTextures[1]);
  stream << m_sTechnique << m_oBlend.m_eCullMode;
  WriteBlend(stream);
  return {ClassId::CParticleEffectMaterial, 0, nullptr};
}

SerializeResult CParticleEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IParticleMaterial*>(this), ClassId::IParticleMaterial);
  for (unsigned i = 0; i < 2; ++i) {
    LoadMaterialTextureInto(stream, m_apTextures[i]);
  }
  stream >> m_sTechnique >> m_oBlend.m_eCullMode;
  ReadBlend(stream);
  ReleaseIfNotNull(m_pEffect);
  // The palettes belong to the particle system and mean nothing after loading. With a count of 0,
  // BeginMaterial answers 0 passes until the system sets its data again.
  m_pScalePalette = m_pColorPalette = m_pPositionPalette = nullptr;
  m_uCount = 0;
  m_hTechnique = 0;
  // LoadEffect fills the handles only on success, so those of the released effect must be cleared
  // beforehand.
  for (HwHandle& p : m_aParams) p = 0;
  m_hScalePalette = m_hColorPalette = m_hPositionPalette = 0;
  LoadEffect(TString<char>(kDefaultEffect), eCreateEffectMode_Shared);
  return {ClassId::CParticleEffectMaterial, 0, nullptr};
}

}  // namespace ORV
