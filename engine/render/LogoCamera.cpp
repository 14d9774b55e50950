/*
 * Holds the inputs of a view and a projection and turns them into matrices only on demand. Setters
 * store values and mark the cached view, projection or both stale; the const getters rebuild a
 * stale matrix into a mutable member and return a reference to it. BeginCameraUpdate sends the
 * viewport and transforms to the device, so the setters must run before it. EndCameraUpdate only
 * clears the update flag.
 */
#include "engine/render/LogoCamera.h"

#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"

namespace ORV {

// Both caches start stale, so the first getter call builds them from whatever has been set by
// then.
CLogoCamera::CLogoCamera()
    : m_eProjType(PROJ_PERSPECTIVE),
      m_eCoordSystemType(eCoordSystem_LeftHanded),
      m_mWorld(IdentityFlag),
      m_mView(IdentityFlag),
      m_bViewStale(true),
      m_mProjection(IdentityFlag),
      m_bProjectionStale(true),
      m_fOrthoWidth(1.0f),
      m_fOrthoHeight(1.0f),
      m_fNear(0.0f),
      m_fFar(1.0f),
      m_iViewportX(0),
      m_iViewportY(0),
      m_uViewportWidth(0),
      m_uViewportHeight(0),
      m_bInUpdate(false) {}

CLogoCamera::~CLogoCamera() {}

unsigned CLogoCamera::GetClassId() const { return ClassId::CCamera; }

void CLogoCamera::SetProjectionType(eCameraProjType type) {
  m_eProjType = type;
  m_bProjectionStale = true;
}

void CLogoCamera::SetCoordSystemType(eCoordSystemType type) {
  if (type == m_eCoordSystemType) return;
  m_eCoordSystemType = type;
  m_bViewStale = true;
  m_bProjectionStale = true;
}

void CLogoCamera::SetWorldMatrix(const GMatrix& m) {
  m_mWorld = m;
  m_bViewStale = true;
}

void CLogoCamera::SetProjOrtho(float width, float height, float zNear, float zFar) {
  m_fOrthoWidth = width;
  m_fOrthoHeight = height;
  m_fNear = zNear;
  m_fFar = zFar;
  m_bProjectionStale = true;
}

void CLogoCamera::SetViewport(int x, int y, unsigned width, unsigned height) {
  m_iViewportX = x;
  m_iViewportY = y;
  m_uViewportWidth = width;
  m_uViewportHeight = height;
  m_bProjectionStale = true;
}

const GMatrix& CLogoCamera::GetViewMatrix() const {
  if (m_bViewStale) {
    // Works on a copy so that m_mWorld stays as the caller set it.
    GMatrix world = m_mWorld;
    world.OrthonormalizeOnZ();
    // A left-handed camera looks along its world matrix mirrored in X.
    if (m_eCoordSystemType == eCoordSystem_LeftHanded) world.Row0() = -world.GetRow0();
    // If the inversion fails, the view becomes identity and still counts as fresh, so it stays
    // identity until a setter marks it stale.
    if (!world.GetInverse(m_mView)) m_mView.SetIdentity();
    m_bViewStale = false;
  }
  return m_mView;
}

const GMatrix& CLogoCamera::GetProjectionMatrix() const {
  if (m_bProjectionStale) {
    if (m_eProjType == PROJ_ORTHOGRAPHIC) {
      float w = m_fOrthoWidth, h = m_fOrthoHeight;
      // The volume is centred on the view axis: width 4 and height 2 span -2 to 2 and -1 to 1.
      m_mProjection.BuildOrthogonalLH(-w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, m_fNear, m_fFar);
    } else {
      m_mProjection.SetIdentity();
    }
    m_bProjectionStale = false;
  }
  return m_mProjection;
}

bool CLogoCamera::BeginCameraUpdate(CRenderDevice* device) {
  if (!device) return false;
  device->SetViewport(m_iViewportX, m_iViewportY, m_uViewportWidth, m_uViewportHeight, 0.0f, 1.0f);
  // This copy skips the X mirroring that GetViewMatrix applies for a left-handed camera.
  GMatrix cameraWorld = m_mWorld;
  cameraWorld.OrthonormalizeOnZ();
  device->SetCameraTransforms(GetViewMatrix(), GetProjectionMatrix(), cameraWorld);
  m_bInUpdate = true;
  return true;
}

bool CLogoCamera::EndCameraUpdate() {
  m_bInUpdate = false;
  return true;
}

}  // namespace ORV
