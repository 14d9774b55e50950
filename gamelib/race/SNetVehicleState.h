// SNetVehicleState: one quantised snapshot of a bike at one numbered race
// step, as peers of an online race exchange it and keep it in their
// history rings. PackVehicleState fills it from a vehicle, UnpackVehicleState
// puts it back; the bit codecs (NetVehicleStateCodec.h) carry part of it.
//
// The physics' riding state is read in its block order: D1..D34 are the 34
// floats of Physics::VehicleState (D5 its speed), D35 the ghost steps (not
// carried), D36..D38 the lift counters, D39 the random seed (not carried);
// then the skid-step word (AuxWord), the crash-step countdown
// (FallCountdown) and the state word (bits 9-11 the motion state, 5 down).
// The three body values are the body's inverse principal inertias; the
// engine values A, B, C its shift timer, torque and power multiplier.
//
// Every conversion from a real truncates towards zero; values beyond a
// rule's range are clamped to its ends. The namespace NetQuant holds the
// rules so that tests check them one by one.
#pragma once

#include <cstdint>

#include "gamelib/race/SKD_ControlRecord.h"

class CKD_Vehicle;
class CKD_ObstacleManager;

struct SNetWheelState {
  uint8_t W6 = 0, W7 = 0, W12 = 0, W9 = 0, W13 = 0, W14 = 0, W15 = 0, W5 = 0, W1 = 0;
  uint16_t W4 = 0;
  uint32_t W2 = 0;  // 24 bits
  uint32_t W3 = 0;  // 24 bits
};

struct SNetVehicleState {
  static constexpr uint32_t kNoFrame = 0xFFFFF;

  uint16_t AuxWord = 0;
  int16_t FallCountdown = 0;
  int8_t D23 = 0, D24 = 0, D25 = 0, D26 = 0, D28 = 0, D29 = 0, D27 = 0;
  uint8_t D31 = 0;
  uint8_t D30 = 0;
  int8_t D37 = 0, D38 = 0;
  uint8_t D33 = 0, D34 = 0;
  uint8_t D18 = 0, D19 = 0, D20 = 0;
  uint8_t D6 = 0;
  uint8_t D11 = 0;
  uint8_t D8 = 0;
  uint8_t D22 = 0;
  uint8_t D21 = 0;
  uint8_t D17 = 0;
  int8_t D36 = 0;
  int8_t D2 = 0, D3 = 0, D4 = 0, D10 = 0, D7 = 0, D9 = 0;
  uint32_t D12 = 0;  // 24 bits
  uint8_t StateBits7 = 0;
  uint16_t D1 = 0;   // 10 bits
  uint16_t D16 = 0;  // 10 bits
  uint16_t D13 = 0;  // 10 bits
  uint8_t StateBits3 = 0;
  int16_t D14 = 0;
  uint8_t StateBits0 = 0;
  uint8_t D15 = 0;        // 6 bits
  uint8_t FallState = 0;  // 3 bits; 5 down
  uint8_t StateBits5 = 0;
  int8_t StateBits12 = 0;  // -2..1
  uint8_t StateBit14 = 0, StateBit15 = 0, StateBit16 = 0, StateBit17 = 0, StateBit18 = 0, StateBit19 = 0;
  uint32_t PosX = 0, PosY = 0, PosZ = 0;             // 20 bits
  uint16_t EulerX = 0, EulerY = 0, EulerZ = 0;       // 10 bits
  uint32_t MomentumX = 0, MomentumY = 0, MomentumZ = 0;  // 12 bits
  uint32_t SpinX = 0, SpinY = 0, SpinZ = 0;          // 16 bits
  uint32_t BodyA = 0, BodyB = 0, BodyC = 0;          // 16 bits
  uint16_t EngineSpeed = 0;                          // 12 bits
  uint8_t EngineA = 0, EngineB = 0, EngineC = 0;
  uint8_t Gear = 0;  // 4 bits
  uint8_t EngineFlags = 0;
  SNetWheelState Wheel[2];
  uint8_t PlayFlag = 0;
  uint8_t SpareFlag = 0;
  SKD_ControlRecord Controls;
  uint32_t FrameNumber = kNoFrame;  // 20 bits

  bool HasFrame() const { return FrameNumber != kNoFrame; }
};

namespace NetQuant {
// Q(x; n, r): 0..n over 0..r.
uint32_t Q(float x, uint32_t n, float r);
float InvQ(uint32_t q, uint32_t n, float r);
// A(x; lo, hi; n): 0..n over lo..hi.
uint32_t A(float x, float lo, float hi, uint32_t n);
float InvA(uint32_t q, float lo, float hi, uint32_t n);
// S(x): trunc(x) clamped to a signed byte.
int8_t S(float x);
// x127: S(x * 127); inverse q / 127.
int8_t S127(float x);
// The engine value A rule (exact zero survives).
uint8_t EngineA(float x);
float InvEngineA(uint8_t q);
// trunc clamped to lo..hi (NaN gives 0).
int32_t ClampTrunc(float x, int32_t lo, int32_t hi);
}  // namespace NetQuant

// Fills every field from the vehicle's current state; the frame number
// becomes frame (the race's step count). A vehicle without physics leaves
// the record as it was apart from the frame.
void PackVehicleState(CKD_Vehicle& vehicle, SNetVehicleState& record, uint32_t frame);
// Puts the record's values back into the vehicle; per-step values use dt
// over the bike's control substeps. The wheels then find the ground under
// the corrected body (obstacles may be null).
void UnpackVehicleState(CKD_Vehicle& vehicle, float dt, const SNetVehicleState& record,
                        CKD_ObstacleManager* obstacles);
