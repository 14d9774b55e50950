// SKD_CameraData: the per-frame record a camera manager owns and passes down
// its camera tree. The caller fills the inputs (viewport, frame times, the
// followed bike and its place on the track, the rider, obstacles, the
// after-effect sink); the active cameras and their behaviours write the
// outputs (eye, target, up, field of view, clip distances, display flags).
#pragma once

#include <cstdint>

#include "libs/camera/AfterEffectParams.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
class CObject3d;
}

namespace cameralib {

// A sphere the orbit camera keeps its eye out of; radius 0 marks an empty
// entry.
struct SKD_CameraObstacle {
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  float m_fRadius = 0.0f;
};

// The track's border walker as the collision behaviour sees it: a walk over
// the ground from one point towards another. True when a border stopped the
// walk; `corrected` is where it stopped (or the end) and `groundHeight` the
// ground height there.
class IKD_GroundProbe {
 public:
  virtual ~IKD_GroundProbe() = default;
  virtual bool Walk(const ORV::GVector3& from, const ORV::GVector3& to, ORV::GVector3& corrected,
                    float& groundHeight) const = 0;
};

// The followed bike's ground contact.
struct SKD_GroundContact {
  ORV::GVector3 m_vNormal{0.0f, 1.0f, 0.0f};
  float m_fHeight = 0.0f;
  const IKD_GroundProbe* m_pProbe = nullptr;
};

struct SKD_CameraData {
  SKD_CameraData();

  // Resets the track part to "no sample known".
  void ClearTrackPart();
  // The followed bike's position (row 3 of its matrix).
  const ORV::GVector3& BikePosition() const { return m_mVehicle.GetTranslation(); }

  // Where the active camera's after-effect settings go (may be null).
  IKD_AfterEffectSink* m_pAfterEffects = nullptr;

  float m_fViewportWidth = 1.0f;
  float m_fViewportHeight = 1.0f;
  uint32_t m_uContext = 0;  // 0 in-game, 1 TV, 2 highlight, 3 replay

  int32_t m_iObstacleCount = 0;
  const SKD_CameraObstacle* m_pObstacles = nullptr;

  ORV::GVector3 m_vEye{-1.0f, 0.0f, -1.0f};
  ORV::GVector3 m_vTarget{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vUp{0.0f, 1.0f, 0.0f};
  uint8_t m_bAttached = 0;
  float m_fFov = 1.0471976f;  // vertical, radians
  float m_fAspect = 4.0f / 3.0f;
  float m_fFrameTime = 0.0f;
  float m_fUnscaledFrameTime = 0.0f;
  uint8_t m_bLookingBack = 0;
  float m_fNear = 1.0f;  // negative: the default applies
  float m_fFar = 3000.0f;
  ORV::CObject3d* m_pParentObject = nullptr;

  // The followed vehicle.
  float m_afBikeScreen[2] = {0.0f, 0.0f};
  ORV::GMatrix m_mVehicle{ORV::IdentityFlag};
  float m_fSpeed = 0.0f;
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  uint32_t m_uModelHash = 0;
  int32_t m_iTvCameraId = -1;
  float m_fTrackPosition = -1.0f;
  float m_fTrackLength = 100.0f;
  ORV::GVector3 m_vTrackSamplePosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vTrackDirection{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vSpare{0.0f, 1.0f, 0.0f};
  const SKD_GroundContact* m_pGround = nullptr;

  // Display flags.
  uint8_t m_bBikeVisible = 0;
  uint8_t m_bCockpitVisible = 0;
  uint8_t m_bShowBike = 1;
  uint8_t m_bLeanDirection = 0;

  float m_fRiderShift = 0.0f;  // fore-aft input, -1..1
  ORV::GVector3 m_vRiderPosition{0.0f, 0.0f, 0.0f};
  uint8_t m_bRiderFallen = 1;
};

}  // namespace cameralib
