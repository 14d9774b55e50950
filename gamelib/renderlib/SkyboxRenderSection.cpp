/*
 * Draws the section's first object as a sky around the camera. Render widens the projection to the
 * environment's far plane, builds a matrix that scales and turns the dome and centres it on the
 * eye in x and z, draws it, and then restores the projection. With a reflection set it draws
 * twice, with a different mirrored matrix each time.
 */
#include "gamelib/renderlib/SkyboxRenderSection.h"

#include "engine/scene/Camera.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "orv/GPlane.h"
#include "pl/gfx/device.h"

namespace RenderLib {

namespace {

// Ends the camera update before changing the projection, so the caller has to begin a new one
// where it needs it.
void SkyPerspective(ORV::CCamera* camera, float zNear, float zFar) {
  camera->EndCameraUpdate();
  camera->SetProjPerspective(camera->GetFOVDeg(), camera->GetFrustumAspectRatio(), zNear, zFar);
}

}  // namespace

int32_t SkyboxRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                    float, float) {
  if (!IsRenderEnabled() || HaveObjectsChanged() || GetObjects().GetSize() == 0 || !device || !camera) return 1;
  ORV::CObject3d* sky = GetObjects().GetAt(0);
  if (GetWorld()) GetWorld()->NoteBackgroundCovered();
  if (pl::gfx::IDevice* native = device->GetNativeDevice()) {
    native->SetSamplerState(0, pl::gfx::SamplerState::AddressU, static_cast<uint32_t>(pl::gfx::TextureAddress::Wrap));
    native->SetSamplerState(0, pl::gfx::SamplerState::AddressV, static_cast<uint32_t>(pl::gfx::TextureAddress::Wrap));
  }
  const uint32_t flags = sky->GetFlags();
  sky->SetFlags(0, ~static_cast<uint32_t>(ORV::CObject3d::FLAG_HIDDEN));
  const float oldNear = camera->GetNearPlane(), oldFar = camera->GetFarPlane();
  const SceneEnvSettings* env = GetWorld() ? &GetWorld()->GetEnvironment() : nullptr;
  const float far = env ? env->m_sCamera.fFarPlane : oldFar;
  // Has to be asked before SkyPerspective, which ends the update.
  const bool inUpdate = camera->IsInCameraUpdate();
  SkyPerspective(camera, oldNear, far);
  camera->BeginCameraUpdate(device);

  const float radius = sky->GetLocalBoundingSphere().GetRadius();
  // Makes the bounding sphere reach the far distance: far 1000 and radius 250 give 4.
  const float s = radius > 0.0f ? far / radius : 1.0f;
  const float h = env && env->m_sCamera.fFarPlane != 0.0f
                      ? env->m_sSky.VerticalOffsetDelta * far / env->m_sCamera.fFarPlane
                      : 0.0f;
  ORV::GMatrix rotation;
  rotation.BuildRotationDeg(0.0f, env ? env->m_sSky.RotationDelta : 0.0f, 0.0f);
  ORV::GMatrix scale(ORV::IdentityFlag);
  scale.ApplyScale(ORV::GVector3(s, s, s));
  const ORV::GVector3 eye = camera->GetWorldMatrix().GetTranslation();
  ORV::GMatrix local = scale * rotation;
  if (GetReflection() != REFLECTION_NONE) {
    ORV::GMatrix mirrored = local;
    // Mirrors the height h about the eye: eye height 10 and h 4 give 16.
    mirrored.SetTranslation(ORV::GVector3(eye.x, 2.0f * eye.y - h, eye.z));
    sky->SetLocalMatrix(mirrored);
    sky->Render(GetStateContext(), camera, 0);
  }
  local.SetTranslation(ORV::GVector3(eye.x, h, eye.z));
  if (GetReflection() != REFLECTION_NONE) {
    ORV::GVector3 normal = local.GetYAxis();
    // The axis still carries the scale s, and the plane needs a unit normal.
    normal.Normalize();
    ORV::GMatrix mirror;
    mirror.BuildReflectionMatrix(ORV::GPlane(eye, normal));
    local = local * mirror;
  }
  sky->SetLocalMatrix(local);
  sky->Render(GetStateContext(), camera, 0);

  SkyPerspective(camera, oldNear, oldFar);
  if (inUpdate) camera->BeginCameraUpdate(device);
  sky->SetFlags(flags, flags);
  return 1;
}

}  // namespace RenderLib
