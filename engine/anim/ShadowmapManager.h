// ORV::CShadowmapManager: renders the depth of shadow casters, as seen from
// one light, into a shadow map and publishes the matrix that takes world
// positions into it, for the effect materials to test receivers against.
//
// The light's projection is focused: it covers only the part of the view
// frustum (cut at the shadow distances and clipped to the caller's scene
// body) that can receive shadows, extended towards the light so every
// caster in front of it counts, and by default it is warped with a
// light-space perspective so receivers near the viewer get more texels.
// Casters are drawn by an embedded CDefaultShadowmapRenderer; without its
// effect they draw with their own materials.
//
// The render device owns one manager (installed on it by whoever creates
// the device, see SetShadowmapManager); the game makes its own as well. Work
// bodies, the caster list and the renderer's sections are members reused
// from frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/DefaultShadowmapRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderShadows.h"
#include "engine/scene/ConvexBody.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/FrustumParams.h"
#include "engine/scene/Light.h"
#include "engine/scene/SimpleConvexBody.h"
#include "engine/scene/VertexListBody.h"
#include "orv/GMatrix.h"
#include "orv/OrvExport.h"

namespace ORV {

class CCamera;
class CObject3d;
class CObjects3dManager;
class CRenderDevice;
class ConvexBodyObj3d;
class IDepthStencil;
class ITexture;
class ITexture2d;

enum eSHADOWMAPPINGMODE : int32_t { eSHADOWMAPPINGMODE_UNIFORM = 0, eSHADOWMAPPINGMODE_LISPSM = 1 };

struct ORV_API SLiSPSMParams {
  bool m_bUseClosedForm = true;
  float m_fClosedFormFactor = 1.0f;
  float m_fGeneralFactor = 1.0f;
};

class ORV_API CShadowmapManager : public IRenderShadowmapManager {
 public:
  struct SConfig {
    eLightType m_eLightType = eLight_Directional;
    float m_fViewFrustumShadowFarDist = 150.0f;
    float m_fViewFrustumShadowNearDist = 0.0f;
    bool m_bLightCamAlignment = true;
    bool m_bUseViewDirAsInterestDir = true;
    eSHADOWMAPPINGMODE m_eMode = eSHADOWMAPPINGMODE_LISPSM;
    bool m_bAdaptiveSceneVolume = false;
    SLiSPSMParams m_oLiSPSM;
    bool m_bBiasing = true;
    float m_fDepthBias = 0.03f;
    float m_fSlopeScaledDepthBias = 1.0f;
    uint8_t m_uAlphaThreshold = 128;
    eCullMode m_eCullMode = CULL_NONE;
    uint32_t m_uRenderFlags = 0;
    bool m_bColorTargetOutput = true;
  };

  // Per-view data, valid only while Generate runs.
  struct ORV_API ViewData {
    const CCamera* m_pCamera = nullptr;
    SFrustumParams m_oParams;
    CFrustum m_oFrustum;
    ConvexBody m_oBody;
    ViewData() = default;
    ViewData(const ViewData& other) : m_pCamera(nullptr) { *this = other; }
    ViewData& operator=(const ViewData& other);
  };

  CShadowmapManager();
  // A copy starts empty and uninitialised; assignment changes nothing.
  CShadowmapManager(const CShadowmapManager&);
  CShadowmapManager& operator=(const CShadowmapManager&) { return *this; }
  virtual ~CShadowmapManager();

  // A depth target (D16 for 16 bits, D32 for 32, else D24X8) and, with
  // colour output, an R32F render-target texture of the same size. True
  // only when every requested object was made; the caller owns the
  // references handed back (colour null when not asked for).
  static bool CreateShadowmaps(CRenderDevice* device, bool colorOutput, unsigned width, unsigned height,
                               unsigned depthBits, ITexture2d*& color, IDepthStencil*& depth);
  bool Initialize(CRenderDevice* device, unsigned width, unsigned height, unsigned depthBits, unsigned casterCapacity);
  bool Initialize(IDepthStencil* depth, ITexture2d* color, unsigned casterCapacity);
  void Uninitialize();

  // Renders the map for the view camera and the light, with the scene body
  // as the volume that can receive shadows and the objects as candidate
  // casters. Only directional lights cast: any other light type (and a
  // volume that cannot be focused) leaves the map cleared and the matrix
  // finite.
  void Generate(CRenderDevice* device, const CCamera* viewCamera, const CObject3d* light,
                const SimpleConvexBody& sceneBody, const CObjects3dManager& objects);

  // ---- IRenderShadowmapManager
  bool IsGeneratingShadowmap() const override { return m_bGenerating; }
  bool IsInitialized() const override { return m_pDepthTarget != nullptr; }

  ITexture* GetShadowmap() const;
  IDepthStencil* GetDepthStencilTarget() const { return m_pDepthTarget; }
  ITexture2d* GetColorTarget() const { return m_pColorTarget; }
  const GMatrix& GetWorldToSMapMatrix() const { return m_mWorldToSMap; }
  const SConfig& GetConfig() const { return m_oConfig; }
  const SLiSPSMParams& GetLiSPSMParams() const { return m_oConfig.m_oLiSPSM; }
  ConvexBodyObj3d* DebugGetConvexBodyObj3d() const { return m_pDebugBody; }
  CCamera* GetLightCamera() const { return m_pLightCamera; }
  const CDefaultShadowmapRenderer& GetRenderer() const { return m_oRenderer; }
  // The casters the last Generate drew (for tests and tools).
  unsigned GetLastCasterCount() const { return m_uLastCasterCount; }
  // The light projection the last Generate used.
  const GMatrix& GetLastProjection() const { return m_mLastProjection; }
  // How many times a focus body could not be clipped by the scene volume
  // and the whole view frustum's body was focused instead.
  unsigned GetFocusFallbackCount() const { return m_uFocusFallbacks; }

  void SetLightType(eLightType type) { m_oConfig.m_eLightType = type; }
  void SetViewFrustumShadowFarDist(float d) { m_oConfig.m_fViewFrustumShadowFarDist = d; }
  void SetViewFrustumShadowNearDist(float d) { m_oConfig.m_fViewFrustumShadowNearDist = d; }
  void EnableLightCamAlignment(bool on) { m_oConfig.m_bLightCamAlignment = on; }
  void EnableUseViewDirAsInterestDir(bool on) { m_oConfig.m_bUseViewDirAsInterestDir = on; }
  void SetShadowmappingMode(eSHADOWMAPPINGMODE mode) { m_oConfig.m_eMode = mode; }
  void EnableAdaptiveSceneVolume(bool on) { m_oConfig.m_bAdaptiveSceneVolume = on; }
  void SetLiSPSMParams(const SLiSPSMParams& p) { m_oConfig.m_oLiSPSM = p; }
  void EnableShadowmapBiasing(bool on) { m_oConfig.m_bBiasing = on; }
  void SetDepthBias(float b) { m_oConfig.m_fDepthBias = b; }
  void SetSlopeScaledDepthBias(float b) { m_oConfig.m_fSlopeScaledDepthBias = b; }
  void SetAlphaThreshold(uint8_t t) { m_oConfig.m_uAlphaThreshold = t; }
  void SetCullMode(eCullMode mode) { m_oConfig.m_eCullMode = mode; }
  void SetRenderFlags(uint32_t flags) { m_oConfig.m_uRenderFlags = flags; }
  void EnableColorTargetOutput(bool on) { m_oConfig.m_bColorTargetOutput = on; }

  // The matrix before any Generate: every point to depth -1.
  static GMatrix DefaultWorldToSMapMatrix();

 private:
  void SetDefaults();
  bool SharedInitialize(IDepthStencil* depth, ITexture2d* color, unsigned casterCapacity);
  // The average of the points nearest the view camera's eye.
  GVector3 NearestPoint(const CVertexListBody& points) const;
  GMatrix LiSPSMWarp(const GMatrix& worldToLight, const GVector3& lightDir) const;
  void RenderShadowmap(CRenderDevice* device, const GMatrix& view, const GMatrix& projection);
  // The map's rectangle each caster (with its descendants) draws within:
  // its nodes' bounding spheres, grown by half, through the light's matrix.
  void CasterRectangles(const GMatrix& worldToClip, unsigned width, unsigned height);
  // Counts a focus fallback; the first is reported.
  void ReportClipFailure();

  SConfig m_oConfig;
  ViewData m_oView;
  CGrowableArray<const CObject3d*> m_apCasters;
  CCamera* m_pLightCamera;
  SimpleConvexBody m_oSceneBody;
  ConvexBody m_oFocusBody;
  ConvexBody m_oFocusBody2;
  CVertexListBody m_oLightVolume;
  CVertexListBody m_oClippedView;
  bool m_bGenerating;
  ITexture2d* m_pColorTarget;
  IDepthStencil* m_pDepthTarget;
  GMatrix m_mWorldToSMap;
  ConvexBodyObj3d* m_pDebugBody;
  CDefaultShadowmapRenderer m_oRenderer;
  unsigned m_uLastCasterCount;
  GMatrix m_mLastProjection;
  unsigned m_uFocusFallbacks = 0;
  // This pass's rectangles, one per caster: each caster is drawn within
  // its own, and the next pass on these targets (by whichever manager)
  // clears only where they lie.
  std::vector<SScissorRect> m_aCasterRects;
};

}  // namespace ORV
