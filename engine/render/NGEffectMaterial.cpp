// The parameter-block effect material: effect loading, techniques, drawing
// and its stream record. The per-draw upload is in NGEffectMaterialUpload.cpp.
#include "engine/render/NGEffectMaterial.h"

#include <cstring>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/EffectMaterialCommon.h"
#include "engine/render/VertexBuffer.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "orv/TypeRegistry.h"

namespace ORV {

namespace {

// Implements a material whose values live in one block of 32-bit words and whose textures live in
// a slot array, both laid out by a CMaterialParamsInfo table built from its effect. LoadEffect
// sets all of this up from an effect file, while Load takes the effect from the archive's resource
// pack and binds it to values already read. Effect, table, handles, block and slots belong
// together, so a change of effect has to refresh all of them. Drawing runs BeginMaterial, then
// BeginPass and EndPass for each pass, then EndMaterial, with m_bBegun recording whether an End is
// owed.
constexpr const char* kNGNoContext = "Engine Context NOT found in the Archive.";

// Gives null without a context, without a pack, or when the pack is of another class. The class id
// must match exactly before the static_cast is made.
DX9ResourcePack* NGPackOf(const ArchiveStream& stream) {
  DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  ResourcePackBase* pack = context ? context->GetResourcePack() : nullptr;
  return pack && pack->GetClassId() == ClassId::DX9ResourcePack ? static_cast<DX9ResourcePack*>(pack) : nullptr;
}

// The elements of every buffer, each without its end marker.
void NGCollectElements(const CGrowableArray<IVertexBuffer*>& buffers, CGrowableArray<SVertexElement>& out) {
  for (const IVertexBuffer* b : buffers) {
    if (!b) continue;
    const CGrowableArray<SVertexElement>& list = b->GetVertexElementList();
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list. Duplicates
    // from several buffers are kept, which does no harm to the search in NGListCovered.
    for (unsigned i = 0; i + 1 < list.size(); ++i) out.push_back(list[i]);
  }
}

// Asks whether anything required is missing, so a null or empty requirement list is always
// covered. Types are not compared, only usage and index.
bool NGListCovered(const CGrowableArray<SVertexElement>* required, const CGrowableArray<SVertexElement>& have) {
  if (!required) return true;
  for (const SVertexElement& r : *required) {
    bool found = false;
    for (const SVertexElement& h : have)
      if (h.usage == r.usage && h.usageIndex == r.usageIndex) found = true;
    if (!found) return false;
  }
  return true;
}

}  // namespace

CMaterial* NGEffectMaterial::Create() { return GMemNew<NGEffectMaterial>(gmem, __FILE__, __LINE__, __func__); }

NGEffectMaterial::NGEffectMaterial()
    : INGMaterial("NGMaterial"), m_pEffect(nullptr), m_oHandles{}, m_bBegun(false) {}

NGEffectMaterial::~NGEffectMaterial() { Uninitialize(); }

unsigned NGEffectMaterial::GetClassId() const { return ClassId::NGEffectMaterial; }

// Returns the material to its empty state and drops the references it holds. Copy also uses it to
// clear a target before filling it, so a new member that belongs to the loaded state should be
// reset here.
void NGEffectMaterial::Uninitialize() {
  m_oHandles = SHandles{};
  m_aParams.clear();
  ReleaseAndClear(m_pParamsInfo);
  ReleaseIfNotNull(m_pEffect);
  m_oEffectParams = SInitEffectParams();
  // Has to come before the clear, while the array still holds the pointers to release.
  ReleaseResources();
  m_aResources.clear();
  m_sEffectName = TString<char>();
  m_sTechnique = TString<char>();
  m_bBegun = false;
}

// Gives the layout version for freshly loaded effects; records read by Load use their own version
// instead. The constant stands in when the class is not registered.
unsigned NGEffectMaterial::RegisteredTypeVersion() const {
  const TypeInfo* info = TypeRegistry::Instance().FindTypeInfo(GetClassId());
  return info ? info->version : kTypeVersion;
}

// ================================================================ techniques
bool NGEffectMaterial::HasTechnique(const EffectWrapper* effect, const char* name) {
  return effect && effect->GetEffect() && name && effect->GetEffect()->GetTechniqueByName(name) != 0;
}

// Leaves out untouched on failure, which LoadEffect relies on by passing in an empty string.
bool NGEffectMaterial::GetTechniqueNameFromIndex(const EffectWrapper* effect, unsigned index, TString<char>& out) {
  pl::gfx::IEffect* fx = effect ? effect->GetEffect() : nullptr;
  pl::gfx::FxTechniqueDesc desc{};
  pl::gfx::FxHandle technique = fx ? fx->GetTechnique(index) : 0;
  if (!technique || pl::gfx::Failed(fx->GetTechniqueDesc(technique, &desc)) || !desc.name) return false;
  out = TString<char>(desc.name);
  return true;
}

void NGEffectMaterial::SelectTechniqueByName(const char* name) {
  if (!name) return;
  // The name is stored even when the effect has no such technique; the handle is then 0 and
  // BeginMaterial skips SetTechnique. A null name changes neither.
  m_oHandles.m_hTechnique = m_pEffect && m_pEffect->GetEffect() ? m_pEffect->GetEffect()->GetTechniqueByName(name) : 0;
  m_sTechnique = TString<char>(name);
}

void NGEffectMaterial::SelectTechniqueByName(const TString<char>& name) { SelectTechniqueByName(name.c_str()); }

// Refreshes everything in h except m_hTechnique, which the caller selects separately. Most values
// are parameter indices from the table, with 0 for what the effect does not declare.
void NGEffectMaterial::UpdateFxHandles(const EffectWrapper* effect, const CMaterialParamsInfo* table, SHandles& h) {
  auto ext = [table](eExternalMaterialParam id) -> HwHandle {
    const CMaterialParamsInfo::Entry* e = table ? table->FindExternalParamInfo(id) : nullptr;
    return e ? e->m_hParam : 0;
  };
  h.m_hWorld = ext(EMP_mWorld);
  h.m_hWorldI = ext(EMP_mWorldI);
  h.m_hWorldViewProj = ext(EMP_mWorldViewProj);
  h.m_hViewProj = ext(EMP_mViewProj);
  h.m_hWorldCamPos = ext(EMP_v3WorldCamPos);
  h.m_hWorldToShadowmap = ext(EMP_mWorldToShadowmap);
  h.m_hObjToShadowmap = ext(EMP_mObjToShadowmap);
  h.m_hLightingMapWorld = ext(EMP_mLightingMapWorld);
  h.m_hLightDirection = ext(EMP_aV3LightDirection);
  h.m_hLightPosition = ext(EMP_aV3LightPosition);
  h.m_hLightColor = ext(EMP_aV4LightColor);
  h.m_hLightEnable = ext(EMP_aBLightEnable);
  h.m_hSkinMatrixPalette = ext(EMP_aSkinMatrixPalette);
  h.m_hNumIndicesOfOneInstance = ext(EMP_fNumIndicesOfOneInstance);
  h.m_hTotalElapsedTime = ext(EMP_fTotalElapsedTime);
  h.m_hFrameDurationTime = ext(EMP_fFrameDurationTime);
  h.m_hDynamicShadowMap = ext(EMP_DynamicShadowMap);
  h.m_hDynamicShadowMapSize = ext(EMP_DynamicShadowMapSize);
  h.m_hLightingMapCubeTexture = ext(EMP_LightingMapCubeTexture);
  h.m_hPlanarShadowTexture = ext(EMP_PlanarShadowTexture);
  h.m_auReserved[0] = h.m_auReserved[1] = 0;
  pl::gfx::IEffect* fx = effect ? effect->GetEffect() : nullptr;
  // This one is a technique handle of the effect, not a parameter index. When it is 0,
  // BeginMaterial uses the ordinary technique even while a shadow map is being generated.
  h.m_hShadowmapTechnique = fx ? fx->GetTechniqueByName("GenerateShadowmap") : 0;
}

void NGEffectMaterial::EnableColorKeyShadowmapGeneration(bool enable) {
  pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
  if (!fx) return;
  const pl::gfx::FxHandle plain = fx->GetTechniqueByName("GenerateShadowmap");
  const pl::gfx::FxHandle keyed = fx->GetTechniqueByName("GenerateShadowmap_ColorKey");
  // The colour key reads the pass-0 texture: without its slot the plain
  // technique draws.
  const bool hasTexture = HasResource(MR_Pass0_Texture);
  m_oHandles.m_hShadowmapTechnique = enable && keyed && hasTexture ? keyed : plain;
  // The texture is handed to the effect whatever enable says. LoadEffect and Load therefore call
  // this function with false once the resources are in place.
  const HwHandle texture = m_pEffect->GetParamIndexByName("g_Pass0_Texture");
  if (texture && hasTexture)
    m_pEffect->SetTextureParam(texture, const_cast<ITexture*>(dynamic_cast<const ITexture*>(GetResource(MR_Pass0_Texture))));
}

// ================================================================ loading
void NGEffectMaterial::BindEffect(unsigned typeVersion) {
  ReleaseAndClear(m_pParamsInfo);
  m_pParamsInfo = BuildMaterialParamsInfo(m_pEffect, 4, 4, typeVersion);
  const pl::gfx::FxHandle technique = m_oHandles.m_hTechnique;
  UpdateFxHandles(m_pEffect, m_pParamsInfo, m_oHandles);
  m_oHandles.m_hTechnique = technique;
  // The upload reads the table's offsets: a block or resource array shorter
  // than the table needs is padded, never read past.
  const unsigned words = m_pParamsInfo ? m_pParamsInfo->GetInternalParamsRequiredMemUnits(4) : 0;
  if (m_aParams.size() < words) {
    const unsigned old = m_aParams.size();
    // Clears just the new words: growing from 20 to 24 words zeroes 4 * 4 = 16 bytes from word 20
    // on. The old size must be read before the resize.
    if (m_aParams.resize(words)) std::memset(m_aParams.data() + old, 0, (words - old) * 4);
  }
  const unsigned slots = m_pParamsInfo ? m_pParamsInfo->GetResourcesRequiredMemUnits(4) : 0;
  // A failed push_back ends the loop, which would otherwise never reach the slot count.
  while (m_aResources.size() < slots && m_aResources.push_back(nullptr)) {
  }
}

// Creates the new effect before touching any member, so a failure returns false with the material
// as it was. With Keep, the old values and textures are set aside, defaults are loaded, and the
// old ones are then copied over them.
bool NGEffectMaterial::LoadEffect(const TString<char>& name, const SInitEffectParams& params, int mode) {
  // Without a current effect there is nothing to carry over, so Keep then behaves like a plain
  // load, apart from the way the effect is created.
  const bool keep = m_pEffect && mode == eLoadEffectMode_Keep;
  EffectWrapper* effect = nullptr;
  if (!EffectWrapper::CreateEffectFromFile(name.c_str(), &effect, params,
                                           mode == eLoadEffectMode_Keep ? eCreateEffectMode_New : eCreateEffectMode_Shared) ||
      !effect)
    return false;

  // These hold the old state across the rebuild. The old table is needed as well as the block,
  // because it tells which parameter sits at which offset.
  CMaterialParamsInfo* heldTable = nullptr;
  CGrowableArray<uint32_t> heldBlock;
  CGrowableArray<const Object*> heldResources;
  if (keep) {
    heldTable = m_pParamsInfo;
    if (heldTable) heldTable->AddRef();
    heldBlock = m_aParams;
    heldResources = m_aResources;
    // ReleaseResources below gives up the material's references, so the textures need one of their
    // own to survive until they are copied back.
    for (const Object* r : heldResources)
      if (r) r->AddRef();
  }

  ReleaseIfNotNull(m_pEffect);
  // Takes over the reference from CreateEffectFromFile, so no AddRef is needed here, unlike in
  // Load.
  m_pEffect = effect;
  m_sEffectName = name;
  m_oEffectParams = params;

  ReleaseAndClear(m_pParamsInfo);
  m_pParamsInfo = BuildMaterialParamsInfo(m_pEffect, 4, 4, RegisteredTypeVersion());
  UpdateFxHandles(m_pEffect, m_pParamsInfo, m_oHandles);

  const unsigned words = m_pParamsInfo ? m_pParamsInfo->GetInternalParamsRequiredMemUnits(4) : 0;
  m_aParams.clear();
  if (m_aParams.resize(words) && words) std::memset(m_aParams.data(), 0, words * 4);
  ReleaseResources();
  m_aResources.clear();
  const unsigned slots = m_pParamsInfo ? m_pParamsInfo->GetResourcesRequiredMemUnits(4) : 0;
  if (m_aResources.resize(slots))
    for (const Object*& r : m_aResources) r = nullptr;

  // The effect's declared defaults.
  if (m_pParamsInfo) {
    for (const CMaterialParamsInfo::Entry& e : m_pParamsInfo->GetInternalParams()) {
      const EffectWrapper::SFXParam* p = m_pEffect->GetParam(e.m_hParam);
      const unsigned at = static_cast<unsigned>(e.m_iPosition);
      // Tests that the whole value fits from its offset, written as a subtraction that cannot wrap
      // because at is below the size. A 12-byte value at word 4 needs 3 words, so the block must
      // have at least 7. If the resize failed, nothing is written.
      if (p && at < m_aParams.size() && (e.m_uSize + 3) / 4 <= m_aParams.size() - at)
        m_pEffect->GetEffect()->GetValue(p->m_hParam, m_aParams.data() + at, e.m_uSize);
    }
  }

  // Must follow the defaults, which would otherwise overwrite the values carried over. The extra
  // references are dropped only after both copies are done.
  if (keep) {
    CopyMatchingParams(heldTable, heldBlock);
    CopyMatchingResources(heldTable, heldResources);
    ReleaseAndClear(heldTable);
    for (const Object* r : heldResources)
      if (r) r->Release();
  }

  // A reload keeps the selected technique if the new effect still has one of that name; otherwise
  // the effect's first technique is chosen.
  TString<char> technique;
  if (keep && HasTechnique(m_pEffect, m_sTechnique.c_str())) technique = m_sTechnique;
  else GetTechniqueNameFromIndex(m_pEffect, 0, technique);
  SelectTechniqueByName(technique.c_str());
  EnableColorKeyShadowmapGeneration(false);
  return true;
}

bool NGEffectMaterial::ReloadEffect() {
  // LoadEffect takes the name by reference and assigns m_sEffectName, so it is given a copy. The
  // parameters are passed as the member itself, so LoadEffect must not reset m_oEffectParams
  // before it has used them.
  const TString<char> name = m_sEffectName;
  return LoadEffect(name, m_oEffectParams, eLoadEffectMode_Keep);
}
bool NGEffectMaterial::ReloadEffect(const SInitEffectParams& params) {
  const TString<char> name = m_sEffectName;
  return LoadEffect(name, params, eLoadEffectMode_Keep);
}
bool NGEffectMaterial::ReloadEffect(const TString<char>& name, const SInitEffectParams& params) {
  return LoadEffect(name, params, eLoadEffectMode_Keep);
}

// Writes to the effect and not to m_aParams, so a material that shares the effect, such as one
// made by Copy, sees the value too. The result tells whether the name was found.
bool NGEffectMaterial::SetParamByName(const char* name, const void* value, unsigned bytes) {
  const HwHandle index = m_pEffect && name ? m_pEffect->GetParamIndexByName(name) : 0;
  if (!index) return false;
  m_pEffect->SetRawValue(index, value, bytes);
  return true;
}

bool NGEffectMaterial::GetParamByName(const char* name, void* buffer, unsigned bytes) const {
  const HwHandle index = m_pEffect && name ? m_pEffect->GetParamIndexByName(name) : 0;
  const EffectWrapper::SFXParam* p = index ? m_pEffect->GetParam(index) : nullptr;
  // GetParamIndexByName gives an index into the wrapper's table, while GetValue wants the effect's
  // own handle, hence the step through GetParam.
  return p && buffer && pl::gfx::Succeeded(m_pEffect->GetEffect()->GetValue(p->m_hParam, buffer, bytes));
}

// ================================================================ requirements
bool NGEffectMaterial::HasAnyRequiredVElem(const IVertexBuffer* buffer, unsigned technique, unsigned pass) const {
  if (!buffer || !m_pParamsInfo) return false;
  const CGrowableArray<SVertexElement>& list = buffer->GetVertexElementList();
  for (unsigned i = 0; i + 1 < list.size(); ++i)
    if (m_pParamsInfo->IsRequired(list[i], technique, pass)) return true;
  return false;
}

bool NGEffectMaterial::HasAllRequiredVElem(const CGrowableArray<IVertexBuffer*>& buffers, unsigned technique,
                                           unsigned pass) const {
  // Without a table nothing is known to be missing, so the answer is true, the opposite of
  // HasAnyRequiredVElem.
  if (!m_pParamsInfo) return true;
  CGrowableArray<SVertexElement> have;
  NGCollectElements(buffers, have);
  // Here kAnyTechnique means that the buffers must suit whichever technique is used, so each one
  // has to be covered.
  if (technique == kAnyTechnique) {
    for (unsigned t = 0; t < m_pParamsInfo->GetTechniqueCount(); ++t)
      if (!NGListCovered(m_pParamsInfo->GetRequiredVertexElements(t), have)) return false;
    return true;
  }
  if (pass == kAllPasses) return NGListCovered(m_pParamsInfo->GetRequiredVertexElements(technique), have);
  // Only the pass's own list is checked, with no fallback to the technique's list; a pass without
  // an entry demands nothing.
  const CMaterialParamsInfo::SPassInfo* info = m_pParamsInfo->GetPassInfo(technique, pass);
  return NGListCovered(info ? &info->m_aElements : nullptr, have);
}

// ================================================================ drawing
int NGEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  // Reset first, so that EndMaterial does not call End after an early return.
  m_bBegun = false;
  pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
  if (!fx) return 0;
  CRenderDevice* device = context.GetRenderDevice();
  if (m_oHandles.m_hShadowmapTechnique && device && device->GetShadowmapManager()->IsGeneratingShadowmap()) {
    UpdateShadowParameters(context);
    UpdateInstanceParameters(context);
    const unsigned passes = m_pEffect->BeginTechnique(m_oHandles.m_hShadowmapTechnique);
    m_bBegun = passes > 0;
    return static_cast<int>(passes);
  }
  UpdateParameters(context);
  // With no technique handle the effect begins with whichever technique is current in it.
  if (m_oHandles.m_hTechnique && pl::gfx::Failed(fx->SetTechnique(m_oHandles.m_hTechnique))) return 0;
  uint32_t passes = 0;
  if (pl::gfx::Failed(fx->Begin(&passes, 0))) return 0;
  // Set even if the pass count is 0, because a successful Begin must be matched by End.
  m_bBegun = true;
  return static_cast<int>(passes);
}

bool NGEffectMaterial::BeginPass(const unsigned& pass, const CRenderDeviceStateContext&) {
  if (!m_pEffect || !m_pEffect->GetEffect()) return false;
  // Cleared before the pass begins, so that the mark afterwards reflects only values set during
  // the pass.
  m_pEffect->ClearChanged();
  return pl::gfx::Succeeded(m_pEffect->GetEffect()->BeginPass(pass));
}

bool NGEffectMaterial::EndPass() {
  if (!m_pEffect || !m_pEffect->GetEffect()) return false;
  m_pEffect->GetEffect()->EndPass();
  return true;
}

eMaterialResult NGEffectMaterial::EndMaterial(const CRenderDeviceStateContext&) {
  // Runs End only when a Begin succeeded; clearing the flag afterwards makes a repeated call
  // harmless.
  if (m_bBegun && m_pEffect && m_pEffect->GetEffect()) m_pEffect->GetEffect()->End();
  m_bBegun = false;
  return MATERIAL_SUCCESS;
}

// ================================================================ copy and record
bool NGEffectMaterial::Copy(CMaterial& targetMaterial) const {
  // Needed before Uninitialize, which would wipe the source when a material is copied onto itself.
  if (&targetMaterial == this) return true;
  auto* target = dynamic_cast<NGEffectMaterial*>(&targetMaterial);
  // Must precede the base copy, since it clears block, slots and table and would undo what the
  // base had put there. A target of another class gets only the base part.
  if (target) target->Uninitialize();
  INGMaterial::Copy(targetMaterial);
  if (!target) return true;
  AddRefIfNotNull(m_pEffect);
  target->m_pEffect = m_pEffect;
  target->m_oEffectParams = m_oEffectParams;
  target->m_sEffectName = m_sEffectName;
  target->m_sTechnique = m_sTechnique;
  // The handles stay valid in the copy because both materials refer to the same effect, each with
  // its own reference.
  target->m_oHandles = m_oHandles;
  return true;
}

SerializeResult NGEffectMaterial::Save(ArchiveStream& stream) const {
  DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  // Checked before anything is written, so a missing context leaves no partial record.
  if (!context) return {ClassId::NGEffectMaterial, 2, kNGNoContext};
  stream.GetOwner()->SaveBase(static_cast<const INGMaterial*>(this), ClassId::INGMaterial);
  DX9ResourcePack* pack = NGPackOf(stream);
  // The effect itself goes into the pack and the record keeps only its id; 0 stands for no effect
  // or no pack.
  const uint32_t effectId = m_pEffect && pack ? pack->AddOnce(m_pEffect) : 0;
  // Load reads these four fields in the same order. Of the effect parameters only the variant is
  // stored, and Load rebuilds the rest from it.
  stream << effectId << m_oEffectParams.m_iVariant << m_sEffectName << m_sTechnique;
  return {ClassId::NGEffectMaterial, 0, nullptr};
}

SerializeResult NGEffectMaterial::Load(ArchiveStream& stream, unsigned version) {
  stream.GetOwner()->LoadBase(static_cast<INGMaterial*>(this), ClassId::INGMaterial);
  uint32_t effectId = 0;
  int32_t variant = 0;
  TString<char> effectName, technique;
  // Read into locals, so a missing context or a stream that cannot continue leaves the effect,
  // handles and names unchanged. The base part has been loaded by then.
  stream >> effectId >> variant >> effectName >> technique;
  DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  if (!context) return {ClassId::NGEffectMaterial, 2, kNGNoContext};
  if (!stream.CanContinue()) return {ClassId::NGEffectMaterial, 0, nullptr};
  m_oHandles = SHandles{};
  ReleaseIfNotNull(m_pEffect);
  m_oEffectParams = SInitEffectParams(variant);
  m_sEffectName = effectName;
  m_sTechnique = technique;
  DX9ResourcePack* pack = NGPackOf(stream);
  // An id the pack does not hold leaves the material without effect: it
  // keeps its values and draws nothing.
  EffectWrapper* effect = pack && effectId ? pack->GetEffect(effectId) : nullptr;
  if (effect) {
    AddRefIfNotNull(effect);
    m_pEffect = effect;
    // Uses the version of the record, not the registered one, because the offsets depend on it.
    // Binding comes first, as the colour-key call needs the slots; the technique is then looked up
    // by name, since handles are not stored.
    BindEffect(version);
    EnableColorKeyShadowmapGeneration(false);
    SelectTechniqueByName(m_sTechnique.c_str());
  }
  return {ClassId::NGEffectMaterial, 0, nullptr};
}

}  // namespace ORV
