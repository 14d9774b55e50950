// The bike's engine, gearbox and clutch.
//
// Torque comes from a 40-point table over engine speed (one point every 500
// rpm), the engine speed is integrated with the engine's own inertia, and
// the clutch couples it to the driven wheel with an exact momentum exchange.
// Gears are changed manually or by the automatic box, each change running a
// timed clutch curve (shifting) followed by a settling phase.
#pragma once

#include <cstdint>

#include "libs/physics/ParameterSet.h"

namespace Physics {

class Engine {
 public:
  enum : uint8_t {
    kFlagKeep = 0x01,         // kept when the engine is switched off
    kFlagRequestServed = 0x02,  // manual shift request served, until released
    kFlagUpSettle = 0x04,     // after an up-shift
    kFlagOverRev = 0x08,      // after a down-shift: may exceed the limiter
    kFlagDownSettle = 0x10,   // after a down-shift
    kFlagLimiter = 0x20,      // speed was clamped at the limiter
    kFlagOff = 0x40,          // engine switched off
  };
  // Gear indices.
  enum : int8_t { kReverse = 0, kNeutral = 1, kFirst = 2 };
  // One torque-table step: 500 rpm in radians per second.
  static constexpr float kTableStep = 52.35987901687622f;
  static constexpr float kRpmToRadS = 0.10471975803375244f;

  Engine();

  // Copies an engine block and derives the working values.
  void Setup(const EngineParams& params);
  void SetEngineOff(bool off);
  bool IsOff() const { return (m_uEngineFlags & kFlagOff) != 0; }

  float GetTorqueAt(float speed) const;
  void UpdateTorque();
  void IntegrateSpeed(float dt);
  // Returns the wheel's new angular momentum.
  float CoupleToWheel(float wheelMomentum, float control, bool hold, float wheelInertia);
  void UpdateClutch(float dt, float wheelSpeed, bool keepFlags, bool forceOpen, float vehicleSpeed);
  bool UpdateGearbox(int request, float slip, float downShiftScale);
  void ShiftUp();
  void ShiftDown();
  bool CheckBackfire(float dt);

  int TopGear() const { return m_oParams.iNumGears + 1; }
  float GearRatio(int gear) const { return m_oParams.afGearRatios[gear] * m_oParams.fFinalRatio; }

  float m_fSpeed;
  float m_fShiftTimer;
  float m_fTorque;
  float m_fPowerMultiplier;
  int8_t m_cGear;
  uint8_t m_uEngineFlags;
  float m_fThrottle;
  float m_fClutch;
  float m_fRatio;
  float m_fPeakTorqueSpeed;
  float m_fPostShiftTime;
  float m_fPrevTorque;
  float m_fBackfireTimer;
  float m_afUpShiftSpeed[8];
  float m_afDownShiftSpeed[8];
  bool m_bAutomatic;
  EngineParams m_oParams;

 private:
  float Inertia() const;
};

}  // namespace Physics
