// The lit generic mesh material.
#include "engine/render/GenericLightingEffectMaterial.h"

#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// Draws a lit mesh by feeding one effect from the object's own fields and the device's state.
// LoadEffect resolves a handle for each name in kParamNames, and BeginMaterial sends lights,
// texture, matrices, colours and scroll through those handles before it begins the technique. The
// technique is found late: LoadEffect and Load zero its handle, and the next BeginMaterial looks
// it up from the stored name. The names stand in the order of eParam, which indexes both arrays.
const char* const CGenericLightingEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture", "mWorld", "mWorldViewProj", "v3LightDirection", "v4LightColor", "bLightEnable",
    "v4MaterialAmbient", "v4MaterialDiffuse", "v2UVShift"};
const char* const CGenericLightingEffectMaterial::kDefaultEffect = "GenericLighting.fxobj";

CMaterial* CGenericLightingEffectMaterial::Create() {
  return GMemNew<CGenericLightingEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CGenericLightingEffectMaterial::CGenericLightingEffectMaterial() = default;

unsigned CGenericLightingEffectMaterial::GetClassId() const { return ClassId::CGenericLightingEffectMaterial; }

bool CGenericLightingEffectMaterial::LoadEffect(const TString<char>& file) {
  if (!AcquireEffect(file)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  // A technique handle belongs to the effect it came from, so zero makes the next BeginMaterial
  // look the name up in the new effect.
  m_hTechnique = 0;
  return m_pEffect != nullptr;
}

bool CGenericLightingEffectMaterial::InitializeTechnique() {
  const SNamedTechnique* t = FindGenericTechnique(m_sTechnique);
  // An unknown name leaves the scroll flag and the handle as they were.
  if (!t) return false;
  m_bUVShiftTechnique = t->flag;
  m_hTechnique = TechniqueByName(t->name);
  // An effect without the technique draws with its first one.
  if (!m_hTechnique && m_pEffect && m_pEffect->GetEffect()) m_hTechnique = m_pEffect->GetEffect()->GetTechnique(0);
  return true;
}

int CGenericLightingEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  m_bBegun = false;
  if (!m_pEffect || !m_pEffect->GetEffect()) return 0;
  // The handle doubles as the "already resolved" mark, so the name lookup is skipped while it is
  // not zero.
  if (!m_hTechnique) InitializeTechnique();
  EffectWrapper& fx = *m_pEffect;
  const CRenderDevice* device = context.GetRenderDevice();
  UploadDirectionalLights(fx, device, m_aParams[P_LightDirection], m_aParams[P_LightColor], m_aParams[P_LightEnable]);
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_pTexture));
  m_oBlend.Apply(context, true);
  if (device) {
    if (m_aParams[P_World]) fx.SetMatrixParam(m_aParams[P_World], device->GetTransform(TRANSFORM_WORLD));
    if (m_aParams[P_WorldViewProj])
      fx.SetMatrixParam(m_aParams[P_WorldViewProj], device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  }
  SetMaterialColorParam(fx, m_aParams[P_Ambient], m_oAmbient);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse], m_oDiffuse);
  // Scrolling needs both a technique flagged for it and a texture; otherwise the enable argument
  // is false, whatever shift is stored.
  SendMaterialUVShift(fx, m_aParams[P_UVShift], m_bUVShiftTechnique && m_pTexture, m_fUShift, m_fVShift,
                      m_bUVShiftTimeAnimated);
  return BeginTechnique();
}

bool CGenericLightingEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CGenericLightingEffectMaterial>(targetMaterial);
  if (!target) return true;
  CopyLitFieldsTo(*target);
  target->m_fUShift = m_fUShift;
  target->m_fVShift = m_fVShift;
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

SerializeResult CGenericLightingEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IGenericLightingMaterial*>(this), ClassId::IGenericLightingMaterial);
  SaveMaterialTexture(stream, m_pTexture);
  // This order is the record format: Load has to read the same fields in the same sequence, with
  // the blend part last.
  stream << m_oAmbient << m_oDiffuse << m_sTechnique << m_oBlend.m_eCullMode << m_bUVShiftTechnique
         << m_bUVShiftTimeAnimated << m_fUShift << m_fVShift;
  WriteBlend(stream);
  return {ClassId::CGenericLightingEffectMaterial, 0, nullptr};
}

SerializeResult CGenericLightingEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IGenericLightingMaterial*>(this), ClassId::IGenericLightingMaterial);
  LoadMaterialTextureInto(stream, m_pTexture);
  // The scroll flag read here is provisional, since the zeroed technique handle makes
  // InitializeTechnique set it again from the technique name.
  stream >> m_oAmbient >> m_oDiffuse >> m_sTechnique >> m_oBlend.m_eCullMode >> m_bUVShiftTechnique >>
      m_bUVShiftTimeAnimated >> m_fUShift >> m_fVShift;
  ReadBlend(stream);
  m_hTechnique = 0;
  // LoadEffect returns before it touches the handles when the effect can't be acquired, so they
  // are cleared first to keep none from the former effect.
  for (HwHandle& p : m_aParams) p = 0;
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CGenericLightingEffectMaterial, 0, nullptr};
}

}  // namespace ORV
