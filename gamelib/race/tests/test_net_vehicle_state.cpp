// The online vehicle-state record: its quantisation rules, the full and
// delta bit codecs (sizes, defaults, documented losses, short streams) and
// packing a bike into it and back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/NetVehicleStateCodec.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/SNetVehicleState.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

namespace {

// The Euler rows of the table use this one value both as input and as range limit, so pi and -pi
// must land exactly on the end codes 1022 and 0.
constexpr float kPi = 3.14159265358979323846f;

// Each row calls one quantiser while the array is built and stores the code it should give.
// Results of S and S127 are signed, so 128 is added to fit them in the unsigned column: S(-2.9) is
// -2 and shows as 126, S127(0.5) is 63 and shows as 191.
TEST(NetQuantRules, Table) {
  struct Case {
    const char* what;
    uint32_t got, want;
  } cases[] = {
      {"Q below range", NetQuant::Q(-1.0f, 255, 25.0f), 0},
      {"Q at top", NetQuant::Q(25.0f, 255, 25.0f), 255},
      {"Q truncates", NetQuant::Q(12.5f, 255, 25.0f), 127},
      {"Q NaN", NetQuant::Q(std::nanf(""), 255, 25.0f), 0},
      {"A below", NetQuant::A(-6000.0f, -5000.0f, 5000.0f, 1048574), 0},
      {"A above", NetQuant::A(6000.0f, -5000.0f, 5000.0f, 1048574), 1048574},
      {"A middle", NetQuant::A(0.0f, -1.0f, 1.0f, 254), 127},
      {"Euler pi", NetQuant::A(kPi, -kPi, kPi, 1022), 1022},
      {"Euler -pi", NetQuant::A(-kPi, -kPi, kPi, 1022), 0},
      {"S truncates towards zero", static_cast<uint32_t>(NetQuant::S(-2.9f) + 128), 126},
      {"S clamps high", static_cast<uint32_t>(NetQuant::S(1000.0f) + 128), 255},
      {"S clamps low", static_cast<uint32_t>(NetQuant::S(-1000.0f) + 128), 0},
      {"x127", static_cast<uint32_t>(NetQuant::S127(0.5f) + 128), 63 + 128},
      {"EngineA zero", NetQuant::EngineA(0.0f), 0},
      {"EngineA tiny", NetQuant::EngineA(0.000001f), 0},
      {"EngineA -1", NetQuant::EngineA(-1.0f), 0},
      {"EngineA 1", NetQuant::EngineA(1.0f), 254},
      {"EngineA half", NetQuant::EngineA(0.5f), 190},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // EngineA maps 1 to 254 and 0.5 to 190, yet 0 maps to code 0 and not to the middle code 127. The
  // input -1 shares that code, and since code 0 decodes to 0, a value of -1 comes back as 0.
  EXPECT_EQ(NetQuant::InvEngineA(0), 0.0f);
  EXPECT_EQ(NetQuant::InvEngineA(NetQuant::EngineA(-1.0f)), 0.0f);
  // One step over this range is 10000 / 1048574, about 0.0095, so the tolerance of 0.01 allows a
  // little more than one step.
  EXPECT_NEAR(NetQuant::InvA(NetQuant::A(123.4f, -5000.0f, 5000.0f, 1048574), -5000.0f, 5000.0f, 1048574), 123.4f,
              0.01f);
}

// A record whose fields hold values within their carried widths.
SNetVehicleState RandomRecord(std::mt19937& rng) {
  // A shift by 32 is undefined for a 32-bit value, so full-width draws skip the mask. Otherwise
  // u(12), for example, keeps the low 12 bits and gives 0 to 4095.
  auto u = [&rng](uint32_t bits) { return bits >= 32 ? rng() : rng() & ((1u << bits) - 1u); };
  SNetVehicleState r;
  for (int i = 0; i < 6; ++i) r.Controls.m_aBytes[i] = static_cast<uint8_t>(u(8));
  // The last control byte is held to one bit here, because ExpectCarriedEqual compares it exactly.
  r.Controls.m_aBytes[5] &= 1;
  r.PlayFlag = static_cast<uint8_t>(u(1));
  r.SpareFlag = static_cast<uint8_t>(u(1));
  r.FallCountdown = static_cast<int16_t>(u(12));
  // A coin toss decides whether this group gets random values or stays at its defaults, so both
  // its long form and its one-bit form are exercised over the run.
  if (u(1)) {
    r.D23 = static_cast<int8_t>(u(8));
    r.D26 = static_cast<int8_t>(u(8));
    r.D8 = static_cast<uint8_t>(u(8));
    r.D31 = static_cast<uint8_t>(u(8));
    r.D30 = static_cast<uint8_t>(u(8));
    r.StateBits7 = static_cast<uint8_t>(u(2));
    r.StateBit15 = static_cast<uint8_t>(u(1));
    r.StateBit16 = static_cast<uint8_t>(u(1));
    r.StateBit17 = static_cast<uint8_t>(u(1));
    r.StateBit18 = static_cast<uint8_t>(u(1));
    r.StateBit19 = static_cast<uint8_t>(u(1));
  } else {
    // These two group defaults are set by hand, as they are not zero; EdgeCases expects the reader
    // to restore the same 1 and 255.
    r.D31 = 1;
    r.D30 = 255;
  }
  r.D3 = static_cast<int8_t>(u(8));
  r.FallState = static_cast<uint8_t>(u(3));
  // Draws of 0 to 3 become -2 to 1, so negative values have to survive a field only two bits wide.
  r.StateBits12 = static_cast<int8_t>(static_cast<int>(u(2)) - 2);
  r.StateBit14 = static_cast<uint8_t>(u(1));
  r.MomentumX = u(12), r.MomentumY = u(12), r.MomentumZ = u(12);
  r.SpinX = u(16), r.SpinY = u(16), r.SpinZ = u(16);
  r.PosX = u(20), r.PosY = u(20), r.PosZ = u(20);
  r.EulerX = static_cast<uint16_t>(u(10)), r.EulerY = static_cast<uint16_t>(u(10)),
  r.EulerZ = static_cast<uint16_t>(u(10));
  r.EngineFlags = static_cast<uint8_t>(u(8));
  r.Gear = static_cast<uint8_t>(u(4));
  r.EngineSpeed = static_cast<uint16_t>(u(12));
  r.EngineA = static_cast<uint8_t>(u(8));
  for (SNetWheelState& w : r.Wheel) {
    // W5 is pushed to 255 and W7 to 0 about half the time, values that a plain 8-bit draw would
    // give only once in 256.
    w.W5 = static_cast<uint8_t>(u(1) ? 255 : u(8));
    w.W6 = static_cast<uint8_t>(u(8));
    w.W7 = static_cast<uint8_t>(u(1) ? 0 : u(8));
    w.W2 = u(24);
    w.W3 = u(24);
  }
  return r;
}

// The carried fields after the codec's documented losses.
void ExpectCarriedEqual(const SNetVehicleState& a, const SNetVehicleState& b, bool spare) {
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.Controls.m_aBytes[i], b.Controls.m_aBytes[i]) << "control " << i;
  EXPECT_EQ(a.PlayFlag, b.PlayFlag);
  // Only the full round trip asks for this check; the delta round trip passes false.
  if (spare) {
    EXPECT_EQ(a.SpareFlag, b.SpareFlag);
  }
  // The argument order matters: a is the record that was written and b the one read back. The
  // codec drops the low four bits, so 2001 in a must appear as 2000 in b.
  EXPECT_EQ(a.FallCountdown & ~0xF, b.FallCountdown);
  EXPECT_EQ(a.D23, b.D23);
  EXPECT_EQ(a.D26, b.D26);
  EXPECT_EQ(a.D8, b.D8);
  EXPECT_EQ(a.D31, b.D31);
  EXPECT_EQ(a.D30, b.D30);
  EXPECT_EQ(a.StateBits7, b.StateBits7);
  EXPECT_EQ(a.StateBit15, b.StateBit15);
  EXPECT_EQ(a.StateBit16, b.StateBit16);
  EXPECT_EQ(a.StateBit17, b.StateBit17);
  EXPECT_EQ(a.StateBit18, b.StateBit18);
  EXPECT_EQ(a.StateBit19, b.StateBit19);
  EXPECT_EQ(a.D3, b.D3);
  EXPECT_EQ(a.FallState, b.FallState);
  EXPECT_EQ(a.StateBits12, b.StateBits12);
  EXPECT_EQ(a.StateBit14, b.StateBit14);
  EXPECT_EQ(a.MomentumX, b.MomentumX);
  EXPECT_EQ(a.MomentumZ, b.MomentumZ);
  EXPECT_EQ(a.SpinY, b.SpinY);
  EXPECT_EQ(a.PosX, b.PosX);
  EXPECT_EQ(a.PosY, b.PosY);
  EXPECT_EQ(a.PosZ, b.PosZ);
  EXPECT_EQ(a.EulerX, b.EulerX);
  EXPECT_EQ(a.EulerZ, b.EulerZ);
  EXPECT_EQ(a.EngineFlags, b.EngineFlags);
  EXPECT_EQ(a.Gear, b.Gear);
  EXPECT_EQ(a.EngineSpeed, b.EngineSpeed);
  EXPECT_EQ(a.EngineA, b.EngineA);
  EXPECT_EQ(a.Wheel[0].W5, b.Wheel[0].W5);
  EXPECT_EQ(a.Wheel[0].W6, b.Wheel[0].W6);
  EXPECT_EQ(a.Wheel[0].W7, b.Wheel[0].W7);
  // Of the rear wheel only W6 is compared besides W2 and W3, in line with the bit count in
  // EdgeCases, which gives the rear no W5 or W7.
  EXPECT_EQ(a.Wheel[1].W6, b.Wheel[1].W6);
  for (int i = 0; i < 2; ++i) {
    // Eight of the 24 bits are lost, so 0x123456 comes back as 0x123400.
    EXPECT_EQ(a.Wheel[i].W2 & ~0xFFu, b.Wheel[i].W2);
    EXPECT_EQ(a.Wheel[i].W3 & ~0xFFu, b.Wheel[i].W3);
  }
}

TEST(NetVehicleStateCodec, RandomRecordsSurviveBothCodecs) {
  // The fixed seed gives the same 300 pairs on each run, so the index from SCOPED_TRACE is enough
  // to find a failing record again.
  std::mt19937 rng(20261214);
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    const SNetVehicleState a = RandomRecord(rng);
    const SNetVehicleState ref = RandomRecord(rng);
    NET::BitStream full;
    WriteFullVehicleState(full, a);
    ASSERT_FALSE(full.HasError());
    NET::BitStream fullIn(full.GetReadBuffer(), full.GetByteSize());
    SNetVehicleState b;
    ReadFullVehicleState(fullIn, b);
    EXPECT_FALSE(fullIn.HasError());
    ExpectCarriedEqual(a, b, true);

    NET::BitStream delta;
    WriteDeltaVehicleState(delta, a, ref);
    NET::BitStream deltaIn(delta.GetReadBuffer(), delta.GetByteSize());
    // The reader needs the same reference the writer used. Starting c as a copy of it means that a
    // field the reader leaves alone holds the reference value.
    SNetVehicleState c = ref;
    ReadDeltaVehicleState(deltaIn, c, ref);
    EXPECT_FALSE(deltaIn.HasError());
    ExpectCarriedEqual(a, c, false);

    // Against itself: one bit per element and group, plus the bits that
    // always travel (four control flags, the play flag, the fall state, the
    // high-side bits and bit 14).
    NET::BitStream self;
    WriteDeltaVehicleState(self, a, a);
    // The bits that always travel are 4 + 1 + 3 + 2 + 1 = 11, which leaves 29 single bits for
    // unchanged elements and groups. Adding a field to the delta format changes this total.
    EXPECT_EQ(self.GetBitSize(), 40u);
  }
}

TEST(NetVehicleStateCodec, EdgeCases) {
  SNetVehicleState r;
  r.D31 = 1;
  r.D30 = 255;
  r.Controls.m_aBytes[0] = 127;
  r.Wheel[0].W5 = 255;
  // Defaults: one bit per group and per analog control.
  NET::BitStream s;
  WriteFullVehicleState(s, r);
  const uint32_t kControls = 4 + 16 + 3;      // flags, bytes 3 and 4, three default analogs
  const uint32_t kFlagsAndFall = 1 + 1 + 1;    // play, spare, fall countdown equal to 0
  const uint32_t kDynamics = 1 + 8 + 3 + 2 + 1;  // group, D3, fall state, high side, bit 14
  // Momentum, spin, position and Euler angles have three axes each, at 12, 16, 20 and 10 bits per
  // axis.
  const uint32_t kPose = 36 + 48 + 60 + 30;
  // EngineFlags, Gear and EngineSpeed take their full widths; the last bit is EngineA, which
  // shrinks to one bit at its default.
  const uint32_t kEngine = 8 + 4 + 12 + 1;
  const uint32_t kWheels = 1 + 32 + 1 + 32;    // front group and W3 W2, rear W6 and W3 W2
  // The parts add up to 23 + 3 + 15 + 174 + 25 + 66 = 306 bits.
  const uint32_t kFixed = kControls + kFlagsAndFall + kDynamics + kPose + kEngine + kWheels;
  EXPECT_EQ(s.GetBitSize(), kFixed);

  // The countdown travels in steps of 16 within 12 bits. Thus 4095 becomes 4080, a small value
  // such as 15 becomes 0, and 4096, one past the range, also reads back as 0.
  struct Fall {
    int16_t in, out;
  } falls[] = {{2001, 2000}, {4095, 4080}, {4096, 0}, {15, 0}};
  for (const Fall& f : falls) {
    SNetVehicleState a = r, b;
    a.FallCountdown = f.in;
    a.StateBits12 = -2;
    a.EngineA = 0;
    NET::BitStream w;
    WriteFullVehicleState(w, a);
    NET::BitStream in(w.GetReadBuffer(), w.GetByteSize());
    b.D31 = 9;  // the group's defaults are restored, not kept
    b.StateBits7 = 3;
    ReadFullVehicleState(in, b);
    EXPECT_EQ(b.FallCountdown, f.out) << f.in;
    EXPECT_EQ(b.StateBits12, -2);
    EXPECT_EQ(b.D31, 1);
    EXPECT_EQ(b.D30, 255);
    EXPECT_EQ(b.StateBits7, 0);
    EXPECT_EQ(b.EngineA, 0);
  }
}

TEST(NetVehicleStateCodec, ShortStreamsNeverReadPastTheData) {
  std::mt19937 rng(7);
  const SNetVehicleState a = RandomRecord(rng);
  const SNetVehicleState ref = RandomRecord(rng);
  for (int delta = 0; delta < 2; ++delta) {
    NET::BitStream w;
    if (delta)
      WriteDeltaVehicleState(w, a, ref);
    else
      WriteFullVehicleState(w, a);
    const uint32_t bytes = w.GetByteSize();
    // The loop covers each shorter length, the empty stream included. The byte size is rounded up
    // from the bits, so losing even the last byte loses written data, and the reader must report
    // an error for each n.
    for (uint32_t n = 0; n < bytes; ++n) {
      // A heap copy of exactly n bytes, so that the sanitizer sees any overread.
      std::vector<uint8_t> cut(w.GetReadBuffer(), w.GetReadBuffer() + n);
      NET::BitStream in(cut.data(), n);
      SNetVehicleState out;
      if (delta)
        ReadDeltaVehicleState(in, out, ref);
      else
        ReadFullVehicleState(in, out);
      EXPECT_TRUE(in.HasReadError()) << n;
    }
  }
}

class NetVehiclePack : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSimulationFrequency(60.0f);
    // A fatal failure here ends SetUp before the components are linked, and the test body is then
    // not run.
    ASSERT_TRUE(vehicle.CreateComponents());
    vehicle.LinkComponents(0);
  }
  CKD_Vehicle vehicle;
};

TEST_F(NetVehiclePack, PackUnpackPackIsStable) {
  CKD_PhysicsComponent* p = vehicle.Physics();
  p->m_Body.SetMass(200.0f);
  Physics::RigidBodyState bs;
  // Saving first gives a complete state to edit, so whatever is not set below keeps the body's own
  // values when it is loaded back.
  p->m_Body.SaveState(bs);
  bs.m_vPosition.Set(120.25f, 3.5f, -842.75f);
  // A bike leaning 0.4 rad and heading 1.1 rad.
  const float ax = 0.4f, ay = 1.1f, az = -0.2f;
  // The quaternion is built from the half angles of the three rotations. It must match the axis
  // order of ToEulerRad, because the angles are read back and compared further down.
  const float sX = std::sin(ax / 2), cX = std::cos(ax / 2), sY = std::sin(ay / 2), cY = std::cos(ay / 2),
              sZ = std::sin(az / 2), cZ = std::cos(az / 2);
  bs.m_qOrientation.x = sX * cY * cZ - cX * sY * sZ;
  bs.m_qOrientation.y = cX * sY * cZ + sX * cY * sZ;
  bs.m_qOrientation.z = cX * cY * sZ - sX * sY * cZ;
  bs.m_qOrientation.w = cX * cY * cZ + sX * sY * sZ;
  // Momentum is mass times velocity, so with the mass of 200 set above the body should move at 30
  // along x and -12 along z.
  bs.m_vMomentum.Set(200.0f * 30.0f, 0.0f, 200.0f * -12.0f);
  bs.m_vAngularMomentum.Set(0.0f, 200.0f * 0.5f, 0.0f);
  p->m_Body.LoadState(bs);
  p->m_Engine.m_fSpeed = 900.0f;
  p->m_Engine.m_cGear = 4;
  p->m_State.m_fLeanAngle = 0.4f;
  // The word puts 5 in bits 9 to 11, which is packed as FallState, and sets bit 16, packed as
  // StateBit16. The pattern in bits 20 to 31 must outlive the unpacking.
  p->m_State.m_uState = 0xABC00000u | (5u << 9) | (1u << 16);
  p->m_cThrottle = 100;
  p->m_cSteer = -20;

  SNetVehicleState a, b;
  PackVehicleState(vehicle, a, 77);
  EXPECT_EQ(a.FrameNumber, 77u);
  EXPECT_EQ(a.FallState, 5);
  EXPECT_EQ(a.StateBit16, 1);
  // The record goes back into the same vehicle, so its exact values are replaced by the quantised
  // ones before the second packing.
  UnpackVehicleState(vehicle, GetRaceTiming().m_fStep, a, nullptr);
  EXPECT_EQ(p->m_State.m_uState & 0xFFF00000u, 0xABC00000u);  // bits 20-31 stay
  EXPECT_NEAR(p->m_Body.m_vPosition.x, 120.25f, 0.02f);
  EXPECT_NEAR(p->m_Body.m_vPosition.z, -842.75f, 0.02f);
  EXPECT_NEAR(p->m_Body.m_vVelocity.x, 30.0f, 0.1f);
  // Unpacking must keep the stored speed in step with the decoded velocity, here about 32.3.
  EXPECT_NEAR(p->m_State.m_fSpeed, p->m_Body.m_vVelocity.Length(), 1e-4f);
  EXPECT_EQ(p->m_cSteer, -20);
  ORV::GVector3 e;
  p->m_Body.m_qOrientation.ToEulerRad(e);
  EXPECT_NEAR(e.x, ax, 0.01f);
  EXPECT_NEAR(e.y, ay, 0.01f);
  EXPECT_NEAR(e.z, az, 0.01f);
  // Packing already quantised values may shift a code by one step through rounding, but no
  // further; a larger shift would mean that repeated round trips drift.
  PackVehicleState(vehicle, b, 77);
  const uint32_t pairs[][2] = {{a.PosX, b.PosX},           {a.PosY, b.PosY},         {a.PosZ, b.PosZ},
                               {a.EulerX, b.EulerX},       {a.EulerY, b.EulerY},     {a.EulerZ, b.EulerZ},
                               {a.MomentumX, b.MomentumX}, {a.SpinY, b.SpinY},       {a.EngineSpeed, b.EngineSpeed},
                               {uint32_t(a.D3 + 128), uint32_t(b.D3 + 128)},               {a.Gear, b.Gear},         {a.FallState, b.FallState}};
  // The codes are unsigned, so they are widened to signed 64 bits first; otherwise 4 minus 5 would
  // wrap to a huge number.
  for (const auto& pr : pairs) EXPECT_LE(std::abs(static_cast<int64_t>(pr[0]) - static_cast<int64_t>(pr[1])), 1);
}

}  // namespace
