// IKD_RiderHost: what a rider reads of and asks from the bike that carries
// him — the bike graphics component that owns him, the vehicle's physics,
// play component and pilot, the race state and the race world. The rider
// reads one snapshot of the bike's values per update (SKD_RiderInputs) and
// asks the host for the bike's nodes, the render jobs and the
// synchronisation-point callback. The bike graphics component implements
// it; tests fake it.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
class CObject3d;
class ThreadSync;
}  // namespace ORV
class CKD_RiderComponent;
class CKD_SampledSpline;
struct CKD_SplineInfo;

// The bike's values as the rider reads them (angles in radians, speeds in
// m/s, controls 0 .. 1).
struct SKD_RiderInputs {
  // Physics flag word: 0x1 human drive, 0x40 in the pit box, 0x100 crossed
  // the finish line, 0x2000 remote; bit 6 (0x40) also suspends the rider's
  // animation, bit 3 (0x8) ghost copy.
  uint32_t m_uPhysicsFlags = 0;
  // Button state: bit 5 throttle held, bit 6 burnout button held.
  uint32_t m_uStateFlags = 0;
  int32_t m_iCrashKind = 0;  // 4 and 5 throw the rider off
  float m_fSlide = 0.0f;
  float m_fImpact = 0.0f;
  float m_fBurnoutSpin = 0.0f;
  float m_fLegOutGuard = 0.0f;
  bool m_bTouched = false;
  float m_fLean = 0.0f;
  float m_fMaxLean = 1.0f;
  float m_fLeanRate = 0.0f;  // degrees per second
  float m_fBodyPosition = 0.0f;
  float m_fSpeed = 0.0f;
  float m_fThrottle = 0.0f;
  float m_fFrontBrake = 0.0f;
  float m_fRearBrake = 0.0f;
  float m_fPitch = 0.0f;
  int32_t m_iGear = 1;  // the rider uses gear - 1: -1 reverse
  float m_fClock = 0.0f;
  ORV::GVector3 m_vVelocity{0, 0, 0};
  ORV::GVector3 m_avWheelContact[2] = {{0, 0, 0}, {0, 0, 0}};
  ORV::GVector3 m_vGroundNormal{0, 1, 0};
  ORV::GMatrix m_mVehicle{ORV::IdentityFlag};  // the bike's drawn matrix
  // The handlebar's matrix relative to the bike (steering), which carries
  // the grips.
  ORV::GMatrix m_mHandlebar{ORV::IdentityFlag};
  bool m_bBikeVisible = true;
  // Race side.
  int32_t m_iRaceState = 0;
  bool m_bRacePaused = false;
  bool m_bFinished = false;
  int32_t m_iPlace = 1;        // 1 first
  int32_t m_iVehicles = 1;
  float m_fBehindLeader = 0.0f;  // s behind the winner at the finish
  bool m_bNoFinishAnimation = false;  // time attack, practice, excluded
  bool m_bChallenge = false;
  int32_t m_iPilotState = 0;  // 15: letting a vehicle by
  // The vehicle behind has the smaller guidance-spline position (the
  // look-back side).
  bool m_bBehindIsCloser = false;
  bool m_bRidingHelp = false;
  // The human rider looks round on his own (the race's free look).
  bool m_bFreeLook = false;
  // Play component: bit 1 a touch to shake off, bit 2 touched by a vehicle
  // whose speed differs by m_fTouchSpeedDiff; the toucher is behind.
  uint32_t m_uPlayFlags = 0;
  float m_fTouchSpeedDiff = 0.0f;
  bool m_bTouchBehind = false;
  // The pilot's guidance spline and its current sample (null on the pit
  // spline or without one): the leg-out before a curve looks ahead on it.
  const CKD_SampledSpline* m_pSpline = nullptr;
  const CKD_SplineInfo* m_pSplineSample = nullptr;
};

enum eKD_RiderJob { KD_RIDER_JOB_MODEL = 0, KD_RIDER_JOB_HELMET = 1, KD_RIDER_JOB_PALETTE = 2 };

class IKD_RiderHost {
 public:
  virtual ~IKD_RiderHost() = default;

  virtual void ReadInputs(SKD_RiderInputs& out) = 0;
  // A node of the bike: model 0 main, 1 handlebar, 2 chassis; null when
  // absent.
  virtual ORV::CObject3d* FindBikeNode(int model, uint64_t nameHash) = 0;
  virtual const char* GetBikeModelName() = 0;
  // Runs rider.FinishPose at the next synchronisation point of the race
  // world.
  virtual void QueueFinishPose(CKD_RiderComponent& rider) = 0;
  // A render job of the rider, registered with the world's thread manager,
  // or null when the host makes none of that kind.
  virtual ORV::ThreadSync* CreateRiderJob(eKD_RiderJob kind, CKD_RiderComponent& rider) = 0;
  virtual void RemoveRiderJob(ORV::ThreadSync* job) = 0;
  // The vehicle recorded as touching this one (taken and cleared), or
  // null; its rider, when it has one.
  virtual CKD_RiderComponent* TakeTouchingRider() = 0;
};
