// Material parameter tables: the descriptor tables, building a table from an
// effect, and the vertex-element requirements of techniques and passes.
#include "engine/render/MaterialParamsInfo.h"

#include <cctype>
#include <cstring>

#include "orv/Memory.h"

namespace ORV {

// Maps the engine's known parameter and texture names onto what one effect declares, and records
// which vertex elements its techniques and passes need. BuildMaterialParamsInfo walks the three
// descriptor tables in row order, resolves each row's names to a parameter index and appends an
// entry with a running position. The lookups are binary searches, so rows must stay in ascending
// id order and entries must be appended in that order. Vertex requirements come from string
// annotations, which are split into tokens, parsed and collected per technique and per pass. An
// empty requirement list counts as "needs everything", which the IsRequired family of queries
// depends on.
const SInternalMaterialParamDesc g_aInternalMaterialParamDesc[IMP_COUNT] = {
    {0, "g_v4MaterialAmbient", 0, 16, 1},
    {1, "g_v4MaterialDiffuse", 0, 16, 1},
    {2, "g_v4MaterialSpecular", 0, 16, 1},
    {3, "g_v4MaterialEmissive", 0, 16, 1},
    {4, "g_v4MaterialMinEmissive", 0, 16, 1},
    {5, "g_v4MaterialSpecularFalloff", 0, 16, 1},
    {6, "g_v4SecMaterialAmbient", 0, 16, 1},
    {7, "g_v4SecMaterialDiffuse", 0, 16, 1},
    {8, "g_v4SecMaterialSpecular", 0, 16, 1},
    {9, "g_v4SunModulation", 0, 16, 1},
    {10, "g_v4EnvMapStaticColor", 0, 16, 1},
    {11, "g_v4FogColor", 0, 16, 1},
    {12, "g_v4LightMapChannel", 0, 16, 1},
    {13, "g_v4AuxiliaryMapMultipliers", 0, 16, 1},
    {14, "g_IllumA_fMaterialSpecularPower", 0, 4, 1},
    {15, "g_IllumB_fMaterialSpecularPower", 0, 4, 1},
    {16, "g_IllumA_fMaterialGlossiness", 0, 4, 1},
    {17, "g_IllumB_fMaterialGlossiness", 0, 4, 1},
    {18, "g_IllumA_fMaterialDiffusePower", 0, 4, 1},
    {19, "g_IllumB_fMaterialDiffusePower", 0, 4, 1},
    {20, "g_fFresnelReflRelevance", 0, 4, 1},
    {21, "g_fFresnelReflGlossiness", 0, 4, 1},
    {22, "g_Pass0_fMultiplier", 0, 4, 1},
    {23, "g_Pass1_fMultiplier", 0, 4, 1},
    {24, "g_Pass2_fMultiplier", 0, 4, 1},
    {25, "g_Pass3_fMultiplier", 0, 4, 1},
    {26, "g_fMaterialGlossiness", 0, 4, 1},
    {27, "g_fMaterialSpecularPower", 0, 4, 1},
    {28, "g_fSecMaterialGlossiness", 0, 4, 1},
    {29, "g_fSecMaterialSpecularPower", 0, 4, 1},
    {30, "g_fEnvMapReflectivity", 0, 4, 1},
    {31, "g_fEnvMapRelevance", 0, 4, 1},
    {32, "g_fEnvMapGlossiness", 0, 4, 1},
    {33, "g_fEnvRepetitions", 0, 4, 1},
    {34, "g_fEnvTranslation", 0, 4, 1},
    {35, "g_fEnvDistance", 0, 4, 1},
    {36, "g_fShadowmapDepthBias", 0, 4, 1},
    {37, "g_fDynamicReflection_Transparency", 0, 4, 1},
    {38, "g_fDynamicReflection_FresnelReflRelevance", 0, 4, 1},
    {39, "g_fDynamicReflection_FresnelReflGlossiness", 0, 4, 1},
    {40, "g_fPlanarShadowLightThreshold", 0, 4, 1},
    {41, "g_fFogDensity", 0, 4, 1},
    {42, "g_fFogStrength", 0, 4, 1},
    {43, "g_fShadowIntensity", 0, 4, 1},
    {44, "g_fEmissiveIntensity", 0, 4, 1},
    {45, "g_fMinEmissiveIntensity", 0, 4, 1},
    {46, "g_fFacingFactorFalloff", 0, 4, 1},
    {47, "g_fLocalNormalRelevance", 0, 4, 1},
    {48, "g_fMaxScaleFactor", 0, 4, 1},
    {49, "g_fScaleStartDistance", 0, 4, 1},
    {50, "g_fScaleEndDistance", 0, 4, 1},
    {51, "g_fAttenuationStartDistance", 0, 4, 1},
    {52, "g_fLinearAttenuation", 0, 4, 1},
    {53, "g_v2UVShift", 0, 8, 1},
};

// Rows must stay sorted by id, because entries are appended in row order and then searched by id.
// Array rows give the size of one element and a count: the skin palette row is 57 matrices of 64
// bytes, 3648 bytes in all. The builder does not read these two columns; it records the size
// reported by the effect.
const SExternalMaterialParamDesc g_aExternalMaterialParamDesc[EMP_COUNT] = {
    {0, "g_mWorld", 0, 64, 1},
    {1, "g_mView", 0, 64, 1},
    {2, "g_mProj", 0, 64, 1},
    {3, "g_mWorldI", 0, 64, 1},
    {4, "g_mViewI", 0, 64, 1},
    {5, "g_mProjI", 0, 64, 1},
    {6, "g_mWorldView", 0, 64, 1},
    {7, "g_mViewProj", 0, 64, 1},
    {8, "g_mWorldViewProj", 0, 64, 1},
    {9, "g_mWorldToShadowmap", 0, 64, 1},
    {10, "g_mObjToShadowmap", 0, 64, 1},
    {11, "g_mLightingMapWorld", 0, 64, 1},
    {12, "g_v3WorldCamPos", 0, 12, 1},
    {13, "g_aV4LightColor", 0, 16, 4},
    {14, "g_aV3LightDirection", 0, 12, 4},
    {15, "g_aV3LightPosition", 0, 12, 4},
    {16, "g_aBLightEnable", 0, 4, 4},
    {17, "g_aSkinMatrixPalette", 0, 64, 57},
    {18, "g_fNumIndicesOfOneInstance", 0, 4, 1},
    {19, "g_fTotalElapsedTime", 0, 4, 1},
    {20, "g_fFrameDurationTime", 0, 4, 1},
    {21, "g_DynamicShadowMap g_DynamicShadowMapSampler", 0, 4, 1},
    {22, "g_DynamicShadowMapSize", 0, 4, 2},
    {23, "g_LightingMapCubeTexture g_LightingMapSampler", 0, 4, 1},
    {24, "g_PlanarShadowTexture g_PlanarShadowSampler", 0, 4, 1},
};

// Each row lists a texture name first and a sampler name second. The texture parameter therefore
// wins when an effect declares both, and the sampler name is tried only when the first is missing.
const SMaterialResourceDesc g_aMaterialResourceDesc[MR_COUNT] = {
    {0, "g_Pass0_Texture g_Pass0_DiffuseTextureSampler"},
    {1, "g_Pass1_Texture g_Pass1_DiffuseTextureSampler"},
    {2, "g_Pass2_Texture g_Pass2_DiffuseTextureSampler"},
    {3, "g_Pass3_Texture g_Pass3_DiffuseTextureSampler"},
    {4, "g_AmbientOcclusionMap g_AmbientOcclusionMapSampler"},
    {5, "g_StaticShadowMap g_StaticShadowMapSampler"},
    {6, "g_AuxMapTexture g_AuxMapSampler"},
    {7, "g_NormalmapATexture g_NormalmapASampler"},
    {8, "g_NormalmapBTexture g_NormalmapBSampler"},
    {9, "DiffuseTexture DiffuseTextureSampler"},
    {10, "NormalMapTexture NormalMapTextureSampler"},
    {11, "SpecularMapTexture SpecularMapTextureSampler"},
    {12, "g_EnvMapCubeTexture g_EnvMapCubeTextureSampler"},
    {13, "g_DepthTexture g_DepthTextureSampler"},
    {14, "g_Pass0_SecondaryTexture g_Pass0_SecondaryTextureSampler"},
    {15, "g_SecondaryNormalMapTexture g_SecondaryNormalMapTextureSampler"},
};

namespace {

// ---- the requirement names: a base name, optionally followed by an index
struct SElementName {
  // Must be lower case: the parser compares exactly, and the tokens are lower-cased before they
  // reach it.
  const char* base;
  // Carried into the parsed element only; the requirement checks compare usage and usage index,
  // not type.
  uint8_t type;
  uint8_t usage;
  bool bare;          // the base name alone is accepted (index 0)
  unsigned maxIndex;  // highest numbered form
};

// No base name here is a prefix of another, so the parser can decide on the first row whose base
// matches. A new row has to keep that property or be placed with care. "attr" is the one row that
// needs a number: "attr0" is accepted, plain "attr" is not.
constexpr SElementName kMaterialElementNames[] = {
    {"position", DECLTYPE_FLOAT3, DECLUSAGE_POSITION, true, 7},
    {"blendweight", DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, true, 7},
    {"blendindices", DECLTYPE_FLOAT4, DECLUSAGE_BLENDINDICES, true, 7},
    {"normal", DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, true, 7},
    {"psize", DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, true, 7},
    {"color", DECLTYPE_FLOAT4, DECLUSAGE_COLOR, true, 1},
    {"texcoord", DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, true, 7},
    {"tangent", DECLTYPE_FLOAT4, DECLUSAGE_TANGENT, true, 7},
    {"binormal", DECLTYPE_FLOAT4, DECLUSAGE_BINORMAL, true, 7},
    {"attr", DECLTYPE_FLOAT4, DECLUSAGE_INSTANCEDATA, false, 15},
};

// Returned for every name that cannot be parsed; AddRequiredVertexElements recognises it through
// IsEnd and skips the token.
constexpr SVertexElement kNoElement{0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0};

// The data type is left out on purpose of matching by role: a normal stored in a different format
// still satisfies a requirement for normal 0.
bool SameElement(const SVertexElement& a, const SVertexElement& b) {
  return a.usage == b.usage && a.usageIndex == b.usageIndex;
}

// A linear scan, which also gives false for an empty list. Callers that treat an empty list as
// "everything" must test for that first.
bool ListHas(const CGrowableArray<SVertexElement>& list, const SVertexElement& element) {
  for (const SVertexElement& e : list)
    if (SameElement(e, element)) return true;
  return false;
}

// An element that is already present counts as success, so false means that the list could not
// grow.
bool AddUnique(CGrowableArray<SVertexElement>& list, const SVertexElement& element) {
  return ListHas(list, element) || list.push_back(element);
}

}  // namespace

// ================================================================ lookups
HwHandle FindMaterialParamByNames(const EffectWrapper* effect, const char* names) {
  // Tries the names from left to right and stops at the first one the effect knows. Index 0 means
  // "not found" throughout, so callers test the result as a boolean.
  if (!effect || !names) return 0;
  const char* p = names;
  char name[128];
  while (*p) {
    while (*p == ' ') ++p;
    // By the time a token is examined, p already stands behind it, so every continue below moves
    // on to the next name and the loop ends.
    const char* start = p;
    while (*p && *p != ' ') ++p;
    const size_t length = static_cast<size_t>(p - start);
    // Length 0 arises only from trailing spaces, where p is at the terminator and the loop stops.
    // A name of 128 characters or more is skipped, since the buffer needs room for the terminator.
    if (length == 0 || length >= sizeof name) continue;
    std::memcpy(name, start, length);
    name[length] = '\0';
    if (HwHandle index = effect->GetParamIndexByName(name)) return index;
  }
  return 0;
}

// ================================================================ the table
CMaterialParamsInfo* CMaterialParamsInfo::Create() {
  return GMemNew<CMaterialParamsInfo>(gmem, __FILE__, __LINE__, __func__);
}

CMaterialParamsInfo::~CMaterialParamsInfo() {}

// Does not sort or check for duplicates. The caller must append in ascending id order, and in
// ascending position order for lists that are searched by position.
bool CMaterialParamsInfo::Append(CGrowableArray<Entry>& list, int32_t id, int32_t position, uint32_t size,
                                 HwHandle param) {
  return list.push_back(Entry{id, position, size, param});
}

bool CMaterialParamsInfo::AddOrdered(eInternalMaterialParam id, int32_t position, uint32_t size, HwHandle param) {
  return Append(m_aInternal, id, position, size, param);
}
bool CMaterialParamsInfo::AddOrdered(eExternalMaterialParam id, int32_t position, uint32_t size, HwHandle param) {
  return Append(m_aExternal, id, position, size, param);
}
bool CMaterialParamsInfo::AddOrdered(eMaterialResource id, int32_t position, uint32_t size, HwHandle param) {
  return Append(m_aResources, id, position, size, param);
}

// Lower-bound search: lo ends at the first entry whose id is not below the wanted one. With ids 0,
// 1, 14 and a search for 14, mid 1 moves lo to 2, mid 2 moves hi to 2, and entry 2 matches.
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindById(const CGrowableArray<Entry>& list, int32_t id) {
  unsigned lo = 0, hi = list.size();
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (list[mid].m_iId < id) lo = mid + 1;
    else hi = mid;
  }
  // lo equals the size when the list is empty or every id is smaller, so the range test must come
  // before the element is read.
  return lo < list.size() && list[lo].m_iId == id ? &list[lo] : nullptr;
}

// The same search keyed on position. It works because the builder hands out positions from a
// running counter. External entries all hold -1, which is why no lookup by position is offered for
// them.
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindByPosition(const CGrowableArray<Entry>& list,
                                                                      int32_t position) {
  unsigned lo = 0, hi = list.size();
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    // The position must be the exact start of an entry: for a four-unit value at position 4,
    // searching for 5 finds nothing.
    if (list[mid].m_iPosition < position) lo = mid + 1;
    else hi = mid;
  }
  return lo < list.size() && list[lo].m_iPosition == position ? &list[lo] : nullptr;
}

const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindInternalParamInfo(eInternalMaterialParam id) const {
  return FindById(m_aInternal, id);
}
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindExternalParamInfo(eExternalMaterialParam id) const {
  return FindById(m_aExternal, id);
}
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindResourceInfo(eMaterialResource id) const {
  return FindById(m_aResources, id);
}
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindInternalParamInfoByPosition(int32_t position) const {
  return FindByPosition(m_aInternal, position);
}
const CMaterialParamsInfo::Entry* CMaterialParamsInfo::FindResourceInfoByPosition(int32_t position) const {
  return FindByPosition(m_aResources, position);
}

// Relies on the last entry having the highest position. With a unit of 4, a 16-byte value at
// position 0 and an 8-byte value at position 4 give 4 * 4 + 8 = 24 bytes. The unit must be the one
// the table was built with, or positions and bytes no longer agree.
unsigned CMaterialParamsInfo::GetInternalParamsRequiredMemSize(unsigned unit) const {
  if (m_aInternal.empty()) return 0;
  const Entry& last = m_aInternal[m_aInternal.size() - 1];
  return unit * static_cast<unsigned>(last.m_iPosition) + last.m_uSize;
}
// With a unit of 4, three resources occupy slots 0 to 2, giving 4 * 2 + 4 = 12 bytes.
unsigned CMaterialParamsInfo::GetResourcesRequiredMemSize(unsigned unit) const {
  if (m_aResources.empty()) return 0;
  const Entry& last = m_aResources[m_aResources.size() - 1];
  return unit * static_cast<unsigned>(last.m_iPosition) + last.m_uSize;
}
unsigned CMaterialParamsInfo::GetInternalParamsRequiredMemUnits(unsigned unit) const {
  const unsigned bytes = GetInternalParamsRequiredMemSize(unit);
  // Rounds up, so a partly used last unit is counted: 22 bytes in units of 4 give (22 + 3) / 4 =
  // 6. The unit test keeps the division from running with zero.
  return bytes == 0 || unit == 0 ? 0 : (bytes + unit - 1) / unit;
}
unsigned CMaterialParamsInfo::GetResourcesRequiredMemUnits(unsigned unit) const {
  const unsigned bytes = GetResourcesRequiredMemSize(unit);
  return bytes == 0 || unit == 0 ? 0 : (bytes + unit - 1) / unit;
}

// ================================================================ vertex requirements
const CMaterialParamsInfo::STechniqueInfo* CMaterialParamsInfo::GetTechniqueInfo(unsigned technique) const {
  // An index past the end gives null, and kAnyTechnique does too, being the largest unsigned
  // value. The requirement queries below build on this instead of checking ranges themselves.
  return technique < m_aTechniques.size() ? &m_aTechniques[technique] : nullptr;
}

const CGrowableArray<SVertexElement>* CMaterialParamsInfo::GetRequiredVertexElements(unsigned technique) const {
  const STechniqueInfo* info = GetTechniqueInfo(technique);
  return info ? &info->m_aElements : nullptr;
}

const CMaterialParamsInfo::SPassInfo* CMaterialParamsInfo::GetPassInfo(unsigned technique, unsigned pass) const {
  const STechniqueInfo* info = GetTechniqueInfo(technique);
  return info && pass < info->m_aPasses.size() ? &info->m_aPasses[pass] : nullptr;
}

// Finds the row whose base starts the name, then accepts either nothing or a short number after
// it. "texcoord3" gives texcoord with index 3, while "color2" is refused because color stops at 1.
SVertexElement CMaterialParamsInfo::ParseVertexElementName(const char* name) {
  if (!name) return kNoElement;
  for (const SElementName& n : kMaterialElementNames) {
    const size_t length = std::strlen(n.base);
    if (std::strncmp(name, n.base, length) != 0) continue;
    const char* rest = name + length;
    // A bare name means index 0, so "normal" and "normal0" yield the same element.
    if (*rest == '\0') return n.bare ? SVertexElement{0, n.type, n.usage, 0} : kNoElement;
    // One or two decimal digits, no leading zero on two.
    unsigned index = 0;
    const size_t digits = std::strlen(rest);
    // The length limit also bounds the index at 99, so the narrowing to uint8_t below cannot lose
    // anything. Refusing "05" leaves one numbered spelling per index.
    if (digits > 2 || (digits == 2 && rest[0] == '0')) return kNoElement;
    for (const char* d = rest; *d; ++d) {
      if (*d < '0' || *d > '9') return kNoElement;
      // For "attr12" the index goes from 0 to 1 and then to 1 * 10 + 2 = 12.
      index = index * 10 + static_cast<unsigned>(*d - '0');
    }
    if (index > n.maxIndex) return kNoElement;
    return SVertexElement{0, n.type, n.usage, static_cast<uint8_t>(index)};
  }
  return kNoElement;
}

// Grows but never shrinks: a smaller count succeeds and leaves the existing entries in place.
bool CMaterialParamsInfo::SetTechniqueCount(unsigned count) {
  return count <= m_aTechniques.size() || m_aTechniques.resize(count);
}

bool CMaterialParamsInfo::AddRequiredVertexElements(const char* text, unsigned technique, unsigned pass) {
  // No annotation is a normal case and adds nothing, so the builder can pass the result of
  // RequiredElementsText straight in.
  if (!text) return true;
  bool ok = true;
  const char* p = text;
  char token[32];
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    const size_t length = static_cast<size_t>(p - start);
    if (length == 0 || length >= sizeof token) continue;  // too long to be a known name
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (size_t i = 0; i < length; ++i)
      token[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(start[i])));
    token[length] = '\0';
    const SVertexElement element = ParseVertexElementName(token);
    // The call stands before "&& ok", so the remaining elements are still added after one has
    // failed.
    if (!element.IsEnd()) ok = AddRequiredVertexElement(element, technique, pass) && ok;
  }
  return ok;
}

// The element goes into the technique's list first and then into the pass's list, so a technique's
// list is the union of its own annotation and those of its passes. technique must be a real index;
// kAnyTechnique is meant for queries.
bool CMaterialParamsInfo::AddRequiredVertexElement(const SVertexElement& element, unsigned technique, unsigned pass) {
  // A technique index comes from the effect's own count, so the growth is
  // bounded by what the effect holds.
  if (technique >= m_aTechniques.size() && !m_aTechniques.resize(technique + 1)) return false;
  STechniqueInfo& info = m_aTechniques[technique];
  if (!AddUnique(info.m_aElements, element)) return false;
  // Must precede the growth below, where kAllPasses would be taken as a pass index.
  if (pass == kAllPasses) return true;
  if (pass >= info.m_aPasses.size() && !info.m_aPasses.resize(pass + 1)) return false;
  return AddUnique(info.m_aPasses[pass].m_aElements, element);
}

// Falls back in steps: the pass's own list, then the technique's list, and if that is empty or
// unknown too, everything is required. A pass without an annotation thus inherits the union
// gathered from its technique and sibling passes.
bool CMaterialParamsInfo::IsRequiredByPass(const SVertexElement& element, unsigned technique, unsigned pass) const {
  const SPassInfo* passInfo = GetPassInfo(technique, pass);
  const CGrowableArray<SVertexElement>* list = passInfo ? &passInfo->m_aElements : nullptr;
  if (!list || list->empty()) list = GetRequiredVertexElements(technique);
  if (!list || list->empty()) return true;
  return ListHas(*list, element);
}

bool CMaterialParamsInfo::IsRequiredByTechnique(const SVertexElement& element, unsigned technique) const {
  const CGrowableArray<SVertexElement>* list = GetRequiredVertexElements(technique);
  // An unknown technique is treated like one that declared nothing, and both require every
  // element.
  return !list || list->empty() || ListHas(*list, element);
}

// One technique without declared requirements is enough to make every element required. With no
// techniques in the table the answer is false.
bool CMaterialParamsInfo::IsRequiredByAnyTechnique(const SVertexElement& element) const {
  for (const STechniqueInfo& info : m_aTechniques)
    if (info.m_aElements.empty() || ListHas(info.m_aElements, element)) return true;
  return false;
}

bool CMaterialParamsInfo::IsRequired(const SVertexElement& element, unsigned technique, unsigned pass) const {
  // Must be tested first: kAnyTechnique and kAllPasses share one value, and only the argument
  // position tells them apart.
  if (technique == kAnyTechnique) return IsRequiredByAnyTechnique(element);
  if (pass == kAllPasses) return IsRequiredByTechnique(element, technique);
  return IsRequiredByPass(element, technique, pass);
}

// ================================================================ building
namespace {

// The text of an object's string annotation "RequiredVertexElements".
const char* RequiredElementsText(pl::gfx::IEffect* effect, pl::gfx::FxHandle object) {
  // A zero object is accepted and yields null, so handles from failed technique or pass lookups
  // can be passed in unchecked.
  pl::gfx::FxHandle annotation = object ? effect->GetAnnotationByName(object, "RequiredVertexElements") : 0;
  if (!annotation) return nullptr;
  // The type is checked before the value is read as a string; an annotation of the same name with
  // another type is ignored.
  pl::gfx::FxParameterDesc desc{};
  if (pl::gfx::Failed(effect->GetParameterDesc(annotation, &desc)) || desc.type != pl::gfx::FxParamType::String)
    return nullptr;
  const char* text = nullptr;
  return pl::gfx::Failed(effect->GetString(annotation, &text)) ? nullptr : text;
}

}  // namespace

CMaterialParamsInfo* BuildMaterialParamsInfo(const EffectWrapper* wrapper, unsigned unitSize, unsigned resourceUnit,
                                             unsigned typeVersion) {
  pl::gfx::IEffect* effect = wrapper ? wrapper->GetEffect() : nullptr;
  // Both units are divisors further down, so zero is refused before anything is allocated.
  if (!effect || unitSize == 0 || resourceUnit == 0) return nullptr;
  CMaterialParamsInfo* info = CMaterialParamsInfo::Create();
  if (!info) return nullptr;

  pl::gfx::FxEffectDesc desc{};
  // If the description cannot be read, the table has no technique entries, but the parameters and
  // resources below are still collected.
  if (pl::gfx::Succeeded(effect->GetDesc(&desc))) {
    // Every technique has an entry; one without requirements requires
    // everything.
    info->SetTechniqueCount(desc.techniques);
    for (unsigned t = 0; t < desc.techniques; ++t) {
      pl::gfx::FxHandle technique = effect->GetTechnique(t);
      info->AddRequiredVertexElements(RequiredElementsText(effect, technique), t, kAllPasses);
      pl::gfx::FxTechniqueDesc techniqueDesc{};
      // A technique that cannot be described keeps its entry, with whatever its own annotation
      // supplied, so technique indices still match those of the effect.
      if (!technique || pl::gfx::Failed(effect->GetTechniqueDesc(technique, &techniqueDesc))) continue;
      for (unsigned p = 0; p < techniqueDesc.passes; ++p)
        info->AddRequiredVertexElements(RequiredElementsText(effect, effect->GetPass(technique, p)), t, p);
    }
  }

  // Counts in units of unitSize, not in bytes. Parameters the effect lacks take no room, so the
  // layout depends on the effect and on the type version.
  unsigned offset = 0;
  for (const SInternalMaterialParamDesc& d : g_aInternalMaterialParamDesc) {
    // Skipping this row also moves every later parameter forward. A block must therefore be read
    // with a table built for the same type version that laid it out.
    if (d.id == IMP_v4AuxiliaryMapMultipliers && typeVersion <= 1) continue;
    const HwHandle index = FindMaterialParamByNames(wrapper, d.names);
    const EffectWrapper::SFXParam* param = index ? wrapper->GetParam(index) : nullptr;
    if (!param) continue;
    info->AddOrdered(static_cast<eInternalMaterialParam>(d.id), static_cast<int32_t>(offset), param->m_uSize, index);
    // Rounds up to whole units so that each value starts on a unit boundary: with a unit of 4, 16
    // bytes advance the offset by 4 and 6 bytes by 2.
    offset += (param->m_uSize + unitSize - 1) / unitSize;
  }
  for (const SExternalMaterialParamDesc& d : g_aExternalMaterialParamDesc) {
    const HwHandle index = FindMaterialParamByNames(wrapper, d.names);
    const EffectWrapper::SFXParam* param = index ? wrapper->GetParam(index) : nullptr;
    // External values have no place in the parameter block, hence position -1; only the index and
    // size matter.
    if (param) info->AddOrdered(static_cast<eExternalMaterialParam>(d.id), -1, param->m_uSize, index);
  }
  unsigned slot = 0;
  for (const SMaterialResourceDesc& d : g_aMaterialResourceDesc) {
    const HwHandle index = FindMaterialParamByNames(wrapper, d.names);
    if (!index) continue;
    info->AddOrdered(static_cast<eMaterialResource>(d.id), static_cast<int32_t>(slot), 4, index);
    // Every resource counts as 4 bytes, so with a resource unit of 4 each one found takes exactly
    // one slot and the slots have no gaps.
    slot += (4 + resourceUnit - 1) / resourceUnit;
  }
  return info;
}

}  // namespace ORV
