/*
 * Turns an eye position, signed frustum extents and a viewport rectangle into the matrices that
 * drawing and picking need. Setters store values and raise dirty marks; the const getters rebuild
 * a stale cache on the next read, so caches and marks change even through a const camera. Under
 * coordinate-system type 0 left is stored positive, and UpdateProjMatrix turns the sign back
 * before building. The zoom has no matrix of its own: it narrows the extents and remembers the
 * factor, so that the factor can be taken out again.
 */
#include "engine/scene/Camera.h"

#include <cmath>

namespace ORV {

namespace {
// Pi / 180, degrees to radians; the halving of the angle is the separate 0.5 where this is used.
constexpr double kDegToRadHalf = 0.01745329238474369;
constexpr float kRadToDegFull = 114.591552734375f;  // twice 57.295776
}  // namespace

CCamera::CCamera()
    : m_mView(IdentityFlag),
      m_mProjection(IdentityFlag),
      m_mViewport(IdentityFlag),
      m_bViewDirty(true),
      m_bProjectionDirty(true),
      m_bViewportMatrixDirty(true),
      m_bWorldFrustumDirty(true),
      m_fOpticalZoom(1.0f),
      m_bZoomAdjusting(false),
      m_eProjType(eCameraProj_Perspective),
      m_oViewport(0, 0, 0, 0, 0.0f, 1.0f),
      m_eCoordSystemType(static_cast<eCoordSystemType>(0)),
      m_bInCameraUpdate(false) {
  LookAt(GVector3(0.0f, 100.0f, -100.0f), GVector3(0.0f, 0.0f, 1.0f), GVector3(0.0f, 1.0f, 0.0f));
  // The coordinate type must be stored by now, since it picks the sign of left. These values give
  // top 0.0466, left 0.0622 and right -0.0622.
  SetProjPerspective(50.0f, 1.3333334f, 0.1f, 10000.0f);
}

CCamera::CCamera(GArchive& archive) : CObject3d(archive) {}

CCamera::~CCamera() {}

CObject3d* CCamera::Create() { return GMemNew<CCamera>(gmem, __FILE__, __LINE__, __func__); }

IRenderCamera* CCamera::CreateRenderCamera() { return GMemNew<CCamera>(gmem, __FILE__, __LINE__, __func__); }

// The view and the world frustum derive from the world matrix; the projection and viewport
// matrices do not, so their caches stay valid.
void CCamera::ProcessMatrixChanged() {
  m_bViewDirty = true;
  m_bWorldFrustumDirty = true;
}

void CCamera::CopyCameraTo(CObject3d& target) const {
  CCamera* camera = dynamic_cast<CCamera*>(&target);
  // A target that is no camera keeps just what the base class gave it.
  if (!camera) return;
  camera->m_eProjType = m_eProjType;
  camera->m_oFrustumParams = m_oFrustumParams;
  camera->m_oViewport = m_oViewport;
  camera->m_eCoordSystemType = m_eCoordSystemType;
  // The fields above are written past the setters, so the target's caches have to be marked here.
  camera->m_bViewDirty = camera->m_bProjectionDirty = true;
  camera->m_bViewportMatrixDirty = camera->m_bWorldFrustumDirty = true;
}

void CCamera::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  CopyCameraTo(target);
}

void CCamera::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  CopyCameraTo(target);
}

// ================================================================ projection
void CCamera::ExtentsChanged(bool resetZoom) {
  m_bProjectionDirty = true;
  m_bWorldFrustumDirty = true;
  // New extents count as unzoomed, so the factor returns to 1, except while SetOpticalZoom(factor)
  // is the one changing them.
  if (resetZoom && !m_bZoomAdjusting) m_fOpticalZoom = 1.0f;
}

// The extents stay as they are and are read in the new way: the near-plane rectangle of a
// perspective becomes the whole width and height of an orthographic view.
void CCamera::SetProjectionType(eCameraProjType type) {
  if (type == m_eProjType) return;
  m_eProjType = type;
  m_bProjectionDirty = true;
  m_bWorldFrustumDirty = true;
}

// Fills in the extents without marking anything, so the caller must follow with ExtentsChanged.
// Half the vertical angle gives the top edge on the near plane: 90 degrees with near 0.1 gives top
// 0.1, and an aspect ratio of 1.5 then gives left 0.15 under type 0 and -0.15 otherwise.
void CCamera::SetPerspectiveExtents(float fovDeg, float aspect, float zNear, float zFar) {
  const float s = m_eCoordSystemType == 0 ? 1.0f : -1.0f;
  const float h = static_cast<float>(std::tan(fovDeg * kDegToRadHalf * 0.5));
  const float t = h * zNear;
  m_oFrustumParams.m_fTop = t;
  m_oFrustumParams.m_fBottom = -t;
  m_oFrustumParams.m_fLeft = t * s * aspect;
  m_oFrustumParams.m_fRight = -m_oFrustumParams.m_fLeft;
  m_oFrustumParams.m_fNear = zNear;
  m_oFrustumParams.m_fFar = zFar;
}

void CCamera::SetProjPerspective(float fovDeg, float aspect, float zNear, float zFar) {
  SetPerspectiveExtents(fovDeg, aspect, zNear, zFar);
  ExtentsChanged(true);
}

void CCamera::SetFovPerspective(float fovDeg) {
  // Read before the extents are overwritten, as the ratio is held nowhere else.
  const float aspect = GetFrustumAspectRatio();
  SetPerspectiveExtents(fovDeg, aspect, m_oFrustumParams.m_fNear, m_oFrustumParams.m_fFar);
  ExtentsChanged(true);
}

void CCamera::SetProjOrtho(float width, float height, float zNear, float zFar) {
  const float s = m_eCoordSystemType == 0 ? 1.0f : -1.0f;
  m_oFrustumParams.m_fLeft = s * width * 0.5f;
  m_oFrustumParams.m_fRight = -m_oFrustumParams.m_fLeft;
  m_oFrustumParams.m_fTop = height * 0.5f;
  m_oFrustumParams.m_fBottom = -m_oFrustumParams.m_fTop;
  m_oFrustumParams.m_fNear = zNear;
  m_oFrustumParams.m_fFar = zFar;
  // Leaves the zoom factor alone, unlike the perspective setters, so a zooming caller stores its
  // factor itself.
  ExtentsChanged(false);
}

void CCamera::SetProjOrtho2d(float width, float height, float zNear, float zFar) {
  m_oFrustumParams = SFrustumParams(0.0f, width, 0.0f, height, zNear, zFar);
  ExtentsChanged(true);
}

void CCamera::SetFrustumParams(const SFrustumParams& params) {
  m_oFrustumParams = params;
  ExtentsChanged(true);
}

void CCamera::SetViewport(int x, int y, unsigned width, unsigned height) {
  m_oViewport = SViewport(x, y, width, height, 0.0f, 1.0f);
  m_bViewportMatrixDirty = true;
}

void CCamera::SetCoordSystemType(eCoordSystemType type) {
  if (type == m_eCoordSystemType) return;
  m_eCoordSystemType = type;
  // UpdateProjMatrix changes its own sign factor with the type, so negating both sides hands the
  // builder the same values as before: left 0.06 under type 0 and -0.06 under type 1 both arrive
  // as -0.06.
  m_oFrustumParams.m_fLeft = -m_oFrustumParams.m_fLeft;
  m_oFrustumParams.m_fRight = -m_oFrustumParams.m_fRight;
  m_bViewDirty = m_bProjectionDirty = m_bWorldFrustumDirty = true;
}

// Half width over half height of a symmetric frustum; top must not be zero. The absolute value
// removes the sign that the coordinate type puts on left.
float CCamera::GetFrustumAspectRatio() const { return std::fabs(m_oFrustumParams.m_fLeft / m_oFrustumParams.m_fTop); }

// Measures from the axis to the top edge and doubles it, which fits frustums that are symmetric
// about the axis.
float CCamera::GetFOVDeg() const {
  return std::atan2(m_oFrustumParams.m_fTop, m_oFrustumParams.m_fNear) * kRadToDegFull;
}

void CCamera::UpdateProjMatrix() const {
  const float x = m_eCoordSystemType == 0 ? -1.0f : 1.0f;
  const SFrustumParams& p = m_oFrustumParams;
  if (m_eProjType == eCameraProj_Perspective)
    m_mProjection.BuildPerspectiveLH(p.m_fLeft * x, p.m_fRight * x, p.m_fBottom, p.m_fTop, p.m_fNear, p.m_fFar);
  else if (m_eProjType == eCameraProj_Orthographic)
    m_mProjection.BuildOrthogonalLH(p.m_fLeft * x, p.m_fRight * x, p.m_fBottom, p.m_fTop, p.m_fNear, p.m_fFar);
  m_bProjectionDirty = false;
}

const GMatrix& CCamera::GetProjMatrix() const {
  if (m_bProjectionDirty) UpdateProjMatrix();
  return m_mProjection;
}

void CCamera::UpdateViewportMatrix() const {
  m_oViewport.ToMatrix(m_mViewport);
  m_bViewportMatrixDirty = false;
}

const GMatrix& CCamera::GetViewportMatrix() const {
  if (m_bViewportMatrixDirty) UpdateViewportMatrix();
  return m_mViewport;
}

const GMatrix& CCamera::GetViewMatrix() const {
  if (m_bViewDirty) {
    GMatrix world = GetWorldMatrix();
    // Done on a copy, so the object keeps its scale while the view carries none.
    world.OrthonormalizeOnZ();
    // Comes before the inversion, so that the mirror ends up on the X axis of view space.
    if (m_eCoordSystemType == 0) world.Row0() = -world.GetRow0();
    if (!world.GetInverse(m_mView)) m_mView.SetIdentity();
    m_bViewDirty = false;
  }
  return m_mView;
}

// The pose, the zoom factor and the caches take no part, so two cameras in different places can be
// equal.
bool CCamera::operator==(const CCamera& o) const {
  return m_eProjType == o.m_eProjType && m_oFrustumParams == o.m_oFrustumParams && m_oViewport == o.m_oViewport &&
         m_eCoordSystemType == o.m_eCoordSystemType;
}

// ================================================================ zoom
void CCamera::SetOpticalZoom(float factor) {
  if (factor < 1.0f) factor = 1.0f;
  if (factor == m_fOpticalZoom) return;
  m_bZoomAdjusting = true;
  if (m_eProjType == eCameraProj_Perspective) {
    // Takes out the old factor and applies the new one together: 50 degrees at factor 1 become 25
    // at factor 2, and then 25 * 2 / 4 = 12.5 at factor 4. The angle is divided, not its tangent.
    SetFovPerspective(GetFOVDeg() * m_fOpticalZoom / factor);
  } else if (m_eProjType == eCameraProj_Orthographic) {
    const float aspect = GetFrustumAspectRatio();
    // Right minus left changes sign with the coordinate type, hence the absolute value. A width of
    // 8 at factor 1 becomes 4 at factor 2, and the height follows from the aspect ratio.
    const float w = std::fabs(m_oFrustumParams.m_fRight - m_oFrustumParams.m_fLeft) * m_fOpticalZoom / factor;
    SetProjOrtho(w, w / aspect, m_oFrustumParams.m_fNear, m_oFrustumParams.m_fFar);
  }
  m_bZoomAdjusting = false;
  m_fOpticalZoom = factor;
}

void CCamera::SetOpticalZoom(float factor, float zNear) {
  if (factor < 1.0f) factor = 1.0f;
  if (factor == m_fOpticalZoom || zNear == m_oFrustumParams.m_fNear) return;
  const float aspect = GetFrustumAspectRatio();
  if (m_eProjType == eCameraProj_Perspective) {
    SetProjPerspective(GetFOVDeg() * m_fOpticalZoom / factor, aspect, zNear, m_oFrustumParams.m_fFar);
  } else if (m_eProjType == eCameraProj_Orthographic) {
    const float w = std::fabs(m_oFrustumParams.m_fRight - m_oFrustumParams.m_fLeft) * m_fOpticalZoom / factor;
    SetProjOrtho(w, w / aspect, zNear, m_oFrustumParams.m_fFar);
  }
  // Stored last, because SetProjPerspective has just put the factor back to 1.
  m_fOpticalZoom = factor;
}

void CCamera::ResetOpticalZoom() {
  if (!(m_fOpticalZoom > 1.0f)) return;
  if (m_eProjType == eCameraProj_Perspective) {
    SetFovPerspective(GetFOVDeg() * m_fOpticalZoom);
  } else if (m_eProjType == eCameraProj_Orthographic) {
    const float aspect = GetFrustumAspectRatio();
    const float w = std::fabs(m_oFrustumParams.m_fRight - m_oFrustumParams.m_fLeft) * m_fOpticalZoom;
    SetProjOrtho(w, w / aspect, m_oFrustumParams.m_fNear, m_oFrustumParams.m_fFar);
  }
  // Needed for the orthographic path, where SetProjOrtho does not reset the factor.
  m_fOpticalZoom = 1.0f;
}

// ================================================================ rendering
void CCamera::BuildWorldFrustum(CFrustum& out) const {
  const eCoordSystemType view = static_cast<eCoordSystemType>(0);
  if (m_eProjType == eCameraProj_Perspective)
    out.SetupPerspective(m_oFrustumParams, view);
  else if (m_eProjType == eCameraProj_Orthographic)
    out.SetupOrthogonal(m_oFrustumParams, view);
  GMatrix world = GetWorldMatrix();
  // Scale is stripped as in GetViewMatrix, so near and far keep their stored distances in the
  // world.
  world.OrthonormalizeOnZ();
  out.TransformON(world);
}

const CFrustum& CCamera::GetWorldFrustum() const {
  if (m_bWorldFrustumDirty) {
    BuildWorldFrustum(m_oWorldFrustum);
    m_bWorldFrustumDirty = false;
  }
  return m_oWorldFrustum;
}

bool CCamera::BeginCameraUpdate(CRenderDevice* device) {
  if (!device) return false;
  device->SetViewport(m_oViewport);
  const GMatrix& view = GetViewMatrix();
  const GMatrix& projection = GetProjMatrix();
  GMatrix world = GetWorldMatrix();
  // The device gets the pose without scale and without the mirrored X axis that type 0 puts into
  // the view.
  world.OrthonormalizeOnZ();
  device->SetTransform(TRANSFORM_VIEW, view);
  device->SetTransform(TRANSFORM_PROJECTION, projection);
  device->SetTransform(TRANSFORM_CAMERAWORLD, world);
  SFrustumPlanes record;
  GetWorldFrustum().ToRecord(record);
  device->SetFrustumWorld(record);
  m_bInCameraUpdate = true;
  return true;
}

bool CCamera::EndCameraUpdate() {
  m_bInCameraUpdate = false;
  return true;
}

// ================================================================ picking
bool CCamera::ProjectPoint(const GVector3& point, GVector2& out) const {
  GVector3 v = point;
  v.TransformPoint(GetViewMatrix());
  v.TransformPoint(GetProjMatrix());
  v.TransformPoint(GetViewportMatrix());
  out = GVector2(v.x, v.y);
  return true;
}

bool CCamera::BackprojectPoint(const GVector2& screen, GVector3& point, GVector3& direction) const {
  // Multiplied in the order in which ProjectPoint applies them, so the inverse leads from the
  // screen back to the world.
  const GMatrix m = GetViewMatrix() * GetProjMatrix() * GetViewportMatrix();
  GMatrix inverse(IdentityFlag);
  m.GetInverse(inverse);
  point = GVector3(screen.x, screen.y, 0.0f).GetTransformedPoint(inverse);
  // Perspective rays fan out from the eye, so the direction depends on the pixel; orthographic
  // rays all run along the camera's Z axis and differ in their starting point alone.
  if (m_eProjType == eCameraProj_Perspective)
    direction = point - GetLocalMatrix().GetTranslation();
  else if (m_eProjType == eCameraProj_Orthographic)
    direction = GetLocalMatrix().GetZAxis();
  direction.Normalize();
  return true;
}

}  // namespace ORV

namespace ORV {

unsigned CCamera::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  return 608;
}

}  // namespace ORV
