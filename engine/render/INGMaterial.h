// ORV::INGMaterial: the base of the parameter-block materials. Instead of
// fixed fields it owns a block of 32-bit words and an array of resource
// slots, both laid out by the parameter table of its current effect, so one
// material class serves every effect written with the engine's parameter
// names. Every colour, float and texture setter goes through the table; a
// value the effect does not declare is silently ignored.
//
// Colours live in the block as four floats (channel byte / 255) and read
// back truncated to bytes.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialParamsInfo.h"
#include "orv/GrowableArray.h"

namespace ORV {

class ORV_API INGMaterial : public CMaterial {
 public:
  static const unsigned INVALID_TECHNIQUE_INDEX;

  struct BackupData {
    CGrowableArray<uint32_t> m_aParams;
  };

  ~INGMaterial() override;

  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;

  void SetTexture(const ITexture* texture, unsigned resourceId) override;
  void SetAmbient(const GColor& colour, unsigned slot) override;
  void SetDiffuse(const GColor& colour, unsigned slot) override;
  void SetSpecular(const GColor& colour, unsigned slot) override;
  void SetSpecularPower(const float& power, unsigned slot) override;
  void SetSrcBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetDstBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetCullMode(eCullMode mode, unsigned) override { m_eCullMode = mode; }
  eBlendFactor GetSrcBlend(unsigned) const override { return BLEND_SRCALPHA; }
  eBlendFactor GetDstBlend(unsigned) const override { return BLEND_INVSRCALPHA; }
  unsigned GetSrcBlendFactor(unsigned) const override { return 0; }
  unsigned GetDstBlendFactor(unsigned) const override { return 0; }
  GColor GetAmbient(unsigned slot) const override;
  GColor GetDiffuse(unsigned slot) const override;
  GColor GetSpecular(unsigned slot) const override;
  float GetSpecularPower(unsigned slot) const override;
  eCullMode GetCullMode(unsigned) const override { return m_eCullMode; }
  const ITexture* GetTexture(unsigned resourceId) const override;

  // ---- what the effect material fills
  virtual bool LoadEffect(const TString<char>& name, const SInitEffectParams& params, int mode) = 0;
  virtual bool ReloadEffect() = 0;
  virtual bool ReloadEffect(const SInitEffectParams& params) = 0;
  virtual bool ReloadEffect(const TString<char>& name, const SInitEffectParams& params) = 0;
  virtual const SInitEffectParams& GetInitEffectParams() const = 0;
  virtual void SelectTechniqueByName(const char* name) = 0;
  virtual void SelectTechniqueByName(const TString<char>& name) = 0;
  virtual void SetSpecularIntensity(float value);
  virtual void SetEnvReflectivity(float value);
  virtual float GetSpecularIntensity() const;
  virtual float GetEnvReflectivity() const;
  virtual const TString<char>& GetEffectName() const = 0;

  // ---- the table's view
  bool HasParam(eInternalMaterialParam id) const;
  bool HasParam(eExternalMaterialParam id) const;
  bool HasResource(eMaterialResource id) const;
  // Offset in the block (words) or slot; 0xFFFFFFFF when absent.
  unsigned GetHandle(eInternalMaterialParam id) const;
  unsigned GetHandle(eMaterialResource id) const;
  // The new object gains its reference before the old one is dropped.
  // False when the table has no such slot (or the index is past the slots).
  bool SetResource(eMaterialResource id, const Object* object);
  bool SetResourceBySlot(unsigned slot, const Object* object);
  const Object* GetResource(eMaterialResource id) const;
  const Object* GetResourceBySlot(unsigned slot) const;
  void CopyMatchingParams(const INGMaterial& other);
  void CopyMatchingResources(const INGMaterial& other);
  void BackupInternalParameters(BackupData& backup) const;
  void RestoreInternalParameters(const BackupData& backup);

  // Float and colour values of the block (nothing or 0 when absent).
  bool SetFloatParam(eInternalMaterialParam id, float value);
  float GetFloatParam(eInternalMaterialParam id) const;
  bool SetColorParam(eInternalMaterialParam id, const GColor& colour);
  GColor GetColorParam(eInternalMaterialParam id) const;

  const CMaterialParamsInfo* GetParamsInfo() const { return m_pParamsInfo; }
  const CGrowableArray<uint32_t>& GetParamBlock() const { return m_aParams; }
  const CGrowableArray<const Object*>& GetResources() const { return m_aResources; }

  // Stream record: CMaterial base, resources (array of objects), parameter
  // block (array of words), cull mode. A load leaves the table null.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  explicit INGMaterial(const char* name);
  void CopyMatchingParams(const CMaterialParamsInfo* table, const CGrowableArray<uint32_t>& block);
  void CopyMatchingResources(const CMaterialParamsInfo* table, const CGrowableArray<const Object*>& resources);
  void ReleaseResources();
  // The block word range of an entry, or null when it lies outside.
  float* ParamWords(const CMaterialParamsInfo::Entry* entry, unsigned words);
  const float* ParamWords(const CMaterialParamsInfo::Entry* entry, unsigned words) const;

  CGrowableArray<const Object*> m_aResources;
  CGrowableArray<uint32_t> m_aParams;
  CMaterialParamsInfo* m_pParamsInfo;
  eCullMode m_eCullMode;
};


}  // namespace ORV
