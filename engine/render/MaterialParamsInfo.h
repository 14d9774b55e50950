// ORV::CMaterialParamsInfo: what one effect declares of the engine's known
// material parameters, per-draw engine values and texture slots, where each
// value lives in a parameter-block material, which effect parameter takes
// it, and which vertex elements each technique and pass needs.
//
// The three descriptor tables name the known parameters; a names field lists
// alternatives separated by spaces and the first one the effect declares is
// used. They are exported so that game code can ask a material what it
// supports.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "engine/render/VertexFormat.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

enum eInternalMaterialParam : int32_t {
  IMP_v4MaterialAmbient = 0,
  IMP_v4MaterialDiffuse = 1,
  IMP_v4MaterialSpecular = 2,
  IMP_v4MaterialEmissive = 3,
  IMP_v4MaterialMinEmissive = 4,
  IMP_v4MaterialSpecularFalloff = 5,
  IMP_v4SecMaterialAmbient = 6,
  IMP_v4SecMaterialDiffuse = 7,
  IMP_v4SecMaterialSpecular = 8,
  IMP_v4SunModulation = 9,
  IMP_v4EnvMapStaticColor = 10,
  IMP_v4FogColor = 11,
  IMP_v4LightMapChannel = 12,
  IMP_v4AuxiliaryMapMultipliers = 13,
  IMP_IllumA_fMaterialSpecularPower = 14,
  IMP_IllumB_fMaterialSpecularPower = 15,
  IMP_IllumA_fMaterialGlossiness = 16,
  IMP_IllumB_fMaterialGlossiness = 17,
  IMP_IllumA_fMaterialDiffusePower = 18,
  IMP_IllumB_fMaterialDiffusePower = 19,
  IMP_fFresnelReflRelevance = 20,
  IMP_fFresnelReflGlossiness = 21,
  IMP_Pass0_fMultiplier = 22,
  IMP_Pass1_fMultiplier = 23,
  IMP_Pass2_fMultiplier = 24,
  IMP_Pass3_fMultiplier = 25,
  IMP_fMaterialGlossiness = 26,
  IMP_fMaterialSpecularPower = 27,
  IMP_fSecMaterialGlossiness = 28,
  IMP_fSecMaterialSpecularPower = 29,
  IMP_fEnvMapReflectivity = 30,
  IMP_fEnvMapRelevance = 31,
  IMP_fEnvMapGlossiness = 32,
  IMP_fEnvRepetitions = 33,
  IMP_fEnvTranslation = 34,
  IMP_fEnvDistance = 35,
  IMP_fShadowmapDepthBias = 36,
  IMP_fDynamicReflection_Transparency = 37,
  IMP_fDynamicReflection_FresnelReflRelevance = 38,
  IMP_fDynamicReflection_FresnelReflGlossiness = 39,
  IMP_fPlanarShadowLightThreshold = 40,
  IMP_fFogDensity = 41,
  IMP_fFogStrength = 42,
  IMP_fShadowIntensity = 43,
  IMP_fEmissiveIntensity = 44,
  IMP_fMinEmissiveIntensity = 45,
  IMP_fFacingFactorFalloff = 46,
  IMP_fLocalNormalRelevance = 47,
  IMP_fMaxScaleFactor = 48,
  IMP_fScaleStartDistance = 49,
  IMP_fScaleEndDistance = 50,
  IMP_fAttenuationStartDistance = 51,
  IMP_fLinearAttenuation = 52,
  IMP_v2UVShift = 53,
  IMP_COUNT = 54,
};

enum eExternalMaterialParam : int32_t {
  EMP_mWorld = 0,
  EMP_mView = 1,
  EMP_mProj = 2,
  EMP_mWorldI = 3,
  EMP_mViewI = 4,
  EMP_mProjI = 5,
  EMP_mWorldView = 6,
  EMP_mViewProj = 7,
  EMP_mWorldViewProj = 8,
  EMP_mWorldToShadowmap = 9,
  EMP_mObjToShadowmap = 10,
  EMP_mLightingMapWorld = 11,
  EMP_v3WorldCamPos = 12,
  EMP_aV4LightColor = 13,
  EMP_aV3LightDirection = 14,
  EMP_aV3LightPosition = 15,
  EMP_aBLightEnable = 16,
  EMP_aSkinMatrixPalette = 17,
  EMP_fNumIndicesOfOneInstance = 18,
  EMP_fTotalElapsedTime = 19,
  EMP_fFrameDurationTime = 20,
  EMP_DynamicShadowMap = 21,
  EMP_DynamicShadowMapSize = 22,
  EMP_LightingMapCubeTexture = 23,
  EMP_PlanarShadowTexture = 24,
  EMP_COUNT = 25,
};

enum eMaterialResource : int32_t {
  MR_Pass0_Texture = 0,
  MR_Pass1_Texture = 1,
  MR_Pass2_Texture = 2,
  MR_Pass3_Texture = 3,
  MR_AmbientOcclusionMap = 4,
  MR_StaticShadowMap = 5,
  MR_AuxMapTexture = 6,
  MR_NormalmapATexture = 7,
  MR_NormalmapBTexture = 8,
  MR_DiffuseTexture = 9,
  MR_NormalMapTexture = 10,
  MR_SpecularMapTexture = 11,
  MR_EnvMapCubeTexture = 12,
  MR_DepthTexture = 13,
  MR_Pass0_SecondaryTexture = 14,
  MR_SecondaryNormalMapTexture = 15,
  MR_COUNT = 16,
};
struct SMaterialParamDesc {
  int32_t id;
  const char* names;  // alternatives separated by spaces
  uint32_t reserved;  // 0
  uint32_t elementSize;  // bytes
  uint32_t elementCount;
};
using SInternalMaterialParamDesc = SMaterialParamDesc;
using SExternalMaterialParamDesc = SMaterialParamDesc;

struct SMaterialResourceDesc {
  int32_t id;
  const char* names;
};

ORV_API extern const SInternalMaterialParamDesc g_aInternalMaterialParamDesc[IMP_COUNT];
ORV_API extern const SExternalMaterialParamDesc g_aExternalMaterialParamDesc[EMP_COUNT];
ORV_API extern const SMaterialResourceDesc g_aMaterialResourceDesc[MR_COUNT];

// The pass argument meaning "the technique as a whole" and the technique
// argument meaning "any technique".
constexpr unsigned kAllPasses = 0xFFFFFFFFu;
constexpr unsigned kAnyTechnique = 0xFFFFFFFFu;

class ORV_API CMaterialParamsInfo : public Object {
 public:
  struct Entry {
    int32_t m_iId;
    // Internal parameter: offset in the parameter block in 4-byte units;
    // resource: slot; external parameter: -1.
    int32_t m_iPosition;
    uint32_t m_uSize;  // bytes (4 for a resource)
    HwHandle m_hParam;
  };
  struct SPassInfo {
    CGrowableArray<SVertexElement> m_aElements;
  };
  struct STechniqueInfo {
    CGrowableArray<SVertexElement> m_aElements;
    CGrowableArray<SPassInfo> m_aPasses;
  };

  // An empty table with one reference (null when allocation fails).
  static CMaterialParamsInfo* Create();
  ~CMaterialParamsInfo() override;
  unsigned GetClassId() const override { return 0; }

  // Appends in ascending id order (callers add in order).
  bool AddOrdered(eInternalMaterialParam id, int32_t position, uint32_t size, HwHandle param);
  bool AddOrdered(eExternalMaterialParam id, int32_t position, uint32_t size, HwHandle param);
  bool AddOrdered(eMaterialResource id, int32_t position, uint32_t size, HwHandle param);

  // Binary search on the id, or on the position; null when absent.
  const Entry* FindInternalParamInfo(eInternalMaterialParam id) const;
  const Entry* FindExternalParamInfo(eExternalMaterialParam id) const;
  const Entry* FindResourceInfo(eMaterialResource id) const;
  const Entry* FindInternalParamInfoByPosition(int32_t position) const;
  const Entry* FindResourceInfoByPosition(int32_t position) const;

  const CGrowableArray<Entry>& GetInternalParams() const { return m_aInternal; }
  const CGrowableArray<Entry>& GetExternalParams() const { return m_aExternal; }
  const CGrowableArray<Entry>& GetResources() const { return m_aResources; }
  const Entry* GetFirstInternalParamIter() const { return m_aInternal.begin(); }
  const Entry* GetEndInternalParamIter() const { return m_aInternal.end(); }
  const Entry* GetFirstExternalParamIter() const { return m_aExternal.begin(); }
  const Entry* GetEndExternalParamIter() const { return m_aExternal.end(); }
  const Entry* GetFirstResourceIter() const { return m_aResources.begin(); }
  const Entry* GetEndResourceIter() const { return m_aResources.end(); }

  // unit x last position + last size; 0 when empty.
  unsigned GetInternalParamsRequiredMemSize(unsigned unit) const;
  unsigned GetResourcesRequiredMemSize(unsigned unit) const;
  // Units that hold those bytes.
  unsigned GetInternalParamsRequiredMemUnits(unsigned unit) const;
  unsigned GetResourcesRequiredMemUnits(unsigned unit) const;

  // ---- vertex requirements; null or empty where nothing was declared
  unsigned GetTechniqueCount() const { return m_aTechniques.size(); }
  const STechniqueInfo* GetTechniqueInfo(unsigned technique) const;
  const CGrowableArray<SVertexElement>* GetRequiredVertexElements(unsigned technique) const;
  const SPassInfo* GetPassInfo(unsigned technique, unsigned pass) const;
  // Grows the technique list to count empty entries.
  bool SetTechniqueCount(unsigned count);
  // Splits text at spaces, lower-cases each token and adds the known ones
  // (unknown tokens are ignored); pass kAllPasses: the technique's list.
  bool AddRequiredVertexElements(const char* text, unsigned technique, unsigned pass);
  bool AddRequiredVertexElement(const SVertexElement& element, unsigned technique, unsigned pass);
  // An empty list requires everything.
  bool IsRequiredByPass(const SVertexElement& element, unsigned technique, unsigned pass) const;
  bool IsRequiredByTechnique(const SVertexElement& element, unsigned technique) const;
  bool IsRequiredByAnyTechnique(const SVertexElement& element) const;
  // kAnyTechnique: any technique (pass ignored); else kAllPasses: that
  // technique; else that pass.
  bool IsRequired(const SVertexElement& element, unsigned technique, unsigned pass) const;

  // The element a requirement token names (lower case), or the end marker.
  static SVertexElement ParseVertexElementName(const char* lowerName);

  // Use Create; public for the engine allocator.
  CMaterialParamsInfo() {}

 private:
  static bool Append(CGrowableArray<Entry>& list, int32_t id, int32_t position, uint32_t size, HwHandle param);
  static const Entry* FindById(const CGrowableArray<Entry>& list, int32_t id);
  static const Entry* FindByPosition(const CGrowableArray<Entry>& list, int32_t position);

  CGrowableArray<Entry> m_aInternal;
  CGrowableArray<Entry> m_aExternal;
  CGrowableArray<Entry> m_aResources;
  CGrowableArray<STechniqueInfo> m_aTechniques;
};

// Builds the table of an effect (one reference; null without an effect or
// memory). Descriptor IMP_v4AuxiliaryMapMultipliers is looked for only with
// a type version above 1.
ORV_API CMaterialParamsInfo* BuildMaterialParamsInfo(const EffectWrapper* effect, unsigned unitSize,
                                                     unsigned resourceUnit, unsigned typeVersion);

// The first of a descriptor's space-separated names that the effect declares
// as a parameter of its table, as a parameter index; 0 when none.
ORV_API HwHandle FindMaterialParamByNames(const EffectWrapper* effect, const char* names);

}  // namespace ORV
