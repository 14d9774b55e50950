/*
 * Puts the track fields of a fresh frame record into their no-sample state through the same reset
 * that callers can use later.
 */
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

SKD_CameraData::SKD_CameraData() { ClearTrackPart(); }

void SKD_CameraData::ClearTrackPart() {
  m_iTvCameraId = -1;
  m_fTrackPosition = -1.0f;
  m_fTrackLength = 100.0f;
  m_vTrackSamplePosition = ORV::GVector3(0.0f, 0.0f, 0.0f);
  m_vTrackDirection = ORV::GVector3(0.0f, 0.0f, 1.0f);
  m_vSpare = ORV::GVector3(0.0f, 1.0f, 0.0f);
}

}  // namespace cameralib
