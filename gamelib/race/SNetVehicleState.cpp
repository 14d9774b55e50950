/*
 * Converts a bike's simulation state to a compact record of small integers and back.
 * PackVehicleState reads the physics component and scales each value into a fixed range;
 * UnpackVehicleState applies the inverse and then refreshes what depends on the body. The ranges
 * and code counts are written out separately on both sides, so a change to one must be made to its
 * twin as well. Values outside their range saturate instead of wrapping, and the rounding is by
 * truncation.
 */
#include "gamelib/race/SNetVehicleState.h"

#include <cmath>
#include <cstddef>

#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

namespace NetQuant {

namespace {
// trunc of a non-negative product, clamped to 0..n (NaN gives 0).
uint32_t TruncTo(float v, uint32_t n) {
  if (!(v > 0.0f)) return 0;
  // Tested as a float before the cast, because converting a float too large for uint32_t is
  // undefined.
  if (v >= static_cast<float>(n)) return n;
  const uint32_t q = static_cast<uint32_t>(v);
  return q > n ? n : q;
}
}  // namespace

// Maps 0..r onto the codes 0..n, cutting the fraction: Q(0.5, 255, 1) is 127, which InvQ reads
// back as about 0.498. The error stays below one code step, r / n, and negative or NaN input gives
// 0.
uint32_t Q(float x, uint32_t n, float r) {
  if (!(x > 0.0f) || !(r > 0.0f)) return 0;
  if (x >= r) return n;
  return TruncTo(x * static_cast<float>(n) / r, n);
}

float InvQ(uint32_t q, uint32_t n, float r) { return n ? static_cast<float>(q) * r / static_cast<float>(n) : 0.0f; }

// Like Q, but over lo..hi. With a symmetric range an even n gives zero a code of its own: A(0, -1,
// 1, 254) is 127, and InvA returns exactly 0 for it. An odd n would bring zero back slightly
// negative.
uint32_t A(float x, float lo, float hi, uint32_t n) {
  if (!(x > lo)) return 0;
  if (x >= hi) return n;
  return TruncTo((x - lo) * static_cast<float>(n) / (hi - lo), n);
}

float InvA(uint32_t q, float lo, float hi, uint32_t n) {
  return n ? static_cast<float>(q) * (hi - lo) / static_cast<float>(n) + lo : lo;
}

// Cuts towards zero, so -2.7 gives -2. NaN gives 0 whatever the bounds are, and the bounds are
// tested first because an out-of-range float to integer conversion is undefined.
int32_t ClampTrunc(float x, int32_t lo, int32_t hi) {
  if (!(x == x)) return 0;
  if (x <= static_cast<float>(lo)) return lo;
  if (x >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(x);
}

int8_t S(float x) { return static_cast<int8_t>(ClampTrunc(x, -128, 127)); }
// Maps -1..1 to -127..127, so zero is exact and both signs are treated alike; 0.5 is stored as 63.
int8_t S127(float x) { return S(x * 127.0f); }

// Code 0 is reserved to mean exactly zero, which InvEngineA tests for. Values within 0.00001 of
// zero, NaN and anything up to -1 take it too. Elsewhere -1..1 is spread over 254 steps: 0.5 gives
// 190 and reads back as about 0.496.
uint8_t EngineA(float x) {
  if (!(std::fabs(x) >= 0.00001f) || x <= -1.0f) return 0;
  if (x >= 1.0f) return 254;
  return static_cast<uint8_t>(TruncTo((x + 1.0f) * 254.0f / 2.0f, 254));
}

float InvEngineA(uint8_t q) { return q == 0 ? 0.0f : static_cast<float>(q) * 2.0f / 254.0f - 1.0f; }

}  // namespace NetQuant

namespace {

using namespace NetQuant;
constexpr float kNetPi = 3.14159265358979323846f;

uint8_t Bits(uint32_t word, int shift, uint32_t mask) { return static_cast<uint8_t>((word >> shift) & mask); }

// The riding state's floats D1..D34 and the counters D35..D39 by number.
// The block is 34 floats then 5 words (checked below), so the n-th value
// lies at 4 (n - 1) bytes.
static_assert(offsetof(Physics::VehicleState, m_fContactGap) == 33 * 4);
static_assert(offsetof(Physics::VehicleState, m_iRandomSeed) == 38 * 4);
// Returns a reference, so packing reads and unpacking writes through the same numbering. n counts
// from 1 and is not checked: D5 lies at byte 16, and 34 is the last float.
float& D(Physics::VehicleState& s, int n) {
  return *reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&s) + 4 * (n - 1));
}
// For the integer words, n from 35 to 39; D35 lies at byte 136.
int32_t& DInt(Physics::VehicleState& s, int n) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&s) + 4 * (n - 1));
}
static_assert(sizeof(Physics::WheelState) == 16 * 4);
float* WheelValues(Physics::WheelState& w) { return reinterpret_cast<float*>(&w); }

void PackWheel(Physics::WheelState& w, SNetWheelState& out) {
  // W1..W16 are the wheel state's floats in block order.
  const float* v = WheelValues(w);
  // The W numbers count from 1 and the array from 0, so W6 is v[5]. W8, W10, W11 and W16 are not
  // sent.
  out.W6 = static_cast<uint8_t>(Q(v[5], 255, 1.0f));
  out.W7 = static_cast<uint8_t>(Q(v[6], 255, 1.0f));
  out.W12 = static_cast<uint8_t>(A(v[11], -1.0f, 1.0f, 254));
  out.W9 = static_cast<uint8_t>(A(v[8], -1.0f, 1.0f, 254));
  out.W13 = static_cast<uint8_t>(Q(v[12], 255, 2.0f));
  out.W14 = static_cast<uint8_t>(Q(v[13], 255, 1.0f));
  out.W15 = static_cast<uint8_t>(Q(v[14], 255, 1.0f));
  out.W5 = static_cast<uint8_t>(Q(v[4], 255, 1.0f));
  // One byte for a full turn, in steps of about 1.4 degrees. An angle outside 0..2 pi saturates
  // and is not wrapped here.
  out.W1 = static_cast<uint8_t>(Q(v[0], 255, 2.0f * kNetPi));
  out.W4 = static_cast<uint16_t>(A(v[3], -300.0f, 300.0f, 65534));
  // 16777214 is the largest even count that fits 24 bits, and a float holds it exactly.
  out.W2 = A(v[1], -0.5f, 0.5f, 16777214);
  out.W3 = A(v[2], -7.0f, 7.0f, 16777214);
}

// Writes only the values that PackWheel sends; the other four keep what the receiving wheel
// already had.
void UnpackWheel(const SNetWheelState& in, Physics::WheelState& w) {
  float* v = WheelValues(w);
  v[5] = InvQ(in.W6, 255, 1.0f);
  v[6] = InvQ(in.W7, 255, 1.0f);
  v[11] = InvA(in.W12, -1.0f, 1.0f, 254);
  v[8] = InvA(in.W9, -1.0f, 1.0f, 254);
  v[12] = InvQ(in.W13, 255, 2.0f);
  v[13] = InvQ(in.W14, 255, 1.0f);
  v[14] = InvQ(in.W15, 255, 1.0f);
  v[4] = InvQ(in.W5, 255, 1.0f);
  v[0] = InvQ(in.W1, 255, 2.0f * kNetPi);
  v[3] = InvA(in.W4, -300.0f, 300.0f, 65534);
  v[1] = InvA(in.W2, -0.5f, 0.5f, 16777214);
  v[2] = InvA(in.W3, -7.0f, 7.0f, 16777214);
}


}  // namespace

// Fills the record without changing the vehicle's state. A vehicle without a physics component
// gets only its frame number written, and the other fields stay as the caller passed them. D5,
// D32, D35 and D39 are left out of the record.
void PackVehicleState(CKD_Vehicle& vehicle, SNetVehicleState& r, uint32_t frame) {
  // Twenty bits remain, so the number wraps: frame 1048576 is sent as 0.
  r.FrameNumber = frame & 0xFFFFFu;
  CKD_PhysicsComponent* p = vehicle.Physics();
  if (!p) return;
  const float step = GetRaceTiming().m_fStep;
  Physics::VehicleState& s = p->m_State;
  // Turns a change per step into a rate per second: at 60 Hz a value of 0.5 becomes 30, which
  // suits a byte. A signed byte saturates from about 2.1 per step.
  auto perStep = [step](float x) { return x / step; };

  r.AuxWord = static_cast<uint16_t>(s.m_nSkidSteps);
  r.FallCountdown = s.m_nCrashSteps;
  r.D23 = S(perStep(D(s, 23)));
  r.D24 = S(perStep(D(s, 24)));
  r.D25 = S(perStep(D(s, 25)));
  r.D26 = S(perStep(D(s, 26)));
  r.D28 = S(perStep(D(s, 28)));
  r.D29 = S(perStep(D(s, 29)));
  r.D27 = S(perStep(D(s, 27)));
  r.D31 = static_cast<uint8_t>(Q(D(s, 31), 255, 25.0f));
  r.D30 = static_cast<uint8_t>(Q(D(s, 30), 255, 0.8f));
  // Clamped before narrowing, since a plain cast would turn 200 into -56.
  r.D37 = static_cast<int8_t>(DInt(s, 37) < -128 ? -128 : DInt(s, 37) > 127 ? 127 : DInt(s, 37));
  r.D38 = static_cast<int8_t>(DInt(s, 38) < -128 ? -128 : DInt(s, 38) > 127 ? 127 : DInt(s, 38));
  // Sent unsigned, so a negative value goes out as 0.
  r.D33 = static_cast<uint8_t>(ClampTrunc(perStep(D(s, 33)), 0, 255));
  r.D34 = static_cast<uint8_t>(ClampTrunc(perStep(D(s, 34)), 0, 255));
  r.D18 = static_cast<uint8_t>(A(D(s, 18), -0.7f, 2.0f, 255));
  r.D19 = static_cast<uint8_t>(A(D(s, 19), -0.7f, 2.0f, 255));
  r.D20 = static_cast<uint8_t>(A(D(s, 20), -0.7f, 2.0f, 255));
  r.D6 = static_cast<uint8_t>(Q(D(s, 6), 255, 1.0f));
  r.D11 = static_cast<uint8_t>(Q(D(s, 11), 255, 1.0f));
  // The scale is a parameter of this bike, so both ends need the same fFrontUpDelay to agree on
  // the value.
  r.D8 = static_cast<uint8_t>(Q(D(s, 8), 255, p->m_Params.fFrontUpDelay));
  r.D22 = static_cast<uint8_t>(Q(D(s, 22), 255, 25.0f));
  r.D21 = static_cast<uint8_t>(A(D(s, 21), -25.0f, 25.0f, 254));
  // Only the part above 1 is sent, covering 1 to 1.5: 1.25 becomes code 127 and reads back as
  // about 1.249. Lower values return as 1.
  r.D17 = static_cast<uint8_t>(Q(D(s, 17) - 1.0f, 255, 0.5f));
  r.D36 = static_cast<int8_t>(DInt(s, 36) < -128 ? -128 : DInt(s, 36) > 127 ? 127 : DInt(s, 36));
  r.D2 = S127(D(s, 2));
  r.D3 = S127(D(s, 3));
  r.D4 = S127(D(s, 4));
  r.D10 = S127(D(s, 10));
  r.D7 = S127(D(s, 7));
  r.D9 = S127(D(s, 9));
  r.D12 = Q(D(s, 12), 16777215, 300000.0f);
  // The low 20 bits of the state word travel as separate small fields, which UnpackVehicleState
  // puts back at the same shifts.
  const uint32_t w = s.m_uState;
  r.StateBits7 = Bits(w, 7, 3);
  // Shifted up by pi because Q takes no negative input; unpacking subtracts it again.
  r.D1 = static_cast<uint16_t>(Q(D(s, 1) + kNetPi, 1023, 2.0f * kNetPi));
  r.D16 = static_cast<uint16_t>(A(D(s, 16), -64.0f, 64.0f, 1023));
  r.D13 = static_cast<uint16_t>(Q(D(s, 13), 1023, 12.0f));
  r.StateBits3 = Bits(w, 3, 3);
  r.D14 = static_cast<int16_t>(ClampTrunc(perStep(D(s, 14)), -32768, 32767));
  r.StateBits0 = Bits(w, 0, 7);
  r.D15 = static_cast<uint8_t>(Q(D(s, 15), 63, 1.0f));
  r.FallState = Bits(w, 9, 7);
  r.StateBits5 = Bits(w, 5, 3);
  // Moving the two bits to the top of a signed byte and back extends their sign: 3 becomes -1 and
  // 2 becomes -2.
  r.StateBits12 = static_cast<int8_t>(static_cast<int8_t>(Bits(w, 12, 3) << 6) >> 6);
  r.StateBit14 = Bits(w, 14, 1);
  r.StateBit15 = Bits(w, 15, 1);
  r.StateBit16 = Bits(w, 16, 1);
  r.StateBit17 = Bits(w, 17, 1);
  r.StateBit18 = Bits(w, 18, 1);
  r.StateBit19 = Bits(w, 19, 1);

  const Physics::RigidBody& b = p->m_Body;
  // Twenty bits per axis: x and z resolve about 0.0095 units, while the narrower y range resolves
  // about 0.0006. A bike beyond the range is sent at its edge.
  r.PosX = A(b.m_vPosition.x, -5000.0f, 5000.0f, 1048574);
  r.PosY = A(b.m_vPosition.y, -320.0f, 320.0f, 1048574);
  r.PosZ = A(b.m_vPosition.z, -5000.0f, 5000.0f, 1048574);
  ORV::GVector3 e;
  b.m_qOrientation.ToEulerRad(e);
  r.EulerX = static_cast<uint16_t>(A(e.x, -kNetPi, kNetPi, 1022));
  r.EulerY = static_cast<uint16_t>(A(e.y, -kNetPi, kNetPi, 1022));
  r.EulerZ = static_cast<uint16_t>(A(e.z, -kNetPi, kNetPi, 1022));
  // Dividing by the mass makes one range serve light and heavy bikes; the receiver multiplies by
  // its own mass. A body without mass sends zero momentum and spin.
  const float invMass = b.m_fMass > 0.0f ? 1.0f / b.m_fMass : 0.0f;
  r.MomentumX = A(b.m_vMomentum.x * invMass, -120.0f, 120.0f, 4094);
  r.MomentumY = A(b.m_vMomentum.y * invMass, -120.0f, 120.0f, 4094);
  r.MomentumZ = A(b.m_vMomentum.z * invMass, -120.0f, 120.0f, 4094);
  r.SpinX = A(b.m_vAngularMomentum.x * invMass, -6.0f, 6.0f, 65534);
  r.SpinY = A(b.m_vAngularMomentum.y * invMass, -6.0f, 6.0f, 65534);
  r.SpinZ = A(b.m_vAngularMomentum.z * invMass, -6.0f, 6.0f, 65534);
  r.BodyA = Q(b.m_vInvInertia.x, 65535, 12.0f);
  r.BodyB = Q(b.m_vInvInertia.y, 65535, 12.0f);
  r.BodyC = Q(b.m_vInvInertia.z, 65535, 12.0f);

  const Physics::Engine& en = p->m_Engine;
  r.EngineSpeed = static_cast<uint16_t>(Q(en.m_fSpeed, 4095, 2000.0f));
  r.EngineA = NetQuant::EngineA(en.m_fShiftTimer);
  // Torque 0 falls exactly on code 51, as 50 * 255 / 250.
  r.EngineB = static_cast<uint8_t>(A(en.m_fTorque, -50.0f, 200.0f, 255));
  r.EngineC = static_cast<uint8_t>(Q(en.m_fPowerMultiplier, 255, 1.0f));
  r.Gear = static_cast<uint8_t>(en.m_cGear) & 0x0F;
  r.EngineFlags = en.m_uEngineFlags;
  for (int i = 0; i < 2; ++i) PackWheel(p->m_aWheels[i].m_State, r.Wheel[i]);

  CKD_PlayComponent* play = vehicle.GetPlayComponent();
  // Only bit 7 of the status flags travels; it is 0 when there is no play component.
  r.PlayFlag = play ? static_cast<uint8_t>((play->m_cStatusFlags >> 7) & 1u) : 0;
  r.Controls.m_aBytes[0] = p->m_cThrottle;
  r.Controls.m_aBytes[1] = p->m_cFrontBrake;
  r.Controls.m_aBytes[2] = p->m_cRearBrake;
  r.Controls.m_aBytes[3] = static_cast<uint8_t>(p->m_cSteer);
  r.Controls.m_aBytes[4] = static_cast<uint8_t>(p->m_cRiderPosture);
  // Byte 5 has no source here and is not read on unpacking.
  r.Controls.m_aBytes[5] = 0;
}

// Overwrites the vehicle in a fixed order: riding state, body, engine and wheel values, then the
// wheel update that needs the new body, and the controls last. Without a physics component nothing
// changes. The frame number is not looked at here, so judging whether a record is too old is up to
// the caller.
void UnpackVehicleState(CKD_Vehicle& vehicle, float dt, const SNetVehicleState& r, CKD_ObstacleManager* obstacles) {
  CKD_PhysicsComponent* p = vehicle.Physics();
  if (!p) return;
  // A count of 0 or less is taken as 1, which keeps the division below defined.
  const int substeps = p->m_iSubsteps > 0 ? p->m_iSubsteps : 1;
  const float h = dt / static_cast<float>(substeps);
  Physics::VehicleState& s = p->m_State;

  // The cast through int16_t restores the sign: 0xFFFF becomes -1.
  s.m_nSkidSteps = static_cast<int16_t>(r.AuxWord);
  s.m_nCrashSteps = r.FallCountdown;
  D(s, 23) = r.D23 * h;
  D(s, 24) = r.D24 * h;
  D(s, 25) = r.D25 * h;
  D(s, 26) = r.D26 * h;
  D(s, 28) = r.D28 * h;
  D(s, 29) = r.D29 * h;
  D(s, 27) = r.D27 * h;
  D(s, 31) = InvQ(r.D31, 255, 25.0f);
  D(s, 30) = InvQ(r.D30, 255, 0.8f);
  DInt(s, 37) = r.D37;
  DInt(s, 38) = r.D38;
  D(s, 33) = r.D33 * h;
  D(s, 34) = r.D34 * h;
  D(s, 18) = InvA(r.D18, -0.7f, 2.0f, 255);
  D(s, 19) = InvA(r.D19, -0.7f, 2.0f, 255);
  D(s, 20) = InvA(r.D20, -0.7f, 2.0f, 255);
  D(s, 6) = InvQ(r.D6, 255, 1.0f);
  D(s, 11) = InvQ(r.D11, 255, 1.0f);
  D(s, 8) = InvQ(r.D8, 255, p->m_Params.fFrontUpDelay);
  D(s, 22) = InvQ(r.D22, 255, 25.0f);
  D(s, 21) = InvA(r.D21, -25.0f, 25.0f, 254);
  D(s, 17) = InvQ(r.D17, 255, 0.5f) + 1.0f;
  DInt(s, 36) = r.D36;
  D(s, 2) = r.D2 / 127.0f;
  D(s, 3) = r.D3 / 127.0f;
  D(s, 4) = r.D4 / 127.0f;
  D(s, 10) = r.D10 / 127.0f;
  D(s, 7) = r.D7 / 127.0f;
  D(s, 9) = r.D9 / 127.0f;
  D(s, 12) = InvQ(r.D12, 16777215, 300000.0f);
  D(s, 1) = InvQ(r.D1, 1023, 2.0f * kNetPi) - kNetPi;
  D(s, 16) = InvA(r.D16, -64.0f, 64.0f, 1023);
  D(s, 13) = InvQ(r.D13, 1023, 12.0f);
  D(s, 14) = r.D14 * h;
  D(s, 15) = InvQ(r.D15, 63, 1.0f);
  // Bits 20 to 31 are not in the record and keep their local values.
  uint32_t w = s.m_uState & 0xFFF00000u;
  // Each field is masked before its shift, so a stray bit cannot spill into its neighbour.
  // StateBits12 goes through uint8_t first: -1 becomes 0xFF and then 3, the two bits it was packed
  // from.
  w |= uint32_t(r.StateBits0 & 7u) | uint32_t(r.StateBits3 & 3u) << 3 | uint32_t(r.StateBits5 & 3u) << 5 |
       uint32_t(r.StateBits7 & 3u) << 7 | uint32_t(r.FallState & 7u) << 9 |
       uint32_t(static_cast<uint8_t>(r.StateBits12) & 3u) << 12 | uint32_t(r.StateBit14 & 1u) << 14 |
       uint32_t(r.StateBit15 & 1u) << 15 | uint32_t(r.StateBit16 & 1u) << 16 | uint32_t(r.StateBit17 & 1u) << 17 |
       uint32_t(r.StateBit18 & 1u) << 18 | uint32_t(r.StateBit19 & 1u) << 19;
  s.m_uState = w;

  Physics::RigidBody& b = p->m_Body;
  Physics::RigidBodyState bs;
  // Starting from the body's own saved state means that LoadState gets a full record, of which
  // only the fields set below are new.
  b.SaveState(bs);
  bs.m_vPosition.Set(InvA(r.PosX, -5000.0f, 5000.0f, 1048574), InvA(r.PosY, -320.0f, 320.0f, 1048574),
                     InvA(r.PosZ, -5000.0f, 5000.0f, 1048574));
  const float ax = InvA(r.EulerX, -kNetPi, kNetPi, 1022), ay = InvA(r.EulerY, -kNetPi, kNetPi, 1022),
              az = InvA(r.EulerZ, -kNetPi, kNetPi, 1022);
  // Half angles, as a quaternion needs them.
  const float sX = std::sin(ax * 0.5f), cX = std::cos(ax * 0.5f), sY = std::sin(ay * 0.5f), cY = std::cos(ay * 0.5f),
              sZ = std::sin(az * 0.5f), cZ = std::cos(az * 0.5f);
  // Builds the turn about x first, then y, then z; this order has to match the angles that
  // ToEulerRad gave. A quarter turn about x alone yields x = w = 0.707. The result has unit length
  // up to rounding, so no normalising step follows.
  bs.m_qOrientation.x = sX * cY * cZ - cX * sY * sZ;
  bs.m_qOrientation.y = cX * sY * cZ + sX * cY * sZ;
  bs.m_qOrientation.z = cX * cY * sZ - sX * sY * cZ;
  bs.m_qOrientation.w = cX * cY * cZ + sX * sY * sZ;
  const float mass = b.m_fMass;
  bs.m_vMomentum.Set(InvA(r.MomentumX, -120.0f, 120.0f, 4094) * mass, InvA(r.MomentumY, -120.0f, 120.0f, 4094) * mass,
                     InvA(r.MomentumZ, -120.0f, 120.0f, 4094) * mass);
  bs.m_vAngularMomentum.Set(InvA(r.SpinX, -6.0f, 6.0f, 65534) * mass, InvA(r.SpinY, -6.0f, 6.0f, 65534) * mass,
                            InvA(r.SpinZ, -6.0f, 6.0f, 65534) * mass);
  bs.m_vInvInertia.Set(InvQ(r.BodyA, 65535, 12.0f), InvQ(r.BodyB, 65535, 12.0f), InvQ(r.BodyC, 65535, 12.0f));
  b.LoadState(bs);
  // Whatever LoadState made of it, the body stands exactly at the decoded position from here on.
  b.m_vPosition = bs.m_vPosition;
  // D5 is not sent but derived from the body's velocity, so this must come after LoadState.
  D(s, 5) = b.m_vVelocity.Length();

  Physics::Engine& en = p->m_Engine;
  en.m_fSpeed = InvQ(r.EngineSpeed, 4095, 2000.0f);
  en.m_fShiftTimer = InvEngineA(r.EngineA);
  en.m_fTorque = InvA(r.EngineB, -50.0f, 200.0f, 255);
  en.m_fPowerMultiplier = InvQ(r.EngineC, 255, 1.0f);
  en.m_cGear = static_cast<int8_t>(r.Gear & 0x0F);
  en.m_uEngineFlags = r.EngineFlags;
  for (int i = 0; i < 2; ++i) UnpackWheel(r.Wheel[i], p->m_aWheels[i].m_State);

  // The wheels find the ground under the corrected body.
  if (obstacles) obstacles->UpdateVehicleWheels(dt, p->m_iIndex);
  // Runs even without an obstacle manager, and only after the body and wheel values are in place.
  p->UpdateWheelFrames();

  // Replaces bit 7 alone: flags 0x05 with a set PlayFlag become 0x85.
  if (CKD_PlayComponent* play = vehicle.GetPlayComponent())
    play->m_cStatusFlags = static_cast<uint8_t>((play->m_cStatusFlags & 0x7Fu) | ((r.PlayFlag & 1u) << 7));
  p->m_cThrottle = r.Controls.m_aBytes[0];
  p->m_cFrontBrake = r.Controls.m_aBytes[1];
  p->m_cRearBrake = r.Controls.m_aBytes[2];
  // Steering and posture travel as raw bytes and regain their sign here: 0xF6 is -10.
  p->m_cSteer = static_cast<int8_t>(r.Controls.m_aBytes[3]);
  p->m_cRiderPosture = static_cast<int8_t>(r.Controls.m_aBytes[4]);
}
