// ORV::IRenderCamera: what the renderer needs of a scene camera. The scene's
// camera implements it; the render device makes its start-up logo camera
// through TRegistry<IRenderCamera> (the scene registers its camera class
// there under the camera's class id) and drives it only through this
// interface, so the renderer never includes a scene header.
//
// ORV::SFrustumPlanes is the device's copy of the current world frustum: the
// six planes in the scene's order (near, left, right, far, bottom, top) and
// their squared normal lengths; the scene's CFrustum converts to and from it.
#pragma once

#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"

namespace ORV {

class CRenderDevice;

// 0 perspective, 1 orthographic; other values build no projection.
enum eCameraProjType : int32_t { eCameraProj_Perspective = 0, eCameraProj_Orthographic = 1 };

struct SFrustumPlanes {
  GPlane planes[6];
  float normalLength2[6];
};

class ORV_API IRenderCamera {
 public:
  // The camera as a counted engine object: holders take and drop their
  // references through it.
  virtual const Object* GetCameraObject() const = 0;
  virtual void SetProjectionType(eCameraProjType type) = 0;
  virtual void SetCoordSystemType(eCoordSystemType type) = 0;
  // Symmetric orthographic extents: width, height, near and far depth.
  virtual void SetProjOrtho(float width, float height, float zNear, float zFar) = 0;
  // The viewport rectangle with depth 0 to 1.
  virtual void SetViewport(int x, int y, unsigned width, unsigned height) = 0;
  // Places the camera in the world (its parent's space is the world's).
  virtual void SetCameraWorldMatrix(const GMatrix& world) = 0;
  // Loads viewport, view, projection, camera matrix and world frustum into
  // the device; EndCameraUpdate closes the bracket.
  virtual bool BeginCameraUpdate(CRenderDevice* device) = 0;
  virtual bool EndCameraUpdate() = 0;

 protected:
  ~IRenderCamera() = default;
};

template <>
struct RegistryCreateFunc<IRenderCamera> {
  using Type = IRenderCamera* (*)();
};

}  // namespace ORV
