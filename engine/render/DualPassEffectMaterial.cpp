// The dual-pass material.
#include "engine/render/DualPassEffectMaterial.h"

#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// Draws with two textures and two colour sets through an effect file. LoadEffect turns the
// parameter names into handles; BeginMaterial resolves the chosen technique while its handle is
// still 0, then hands textures, blend, matrix, colours and scroll offset to the effect. This table
// is indexed by eParam, so both lists must keep the same order: P_UVShift is 8 and finds
// "v2UVShift" at index 8. Save and Load must agree on their field order in the same way.
const char* const CDualPassEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture",    "DualpassTexture",    "mWorldViewProj",     "bAlphaAsSpecular", "v4MaterialAmbient",
    "v4MaterialDiffuse", "v4MaterialAmbient1", "v4MaterialDiffuse1", "v2UVShift"};
const char* const CDualPassEffectMaterial::kDefaultEffect = "Dualpass.fxobj";

CMaterial* CDualPassEffectMaterial::Create() {
  return GMemNew<CDualPassEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CDualPassEffectMaterial::CDualPassEffectMaterial()
    : TEffectMaterial<IDualPassMaterial>("UnknownMaterial", MATERIAL_PIPELINE_GENERIC) {
  // With an additive blend this gives source + destination * source alpha: at alpha 0.25 the new
  // colour is added in full over a quarter of what is already there.
  m_oBlend.m_eSrcBlend = BLEND_ONE;
  m_oBlend.m_eDstBlend = BLEND_SRCALPHA;
}

CDualPassEffectMaterial::~CDualPassEffectMaterial() {
  ReleaseMaterialTexture(m_apTextures[0]);
  ReleaseMaterialTexture(m_apTextures[1]);
}

unsigned CDualPassEffectMaterial::GetClassId() const { return ClassId::CDualPassEffectMaterial; }

void CDualPassEffectMaterial::SetTexture(const ITexture* texture, unsigned slot) {
  if (slot < 2) SwapMaterialTexture(m_apTextures[slot], texture);
}
const ITexture* CDualPassEffectMaterial::GetTexture(unsigned slot) const { return slot < 2 ? m_apTextures[slot] : nullptr; }
void CDualPassEffectMaterial::SetAmbient(const GColor& c, unsigned slot) {
  if (slot < 2) m_aAmbient[slot] = c;
}
void CDualPassEffectMaterial::SetDiffuse(const GColor& c, unsigned slot) {
  if (slot < 2) m_aDiffuse[slot] = c;
}

void CDualPassEffectMaterial::SelectTechniqueByName(const TString<char>& name) {
  m_sTechnique = name;
  // Zero marks the technique as unresolved, so the next BeginMaterial runs InitializeTechnique for
  // the new name.
  m_hTechnique = 0;
}

bool CDualPassEffectMaterial::LoadEffect(const TString<char>& file) {
  if (!AcquireEffect(file)) return false;
  // BeginMaterial skips a texture, the matrix, the flag or the shift when its handle is 0, so an
  // effect may lack those parameters.
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  return true;
}

bool CDualPassEffectMaterial::InitializeTechnique() {
  // Cleared first, so that a name missing from the table does not keep the scroll setting of the
  // previous technique. Such a name also sets no handle, so the lookup is tried again at the next
  // BeginMaterial.
  m_bUVShiftTechnique = false;
  static const struct {
    const char* name;
    bool uvShift;
  } kTechniques[] = {{"TexturedMaterial", false},
                     {"TexturedVertexColor", false},
                     {"TexturedMaterialUVShift", true},
                     {"TexturedVertexColorUVShift", true}};
  for (const auto& t : kTechniques) {
    if (m_sTechnique != t.name) continue;
    m_bUVShiftTechnique = t.uvShift;
    if (t.uvShift && !m_bAlphaAsSpecular) {
      m_oBlend.m_eSrcBlend = BLEND_SRCALPHA;
      m_oBlend.m_eDstBlend = BLEND_INVSRCALPHA;
    }
    m_hTechnique = TechniqueByName(t.name);
    return true;
  }
  return false;
}

int CDualPassEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  m_bBegun = false;
  if (!m_pEffect || !m_pEffect->GetEffect()) return 0;
  // This has to come before the blend and the shift are sent, since it may change the factors in
  // m_oBlend and it decides m_bUVShiftTechnique.
  if (!m_hTechnique) InitializeTechnique();
  EffectWrapper& fx = *m_pEffect;
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_apTextures[0]));
  if (m_aParams[P_DualpassTexture]) fx.SetTextureParam(m_aParams[P_DualpassTexture], MutableTexture(m_apTextures[1]));
  m_oBlend.Apply(context, true);
  if (const CRenderDevice* device = context.GetRenderDevice())
    if (m_aParams[P_WorldViewProj])
      fx.SetMatrixParam(m_aParams[P_WorldViewProj], device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  SetMaterialColorParam(fx, m_aParams[P_Ambient], m_aAmbient[0]);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse], m_aDiffuse[0]);
  SetMaterialColorParam(fx, m_aParams[P_Ambient1], m_aAmbient[1]);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse1], m_aDiffuse[1]);
  if (m_aParams[P_AlphaAsSpecular]) fx.SetBoolParam(m_aParams[P_AlphaAsSpecular], m_bAlphaAsSpecular);
  if (m_bUVShiftTechnique && m_apTextures[1] && m_aParams[P_UVShift]) {
    float u, v;
    MaterialUVShift(m_fUShift, m_fVShift, m_bUVShiftTimeAnimated, u, v);
    fx.SetVector2Param(m_aParams[P_UVShift], u, v);
  }
  return BeginTechnique();
}

bool CDualPassEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CDualPassEffectMaterial>(targetMaterial);
  if (!target) return true;
  for (unsigned i = 0; i < 2; ++i) {
    SwapMaterialTexture(target->m_apTextures[i], m_apTextures[i]);
    target->m_aAmbient[i] = m_aAmbient[i];
    target->m_aDiffuse[i] = m_aDiffuse[i];
  }
  CopyEffectTo(*target);
  target->m_fUShift = m_fUShift;
  target->m_fVShift = m_fVShift;
  // The handles go with the effect that CopyEffectTo passes on, so they are copied as they are
  // instead of being looked up by name again.
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

SerializeResult CDualPassEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IDualPassMaterial*>(this), ClassId::IDualPassMaterial);
  SaveMaterialTexture(stream, m_apTextures[0]);
  SaveMaterialTexture(stream, m_apTextures[1]);
  // Load reads the values back in exactly this order, so a field added or moved here must change
  // there too. The name of the effect file is not written.
  stream << m_aAmbient[0] << m_aAmbient[1] << m_aDiffuse[0] << m_aDiffuse[1] << m_sTechnique << m_oBlend.m_eCullMode
         << m_bAlphaAsSpecular << m_bUVShiftTechnique << m_bUVShiftTimeAnimated << m_fUShift << m_fVShift;
  WriteBlend(stream);
  return {ClassId::CDualPassEffectMaterial, 0, nullptr};
}

SerializeResult CDualPassEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IDualPassMaterial*>(this), ClassId::IDualPassMaterial);
  for (const ITexture*& slot : m_apTextures) {
    LoadMaterialTextureInto(stream, slot);
  }
  stream >> m_aAmbient[0] >> m_aAmbient[1] >> m_aDiffuse[0] >> m_aDiffuse[1] >> m_sTechnique >> m_oBlend.m_eCullMode >>
      m_bAlphaAsSpecular >> m_bUVShiftTechnique >> m_bUVShiftTimeAnimated >> m_fUShift >> m_fVShift;
  ReadBlend(stream);
  m_hTechnique = 0;
  // LoadEffect returns before it fills the table when the effect cannot be acquired, so the old
  // handles are cleared here and cannot be left over from an earlier effect.
  for (HwHandle& p : m_aParams) p = 0;
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CDualPassEffectMaterial, 0, nullptr};
}

}  // namespace ORV
