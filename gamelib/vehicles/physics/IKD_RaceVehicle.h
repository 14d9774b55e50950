// IKD_RaceVehicle: what the bike physics needs of the race vehicle that owns
// a physics component. The race session's vehicle implements it (its AI
// pilot, graphics, play and sound components stay behind it); tests use
// fakes. Only the calls the physics makes are here.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_PhysicsComponent;
class CKD_PlayComponent;
class IKD_TrackGuide;
class IKD_TrackFollower;

// The bike's wheel sounds: the terrain sound class under one wheel.
class IKD_WheelSound {
 public:
  virtual ~IKD_WheelSound() = default;
  virtual void SetWheelTerrain(int wheel, int soundClass, float dt) = 0;
};

// The sound component's collision sounds: one impact of a kind at a point
// with a strength, queued for the next sound update.
class IKD_CollisionSound {
 public:
  virtual ~IKD_CollisionSound() = default;
  virtual void QueueImpact(int kind, const ORV::GVector3& position, float strength) = 0;
};

class IKD_RaceVehicle {
 public:
  // Bits of the play component's race-flag byte.
  enum : uint8_t { kRaceFlagNoLowSpeedHold = 0x04 };

  virtual ~IKD_RaceVehicle() = default;

  virtual CKD_PhysicsComponent* GetPhysicsComponent() = 0;
  // The vehicle's active byte: an inactive vehicle is neither integrated
  // nor collided.
  virtual bool IsActive() const = 0;
  // True while the race is before or after racing or the physics
  // component's recovery countdown runs.
  virtual bool IsControlSuspended() const = 0;
  // World position of the graphics component's tracked node; false when
  // there is none or it is not valid.
  virtual bool GetTrackedNodePosition(ORV::GVector3& out) const = 0;
  // The graphics component's wheel-sound object, or null.
  virtual IKD_WheelSound* GetWheelSound() = 0;
  // The play component's race-flag byte.
  virtual uint8_t GetRaceFlags() const = 0;
  // Hands the riding-aid block's rider-logic byte to the AI pilot's rider.
  virtual void SetRiderLogic(uint8_t value) = 0;
  // The engine changed gear: shift sound and graphics.
  virtual void OnGearChange() = 0;
  // The bike met the map's border strongly pitched: the play component
  // marks a wall hit and decides the fall (kind 2 at its high-angle
  // collision speed).
  virtual void OnBorderCrash() = 0;
  // UpdateMotion decided a fall: the play component's fall decision with
  // kind 2, factor 1 and the bike's speed.
  virtual void OnFall(float speed) = 0;
  // The bike model's collision dummies (twelve or eight points, model
  // space) into out; 0 when the model has none.
  virtual int GetHullDummies(ORV::GVector3* out, int capacity) const {
    (void)out;
    (void)capacity;
    return 0;
  }
  // The bike model's bounding box (model space); false when there is no
  // model.
  virtual bool GetModelBoundingBox(ORV::GVector3& min, ORV::GVector3& max) const {
    (void)min;
    (void)max;
    return false;
  }
  // The play component (fall decision, damage, riding events), or null.
  virtual CKD_PlayComponent* GetPlayComponent() { return nullptr; }
  // The sound component's collision-sound manager, or null.
  virtual IKD_CollisionSound* GetCollisionSound() { return nullptr; }
  // The AI pilot notes a touch of another vehicle.
  virtual void OnTouchedVehicle(int other) { (void)other; }
  // The AI pilot's track follower (laps and distance), or null.
  virtual IKD_TrackFollower* GetTrackFollower() { return nullptr; }
  // The vehicle's racing byte: it takes part in the race's counting.
  virtual bool IsRacing() const { return true; }
  // The AI pilot's track guide, or null.
  virtual IKD_TrackGuide* GetTrackGuide() { return nullptr; }
  // The late start of a challenge for a human bike: seconds, or false.
  virtual bool GetLateStart(float& seconds) const = 0;
};
