// The sphere-environment material.
#include "engine/render/SphereEnvEffectMaterial.h"

#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// Runs parallel to eParam: entry i is the name whose handle goes into m_aParams[i]. Both lists
// must change together. A parameter the effect does not declare is expected to give handle 0,
// which BeginMaterial tests before most uploads.
const char* const CSphereEnvEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture",   "EnvironmentTexture", "mWorld",           "mWorldView",         "mWorldViewProj",
    "v3LightDirection", "v4LightColor",       "bLightEnable",     "v4MaterialAmbient",  "v4MaterialDiffuse",
    "v4MaterialAmbient1", "v4MaterialDiffuse1", "bUseAlphaTextureForEnvIntensity", "fEnvIntensity"};
const char* const CSphereEnvEffectMaterial::kDefaultEffect = "SphereEnv.fxobj";

CMaterial* CSphereEnvEffectMaterial::Create() {
  return GMemNew<CSphereEnvEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CSphereEnvEffectMaterial::CSphereEnvEffectMaterial()
    : TEffectMaterial<ISphereEnvMaterial>("UnknownMaterial", MATERIAL_PIPELINE_GENERIC) {}

// The material gives up its hold on both textures here, which is why other methods change these
// pointers through the texture helpers and not by plain assignment.
CSphereEnvEffectMaterial::~CSphereEnvEffectMaterial() {
  ReleaseMaterialTexture(m_pTexture);
  ReleaseMaterialTexture(m_pEnvTexture);
}

unsigned CSphereEnvEffectMaterial::GetClassId() const { return ClassId::CSphereEnvEffectMaterial; }

void CSphereEnvEffectMaterial::SetTexture(const ITexture* texture, unsigned slot) {
  if (slot == 0) SwapMaterialTexture(m_pTexture, texture);
  else if (slot == 1) SwapMaterialTexture(m_pEnvTexture, texture);
}

const ITexture* CSphereEnvEffectMaterial::GetTexture(unsigned slot) const {
  // Slots other than 0 and 1 give null here, whereas GetAmbient and GetDiffuse fall back to set 0.
  return slot == 1 ? m_pEnvTexture : slot == 0 ? m_pTexture : nullptr;
}

void CSphereEnvEffectMaterial::SetAmbient(const GColor& c, unsigned slot) {
  if (slot == 0) m_oAmbient = c;
  else if (slot == 1) m_oAmbient1 = c;
}

void CSphereEnvEffectMaterial::SetDiffuse(const GColor& c, unsigned slot) {
  if (slot == 0) m_oDiffuse = c;
  else if (slot == 1) m_oDiffuse1 = c;
}

// Only records the name. Zeroing the handle makes the next BeginMaterial look it up, so an unknown
// name is not reported here, and m_bVertexColor keeps its old value until then.
void CSphereEnvEffectMaterial::SelectTechniqueByName(const TString<char>& name) {
  m_sTechnique = name;
  m_hTechnique = 0;
}

// Looks up all the parameter handles again, since they belong to the effect just acquired. On
// failure it returns before touching them.
bool CSphereEnvEffectMaterial::LoadEffect(const TString<char>& file) {
  if (!AcquireEffect(file)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  return true;
}

// Finds the table row for m_sTechnique and takes both flag and handle from it. Only
// "TexturedVertexColor" sets the flag; the four "TexturedMaterial_" rows differ in technique but
// all clear it. If no row matches, nothing changes.
bool CSphereEnvEffectMaterial::InitializeTechnique() {
  // The flag: the technique takes vertex colours.
  static const SNamedTechnique kTechniques[] = {{"TexturedMaterial_Normals", false},
                                                {"TexturedMaterial_NormalizedNormal", false},
                                                {"TexturedMaterial_CameraSpacePosition", false},
                                                {"TexturedMaterial_CameraSpaceReflectionVector", false},
                                                {"TexturedVertexColor", true}};
  const SNamedTechnique* t = FindNamedTechnique(kTechniques, m_sTechnique);
  if (!t) return false;
  m_bVertexColor = t->flag;
  m_hTechnique = TechniqueByName(t->name);
  return true;
}

// Fills the effect from the material's fields and the device's transforms, then starts the
// technique and returns what BeginTechnique answers. Returns 0 at once when no effect is loaded.
int CSphereEnvEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  m_bBegun = false;
  if (!m_pEffect || !m_pEffect->GetEffect()) return 0;
  // Runs after SelectTechniqueByName or Load has zeroed the handle; once resolved, later begins
  // skip the name search.
  if (!m_hTechnique) InitializeTechnique();
  EffectWrapper& fx = *m_pEffect;
  const CRenderDevice* device = context.GetRenderDevice();
  UploadDirectionalLights(fx, device, m_aParams[P_LightDirection], m_aParams[P_LightColor], m_aParams[P_LightEnable]);
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_pTexture));
  if (m_aParams[P_EnvironmentTexture])
    fx.SetTextureParam(m_aParams[P_EnvironmentTexture], MutableTexture(m_pEnvTexture));
  m_oBlend.Apply(context, true);
  // A context without a device leaves the three matrices unset, while textures, colours and
  // intensity still go in.
  if (device) {
    const GMatrix& world = device->GetTransform(TRANSFORM_WORLD);
    if (m_aParams[P_World]) fx.SetMatrixParam(m_aParams[P_World], world);
    // The world-view matrix is multiplied out here, and only for an effect that declares it; the
    // other two come straight from the device.
    if (m_aParams[P_WorldView]) fx.SetMatrixParam(m_aParams[P_WorldView], world * device->GetTransform(TRANSFORM_VIEW));
    if (m_aParams[P_WorldViewProj])
      fx.SetMatrixParam(m_aParams[P_WorldViewProj], device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  }
  SetMaterialColorParam(fx, m_aParams[P_Ambient], m_oAmbient);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse], m_oDiffuse);
  SetMaterialColorParam(fx, m_aParams[P_Ambient1], m_oAmbient1);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse1], m_oDiffuse1);
  // The flag and the intensity are sent separately; combining them with the texture's alpha is
  // left to the effect.
  if (m_aParams[P_UseAlphaTextureForEnvIntensity])
    fx.SetBoolParam(m_aParams[P_UseAlphaTextureForEnvIntensity], m_bUseAlphaTextureForEnvIntensity);
  if (m_aParams[P_EnvIntensity]) fx.SetFloatParam(m_aParams[P_EnvIntensity], m_fEnvIntensity);
  return BeginTechnique();
}

bool CSphereEnvEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CSphereEnvEffectMaterial>(targetMaterial);
  if (!target) return true;
  // Each material releases its own textures when destroyed, so the target's pointers are exchanged
  // through the helper. A bare pointer copy would leave two materials releasing one hold.
  SwapMaterialTexture(target->m_pTexture, m_pTexture);
  SwapMaterialTexture(target->m_pEnvTexture, m_pEnvTexture);
  CopyEffectTo(*target);
  target->m_oAmbient = m_oAmbient;
  target->m_oAmbient1 = m_oAmbient1;
  target->m_oDiffuse = m_oDiffuse;
  target->m_oDiffuse1 = m_oDiffuse1;
  target->m_fEnvIntensity = m_fEnvIntensity;
  // Handles are copied without a new name search, so they hold good only for the effect passed on
  // by CopyEffectTo.
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

// The record runs base, two textures, four colours, technique name, vertex colour flag, cull mode,
// blend, then the two environment settings. Load depends on this sequence; both ambient colours
// come before both diffuse ones.
SerializeResult CSphereEnvEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const ISphereEnvMaterial*>(this), ClassId::ISphereEnvMaterial);
  SaveMaterialTexture(stream, m_pTexture);
  SaveMaterialTexture(stream, m_pEnvTexture);
  stream << m_oAmbient << m_oAmbient1 << m_oDiffuse << m_oDiffuse1 << m_sTechnique << m_bVertexColor
         << m_oBlend.m_eCullMode;
  WriteBlend(stream);
  stream << m_bUseAlphaTextureForEnvIntensity << m_fEnvIntensity;
  return {ClassId::CSphereEnvEffectMaterial, 0, nullptr};
}

SerializeResult CSphereEnvEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<ISphereEnvMaterial*>(this), ClassId::ISphereEnvMaterial);
  // The diffuse texture must be read before the environment one, as Save wrote them.
  for (const ITexture** slot : {&m_pTexture, &m_pEnvTexture}) {
    LoadMaterialTextureInto(stream, *slot);
  }
  // The flag read here is provisional: InitializeTechnique sets it again from its table once the
  // technique name is resolved.
  stream >> m_oAmbient >> m_oAmbient1 >> m_oDiffuse >> m_oDiffuse1 >> m_sTechnique >> m_bVertexColor >>
      m_oBlend.m_eCullMode;
  ReadBlend(stream);
  // These two follow the blend state in the record, so they cannot be joined to the read above it.
  stream >> m_bUseAlphaTextureForEnvIntensity >> m_fEnvIntensity;
  m_hTechnique = 0;
  // LoadEffect leaves handles alone when it fails, so they are cleared first and stale ones cannot
  // reach a later BeginMaterial.
  for (HwHandle& p : m_aParams) p = 0;
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CSphereEnvEffectMaterial, 0, nullptr};
}

}  // namespace ORV
