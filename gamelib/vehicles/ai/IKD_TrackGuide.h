// IKD_TrackGuide: what the crash work reads of a bike's AI pilot: its
// guidance spline (samples with a side direction and the lateral room on
// each side), the bike's current sample and segment, and whether the bike
// lies outside the lateral room. The AI pilot implements it; tests use a
// straight or curved fake spline.
#pragma once

#include "orv/GVector.h"

struct SKD_GuideSample {
  ORV::GVector3 m_vPosition;
  ORV::GVector3 m_vSide;     // unit, towards the positive side
  float m_fRoomNegative;     // metres of track on the negative side
  float m_fRoomPositive;
};

class IKD_TrackGuide {
 public:
  virtual ~IKD_TrackGuide() = default;
  virtual int GetSampleCount() const = 0;
  virtual bool IsClosed() const = 0;
  // The sample at index (0 .. count - 1).
  virtual const SKD_GuideSample& GetSample(int index) const = 0;
  virtual int GetCurrentSample() const = 0;
  virtual int GetCurrentSegment() const = 0;
  // True when the bike leaves less than margin metres of room on a side (a
  // negative margin: the bike is that far outside).
  virtual bool IsOutside(float margin) const = 0;
  // The spline's direction at the bike (unit, horizontal); false when the
  // pilot has none.
  virtual bool GetTrackDirection(ORV::GVector3& out) const {
    (void)out;
    return false;
  }
  // Along-track metres from this bike to another vehicle of the race
  // (negative: the other is behind).
  virtual float GetDistanceTo(int vehicle) const {
    (void)vehicle;
    return 0.0f;
  }
  // Restarts the pilot's tracking at the current sample (a crash began).
  virtual void ResetTracking() = 0;
};
