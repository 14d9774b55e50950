// CKD_TvCamera: a camera placed beside a stretch of track. Its key frames
// pair track positions with eyes and fields of view; while the followed
// bike is on the camera's stretch (the track samples carry the camera's
// id) the eye slides between the key frames with the bike's track position
// and the camera looks at the bike, or in a fixed direction.
#pragma once

#include <cstdint>

#include "libs/camera/CKD_Camera.h"
#include "orv/GVector.h"

namespace cameralib {

class IKD_TrackSamples;

class CKD_TvCamera : public CKD_Camera {
 public:
  static constexpr uint32_t kMaxKeyFrames = 8;

  struct SKD_KeyFrame {
    float m_fSplinePos = 0.0f;
    ORV::GVector3 m_fSplinePoint{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fRadFocal = 1.0471976f;
  };
  struct SKD_Params : CKD_Camera::SKD_Params {
    int32_t m_iId = -1;
    uint32_t m_uiFramesCount = 0;
    SKD_KeyFrame m_aoKeyFrames[kMaxKeyFrames];
    uint8_t m_bIgnoreTarget = 0;
    ORV::GVector3 m_vRotation{0.0f, 0.0f, 0.0f};

    // Turns key-frame positions given as fractions of the camera's own run
    // of track samples into track positions; false when no sample carries
    // the camera's id.
    bool PrepareKeyFrames(const IKD_TrackSamples& track);
  };
  struct SKD_Sample {
    ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fTrackPosition = 0.0f;
    float m_fFov = 0.0f;
    uint32_t m_uIndex = 0;
  };

  void Update(SKD_CameraData& d) override;
  int32_t GetMode() const override { return MODE_TV; }

  // The key frame at a track position x on a lap of length L; false when
  // the record has no key frames.
  static bool Sample(const SKD_Params& p, float x, float L, bool clamp, SKD_Sample& out);
  int32_t GetId() const { return m_pParams ? static_cast<const SKD_Params*>(m_pParams)->m_iId : -1; }
};

}  // namespace cameralib
