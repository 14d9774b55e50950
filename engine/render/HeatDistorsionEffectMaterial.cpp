// The heat-distortion material.
#include "engine/render/HeatDistorsionEffectMaterial.h"

#include "engine/render/MaterialColor.h"
#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// Draws a heat haze by handing textures, distortion settings and camera data to one effect.
// LoadEffect stores the technique and one handle per name, in the order of eParam; BeginMaterial
// begins the technique and then sends the values whose handles are not zero. Load restores the
// mask and noise textures, drops the scene textures and loads the default effect again, so the
// scene textures have to be set anew after it.
const char* const CHeatDistorsionEffectMaterial::kParamNames[P_COUNT] = {
    "MaskTexture", "NoiseTexture01", "NoiseTexture02", "SceneTexture", "SceneDepthTexture", "fStrenght",
    "fSpeed",      "fSlide",         "fTime",          "PosWorld",     "CamPosWorld",       "ViewProj",
    "fOffset",     "vScale",         "vHalfPixelInTexel", "fFogCol",   "fFogMin",           "fFogStrength"};
const char* const CHeatDistorsionEffectMaterial::kDefaultEffect = "HeatDistortion.fxobj";

CMaterial* CHeatDistorsionEffectMaterial::Create() {
  return GMemNew<CHeatDistorsionEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CHeatDistorsionEffectMaterial::CHeatDistorsionEffectMaterial()
    : TEffectMaterial<IHeatDistorsionMaterial>("HeatDistorsionMaterial", MATERIAL_PIPELINE_DEFAULT) {}

CHeatDistorsionEffectMaterial::~CHeatDistorsionEffectMaterial() {
  // The list holds the addresses of the members, so the release works on the slots themselves and
  // not on copies of the pointers.
  for (const ITexture** t : {&m_pMask, &m_pNoise01, &m_pNoise02, &m_pSceneColor, &m_pSceneDepth})
    ReleaseMaterialTexture(*t);
}

unsigned CHeatDistorsionEffectMaterial::GetClassId() const { return ClassId::CHeatDistorsionEffectMaterial; }

bool CHeatDistorsionEffectMaterial::LoadEffect(const TString<char>& file) {
  if (!AcquireEffect(file)) return false;
  m_hTechnique = TechniqueByName("HeatDistortion");
  // Parameters are matched by text, so a spelling such as "fStrenght" is part of the link to the
  // effect and can't be tidied on this side alone.
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  return true;
}

int CHeatDistorsionEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  const int passes = BeginTechnique();
  // m_pEffect is dereferenced only past this test, so a technique that did not begin ends the call
  // with no passes.
  if (!m_bBegun) return 0;
  EffectWrapper& fx = *m_pEffect;
  if (const CRenderDevice* device = context.GetRenderDevice()) {
    // The translation of the world matrix is the object's origin; it goes out with w = 1, as a
    // point.
    const GVector3& position = device->GetTransform(TRANSFORM_WORLD).GetTranslation();
    const GVector3& camera = device->GetCameraPosition();
    if (m_aParams[P_PosWorld]) fx.SetVector4Param(m_aParams[P_PosWorld], GVector4(position.x, position.y, position.z, 1.0f));
    if (m_aParams[P_CamPosWorld]) fx.SetVector4Param(m_aParams[P_CamPosWorld], GVector4(camera.x, camera.y, camera.z, 1.0f));
    if (m_aParams[P_ViewProj]) fx.SetMatrixParam(m_aParams[P_ViewProj], device->GetTransform(TRANSFORM_VIEWPROJ));
  }
  // The array follows the first five enumerators, so one index serves both: i = 3 pairs
  // P_SceneTexture with m_pSceneColor. Reordering either side alone would swap textures.
  const ITexture* textures[5] = {m_pMask, m_pNoise01, m_pNoise02, m_pSceneColor, m_pSceneDepth};
  for (unsigned i = 0; i < 5; ++i)
    if (m_aParams[P_MaskTexture + i]) fx.SetTextureParam(m_aParams[P_MaskTexture + i], MutableTexture(textures[i]));
  if (m_aParams[P_Strength]) fx.SetFloatParam(m_aParams[P_Strength], m_fStrength);
  if (m_aParams[P_Speed]) fx.SetFloatParam(m_aParams[P_Speed], m_fSpeed);
  if (m_aParams[P_Slide]) fx.SetFloatParam(m_aParams[P_Slide], m_fSlide);
  if (m_aParams[P_Offset]) fx.SetFloatParam(m_aParams[P_Offset], m_fOffset);
  if (m_aParams[P_Scale]) fx.SetVector2Param(m_aParams[P_Scale], m_vScale.x, m_vScale.y);
  if (m_aParams[P_HalfPixelInTexel] && m_pSceneColor) {
    const unsigned w = m_pSceneColor->GetWidth(0), h = m_pSceneColor->GetHeight(0);
    // Half a pixel in texture coordinates: a 1280 by 720 scene gives 0.5 / 1280 = 0.00039 and 0.5
    // / 720 = 0.00069. A size of zero is skipped, as it would divide by zero.
    if (w && h) fx.SetVector2Param(m_aParams[P_HalfPixelInTexel], 0.5f / static_cast<float>(w), 0.5f / static_cast<float>(h));
  }
  SetMaterialColorParam(fx, m_aParams[P_FogCol], m_oFogColor);
  if (m_aParams[P_FogMin]) fx.SetFloatParam(m_aParams[P_FogMin], m_fFogMin);
  if (m_aParams[P_FogStrength]) fx.SetFloatParam(m_aParams[P_FogStrength], m_fFogStrength);
  if (m_aParams[P_Time]) fx.SetFloatParam(m_aParams[P_Time], m_fTimeScale);
  return passes;
}

SerializeResult CHeatDistorsionEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IHeatDistorsionMaterial*>(this), ClassId::IHeatDistorsionMaterial);
  SaveMaterialTexture(stream, m_pMask);
  SaveMaterialTexture(stream, m_pNoise01);
  SaveMaterialTexture(stream, m_pNoise02);
  return {ClassId::CHeatDistorsionEffectMaterial, 0, nullptr};
}

SerializeResult CHeatDistorsionEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IHeatDistorsionMaterial*>(this), ClassId::IHeatDistorsionMaterial);
  // Same order as in Save, because the record holds the three textures one after another.
  for (const ITexture** slot : {&m_pMask, &m_pNoise01, &m_pNoise02}) {
    LoadMaterialTextureInto(stream, *slot);
  }
  // The scene textures are not in the record, so those of the object's earlier use are let go
  // instead of staying with the loaded settings.
  ReleaseMaterialTexture(m_pSceneColor);
  ReleaseMaterialTexture(m_pSceneDepth);
  m_hTechnique = 0;
  // A failed LoadEffect leaves the handles alone, so they are zeroed beforehand and BeginMaterial
  // then skips the parameters.
  for (HwHandle& p : m_aParams) p = 0;
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CHeatDistorsionEffectMaterial, 0, nullptr};
}

}  // namespace ORV
