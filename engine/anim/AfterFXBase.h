// ORV::AfterFXBase: a full-screen pass run over a picture after the scene is
// drawn (bloom, depth of field, fog, depth inverter, motion blur, water
// drops, lens flare). Each effect loads its effect file once through the
// resource cache, looks its techniques, passes and parameters up once, sends
// parameters through the effect wrapper's value cache and draws quads that
// cover the current render target. Effects are created by class id through
// AfterFXManager::Create and live by reference count.
//
// An effect whose effect file did not load is still created; its Render
// then draws nothing and leaves every target as it was.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "orv/GVector.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

class CCamera;
class CRenderDevice;
struct SFrustumParams;

class ORV_API AfterFXBase : public Object {
 public:
  AfterFXBase() : m_bEnabled(false) {}
  ~AfterFXBase() override;
  AfterFXBase(const AfterFXBase&) = delete;
  AfterFXBase& operator=(const AfterFXBase&) = delete;

  bool GetEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }

  unsigned GetClassId() const override = 0;
  void Copy(Object&) const override {}
  void Instance(Object&) const override {}
  virtual void CommitChanges() = 0;
  // Runs inside the caller's device scene; the camera and flags are not
  // read by any effect.
  virtual void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) = 0;
  virtual void Update(float& /*time*/, float& /*elapsed*/) {}

  // The loaded effect, or null when its file did not load.
  EffectWrapper* GetEffect() const { return m_pEffect; }

 protected:
  // Loads the effect file through the resource cache (shared, default
  // variant); false leaves the effect null.
  bool LoadEffect(const char* file);
  HwHandle Param(const char* name) const { return m_pEffect ? m_pEffect->GetParamIndexByName(name) : 0; }
  pl::gfx::FxHandle Technique(const char* name) const { return m_pEffect ? m_pEffect->GetTechniqueByName(name) : 0; }
  pl::gfx::FxHandle Pass(pl::gfx::FxHandle technique, const char* name) const {
    return m_pEffect && technique ? m_pEffect->GetPassByName(technique, name) : 0;
  }
  // Sets the technique (when given) and begins the effect: false when the
  // effect could not begin.
  bool BeginTechnique(pl::gfx::FxHandle technique);
  // Begins the named pass, draws one quad over the current render target 0
  // and ends the pass.
  void DrawPass(CRenderDevice* device, pl::gfx::FxHandle pass);
  void EndEffect();

  EffectWrapper* m_pEffect = nullptr;

 private:
  bool m_bEnabled;
};

// The render targets an effect draws its intermediate passes into. Inside a
// scene it pushes the device's targets and pops them on Close; outside one
// (where the device keeps no stack) it remembers the targets and binds them
// again on Close, so the caller's target is always the one it left.
class ORV_API AfterFXTargetScope {
 public:
  AfterFXTargetScope() {}
  explicit AfterFXTargetScope(CRenderDevice* device) { Open(device); }
  ~AfterFXTargetScope() { Close(); }
  AfterFXTargetScope(const AfterFXTargetScope&) = delete;
  AfterFXTargetScope& operator=(const AfterFXTargetScope&) = delete;

  void Open(CRenderDevice* device);
  bool IsOpen() const { return m_bOpen; }
  // Renders into the texture alone (no depth-stencil).
  void Set(ITexture* target);
  void Close();

 private:
  CRenderDeviceTargetContext m_oContext;
  bool m_bOpen = false;
  bool m_bRemembered = false;
  ITexture* m_apSaved[4] = {};
  IDepthStencil* m_pSavedDepth = nullptr;
};

// Swaps a held texture: the new one gains its reference before the old one
// is released (so setting the held texture again keeps it).
ORV_API void AfterFXHoldTexture(ITexture*& slot, ITexture* texture);

// A one-level render-target texture of the default pool, or null.
ORV_API ITexture2d* AfterFXCreateTarget(unsigned width, unsigned height, eTEXTUREFORMAT format);

// The back-buffer size of the first hardware render device (0 x 0 without
// one).
ORV_API void AfterFXBackBufferSize(unsigned& width, unsigned& height);

// The power-of-two rounding of target sizes: p the largest power of two not
// above v, 2p when v - p exceeds p / 2 (exact halves round down); 1 when v
// is below 3.
ORV_API unsigned AfterFXRoundSize(unsigned v);

// Draws one quad over the current render target 0 (its level-0 size, or the
// viewport's while none is bound).
ORV_API void AfterFXDrawQuad(CRenderDevice* device);
// A full-screen pass overwrites the target: no alpha test, blending, culling
// or depth, set in the caller's state context (restored when it closes).
ORV_API void AfterFXOverwriteStates(CRenderDeviceStateContext& states);

// The eight view-space corners of a camera's frustum: near top-right,
// top-left, bottom-left, bottom-right, then the far ones in the same order
// (x and y scaled by far / near).
ORV_API void ComputeFrustumCorners(const SFrustumParams& params, GVector3 (&corners)[8]);

// The far corners in the order of the shader parameters CameraFarTL, TR, BL
// and BR.
ORV_API void AfterFXFarCorners(const SFrustumParams& params, GVector3 (&corners)[4]);

// The camera's position (its local translation) and the world directions
// from it through the far corners TL, TR, BL, BR, normalised.
ORV_API void AfterFXCameraRays(const CCamera& camera, GVector3& position, GVector3 (&directions)[4]);

}  // namespace ORV
