// SKD_CockpitInputs: what the 3D cockpit reads of its bike and of the race
// each frame, filled by the bike's graphics from its physics, pilot and the
// race view; and SKD_CockpitShake, the onboard camera's shake settings.
#pragma once

#include <cstdint>

#include "gamelib/racerender/cockpit/SKD_InstrumentReadings.h"
#include "orv/GMatrix.h"

struct SKD_CockpitInputs {
  // Bit of the physics state flags that hides the cockpit.
  static constexpr uint32_t kHiddenState = 0x40;

  SKD_InstrumentReadings m_oReadings;  // speed, engine speed, gear index, rev counter
  float m_fThrottle = 0.0f;            // 0..1
  float m_fBrake = 0.0f;               // 0..1
  bool m_bBrakeOverride = false;       // the pilot holds the brake input at 0
  bool m_bCockpitView = false;         // the race shows the cockpit view
  bool m_bFocusPresent = false;        // the race's focused vehicle is present
  uint32_t m_uStateFlags = 0;
  bool m_bMilesPerHour = false;
  ORV::GMatrix m_mBody{ORV::IdentityFlag};  // the bike body's world matrix
  float m_fTiltFactor = 0.0f;               // the race's cockpit tilt
  // Shake.
  float m_fTrigger = 0.0f;  // above 900 a bump starts a shake
  ORV::GVector3 m_vShakeAxis{0, 1, 0};
};

struct SKD_CockpitShake {
  bool m_bEnabled = false;  // the active camera is onboard with shake on
  float m_fAmplitude = 0.0f;
  float m_fFrequency = 0.0f;
  float m_fDecay = 0.0f;
  float m_fMinSpeed = 0.0f;
  float m_fMaxSpeed = 0.0f;
};
