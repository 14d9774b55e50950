// Dynamic cube maps: renders the scene into the six faces of a cube texture
// around an oriented box (reflections of what surrounds a bike). Each face
// is seen by one camera from the box's centre with its near plane on the
// box's face; a face can be skipped, cleared only, or rendered through a
// callback (by default every visible object whose bounding sphere meets the
// face's frustum).
#pragma once

#include <cstdint>

#include "engine/render/Texture.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class CCamera;
class CFrustum;
class CObjects3dManager;
class COOBoundingBox;
class CRenderDevice;
class CRenderDeviceStateContext;

class ORV_API CCubeMapManager {
 public:
  struct ORV_API SConfig {
    uint32_t m_uReserved = 0;
    uint8_t m_abRenderFace[6] = {1, 1, 1, 1, 1, 1};
    uint8_t m_abClearFace[6] = {1, 1, 1, 1, 1, 1};
    uint32_t m_uClearColor = 0;  // ARGB
    float m_fBackClippingDistance = 1000.0f;
  };
  struct ORV_API SInitParams {
    uint32_t m_uEdge = 128;
    uint32_t m_uMipLevels = 1;
    eTEXTUREFORMAT m_eFormat = TEXFMT_A8R8G8B8;
    ePALETTEFORMAT m_ePaletteFormat = PALETTEFORMAT_NONE;
    eTEXTUREMEMPOOL m_ePool = TEXMEMPOOL_DEFAULT;
    uint32_t m_uFlags = TEXFLAG_RENDERTARGET;
    uint32_t m_uReserved = 0;
    eMultisampleType m_eMultisample = MULTISAMPLE_NONE;
  };
  using RenderToFaceCallback = void (*)(CRenderDeviceStateContext& context, const CCamera* camera,
                                        const CObjects3dManager& objects, const CFrustum& frustum, unsigned face,
                                        void* userData);
  static const SInitParams s_defaultInitParams;

  CCubeMapManager();
  ~CCubeMapManager();
  CCubeMapManager(const CCubeMapManager&) = delete;
  CCubeMapManager& operator=(const CCubeMapManager&) = delete;

  // Creates the cube texture and the face camera; the depth stencil is the
  // caller's (one reference taken; null renders without depth).
  bool Initialize(CRenderDevice* device, const SInitParams& params, IDepthStencil* depthStencil);
  // Renders into a cube texture made elsewhere (a render-target manager's);
  // one reference taken on each.
  bool Initialize(CRenderDevice* device, ICubeTexture* cube, IDepthStencil* depthStencil);
  void Uninitialize();
  bool IsInitialized() const { return m_pCubeMap != nullptr; }

  void SetRenderToFaceCallback(RenderToFaceCallback callback, void* userData) {
    m_pCallback = callback;
    m_pUserData = userData;
  }
  static void DefaultRenderToFace(CRenderDeviceStateContext& context, const CCamera* camera,
                                  const CObjects3dManager& objects, const CFrustum& frustum, unsigned face,
                                  void* userData);
  void Render(CRenderDevice* device, const CObjects3dManager& objects, const COOBoundingBox& box);

  const SConfig& GetConfig() const { return m_oConfig; }
  SConfig& TempGetConfig() { return m_oConfig; }
  bool IsGeneratingCubeMap() const { return m_bGenerating; }
  ICubeTexture* GetCubeMap() const { return m_pCubeMap; }
  CCamera* GetCamera() const { return m_pCamera; }
  const GMatrix& GetRenderBoxWorldMatrix() const { return m_mBoxWorld; }
  const GVector3& GetRenderBoxHalfDimensions() const { return m_vBoxHalf; }

 private:
  void SetDefaults();

  SConfig m_oConfig;
  RenderToFaceCallback m_pCallback;
  void* m_pUserData;
  GMatrix m_amFaceViews[6];
  CCamera* m_pCamera;
  bool m_bGenerating;
  ICubeTexture* m_pCubeMap;
  IDepthStencil* m_pDepthStencil;
  GMatrix m_mBoxWorld;
  GVector3 m_vBoxHalf;
};

}  // namespace ORV
