// The lit skinned-mesh material.
#include "engine/render/SkinningLightingEffectMaterial.h"

#include <algorithm>

#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// The order must match eParam, because LoadEffect stores the handle of name i in m_aParams[i]. An
// entry added to only one of the two lists would send later values to the wrong parameters.
const char* const CSkinningLightingEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture", "mWorld", "mViewProj", "mWorldViewProj", "v3LightDirection", "v4LightColor", "bLightEnable",
    "v4MaterialAmbient", "v4MaterialDiffuse", "g_aSkinMatrixPalette"};
const char* const CSkinningLightingEffectMaterial::kDefaultEffect = "SkinningLighting.fxobj";

CMaterial* CSkinningLightingEffectMaterial::Create() {
  return GMemNew<CSkinningLightingEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CSkinningLightingEffectMaterial::CSkinningLightingEffectMaterial() = default;

unsigned CSkinningLightingEffectMaterial::GetClassId() const { return ClassId::CSkinningLightingEffectMaterial; }

bool CSkinningLightingEffectMaterial::LoadEffect(const TString<char>& file) {
  // When the effect cannot be acquired, the handles stay as they were; Load therefore zeroes them
  // before calling this.
  if (!AcquireEffect(file)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  return true;
}

// Turns the technique name into a handle and takes the vertex colour flag from the same table row:
// "VertexColor" gives true, "Material" false. With no matching row, both members stay unchanged.
bool CSkinningLightingEffectMaterial::InitializeTechnique() {
  // The flag: the technique takes vertex colours.
  static const SNamedTechnique kTechniques[] = {
      {"TexturedMaterial", false}, {"Material", false}, {"TexturedVertexColor", true}, {"VertexColor", true}};
  const SNamedTechnique* t = FindNamedTechnique(kTechniques, m_sTechnique);
  if (!t) return false;
  m_bVertexColor = t->flag;
  m_hTechnique = TechniqueByName(t->name);
  return true;
}

int CSkinningLightingEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  // Cleared before the early return, so a begin that fails does not leave the flag set from an
  // earlier one.
  m_bBegun = false;
  if (!m_pEffect || !m_pEffect->GetEffect()) return 0;
  // The technique is resolved on first use. The result is not checked: while the handle stays 0,
  // each begin tries the name again.
  if (!m_hTechnique) InitializeTechnique();
  EffectWrapper& fx = *m_pEffect;
  const CRenderDevice* device = context.GetRenderDevice();
  UploadDirectionalLights(fx, device, m_aParams[P_LightDirection], m_aParams[P_LightColor], m_aParams[P_LightEnable]);
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_pTexture));
  m_oBlend.Apply(context, true);
  // Without a device the transforms are left alone and the palette below is null, but colours and
  // texture are still set.
  if (device) {
    if (m_aParams[P_World]) fx.SetMatrixParam(m_aParams[P_World], device->GetTransform(TRANSFORM_WORLD));
    if (m_aParams[P_ViewProj]) fx.SetMatrixParam(m_aParams[P_ViewProj], device->GetTransform(TRANSFORM_VIEWPROJ));
    if (m_aParams[P_WorldViewProj])
      fx.SetMatrixParam(m_aParams[P_WorldViewProj], device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  }
  SetMaterialColorParam(fx, m_aParams[P_Ambient], m_oAmbient);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse], m_oDiffuse);
  const CGrowableArray<GMatrix>* palette = device ? device->GetSkinMatrixPalette() : nullptr;
  const EffectWrapper::SFXParam* p = fx.GetParam(m_aParams[P_SkinMatrixPalette]);
  if (palette && !palette->empty() && p) {
    // A matrix takes 64 bytes, sixteen floats. A parameter of 3840 bytes holds 60, so a palette of
    // 75 sends its first 60, and one of 20 sends all 20.
    const unsigned count = std::min(palette->size(), p->m_uSize / 64u);
    if (count) fx.SetMatrixArrayParam(m_aParams[P_SkinMatrixPalette], palette->data(), count);
  }
  return BeginTechnique();
}

bool CSkinningLightingEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CSkinningLightingEffectMaterial>(targetMaterial);
  // A null target ends the copy here, and the caller still gets true.
  if (!target) return true;
  CopyLitFieldsTo(*target);
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

// The field order is the record format, and Load must read in exactly this order. Effect and
// parameter handles are not written, nor is the effect's file name.
SerializeResult CSkinningLightingEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IGenericMaterial*>(this), ClassId::IGenericMaterial);
  SaveMaterialTexture(stream, m_pTexture);
  stream << m_oAmbient << m_oDiffuse << m_sTechnique << m_bVertexColor << m_oBlend.m_eCullMode;
  WriteBlend(stream);
  return {ClassId::CSkinningLightingEffectMaterial, 0, nullptr};
}

SerializeResult CSkinningLightingEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IGenericMaterial*>(this), ClassId::IGenericMaterial);
  LoadMaterialTextureInto(stream, m_pTexture);
  stream >> m_oAmbient >> m_oDiffuse >> m_sTechnique >> m_bVertexColor >> m_oBlend.m_eCullMode;
  ReadBlend(stream);
  // Handles from before the load may not fit the effect acquired below. Zeroing this one makes the
  // next BeginMaterial resolve the technique name just read.
  m_hTechnique = 0;
  for (HwHandle& p : m_aParams) p = 0;
  // The record names no effect file, so the default one is always used. The result is ignored, and
  // a failure leaves every parameter handle at 0.
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CSkinningLightingEffectMaterial, 0, nullptr};
}

}  // namespace ORV
