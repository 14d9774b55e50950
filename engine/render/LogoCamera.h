// The camera the start-up logo is drawn with: an orthographic camera at the
// origin whose update writes the view, projection and camera-world
// transforms and the viewport into the render device. It carries only what
// the logo needs of a scene camera.
#pragma once

#include "engine/render/EngineTypes.h"
#include "orv/GMatrix.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

class CRenderDevice;

class ORV_API CLogoCamera : public Object {
 public:
  // 0 perspective, 1 orthographic.
  enum eCameraProjType : int32_t { PROJ_PERSPECTIVE = 0, PROJ_ORTHOGRAPHIC = 1 };

  CLogoCamera();
  ~CLogoCamera() override;
  unsigned GetClassId() const override;

  void SetProjectionType(eCameraProjType type);
  void SetCoordSystemType(eCoordSystemType type);
  void SetWorldMatrix(const GMatrix& m);
  // Width, height, nearest and most distant depth.
  void SetProjOrtho(float width, float height, float zNear, float zFar);
  void SetViewport(int x, int y, unsigned width, unsigned height);

  const GMatrix& GetViewMatrix() const;
  const GMatrix& GetProjectionMatrix() const;
  bool BeginCameraUpdate(CRenderDevice* device);
  bool EndCameraUpdate();
  bool IsInUpdate() const { return m_bInUpdate; }

 private:
  eCameraProjType m_eProjType;
  eCoordSystemType m_eCoordSystemType;
  GMatrix m_mWorld;
  mutable GMatrix m_mView;
  mutable bool m_bViewStale;
  mutable GMatrix m_mProjection;
  mutable bool m_bProjectionStale;
  float m_fOrthoWidth, m_fOrthoHeight, m_fNear, m_fFar;
  int m_iViewportX, m_iViewportY;
  unsigned m_uViewportWidth, m_uViewportHeight;
  bool m_bInUpdate;
};

}  // namespace ORV
