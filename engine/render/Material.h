// ORV::CMaterial: the abstract base of every material, the object a mesh
// draws through. A material owns its effect, textures and render states for
// one draw and follows one protocol with every caller:
//
//   n = BeginMaterial(context);           // binds and begins; n passes
//   for i in 0 .. n-1: BeginPass(i, context); draw; EndPass();
//   EndMaterial(context);                 // also when n is 0
//
// Besides its name (an object id) every material carries a configuration
// id, a process-wide serial number: a new or loaded material draws a fresh
// one, a copy takes its source's, so renderers can tell configurations
// apart cheaply.
#pragma once

#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "orv/GColor.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace ORV {

class ArchiveStream;
class EffectWrapper;
class ITexture;
class IVertexBuffer;

// Which family of draw code a material belongs to.
enum eMaterialPipeline : int32_t {
  MATERIAL_PIPELINE_DEFAULT = 0,   // base, parameter-block and heat-distortion materials
  MATERIAL_PIPELINE_GENERIC = 1,   // generic, lighting, skinning, sphere-environment, dual-pass
  MATERIAL_PIPELINE_PARTICLE = 4,  // particle materials
};

enum eMaterialResult : int32_t { MATERIAL_SUCCESS = 1, MATERIAL_FAILURE = -1 };

class ORV_API CMaterial : public Object {
 public:
  static const unsigned INVALID_INDEX;

  ~CMaterial() override;
  unsigned GetClassId() const override;

  // ---- vertex requirements of a technique and pass (0xFFFFFFFF: any)
  virtual bool HasAnyRequiredVElem(const IVertexBuffer* buffer, unsigned technique, unsigned pass) const;
  virtual bool HasAllRequiredVElem(const CGrowableArray<IVertexBuffer*>& buffers, unsigned technique,
                                   unsigned pass) const;

  using Object::Copy;
  // Copies this material's settings into target; the base copies pipeline
  // type, name and configuration id.
  virtual bool Copy(CMaterial& target) const;
  // No material supports it (-1).
  virtual eMaterialResult CreateFromFile(const TString<char>& file, const TString<char>& name);

  // ---- drawing
  virtual int BeginMaterial(const CRenderDeviceStateContext& context) = 0;
  virtual eMaterialResult EndMaterial(const CRenderDeviceStateContext& context) = 0;
  virtual bool BeginPass(const unsigned& pass, const CRenderDeviceStateContext& context) = 0;
  virtual bool EndPass() = 0;

  // ---- settings; slot picks a texture or colour set where a material has
  // more than one
  virtual void SetTexture(const ITexture* texture, unsigned slot) = 0;
  virtual void SetAmbient(const GColor& colour, unsigned slot) = 0;
  virtual void SetDiffuse(const GColor& colour, unsigned slot) = 0;
  virtual void SetSpecular(const GColor& colour, unsigned slot) = 0;
  virtual void SetSpecularPower(const float& power, unsigned slot) = 0;
  // factor: the constant blend-factor colour kept beside the blend.
  virtual void SetSrcBlend(const eBlendFactor& blend, unsigned factor, unsigned slot) = 0;
  virtual void SetDstBlend(const eBlendFactor& blend, unsigned factor, unsigned slot) = 0;
  virtual void SetCullMode(eCullMode mode, unsigned slot) = 0;
  virtual eBlendFactor GetSrcBlend(unsigned slot) const = 0;
  virtual eBlendFactor GetDstBlend(unsigned slot) const = 0;
  virtual unsigned GetSrcBlendFactor(unsigned slot) const = 0;
  virtual unsigned GetDstBlendFactor(unsigned slot) const = 0;
  virtual GColor GetAmbient(unsigned slot) const = 0;
  virtual GColor GetDiffuse(unsigned slot) const = 0;
  virtual GColor GetSpecular(unsigned slot) const = 0;
  virtual float GetSpecularPower(unsigned slot) const = 0;
  virtual eCullMode GetCullMode(unsigned slot) const = 0;
  virtual const ITexture* GetTexture(unsigned slot) const = 0;
  virtual EffectWrapper* GetEffect() { return nullptr; }
  virtual const EffectWrapper* GetEffect() const { return nullptr; }
  // The effect technique it draws with (0 when none is chosen or looked up
  // yet): with the effect, what tells renderers that two materials bind the
  // same shaders.
  virtual uint64_t GetDrawTechnique() const { return 0; }

  // ---- identity
  void SetName(const TString<char>& name);
  void SetName(const char* name);
  const CObjectId& GetId() const { return m_oId; }
  const TString<char>& DebugGetName() const { return m_oId.DebugGetName(); }
  unsigned GetCfgID() const { return m_uCfgID; }
  eMaterialPipeline GetPipelineType() const { return m_ePipeline; }

  // The next configuration id of the process (the first is 1).
  static unsigned GetUnusedCfgID();

  // Stream record: object base record, pipeline type, identifier. A load
  // draws a fresh configuration id.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image of the base (40 bytes): pipeline type, identifier and
  // configuration id; a loaded material draws a fresh configuration id.
  unsigned Serialize(GArchive& archive) override;

 protected:
  CMaterial(const char* name, eMaterialPipeline pipeline);
  void SetPipelineType(eMaterialPipeline pipeline) { m_ePipeline = pipeline; }

 private:
  static unsigned s_uiCfgID;

  eMaterialPipeline m_ePipeline;
  CObjectId m_oId;
  unsigned m_uCfgID;
};

}  // namespace ORV
