// IKD_HudVehicle: what the HUD reads of one bike, once a frame. The race's
// vehicles (physics, play, pilot and rider components) answer it; the HUD
// gadgets never reach into the components themselves, so a page can run
// over a recorded lap or a test race as well as over a live one.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

// The values, in the units the gadgets use: metres, seconds, metres per
// second, 0..1 for pedals, fades and damage before scaling.
struct SKD_HudVehicleState {
  // Physics component.
  ORV::GVector3 position{0.0f, 0.0f, 0.0f};
  ORV::GVector3 velocity{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  uint8_t gear = 0;  // 0 and 1 are neutral on the display
  float engineRpm = 0.0f;
  float throttle = 0.0f;
  float frontBrake = 0.0f;
  float rearBrake = 0.0f;
  uint32_t physicsFlags = 0;  // bit 0 human control, 2 AI control, 3 and 6 off the map
  uint32_t stateBits = 0;     // 0xA00 under 0xE00: the bike is down
  float crashFade = 0.0f;     // the physics component's reset fade, 0..1
  float resetCountdown = 0.0f;
  uint8_t noticeByte = 0;
  int32_t linkedValue = 1;
  // Per wheel (front, rear): the tyre colour input with its two key
  // parameters, the wear pair and the wear threshold.
  struct Tyre {
    float colourInput = 0.0f;
    float key0 = 0.0f;
    float key3 = 2.0f;
    float wearU = 1.0f;
    float wearV = 0.0f;
    float wearThreshold = 0.0f;
  } tyres[2];
  // Play component.
  int32_t lastSectorIndex = 2;
  int32_t lapCounter = 0;
  bool timedLap = true;  // the time-attack timed-lap flag
  float speedCheckLimit = 0.0f;
  float distanceToCheck = 0.0f;
  uint8_t statusFlag = 0;
  float brakingValue = 0.0f;
  float damageCompared = 0.0f;
  float engineDamage = 0.0f;
  float brakeDamage = 0.0f;
  float suspensionDamage = 0.0f;
  float damageMaximum = 1.0f;
  uint8_t flagYellow = 0, flagBlue = 0, flagWhite = 0, flagChequered = 0, flagBlack = 0, flagYellowTab = 0;
  uint8_t penaltyPending = 0, newPenalty = 0;
  bool greenFlag = false;
  int32_t riderAhead = -1;
  int32_t riderBehind = -1;
  // Pilot and rider.
  float lapDistance = 0.0f;  // along the guidance spline: its length less what remains
  float targetSpeed = 0.0f;  // the pilot's target at its current sample
  uint8_t pitFlag = 0;
  int32_t wrongWayLevel = 0;
  float fallValue = 0.0f;
  bool fallContact = false;
};

class IKD_HudVehicle {
 public:
  virtual ~IKD_HudVehicle() {}
  virtual const SKD_HudVehicleState& GetHudState() const = 0;
};
