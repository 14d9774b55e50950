/*
 * Runs the camera tree once per frame and hands the result to the engine camera. The manager owns
 * one shared frame record: Build gives the tree a pointer to it, UpdateEngineCamera fills in the
 * frame's inputs, Update lets the tree write its view there, and the view then becomes the
 * transform, projection and parent. Behaviours run after the tree, so they act on the already
 * blended view.
 */
#include "libs/camera/CKD_CameraMng.h"

#include "engine/scene/Camera.h"

namespace cameralib {

CKD_CameraMng::CKD_CameraMng() = default;

CKD_CameraMng::~CKD_CameraMng() {
  // The children go before the record they point into may go.
  DestroyChildren();
}

void CKD_CameraMng::Build() {
  CKD_CameraSet::Build();
  SetData(&m_oData);
}

void CKD_CameraMng::Update(SKD_CameraData& d) {
  if (m_pParams) {
    CKD_CameraSet::Update(d);
    ApplyBehaviours(d);
  }
  // The seen flag follows even without after-effects, so each change of view direction asks for at
  // most one blur reset.
  if (d.m_bLookingBack != m_bLookingBackSeen) {
    if (d.m_pAfterEffects) d.m_pAfterEffects->RequestMotionBlurReset();
    m_bLookingBackSeen = d.m_bLookingBack;
  }
}

void CKD_CameraMng::UpdateEngineCamera(const SKD_EngineCameraSetup& s) {
  ORV::CCamera* camera = s.m_pCamera;
  if (camera) {
    const ORV::SViewport& vp = camera->GetViewport();
    m_oData.m_fViewportWidth = static_cast<float>(vp.width);
    m_oData.m_fViewportHeight = static_cast<float>(vp.height);
    // These fields are outputs of the tree. They are reset first so that last frame's attachment
    // or clip distances cannot linger when no camera sets them.
    m_oData.m_bAttached = 0;
    m_oData.m_pParentObject = nullptr;
    m_oData.m_fNear = -1.0f;
    m_oData.m_fFar = -1.0f;
    m_oData.m_fFrameTime = s.m_fFrameTime;
    m_oData.m_fUnscaledFrameTime = s.m_fUnscaledFrameTime;
  }
  Update(m_oData);
  if (!camera) return;
  if (m_oData.m_bAttached)
    camera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  else
    camera->LookAt(m_oData.m_vEye, m_oData.m_vTarget, m_oData.m_vUp);
  // Negative means not given: -1 from the tree and 0.5 from the game yield 0.5, while two
  // negatives yield 0.1.
  const float zNear = m_oData.m_fNear >= 0.0f ? m_oData.m_fNear
                      : s.m_fDefaultNear >= 0.0f ? s.m_fDefaultNear
                                                 : kFallbackNear;
  const float zFar = m_oData.m_fFar >= 0.0f ? m_oData.m_fFar
                     : s.m_fDefaultFar >= 0.0f ? s.m_fDefaultFar
                                               : kFallbackFar;
  camera->SetProjPerspective(m_oData.m_fFov * 57.295776f, s.m_fAspect, zNear, zFar);
  ORV::CObject3d* parent = camera->GetParent();
  if (parent != m_oData.m_pParentObject) {
    if (parent) parent->RemoveChild(camera);
    if (m_oData.m_pParentObject) m_oData.m_pParentObject->AddChild(camera);
  }
}

}  // namespace cameralib
