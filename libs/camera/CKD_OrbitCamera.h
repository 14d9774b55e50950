// CKD_OrbitCamera: the view the player turns round the bike with the orbit
// action map: yaw and pitch at set speeds (pitch within limits), zoom
// between two fields of view, eye, target and up through half-life
// filters, and the eye lifted over the bikes and riders it comes close to.
#pragma once

#include <cstdint>

#include "libs/camera/CKD_Camera.h"
#include "libs/camera/CKD_HalfLifeFilter.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace cameralib {

class IKD_CameraInput;

class CKD_OrbitCamera : public CKD_Camera {
 public:
  enum EAction : int { ACT_LEFT, ACT_RIGHT, ACT_UP, ACT_DOWN, ACT_ZOOM_IN, ACT_ZOOM_OUT, ACT_PITCH_LEFT,
                       ACT_PITCH_RIGHT, ACT_CLOSER, ACT_MORE_FAR, ACT_COUNT };
  // The action names of the map, in EAction order.
  static const char* const kActionNames[ACT_COUNT];

  struct SKD_Params : CKD_Camera::SKD_Params {
    float m_fDistance = 6.0f;
    ORV::GVector3 m_vDegsPerSecond{90.0f, 45.0f, 0.0f};
    float m_fFilterErrorHalfingTime = 0.1f;
    float m_fMinVerticalAngle = -0.2f;
    float m_fMaxVerticalAngle = 1.2f;
    float m_fDegMaxFocalVariation = 0.0f;
    ORV::GVector3 m_vCameraOffset{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vAtOffset{0.0f, 1.0f, 0.0f};
    float m_fEndAnimationDuration = 0.0f;
    float m_fEndAnimationErrorHalfingTime = 0.0f;
    float m_fRestRadFocal = 1.0f;
    float m_fMinRadFocal = 0.5f;
    float m_fMaxRadFocal = 1.3f;
  };

  void Activate(SKD_CameraData& d) override;
  void Update(SKD_CameraData& d) override;

  // Binds the input (null: no input, every axis reads 0).
  void BindInput(const IKD_CameraInput* input);
  // Positive minus negative action value, each × 1/128.
  float Axis(EAction positive, EAction negative) const;
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }

 private:
  void ApplyPitchInput(const SKD_Params& p);

  ORV::GMatrix m_mOrbit{ORV::IdentityFlag};
  float m_fYawStep = 0.0f;
  float m_fPitchStep = 0.0f;
  const IKD_CameraInput* m_pInput = nullptr;
  uint64_t m_auActions[ACT_COUNT] = {};
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
  float m_fFovOffset = 0.0f;
  CKD_VectorFilter m_oPosition;
  CKD_VectorFilter m_oTarget;
  CKD_VectorFilter m_oUp;
  CKD_ScalarFilter m_oFov;
  bool m_bFirstUpdate = true;
};

}  // namespace cameralib
