// CKD_TvCameraSet: the set of a track's TV cameras. Each frame it switches
// by itself to the camera whose id the track sample under the bike carries
// (unless held); on samples outside every stretch it keeps the previous
// view. Its children must all be TV cameras.
#pragma once

#include "libs/camera/CKD_CameraSet.h"

namespace cameralib {

class IKD_TrackSamples;

class CKD_TvCameraSet : public CKD_CameraSet {
 public:
  // Key frames of this version and above carry absolute track positions.
  static constexpr uint32_t kAbsolutePositionsVersion = 2;

  struct SKD_Params : CKD_CameraSet::SKD_Params {
    uint32_t m_uiVersion = 0;
  };

  void Update(SKD_CameraData& d) override;
  int32_t GetMode() const override { return MODE_TV; }

  void SetHold(bool hold) { m_bHold = hold; }
  bool IsHeld() const { return m_bHold; }

 private:
  uint8_t m_bHold = 0;
};

}  // namespace cameralib
