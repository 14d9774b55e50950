// What the TV cameras need of the track's racing line: its samples in
// order (position, distance along the lap, the TV camera id of the stretch
// they lie in, -1 for none), its length and whether it closes. The race
// adapts its guidance spline to this.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

namespace cameralib {

class IKD_TrackSamples {
 public:
  virtual ~IKD_TrackSamples() = default;
  virtual int32_t GetSampleCount() const = 0;
  virtual bool IsClosed() const = 0;
  virtual float GetTrackLength() const = 0;
  // i in 0 .. count - 1.
  virtual ORV::GVector3 GetSamplePosition(int32_t i) const = 0;
  virtual float GetSampleDistance(int32_t i) const = 0;
  virtual int32_t GetSampleTvId(int32_t i) const = 0;
};

}  // namespace cameralib
