// SKD_VehicleSoundState: the values of one vehicle that its sounds follow,
// copied from the bike physics once per frame by whoever owns the vehicle
// (the race, or the audio renderer from its script). Race audio reads
// nothing else of the physics, so it can be driven and tested without it.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

struct SKD_SoundWheelState {
  int32_t m_iTerrain = 0;           // contact terrain index (0..21)
  float m_afSlip[2] = {0.0f, 0.0f};  // the wheel's two slip measures
  float m_fSuspension = 0.0f;       // signed suspension travel
  float m_fBrake = 0.0f;            // brake value (physics units)
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
};

struct SKD_SoundContact {
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};  // relative velocity
  float m_fStrength = 0.0f;
  int32_t m_iKind = 0;  // surface kind the collision script matches
  int32_t m_iWord = 0;  // contact data of the physics
  ORV::GVector3 m_vNormal{0.0f, 1.0f, 0.0f};
};

struct SKD_VehicleSoundState {
  static constexpr int kMaxContacts = 16;
  static constexpr float kRadToRpm = 9.54929631978034088f;

  // Race flags: bit 0 player-controlled, bit 6 hidden, bit 8 environment
  // default level, bit 13 excluded from player status.
  uint32_t m_uRaceFlags = 0;
  uint32_t m_uStateBits = 0;
  bool m_bWet = false;
  bool m_bRearWheelFree = false;
  SKD_SoundWheelState m_aWheels[2];  // front, rear
  float m_fSlipScale = 1.0f;
  float m_afBrakeScale[2] = {0.0f, 0.0f};  // product x 0.25 = brake reference
  // Engine, in rad/s and N m.
  float m_fEngineSpeed = 0.0f;
  float m_fLowestSpeed = 0.0f;
  float m_fHighestSpeed = 0.0f;
  int32_t m_iGear = 0;  // 0 neutral
  float m_fEngineTorque = 0.0f;
  float m_fMaxTorque = 0.0f;
  float m_fFullThrottleTorque = 0.0f;  // the torque curve at the current speed
  float m_fEngineBrake = 0.0f;
  float m_afFriction[2] = {0.0f, 0.0f};
  // Body.
  float m_fSpeed = 0.0f;  // m/s
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vUp{0.0f, 1.0f, 0.0f};
  ORV::GVector3 m_vForward{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vCentre{0.0f, 0.0f, 0.0f};
  int32_t m_iContacts = 0;
  SKD_SoundContact m_aContacts[kMaxContacts];
  // Race record.
  int32_t m_iRacePosition = 0;
  float m_fRaceProgress = 0.0f;
  bool m_bRiderOff = false;

  bool IsPlayer() const { return (m_uRaceFlags & 1u) && !(m_uRaceFlags & (1u << 13)); }
  bool IsHidden() const { return (m_uRaceFlags & (1u << 6)) != 0; }
  // The rider is off the bike (fallen or getting up).
  bool RiderOffByState() const {
    return (m_uStateBits & 0xE00u) == 0x600u || (m_uStateBits & 0x60u) > 0x20u;
  }
};
