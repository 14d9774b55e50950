// The volumetric particle material.
#include "engine/render/NGParticleEffectMaterial.h"

#include "engine/render/MaterialColor.h"
#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

const char* const CNGParticleEffectMaterial::kParamNames[P_COUNT] = {
    "g_VolumeDiffuseTexture", "g_DepthTexture",     "g_TranslucencyTexture", "ParticleUserData",
    "ParticleColorPalette",   "ParticleWorldScalePalette", "ParticleWorldPositionPalette", "g_mViewProj",
    "g_mWorld",               "g_mProjI",           "g_mInvView",            "g_mView",
    "g_mWorldView",           "g_mProj",            "g_fTime",               "g_fSizeZScale",
    "g_fStepSize",            "g_fNoiseSize",       "g_fNoiseOpacity",       "g_av4OctaveOffsets",
    "g_v4AmbientColor",       "g_aV4LightColor",    "g_aV3LightDirection",   "g_aV3LightPosition",
    "g_aBLightEnable"};
const char* const CNGParticleEffectMaterial::kDefaultEffect = "NGParticle.fxobj";

CMaterial* CNGParticleEffectMaterial::Create() {
  return GMemNew<CNGParticleEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CNGParticleEffectMaterial::CNGParticleEffectMaterial() : CParticleMaterialCore(3) {}

unsigned CNGParticleEffectMaterial::GetClassId() const { return ClassId::CNGParticleEffectMaterial; }

bool CNGParticleEffectMaterial::LoadEffect(const TString<char>& file, eCreateEffectMode mode) {
  if (!AcquireEffect(file, mode)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  SetPaletteParams(m_aParams[P_ScalePalette], m_aParams[P_ColorPalette], m_aParams[P_PositionPalette]);
  return true;
}

int CNGParticleEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  if (!BeginParticleDraw(context)) return 0;
  EffectWrapper& fx = *m_pEffect;
  for (unsigned i = 0; i < 3; ++i)
    if (m_aParams[P_VolumeDiffuseTexture + i])
      fx.SetTextureParam(m_aParams[P_VolumeDiffuseTexture + i], MutableTexture(m_apTextures[i]));
  const CRenderDevice* device = context.GetRenderDevice();
  UploadDirectionalLights(fx, device, m_aParams[P_LightDirection], m_aParams[P_LightColor], m_aParams[P_LightEnable]);
  if (device) {
    SetMaterialColorParam(fx, m_aParams[P_AmbientColor], device->GetGlobalAmbient());
    if (m_aParams[P_Time]) fx.SetFloatParam(m_aParams[P_Time], device->GetTotalElapsedTime());
    // The volumetric effect takes no world-view-projection matrix.
    SendCameraMatrices(*device, {m_aParams[P_View], m_aParams[P_InvView], m_aParams[P_World], m_aParams[P_Proj],
                                 m_aParams[P_ProjI], m_aParams[P_WorldView], 0, m_aParams[P_ViewProj]});
  }
  return EndParticleDraw(m_aParams[P_ParticleUserData]);
}

bool CNGParticleEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CNGParticleEffectMaterial>(targetMaterial);
  if (!target) return true;
  CopyParticleFieldsTo(*target);
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

SerializeResult CNGParticleEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IParticleMaterial*>(this), ClassId::IParticleMaterial);
  for (const ITexture* t : m_apTextures) SaveMaterialTexture(stream, t);
  stream << m_sTechnique << m_oBlend.m_eCullMode;
  WriteBlend(stream);
  return {ClassId::CNGParticleEffectMaterial, 0, nullptr};
}

SerializeResult CNGParticleEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IParticleMaterial*>(this), ClassId::IParticleMaterial);
  for (const ITexture*& slot : m_apTextures) {
    LoadMaterialTextureInto(stream, slot);
  }
  stream >> m_sTechnique >> m_oBlend.m_eCullMode;
  ReadBlend(stream);
  m_hTechnique = 0;
  LoadEffect(TString<char>(kDefaultEffect), eCreateEffectMode_Shared);
  return {ClassId::CNGParticleEffectMaterial, 0, nullptr};
}

}  // namespace ORV
