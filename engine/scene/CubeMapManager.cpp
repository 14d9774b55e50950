/*
 * Owns a cube texture, a face camera and an optional depth stencil, and draws a scene into the
 * cube one face at a time. Initialize takes the references and Uninitialize drops them, also
 * resetting the configuration and the callback, so both must be set after Initialize. Render aims
 * the camera at each enabled face, binds it, clears it and passes the objects to the callback or
 * to DefaultRenderToFace.
 */
#include "engine/scene/CubeMapManager.h"

#include "engine/render/RenderDevice.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/OOBoundingBox.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "orv/Registry.h"

namespace ORV {

const CCubeMapManager::SInitParams CCubeMapManager::s_defaultInitParams{};

CCubeMapManager::CCubeMapManager()
    : m_pCallback(nullptr), m_pUserData(nullptr), m_pCamera(nullptr), m_bGenerating(false), m_pCubeMap(nullptr),
      m_pDepthStencil(nullptr) {
  static const float kDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The up vector must not be parallel to the view direction, so the two Y faces use the Z axis in
  // place of Y.
  static const float kUps[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  for (unsigned f = 0; f < 6; ++f)
    m_amFaceViews[f].LookAt(GVector3(0, 0, 0), GVector3(kDirections[f][0], kDirections[f][1], kDirections[f][2]),
                            GVector3(kUps[f][0], kUps[f][1], kUps[f][2]));
  SetDefaults();
}

CCubeMapManager::~CCubeMapManager() { Uninitialize(); }

void CCubeMapManager::SetDefaults() {
  m_oConfig = SConfig();
  m_pCallback = nullptr;
  m_pUserData = nullptr;
  m_bGenerating = false;
  m_mBoxWorld = GMatrix(IdentityFlag);
  m_vBoxHalf = GVector3(0, 0, 0);
}

bool CCubeMapManager::Initialize(CRenderDevice* device, const SInitParams& params, IDepthStencil* depthStencil) {
  Uninitialize();
  auto* cube = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  if (!cube) return false;
  // More than one mip level adds automatic mipmap generation, since only the level bound as target
  // is drawn; a single level leaves the caller's flags as they are.
  const unsigned flags = params.m_uFlags | (params.m_uMipLevels > 1 ? TEXFLAG_AUTOGENMIPMAP : 0);
  if (cube->Initialize(params.m_uEdge, params.m_uMipLevels, params.m_eFormat, params.m_ePaletteFormat,
                       params.m_ePool, flags, params.m_uReserved, params.m_eMultisample) != TEXRESULT_SUCCESS) {
    cube->Release();
    return false;
  }
  const bool adopted = Initialize(device, cube, depthStencil);
  // The other overload took its own reference, so the creation reference goes whether or not the
  // cube was adopted.
  cube->Release();
  return adopted;
}

bool CCubeMapManager::Initialize(CRenderDevice*, ICubeTexture* cube, IDepthStencil* depthStencil) {
  // The old resources go before the new ones are referenced, so a caller passing back the current
  // cube or depth stencil must hold its own reference to it.
  Uninitialize();
  if (!cube) return false;
  TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance();
  TRegistry<CObject3d>::CreateFunc create = objects ? objects->GetCreateFunc(ClassId::CCamera) : nullptr;
  CObject3d* camera = create ? create() : nullptr;
  // No reference has been taken yet, so this exit leaves the manager empty with nothing to undo.
  if (!camera) return false;
  cube->AddRef();
  m_pCubeMap = cube;
  m_pCamera = static_cast<CCamera*>(camera);
  if (depthStencil) depthStencil->AddRef();
  m_pDepthStencil = depthStencil;
  return true;
}

void CCubeMapManager::Uninitialize() {
  ReleaseAndClear(m_pCamera);
  ReleaseAndClear(m_pCubeMap);
  ReleaseAndClear(m_pDepthStencil);
  SetDefaults();
}

void CCubeMapManager::DefaultRenderToFace(CRenderDeviceStateContext& context, const CCamera* camera,
                                          const CObjects3dManager& objects, const CFrustum& frustum, unsigned,
                                          void*) {
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    const CObject3d* object = objects.GetAt(i);
    if (!object || object->IsHidden()) continue;
    CBoundingSphere sphere;
    object->ComputeWorldBoundingSphere(sphere, false);
    // Only spheres wholly outside are skipped; objects crossing the frustum's edge are still
    // drawn.
    if (sphere.CalculateCollision(frustum) == CFrustum::OUTSIDE) continue;
    object->Render(context, camera, 0);
  }
}

void CCubeMapManager::Render(CRenderDevice* device, const CObjects3dManager& objects, const COOBoundingBox& box) {
  if (!device || !m_pCubeMap || !m_pCamera) return;
  // Stays set through all the faces, so a callback can ask IsGeneratingCubeMap.
  m_bGenerating = true;
  m_mBoxWorld = box.GetFrame();
  m_vBoxHalf = box.GetHalfDimensions();
  const float h[3] = {m_vBoxHalf.x, m_vBoxHalf.y, m_vBoxHalf.z};
  // For each face, the indices of the half dimensions used for the near distance, the top and
  // bottom, and the left and right. With half dimensions 2, 1, 4 the +X face gets near 2, vertical
  // ±1 and horizontal ±4.
  static const unsigned kAxes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 0, 2}, {1, 0, 2}, {2, 1, 0}, {2, 1, 0}};

  device->BeginScene("cube map");
  CRenderDeviceTargetContext targets(device);
  CRenderDeviceStateContext states(device);
  states.SetRenderState(RS_ZENABLE, nullptr, 0);
  states.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
  states.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
  for (unsigned face = 0; face < 6; ++face) {
    const bool render = m_oConfig.m_abRenderFace[face] != 0, clear = m_oConfig.m_abClearFace[face] != 0;
    if (!render && !clear) continue;
    // The face is selected before the cube is bound, and the bind is repeated for each face drawn.
    m_pCubeMap->SetCurrentRenderingSubTexture(face);
    ITexture* target[1] = {m_pCubeMap};
    targets.SetRenderTarget(target, 1, m_pDepthStencil, 0);
    // The face orientation applies first and the box's frame second, so the six views turn and
    // move with the box.
    m_pCamera->SetWorldMatrix(m_amFaceViews[face] * m_mBoxWorld);
    const unsigned a = kAxes[face][0], b = kAxes[face][1], c = kAxes[face][2];
    m_pCamera->SetFrustumParams(
        SFrustumParams(-h[c], h[c], h[b], -h[b], h[a], m_oConfig.m_fBackClippingDistance));
    ITexture* bound = device->GetRenderTarget(0);
    // The height falls back to the cube's width because cube faces are square.
    m_pCamera->SetViewport(0, 0, bound ? bound->GetWidth(0) : m_pCubeMap->GetWidth(0),
                           bound ? bound->GetHeight(0) : m_pCubeMap->GetWidth(0));
    m_pCamera->BeginCameraUpdate(device);
    if (clear) {
      // Bit 1 clears colour, 2 depth and 4 stencil. The value is 1 without a depth stencil, 3 with
      // one, and 7 when it also has stencil bits.
      unsigned flags = 1;
      if (m_pDepthStencil) {
        flags |= 2;
        if (m_pDepthStencil->GetStencilBufferBits()) flags |= 4;
      }
      device->ClearRenderTarget(flags, GColor(m_oConfig.m_uClearColor), 1.0f, 0);
    }
    if (render) {
      if (m_pCallback)
        m_pCallback(states, m_pCamera, objects, m_pCamera->GetWorldFrustum(), face, m_pUserData);
      else
        DefaultRenderToFace(states, m_pCamera, objects, m_pCamera->GetWorldFrustum(), face, nullptr);
    }
    m_pCamera->EndCameraUpdate();
    device->Resolve(0x10002);
  }
  // Both scopes close here, in reverse order of opening, so that they end before EndScene and not
  // in their destructors after it.
  states.CloseContext();
  targets.CloseContext();
  device->EndScene();
  m_bGenerating = false;
}

}  // namespace ORV
