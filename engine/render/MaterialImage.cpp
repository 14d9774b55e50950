// The memory-image walks of materials: the 40-byte base and the generic
// effect material (152 bytes), with the pieces effect materials share and
// the registration of every material class (the other walks lie in
// EffectMaterialImages.cpp and NGEffectMaterialImage.cpp).
//
// Generic material layout after the effect part: the texture at 72, the
// ambient, diffuse, specular and emissive colours from 76, the specular
// power at 92, five flag bytes from 96 (vertex alpha, modulate, alpha as
// specular, scrolling technique, time-animated scrolling), the two shifts
// at 104 and 108; the parameter handles after them are never imaged.
#include "engine/render/MaterialImage.h"

#include "engine/render/DX9Archive.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

namespace {

constexpr unsigned kMaterialImageSize = 40;
constexpr unsigned kGenericMaterialImageSize = 152;

template <uint32_t Id>
Object* CreateMaterialImage() {
  return CMaterialManager::Create(Id);
}

}  // namespace

unsigned CMaterial::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kMaterialImageSize;
  int32_t pipeline = m_ePipeline;
  archive.Plain(8, pipeline);
  archive.Blank(12);
  archive.Member(16, m_oId);
  uint32_t cfg = m_uCfgID;
  archive.Plain(32, cfg);
  archive.Blank(36);  // the effect word of effect materials
  if (archive.IsLoading() && !archive.WalkFailed()) {
    m_ePipeline = static_cast<eMaterialPipeline>(pipeline);
    m_uCfgID = GetUnusedCfgID();
  }
  return kMaterialImageSize;
}

void SerializeEffectMaterialPart(GArchive& archive, EffectWrapper*& effect, TString<char>& technique,
                                 SMaterialBlend& blend) {
  if (archive.GetMode() == GArchive::Mode::Sizing || archive.WalkFailed()) return;
  CDX9Archive* dx = dynamic_cast<CDX9Archive*>(&archive);
  if (!dx) {
    // Effects live only in Direct3D images.
    archive.FailWalk();
    return;
  }
  const bool loading = archive.IsLoading();
  EffectWrapper* found = loading ? nullptr : effect;
  dx->DeserializeDX9Effect(36, found);
  TString<char> name = technique;
  archive.String(40, name);
  int32_t words[5] = {blend.m_eSrcBlend, static_cast<int32_t>(blend.m_uSrcBlendFactor), blend.m_eDstBlend,
                      static_cast<int32_t>(blend.m_uDstBlendFactor), blend.m_eCullMode};
  for (unsigned i = 0; i < 5; ++i) archive.Plain(52 + 4 * i, words[i]);
  if (!loading || archive.WalkFailed()) return;
  AddRefIfNotNull(found);
  ReleaseIfNotNull(effect);
  effect = found;
  technique = name;
  blend.m_eSrcBlend = static_cast<eBlendFactor>(words[0]);
  blend.m_uSrcBlendFactor = static_cast<uint32_t>(words[1]);
  blend.m_eDstBlend = static_cast<eBlendFactor>(words[2]);
  blend.m_uDstBlendFactor = static_cast<uint32_t>(words[3]);
  blend.m_eCullMode = static_cast<eCullMode>(words[4]);
}

void SerializeMaterialTexture(GArchive& archive, unsigned offset, const ITexture*& texture) {
  ITexture* pointed = archive.IsLoading() ? nullptr : const_cast<ITexture*>(texture);
  archive.Pointer(offset, pointed);
  if (archive.IsLoading() && !archive.WalkFailed()) SwapMaterialTexture(texture, pointed);
}

unsigned CGenericEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kGenericMaterialImageSize;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_pTexture);
  SerializeMaterialColor(archive, 76, m_oAmbient);
  SerializeMaterialColor(archive, 80, m_oDiffuse);
  SerializeMaterialColor(archive, 84, m_oSpecular);
  SerializeMaterialColor(archive, 88, m_oEmissive);
  archive.Plain(92, m_fSpecularPower);
  archive.Plain(96, m_bVertexAlpha);
  archive.Plain(97, m_bModulateMaterial);
  archive.Plain(98, m_bAlphaAsSpecular);
  archive.Plain(99, m_bUVShiftTechnique);
  archive.Plain(100, m_bUVShiftTimeAnimated);
  archive.Plain(104, m_fUShift);
  archive.Plain(108, m_fVShift);
  if (archive.IsLoading() && !archive.WalkFailed()) {
    // The handles belong to this process's effect: looked up again.
    m_hTechnique = 0;
    for (HwHandle& p : m_aParams) p = 0;
    m_hWorld = m_hWorldToShadowmap = m_hShadowMap = 0;
    LoadEffect(TString<char>(kDefaultEffect));
  }
  return kGenericMaterialImageSize;
}

void RegisterMaterialImageClasses() {
  RegisterMaterialClasses();
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  registry->Register(ClassId::CGenericEffectMaterial, kGenericMaterialImageSize,
                     &CreateMaterialImage<ClassId::CGenericEffectMaterial>);
  registry->Register(ClassId::CGenericLightingEffectMaterial, 144,
                     &CreateMaterialImage<ClassId::CGenericLightingEffectMaterial>);
  registry->Register(ClassId::CSkinningLightingEffectMaterial, 136,
                     &CreateMaterialImage<ClassId::CSkinningLightingEffectMaterial>);
  registry->Register(ClassId::CDualPassEffectMaterial, 152, &CreateMaterialImage<ClassId::CDualPassEffectMaterial>);
  registry->Register(ClassId::CSphereEnvEffectMaterial, 176, &CreateMaterialImage<ClassId::CSphereEnvEffectMaterial>);
  registry->Register(ClassId::CHeatDistorsionEffectMaterial, 192,
                     &CreateMaterialImage<ClassId::CHeatDistorsionEffectMaterial>);
  registry->Register(ClassId::CParticleEffectMaterial, 176, &CreateMaterialImage<ClassId::CParticleEffectMaterial>);
  registry->Register(ClassId::CNGParticleEffectMaterial, 232,
                     &CreateMaterialImage<ClassId::CNGParticleEffectMaterial>);
  registry->Register(ClassId::NGEffectMaterial, 200, &CreateMaterialImage<ClassId::NGEffectMaterial>);
}

}  // namespace ORV
