// The memory-image walks of the fixed-layout effect materials. Each image
// is the 40-byte material base and the 72-byte effect part (effect at 36,
// technique at 40, blend and cull words from 52), then the class's own
// fields below; the parameter handles after them are never imaged, and a
// loaded material looks them up again from its effect as its stream load
// does.
//
//   lighting (144):   texture 72, ambient 76, diffuse 80, scroll technique
//                     and time-animated scroll bytes 84 and 85, shifts 88, 92
//   skinning (136):   texture 72, ambient 76, diffuse 80, vertex colour 84
//   dual pass (152):  textures 72 and 76, ambients 80 and 84, diffuses 88
//                     and 92, alpha-as-specular, scroll technique and
//                     time-animated scroll bytes 96 to 98, shifts 100, 104
//   sphere env (176): texture 72, environment 76, ambients 80 and 84,
//                     diffuses 88 and 92, vertex colour 96, alpha as
//                     intensity 97, intensity 100
//   heat (192):       strength, speed, slide, time scale, offset 72 to 88,
//                     scale 92, fog minimum 100, fog strength 104, fog
//                     colour 108, mask 112, noises 116 and 120 (the scene
//                     colour and depth at 124 and 128 belong to the frame)
//   particle (176) and volume particle (232): textures from 72 (two or
//                     three), softness 84; the palettes and count belong to
//                     the frame and load empty
#include "engine/render/DualPassEffectMaterial.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/MaterialImage.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/ParticleEffectMaterial.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/SphereEnvEffectMaterial.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

bool EffectImageLoaded(GArchive& archive) { return archive.IsLoading() && !archive.WalkFailed(); }

// A loaded material's handles belong to the effect it had when it was
// written: they are looked up again from its default effect.
template <class Material, size_t N>
void LookUpHandlesAgain(GArchive& archive, Material* material, pl::gfx::FxHandle& technique, HwHandle (&params)[N]) {
  if (!EffectImageLoaded(archive)) return;
  technique = 0;
  for (HwHandle& p : params) p = 0;
  material->LoadEffect(TString<char>(Material::kDefaultEffect));
}

}  // namespace

unsigned CGenericLightingEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 144;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_pTexture);
  SerializeMaterialColor(archive, 76, m_oAmbient);
  SerializeMaterialColor(archive, 80, m_oDiffuse);
  archive.Plain(84, m_bUVShiftTechnique);
  archive.Plain(85, m_bUVShiftTimeAnimated);
  archive.Plain(88, m_fUShift);
  archive.Plain(92, m_fVShift);
  LookUpHandlesAgain(archive, this, m_hTechnique, m_aParams);
  return 144;
}

unsigned CSkinningLightingEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 136;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_pTexture);
  SerializeMaterialColor(archive, 76, m_oAmbient);
  SerializeMaterialColor(archive, 80, m_oDiffuse);
  archive.Plain(84, m_bVertexColor);
  LookUpHandlesAgain(archive, this, m_hTechnique, m_aParams);
  return 136;
}

unsigned CDualPassEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 152;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_apTextures[0]);
  SerializeMaterialTexture(archive, 76, m_apTextures[1]);
  SerializeMaterialColor(archive, 80, m_aAmbient[0]);
  SerializeMaterialColor(archive, 84, m_aAmbient[1]);
  SerializeMaterialColor(archive, 88, m_aDiffuse[0]);
  SerializeMaterialColor(archive, 92, m_aDiffuse[1]);
  archive.Plain(96, m_bAlphaAsSpecular);
  archive.Plain(97, m_bUVShiftTechnique);
  archive.Plain(98, m_bUVShiftTimeAnimated);
  archive.Plain(100, m_fUShift);
  archive.Plain(104, m_fVShift);
  LookUpHandlesAgain(archive, this, m_hTechnique, m_aParams);
  return 152;
}

unsigned CSphereEnvEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 176;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_pTexture);
  SerializeMaterialTexture(archive, 76, m_pEnvTexture);
  SerializeMaterialColor(archive, 80, m_oAmbient);
  SerializeMaterialColor(archive, 84, m_oAmbient1);
  SerializeMaterialColor(archive, 88, m_oDiffuse);
  SerializeMaterialColor(archive, 92, m_oDiffuse1);
  archive.Plain(96, m_bVertexColor);
  archive.Plain(97, m_bUseAlphaTextureForEnvIntensity);
  archive.Plain(100, m_fEnvIntensity);
  LookUpHandlesAgain(archive, this, m_hTechnique, m_aParams);
  return 176;
}

unsigned CHeatDistorsionEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 192;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  float strength = GetStrenght(), speed = GetSpeed(), slide = GetSlide(), timeScale = GetTimeScale(),
        offset = GetOffset(), fogMin = GetFogMin(), fogStrength = GetFogStrength();
  GVector2 scale = GetScale();
  GColor fog = GetFogCol();
  archive.Plain(72, strength);
  archive.Plain(76, speed);
  archive.Plain(80, slide);
  archive.Plain(84, timeScale);
  archive.Plain(88, offset);
  SerializeValue(archive, 92, scale);
  archive.Plain(100, fogMin);
  archive.Plain(104, fogStrength);
  SerializeMaterialColor(archive, 108, fog);
  SerializeMaterialTexture(archive, 112, m_pMask);
  SerializeMaterialTexture(archive, 116, m_pNoise01);
  SerializeMaterialTexture(archive, 120, m_pNoise02);
  archive.Blank(124);
  archive.Blank(128);
  if (EffectImageLoaded(archive)) {
    SetStrenght(strength);
    SetSpeed(speed);
    SetSlide(slide);
    SetTimeScale(timeScale);
    SetOffset(offset);
    SetScale(scale);
    SetFogMin(fogMin);
    SetFogStrength(fogStrength);
    SetFogCol(fog);
    ReleaseMaterialTexture(m_pSceneColor);
    ReleaseMaterialTexture(m_pSceneDepth);
    m_hTechnique = 0;
    for (HwHandle& p : m_aParams) p = 0;
    LoadEffect(TString<char>(kDefaultEffect));
  }
  return 192;
}

unsigned CParticleEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 176;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  SerializeMaterialTexture(archive, 72, m_apTextures[0]);
  SerializeMaterialTexture(archive, 76, m_apTextures[1]);
  archive.Plain(84, m_fSoftness);
  if (EffectImageLoaded(archive)) {
    m_pScalePalette = m_pColorPalette = m_pPositionPalette = nullptr;
    m_uCount = 0;
    m_hTechnique = 0;
    for (HwHandle& p : m_aParams) p = 0;
    m_hScalePalette = m_hColorPalette = m_hPositionPalette = 0;
    // The image's effect is kept (LoadEffect would replace it); its
    // handles are looked up as LoadEffect does.
    if (!m_pEffect) {
      LoadEffect(TString<char>(kDefaultEffect), eCreateEffectMode_Shared);
    } else {
      for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
      SetPaletteParams(m_aParams[P_ScalePalette], m_aParams[P_ColorPalette], m_aParams[P_PositionPalette]);
    }
  }
  return 176;
}

unsigned CNGParticleEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 232;
  SerializeEffectMaterialPart(archive, m_pEffect, m_sTechnique, m_oBlend);
  for (unsigned i = 0; i < 3; ++i) SerializeMaterialTexture(archive, 72 + 4 * i, m_apTextures[i]);
  archive.Plain(84, m_fSoftness);
  if (EffectImageLoaded(archive)) {
    m_pScalePalette = m_pColorPalette = m_pPositionPalette = nullptr;
    m_uCount = 0;
    m_hTechnique = 0;
    for (HwHandle& p : m_aParams) p = 0;
    m_hScalePalette = m_hColorPalette = m_hPositionPalette = 0;
    LoadEffect(TString<char>(kDefaultEffect), eCreateEffectMode_Shared);
  }
  return 232;
}

}  // namespace ORV
