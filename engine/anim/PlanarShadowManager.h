// ORV::CPlanarShadowManager: a screen-sized texture telling, per pixel, how
// much the pixel lies in the shadows that nearby objects cast from local
// lights onto one plane; and additive specular spots on quads in that
// plane. Casters are flattened onto the plane by each light's projection
// matrix and drawn four lights at a time, one light per colour channel of a
// work texture, which is then summed into the single-channel shadow
// texture (optionally blurred). Draws with "PlanarShadow.fx" through an
// embedded CPlanarShadowmapRenderer.
//
// The render device owns one (installed on it by whoever creates the
// device, see SetPlanarShadowManager); it draws on the device it is given.
// Generate and Clear open and end a device scene of their own; inside a
// caller's scene they use it.
#pragma once

#include <cstdint>

#include "engine/anim/ShadowmapRenderer.h"
#include "engine/render/RenderShadows.h"
#include "engine/scene/BoundingSphere.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CCamera;
class CObject3d;
class CObjects3dManager;
class CPlanarShadowManager;
class CRenderDevice;
class CRenderDeviceStateContext;
class CRenderDeviceTargetContext;
class ITexture2d;
class TextureUtils;

// One light of the planar shadows; words 1-4 are the shaders'
// "lightPosAndInvRad", words 5-8 "lightDirAndFalloff".
struct ORV_API PlanarShadowLightData {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float invRadius = 1.0f;
  float dx = 0.0f, dy = 0.0f, dz = 1.0f;
  float falloff = 1.0f;
  float reserved = 0.0f;  // carried, not read here
  float shadowRangeDivisor = 1.0f;
  float specularRangeDivisor = 1.0f;
  bool castsShadows = true;
  bool drawsSpecular = false;
};

// Draws casters flattened onto the manager's plane from its active light.
class ORV_API CPlanarShadowmapRenderer : public CShadowmapRenderer {
 public:
  explicit CPlanarShadowmapRenderer(const CPlanarShadowManager* owner = nullptr);
  CPlanarShadowmapRenderer(const CPlanarShadowmapRenderer&) = default;
  CPlanarShadowmapRenderer& operator=(const CPlanarShadowmapRenderer&) = default;
  ~CPlanarShadowmapRenderer() override = default;
  void SetOwner(const CPlanarShadowManager* owner) { m_pOwner = owner; }

  bool InitializeEffectHandles() override;
  void UploadShadowEffectCommonParameters(CRenderDeviceStateContext& context) override;
  void UploadShadowEffectCasterParameters(CRenderDeviceStateContext& context, const SShadowCaster& caster) override;

 private:
  const CPlanarShadowManager* m_pOwner;
  pl::gfx::FxHandle m_hGenerateShadow, m_hGenerateShadowSkinned;
  HwHandle m_hSkinMatrixPalette, m_hTransformMatrix, m_hProjectionMatrix, m_hLightPosAndInvRad,
      m_hLightDirAndFalloff;
};

class ORV_API CPlanarShadowManager : public IRenderPlanarShadowManager {
 public:
  struct SFXHandles {
    pl::gfx::FxHandle m_hAccumulateShadows = 0;
    HwHandle m_hPlanarShadowTexture = 0;
    pl::gfx::FxHandle m_hGenerateSpecular = 0;
    HwHandle m_hLightPosAndInvRad = 0, m_hLightDirAndFalloff = 0, m_hViewerPosition = 0, m_hPowerExponent = 0,
             m_hWorldViewProjTemp = 0;
  };

  CPlanarShadowManager();
  CPlanarShadowManager(const CPlanarShadowManager&);
  CPlanarShadowManager& operator=(const CPlanarShadowManager&) { return *this; }
  virtual ~CPlanarShadowManager();

  // The device the manager draws on (the owner's); not held.
  void SetRenderDevice(CRenderDevice* device) { m_pDevice = device; }
  CRenderDevice* GetRenderDevice() const { return m_pDevice; }

  // The two screen textures and the effect. A missing effect fails (the
  // manager stays uninitialised), as does a texture that cannot be made.
  bool Initialize(unsigned width, unsigned height);
  void Uninitialize();

  // Renders the shadows of the manager's top-level objects for the camera;
  // nothing on an uninitialised manager.
  void Generate(const CObjects3dManager& objects);
  // The shadow texture cleared to 0 (and left as the render target).
  void Clear();
  // Additive specular spots: each group of four points is one quad in the
  // plane; a last group of fewer than four is ignored.
  void ProjectLights(const CGrowableArray<GVector3>& points);
  // Adds the light-channel texture into the shadow texture.
  void Accumulate(CRenderDeviceTargetContext& targets, CRenderDeviceStateContext& states, bool final);

  // The matrix flattening row vectors from the light position onto the
  // plane (a, b, c, d): the transpose of k I - L P^T with k = P . L.
  static void GenerateProjectionMatrix(const GPlane& plane, const GVector3& light, GMatrix& out);

  // ---- IRenderPlanarShadowManager
  bool IsInitialized() const override { return m_pLightChannels != nullptr; }
  ITexture* GetShadowTexture() const override;

  ITexture2d* GetTexture() const { return m_pShadowTexture; }
  ITexture2d* GetLightChannelTexture() const { return m_pLightChannels; }
  CGrowableArray<PlanarShadowLightData>& GetEditableLightDataArray() { return m_aLights; }
  const CGrowableArray<PlanarShadowLightData>& GetLightDataArray() const { return m_aLights; }
  GVector4 GetActiveLightPosAndInvRad() const;
  GVector4 GetActiveDirAndFalloff() const;
  const GMatrix& GetActiveProjectionMatrix() const { return m_mActiveProjection; }
  unsigned GetActiveLightIndex() const { return m_uActiveLight; }
  void SetCamera(CCamera* camera) { m_pCamera = camera; }
  CCamera* GetCamera() const { return m_pCamera; }
  void SetPlane(const GPlane& plane) { m_oPlane = plane; }
  const GPlane& GetPlane() const { return m_oPlane; }
  EffectWrapper* GetEffect() const { return m_pEffect; }
  void SetShadowPower(float p) { m_fShadowPower = p; }
  float GetShadowPower() const { return m_fShadowPower; }
  void SetSpecularPower(float p) { m_fSpecularPower = p; }
  float GetSpecularPower() const { return m_fSpecularPower; }
  bool IsGeneratingTexture() const { return m_bGenerating; }
  void EnableRenderRecurse(bool on) { m_bRenderRecurse = on; }
  void EnableBlur(bool on) { m_bBlur = on; }
  const SFXHandles& GetHandles() const { return m_oHandles; }
  // Lights drawn into channels by the last Generate, and its accumulations.
  unsigned GetLastLightsDrawn() const { return m_uLastLightsDrawn; }
  unsigned GetLastAccumulations() const { return m_uLastAccumulations; }

 private:
  void AccumulateCount(CRenderDeviceTargetContext& targets, CRenderDeviceStateContext& states, bool final);

  TextureUtils* m_pBlur;
  bool m_bBlur;
  CPlanarShadowmapRenderer m_oRenderer;
  CGrowableArray<const CObject3d*> m_apLightCasters;
  CGrowableArray<const CObject3d*> m_apCandidates;
  CGrowableArray<CBoundingSphere> m_aCandidateSpheres;
  CRenderDevice* m_pDevice;
  CCamera* m_pCamera;
  ITexture2d* m_pLightChannels;
  ITexture2d* m_pShadowTexture;
  CGrowableArray<PlanarShadowLightData> m_aLights;
  unsigned m_uActiveLight;
  GMatrix m_mActiveProjection;
  GPlane m_oPlane;
  EffectWrapper* m_pEffect;
  float m_fShadowPower;
  float m_fSpecularPower;
  bool m_bGenerating;
  bool m_bRenderRecurse;
  SFXHandles m_oHandles;
  unsigned m_uLastLightsDrawn;
  unsigned m_uLastAccumulations;
};

}  // namespace ORV
