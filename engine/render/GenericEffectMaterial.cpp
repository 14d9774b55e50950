// The unlit generic mesh material.
#include "engine/render/GenericEffectMaterial.h"

#include <cmath>

#include "engine/render/MaterialRecords.h"
#include "engine/render/VertexBuffer.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"
#include "orv/Timer.h"

namespace ORV {

// The order must follow eParam, since LoadEffect stores the handle of name i in m_aParams[i].
const char* const CGenericEffectMaterial::kParamNames[P_COUNT] = {
    "DiffuseTexture", "mWorldViewProj", "bAlphaAsSpecular", "v4MaterialAmbient", "v4MaterialDiffuse",
    "v4MaterialSpecular", "v2UVShift"};
const char* const CGenericEffectMaterial::kDefaultEffect = "Generic.fxobj";

void MaterialUVShift(float u, float v, bool timeAnimated, float& outU, float& outV) {
  if (!timeAnimated) {
    outU = u;
    outV = v;
    return;
  }
  // The product is worked out in double, so the fraction stays fine as the clock grows. With u =
  // 0.25 at 10 s, 2.5 gives 0.5; fmod keeps the sign, so u = -0.25 gives -0.5.
  const double t = static_cast<double>(GetMicroseconds()) * 0.000001;
  outU = static_cast<float>(std::fmod(u * t, 1.0));
  outV = static_cast<float>(std::fmod(v * t, 1.0));
}

void SendMaterialUVShift(EffectWrapper& effect, HwHandle index, bool scrolling, float u, float v, bool timeAnimated) {
  if (!scrolling || !index) return;
  float su, sv;
  MaterialUVShift(u, v, timeAnimated, su, sv);
  effect.SetVector2Param(index, su, sv);
}

const SNamedTechnique* FindGenericTechnique(const TString<char>& name) {
  // The flag marks the two techniques that scroll the texture; InitializeTechnique copies it to
  // m_bUVShiftTechnique. The table is static because callers use the returned entry after this
  // function ends.
  static const SNamedTechnique kTechniques[] = {
      {"TexturedMaterial", false}, {"TexturedVertexColor", false},    {"VertexColor", false},
      {"Material", false},         {"TexturedMaterialUVShift", true}, {"TexturedVertexColorUVShift", true},
      {"MaterialShadowed", false}};
  return FindNamedTechnique(kTechniques, name);
}

CMaterial* CGenericEffectMaterial::Create() {
  return GMemNew<CGenericEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CGenericEffectMaterial::CGenericEffectMaterial()
    : TEffectMaterial<IGenericMaterial>("UnknownMaterial", MATERIAL_PIPELINE_GENERIC) {}

CGenericEffectMaterial::~CGenericEffectMaterial() { ReleaseMaterialTexture(m_pTexture); }

unsigned CGenericEffectMaterial::GetClassId() const { return ClassId::CGenericEffectMaterial; }

bool CGenericEffectMaterial::HasAnyRequiredVElem(const IVertexBuffer* buffer, unsigned, unsigned) const {
  if (!buffer) return false;
  const CGrowableArray<SVertexElement>& list = buffer->GetVertexElementList();
  // Leaves out the end marker. Writing the test as i + 1 < size also copes with an empty list,
  // where an unsigned size - 1 would wrap round to a huge bound.
  for (unsigned i = 0; i + 1 < list.size(); ++i) {
    const SVertexElement& e = list[i];
    if (e.usageIndex == 0 &&
        (e.usage == DECLUSAGE_POSITION || e.usage == DECLUSAGE_COLOR || e.usage == DECLUSAGE_TEXCOORD))
      return true;
  }
  return false;
}

void CGenericEffectMaterial::SetTexture(const ITexture* texture, unsigned) { SwapMaterialTexture(m_pTexture, texture); }
const ITexture* CGenericEffectMaterial::GetTexture(unsigned) const { return m_pTexture; }

void CGenericEffectMaterial::SelectTechniqueByName(const TString<char>& name) {
  m_sTechnique = name;
  // A zero handle makes the next BeginMaterial run InitializeTechnique, which looks the new name
  // up and refreshes the scrolling flag.
  m_hTechnique = 0;
}

// Looks up each parameter handle by name in the effect just acquired. A parameter that the effect
// does not declare is left at 0, and the drawing code tests for that before sending. The technique
// is looked up from m_sTechnique, so the name has to be set beforehand.
bool CGenericEffectMaterial::LoadEffect(const TString<char>& file) {
  if (!AcquireEffect(file)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  m_hWorld = Param("mWorld");
  m_hWorldToShadowmap = Param("mWorldToShadowmap");
  m_hShadowMap = Param("ShadowMap");
  m_hTechnique = TechniqueByName(m_sTechnique.c_str());
  return m_pEffect != nullptr;
}

bool CGenericEffectMaterial::InitializeTechnique() {
  const SNamedTechnique* t = FindGenericTechnique(m_sTechnique);
  // An unknown name leaves the flag, the blend and the handle untouched. With the handle still 0,
  // BeginMaterial tries again on its next call.
  if (!t) return false;
  m_bUVShiftTechnique = t->flag;
  if (m_bAlphaAsSpecular) {
    // The shader's colour is added in full, and alpha says how much of the background remains.
    // With the usual add operation, colour 0.2 with alpha 0.75 over background 0.4 gives 0.2 + 0.3
    // = 0.5.
    m_oBlend.m_eSrcBlend = BLEND_ONE;
    m_oBlend.m_eDstBlend = BLEND_SRCALPHA;
  }
  m_hTechnique = TechniqueByName(t->name);
  return true;
}

// Sends the material's state and parameters to the effect and then starts the technique. Without a
// loaded effect it returns 0 before anything is sent.
int CGenericEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  m_bBegun = false;
  if (!m_pEffect || !m_pEffect->GetEffect()) return 0;
  // Has to run before the blend is applied and the shift is sent, as it can change the blend
  // factors and sets m_bUVShiftTechnique.
  if (!m_hTechnique) InitializeTechnique();
  EffectWrapper& fx = *m_pEffect;
  if (m_aParams[P_DiffuseTexture]) fx.SetTextureParam(m_aParams[P_DiffuseTexture], MutableTexture(m_pTexture));
  m_oBlend.Apply(context, true);
  if (const CRenderDevice* device = context.GetRenderDevice())
    if (m_aParams[P_WorldViewProj]) fx.SetMatrixParam(m_aParams[P_WorldViewProj], device->GetTransform(TRANSFORM_WORLDVIEWPROJ));
  if (const CRenderDevice* device = context.GetRenderDevice()) SendShadowParams(fx, *device);
  SetMaterialColorParam(fx, m_aParams[P_Ambient], m_oAmbient);
  SetMaterialColorParam(fx, m_aParams[P_Diffuse], m_oDiffuse);
  SetMaterialColorParam(fx, m_aParams[P_Specular], m_oSpecular);
  if (m_aParams[P_AlphaAsSpecular]) fx.SetBoolParam(m_aParams[P_AlphaAsSpecular], m_bAlphaAsSpecular);
  // Scrolling needs both a scrolling technique and a texture; otherwise the shift parameter is not
  // written.
  SendMaterialUVShift(fx, m_aParams[P_UVShift], m_bUVShiftTechnique && m_pTexture, m_fUShift, m_fVShift,
                      m_bUVShiftTimeAnimated);
  // Comes last, so that the technique begins with the parameters above already set.
  return BeginTechnique();
}

// Serves effects that receive shadows. Each handle is tested by itself, so an effect may declare
// only some of the three parameters.
void CGenericEffectMaterial::SendShadowParams(EffectWrapper& fx, const CRenderDevice& device) const {
  if (m_hWorld) fx.SetMatrixParam(m_hWorld, device.GetTransform(TRANSFORM_WORLD));
  ITexture* map = device.GetShadowMap();
  if (m_hShadowMap) fx.SetTextureParam(m_hShadowMap, map);
  if (!m_hWorldToShadowmap) return;
  // Without a map every point lands outside it (depth -1): nothing shadowed.
  static const GMatrix kNoShadow(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1);
  fx.SetMatrixParam(m_hWorldToShadowmap, map ? device.GetWorldToShadowMapMatrix() : kNoShadow);
}

bool CGenericEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CGenericEffectMaterial>(targetMaterial);
  if (!target) return true;
  SwapMaterialTexture(target->m_pTexture, m_pTexture);
  CopyEffectTo(*target);
  target->m_oAmbient = m_oAmbient;
  target->m_oDiffuse = m_oDiffuse;
  target->m_oSpecular = m_oSpecular;
  target->m_oEmissive = m_oEmissive;
  target->m_fSpecularPower = m_fSpecularPower;
  target->m_bVertexAlpha = m_bVertexAlpha;
  target->m_bModulateMaterial = m_bModulateMaterial;
  target->m_bUVShiftTechnique = m_bUVShiftTechnique;
  target->m_bUVShiftTimeAnimated = m_bUVShiftTimeAnimated;
  target->m_fUShift = m_fUShift;
  target->m_fVShift = m_fVShift;
  // The handles are copied as they stand and not looked up again, which holds only while the
  // target uses the same effect as this material. A new handle member needs a line here too.
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  target->m_hWorld = m_hWorld;
  target->m_hWorldToShadowmap = m_hWorldToShadowmap;
  target->m_hShadowMap = m_hShadowMap;
  return true;
}

SerializeResult CGenericEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IGenericMaterial*>(this), ClassId::IGenericMaterial);
  SaveMaterialTexture(stream, m_pTexture);
  // The fields carry no names in the stream, so their order is the format: Load must read the same
  // sequence, including the cull mode in the middle and the blend after it. Handles are not
  // written, being valid only for the effect loaded at run time.
  stream << m_oAmbient << m_oDiffuse << m_oSpecular << m_oEmissive << m_fSpecularPower << m_sTechnique << m_bVertexAlpha
         << m_bModulateMaterial << m_oBlend.m_eCullMode << m_bAlphaAsSpecular << m_bUVShiftTechnique
         << m_bUVShiftTimeAnimated << m_fUShift << m_fVShift;
  WriteBlend(stream);
  return {ClassId::CGenericEffectMaterial, 0, nullptr};
}

SerializeResult CGenericEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IGenericMaterial*>(this), ClassId::IGenericMaterial);
  LoadMaterialTextureInto(stream, m_pTexture);
  stream >> m_oAmbient >> m_oDiffuse >> m_oSpecular >> m_oEmissive >> m_fSpecularPower >> m_sTechnique >> m_bVertexAlpha >>
      m_bModulateMaterial >> m_oBlend.m_eCullMode >> m_bAlphaAsSpecular >> m_bUVShiftTechnique >>
      m_bUVShiftTimeAnimated >> m_fUShift >> m_fVShift;
  ReadBlend(stream);
  // Clears the old handles first, because LoadEffect returns before its lookups when the effect
  // cannot be acquired, and stale handles would then pass the non-zero tests in BeginMaterial.
  m_hTechnique = 0;
  for (HwHandle& p : m_aParams) p = 0;
  m_hWorld = m_hWorldToShadowmap = m_hShadowMap = 0;
  // Has to follow the reads above, since it looks up the technique by the m_sTechnique just
  // loaded. The stream names no effect file here, so the default one is used.
  LoadEffect(TString<char>(kDefaultEffect));
  return {ClassId::CGenericEffectMaterial, 0, nullptr};
}

}  // namespace ORV
