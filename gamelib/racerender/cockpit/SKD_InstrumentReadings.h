// SKD_InstrumentReadings: what the cockpit's instruments read of their bike
// each frame. The cockpit fills it from the bike's physics before it
// updates the instruments, so the instruments never reach into the physics
// themselves.
#pragma once

#include <cstdint>

struct SKD_InstrumentReadings {
  // The engine speed of an angular velocity in radians per second.
  static constexpr float kRadPerSecondToRpm = 9.54929631978034f;

  float m_fRoadSpeed = 0.0f;  // metres per second
  float m_fEngineRpm = 0.0f;
  int32_t m_iGear = 0;
  // The bike's rev-counter record, when it has one.
  bool m_bHasRevCounter = false;
  int32_t m_iMaxRpm = 0;
  int32_t m_iMinRpm = 0;
  int32_t m_iAngleAtMax = 0;  // degrees
  int32_t m_iAngleAtMin = 0;
};
