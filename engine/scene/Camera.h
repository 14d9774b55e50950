// ORV::CCamera: a scene object whose world matrix places the eye, with a
// projection (perspective or orthographic), a viewport, a coordinate-system
// convention and an optical zoom. A renderer brackets its drawing with
// BeginCameraUpdate, which loads the viewport, view and projection
// matrices, camera matrix and world frustum into the render device, and
// EndCameraUpdate. The derived data (projection, view, viewport matrix,
// world frustum) is rebuilt lazily behind four dirty marks.
//
// Coordinate-system type 0 (the default) serves right-handed scene data: the
// camera's X axis is mirrored when the view is built, so a symmetric
// frustum stores a positive left; type 1 is the left-handed convention
// without mirroring (the start-up logo's camera).
#pragma once

#include <cstdint>

#include "engine/render/RenderCamera.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/FrustumParams.h"
#include "engine/scene/Object3d.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CCamera : public CObject3d, public IRenderCamera {
 public:
  CCamera();
  explicit CCamera(GArchive& archive);
  ~CCamera() override;

  unsigned GetClassId() const override { return ClassId::CCamera; }
  using CObject3d::Copy;
  using CObject3d::Instance;
  // Both carry the projection type, frustum, viewport and coordinate
  // system (not the zoom) and leave every derived value to be rebuilt.
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  // A new camera with one reference, or null without memory.
  static CObject3d* Create();
  // Memory image (608 bytes): as in a stream archive, only the scene
  // object travels; projection and viewport keep their defaults.
  unsigned Serialize(GArchive& archive) override;

  // ---- projection and viewport
  // Stores the type; a change dirties the projection and the frustum.
  void SetProjectionType(eCameraProjType type) override;
  // Vertical field of view in degrees, aspect ratio, near, far.
  void SetProjPerspective(float fovDeg, float aspect, float zNear, float zFar);
  void SetFovPerspective(float fovDeg);
  void SetProjOrtho(float width, float height, float zNear, float zFar) override;
  // Corner-anchored: left 0, right width, top 0, bottom height.
  void SetProjOrtho2d(float width, float height, float zNear, float zFar);
  void SetFrustumParams(const SFrustumParams& params);
  void SetViewport(int x, int y, unsigned width, unsigned height) override;
  // A change negates left and right and dirties view, projection, frustum.
  void SetCoordSystemType(eCoordSystemType type) override;

  eCameraProjType GetProjectionType() const { return m_eProjType; }
  const SFrustumParams& GetFrustumParams() const { return m_oFrustumParams; }
  const SViewport& GetViewport() const { return m_oViewport; }
  eCoordSystemType GetCoordSystemType() const { return m_eCoordSystemType; }
  float GetOpticalZoom() const { return m_fOpticalZoom; }
  float GetNearPlane() const { return m_oFrustumParams.m_fNear; }
  float GetFarPlane() const { return m_oFrustumParams.m_fFar; }
  // |left / top|.
  float GetFrustumAspectRatio() const;
  // The full vertical angle in degrees.
  float GetFOVDeg() const;

  const GMatrix& GetProjMatrix() const;
  void UpdateProjMatrix() const;
  const GMatrix& GetViewportMatrix() const;
  void UpdateViewportMatrix() const;
  // The inverse of the world matrix orthonormalised on Z (X mirrored under
  // type 0).
  const GMatrix& GetViewMatrix() const;
  bool IsInCameraUpdate() const { return m_bInCameraUpdate; }

  // Equal projection type, frustum, viewport and coordinate system.
  bool operator==(const CCamera& other) const;

  // ---- zoom: a factor below 1 counts as 1; the field of view (or the
  // orthographic width) is divided by the factor.
  void SetOpticalZoom(float factor);
  void SetOpticalZoom(float factor, float zNear);
  void ResetOpticalZoom();

  // ---- rendering
  bool BeginCameraUpdate(CRenderDevice* device) override;
  bool EndCameraUpdate() override;
  void BuildWorldFrustum(CFrustum& out) const;
  // The world frustum as of the last rebuild.
  const CFrustum& GetWorldFrustum() const;

  // ---- picking: world point to viewport pixels and back (a point on the
  // near plane and a unit direction).
  bool ProjectPoint(const GVector3& point, GVector2& out) const;
  bool BackprojectPoint(const GVector2& screen, GVector3& point, GVector3& direction) const;

  // ---- IRenderCamera
  const Object* GetCameraObject() const override { return this; }
  void SetCameraWorldMatrix(const GMatrix& world) override { SetWorldMatrix(world); }

  // The scene camera behind a renderer camera.
  static CCamera* FromRenderCamera(IRenderCamera* camera) { return static_cast<CCamera*>(camera); }
  // The creation function registered in TRegistry<IRenderCamera>.
  static IRenderCamera* CreateRenderCamera();

 protected:
  void ProcessMatrixChanged() override;

 private:
  void CopyCameraTo(CObject3d& target) const;
  void ExtentsChanged(bool resetZoom);
  // Perspective extents from a vertical angle and an aspect ratio.
  void SetPerspectiveExtents(float fovDeg, float aspect, float zNear, float zFar);

  mutable GMatrix m_mView;
  mutable GMatrix m_mProjection;
  mutable GMatrix m_mViewport;
  mutable CFrustum m_oWorldFrustum;
  mutable bool m_bViewDirty;
  mutable bool m_bProjectionDirty;
  mutable bool m_bViewportMatrixDirty;
  mutable bool m_bWorldFrustumDirty;
  float m_fOpticalZoom;
  bool m_bZoomAdjusting;
  eCameraProjType m_eProjType;
  SFrustumParams m_oFrustumParams;
  SViewport m_oViewport;
  eCoordSystemType m_eCoordSystemType;
  bool m_bInCameraUpdate;
};

}  // namespace ORV
