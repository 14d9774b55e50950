// IKD_TrackFollower: what the lap counting reads of a bike's AI pilot: on
// its current guidance spline, the distance still to ride to the start/
// finish line on this lap (it falls along the lap and jumps back up to the
// spline's length at the line) with its value of the previous update, the
// spline's length, whether that spline is the reference spline and whether
// lap counting is held back; it is told of crossings and back-crossings.
// A remote rider's replica is moved by its owner's corrections, not only
// by its own riding. The AI pilot implements it; tests use a fake follower.
#pragma once

class IKD_TrackFollower {
 public:
  virtual ~IKD_TrackFollower() = default;
  virtual float GetDistanceToLine() const = 0;
  virtual float GetPreviousDistanceToLine() const = 0;
  virtual float GetSplineLength() const = 0;
  virtual bool IsOnReferenceSpline() const = 0;
  virtual bool IsHeldBack() const = 0;
  // Track distance of the current sample (from the line).
  virtual float GetTrackDistance() const = 0;
  // Along-track metres to another vehicle (negative: behind).
  virtual float GetDistanceTo(int vehicle) const = 0;
  virtual void ResetLapMarker() = 0;
  virtual void OnBackCrossing() = 0;
  // The bike is the replica of a rider on another peer.
  virtual bool FollowsRemoteRider() const { return false; }
};
