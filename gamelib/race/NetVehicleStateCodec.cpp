/*
 * Packs a vehicle state into a bit stream and unpacks it, either whole or as differences from a
 * reference record that both ends hold. The stream has no field names or lengths, so each reader
 * must repeat its writer's order, widths and defaults exactly, and a change to one has to be made
 * in the other. Fields likely to sit at a known value cost a single bit, and some related fields
 * share one bit that says whether the group follows. Some values lose their low bits on the way.
 * The frame number is not written; the caller sends it and sets it on the decoded record.
 */
#include "gamelib/race/NetVehicleStateCodec.h"

#include "gamelib/net/transport/BitStream.h"

namespace {

using NET::BitStream;

void PutU(BitStream& s, uint32_t v, uint32_t n) { s.WriteIntBits(v, n); }
uint32_t GetU(BitStream& s, uint32_t n) { return s.ReadIntBits(n); }
// Keeps the low n bits of the two's complement form, so -3 in 8 bits goes out as 253. The shift
// needs n below 32.
void PutS(BitStream& s, int32_t v, uint32_t n) { s.WriteIntBits(static_cast<uint32_t>(v) & ((1u << n) - 1u), n); }
int32_t GetS(BitStream& s, uint32_t n) {
  const uint32_t v = s.ReadIntBits(n);
  // Flipping the sign bit and subtracting it extends the sign: 253 becomes 125, and 125 - 128
  // gives -3.
  const uint32_t sign = 1u << (n - 1);
  return static_cast<int32_t>((v ^ sign) - sign);
}
void PutFlag(BitStream& s, uint32_t v) { s.WriteBit(v != 0); }

// Δu / Δs: one 0 bit when equal to the reference, else 1 and the value.
void PutDU(BitStream& s, uint32_t v, uint32_t r, uint32_t n) {
  // A shift by 32 is undefined, hence the separate case. Comparing under the mask keeps bits
  // outside the field from counting as a change. An 8-bit field costs 1 bit when equal and 9 when
  // not.
  const uint32_t mask = n >= 32 ? ~0u : (1u << n) - 1u;
  if ((v & mask) == (r & mask)) {
    s.WriteBit(false);
  } else {
    s.WriteBit(true);
    PutU(s, v & mask, n);
  }
}
// The result is right only if r is the value the writer compared with, because a 0 bit simply
// returns it.
uint32_t GetDU(BitStream& s, uint32_t r, uint32_t n) { return s.ReadBit() ? GetU(s, n) : r; }
// The comparison here is on whole values, without a mask, so v has to fit in n signed bits.
void PutDS(BitStream& s, int32_t v, int32_t r, uint32_t n) {
  if (v == r) {
    s.WriteBit(false);
  } else {
    s.WriteBit(true);
    PutS(s, v, n);
  }
}
int32_t GetDS(BitStream& s, int32_t r, uint32_t n) { return s.ReadBit() ? GetS(s, n) : r; }

// Drops the low 8 of 24 bits; FromTop16 puts zeros in their place, so 0x123456 comes back as
// 0x123400.
uint32_t Top16(uint32_t v24) { return (v24 >> 8) & 0xFFFFu; }
uint32_t FromTop16(uint32_t v16) { return (v16 & 0xFFFFu) << 8; }
// Sends bits 4 to 11, so values from 0 to 4095 survive in steps of 16: 300 goes out as 18 and
// FallIn returns 288.
uint32_t FallOut(int16_t v) { return (static_cast<uint32_t>(static_cast<uint16_t>(v)) >> 4) & 0xFFu; }
int16_t FallIn(uint32_t v) { return static_cast<int16_t>((v & 0xFFu) << 4); }

// The engine flags travel in this bit order.
constexpr int kEngineFlagOrder[8] = {3, 1, 2, 4, 6, 5, 7, 0};
// The table names each bit from 0 to 7 once, so the whole byte travels. Flags 0x09 go out as 1,
// six zeros and 1, since bit 3 is first and bit 0 last.
void PutEngineFlags(BitStream& s, uint8_t f) {
  for (int b : kEngineFlagOrder) s.WriteBit(((f >> b) & 1u) != 0);
}
uint8_t GetEngineFlags(BitStream& s) {
  uint8_t f = 0;
  for (int b : kEngineFlagOrder)
    if (s.ReadBit()) f = static_cast<uint8_t>(f | (1u << b));
  return f;
}

// Control bytes: the four flag bits first.
void PutControlFlags(BitStream& s, const SKD_ControlRecord& c) {
  // The top bit of bytes 0 to 2 is a flag of its own; the low seven bits are sent separately as
  // the analog value. Of byte 5 only bit 0 travels.
  s.WriteBit((c.m_aBytes[0] & 0x80) != 0);
  s.WriteBit((c.m_aBytes[1] & 0x80) != 0);
  s.WriteBit((c.m_aBytes[2] & 0x80) != 0);
  s.WriteBit((c.m_aBytes[5] & 0x01) != 0);
}
// Whole bytes are assigned here, which clears the analog bits. It must therefore run before
// SetAnalog, which keeps the top bit.
void GetControlFlags(BitStream& s, SKD_ControlRecord& c) {
  c.m_aBytes[0] = s.ReadBit() ? 0x80 : 0;
  c.m_aBytes[1] = s.ReadBit() ? 0x80 : 0;
  c.m_aBytes[2] = s.ReadBit() ? 0x80 : 0;
  c.m_aBytes[5] = s.ReadBit() ? 0x01 : 0;
}

// These values must agree with the defaults that ReadFullVehicleState fills in when the group is
// left out.
bool DynamicsDefault(const SNetVehicleState& r) {
  return r.D23 == 0 && r.D26 == 0 && r.D8 == 0 && r.D31 == 1 && r.D30 == 255 && r.StateBits7 == 0 && !r.StateBit16 &&
         !r.StateBit18 && !r.StateBit19 && !r.StateBit15 && !r.StateBit17;
}
// Only the low two bits of StateBits7 are sent, so only they are compared. The negations reduce
// each flag to true or false, so two different nonzero values count as equal.
bool DynamicsEqual(const SNetVehicleState& a, const SNetVehicleState& b) {
  return a.D23 == b.D23 && a.D26 == b.D26 && a.D8 == b.D8 && a.D31 == b.D31 && a.D30 == b.D30 &&
         (a.StateBits7 & 3) == (b.StateBits7 & 3) && !a.StateBit16 == !b.StateBit16 &&
         !a.StateBit18 == !b.StateBit18 && !a.StateBit19 == !b.StateBit19 && !a.StateBit15 == !b.StateBit15 &&
         !a.StateBit17 == !b.StateBit17;
}
void PutStateFlags(BitStream& s, const SNetVehicleState& r) {
  PutU(s, r.StateBits7 & 3u, 2);
  PutFlag(s, r.StateBit16);
  PutFlag(s, r.StateBit18);
  PutFlag(s, r.StateBit19);
  PutFlag(s, r.StateBit15);
  PutFlag(s, r.StateBit17);
}
void GetStateFlags(BitStream& s, SNetVehicleState& r) {
  r.StateBits7 = static_cast<uint8_t>(GetU(s, 2));
  r.StateBit16 = s.ReadBit();
  r.StateBit18 = s.ReadBit();
  r.StateBit19 = s.ReadBit();
  r.StateBit15 = s.ReadBit();
  r.StateBit17 = s.ReadBit();
}
void CopyDynamics(const SNetVehicleState& from, SNetVehicleState& to) {
  to.D23 = from.D23;
  to.D26 = from.D26;
  to.D8 = from.D8;
  to.D31 = from.D31;
  to.D30 = from.D30;
  to.StateBits7 = from.StateBits7;
  to.StateBit16 = from.StateBit16;
  to.StateBit18 = from.StateBit18;
  to.StateBit19 = from.StateBit19;
  to.StateBit15 = from.StateBit15;
  to.StateBit17 = from.StateBit17;
}

// The pose fields with their widths, in codec order.
struct PoseField {
  // Member pointers let one table drive the writers and the readers, so order and width cannot
  // drift apart between them.
  uint32_t SNetVehicleState::*field;
  uint32_t bits;
};
// A full state spends 3 * (12 + 16 + 20) = 144 bits on these fields. The values must already be
// scaled to fit their widths.
constexpr PoseField kPose32[] = {
    {&SNetVehicleState::MomentumX, 12}, {&SNetVehicleState::MomentumY, 12}, {&SNetVehicleState::MomentumZ, 12},
    {&SNetVehicleState::SpinX, 16},     {&SNetVehicleState::SpinY, 16},     {&SNetVehicleState::SpinZ, 16},
    {&SNetVehicleState::PosX, 20},      {&SNetVehicleState::PosY, 20},      {&SNetVehicleState::PosZ, 20},
};
// These members are 16 bits wide and need a pointer type of their own. Their width of 10 is
// repeated in the four loops that use the table.
constexpr uint16_t SNetVehicleState::*kEuler[] = {&SNetVehicleState::EulerX, &SNetVehicleState::EulerY,
                                                  &SNetVehicleState::EulerZ};

uint32_t Analog(const SKD_ControlRecord& c, int i) { return c.m_aBytes[i] & 0x7Fu; }
void SetAnalog(SKD_ControlRecord& c, int i, uint32_t v) {
  c.m_aBytes[i] = static_cast<uint8_t>((c.m_aBytes[i] & 0x80u) | (v & 0x7Fu));
}

}  // namespace

void WriteFullVehicleState(BitStream& s, const SNetVehicleState& r) {
  const SKD_ControlRecord& c = r.Controls;
  PutControlFlags(s, c);
  PutU(s, c.m_aBytes[3], 8);
  PutU(s, c.m_aBytes[4], 8);
  // The value 127 costs one bit. Anything else is coded against 0, so 0 costs two bits and the
  // rest nine.
  if (Analog(c, 0) == 127) {
    s.WriteBit(false);
  } else {
    s.WriteBit(true);
    PutDU(s, Analog(c, 0), 0, 7);
  }
  // Bytes 1 and 2 swap the two cheap values: 0 takes one bit and 127 takes two.
  for (int i = 1; i <= 2; ++i) {
    if (Analog(c, i) == 0) {
      s.WriteBit(false);
    } else {
      s.WriteBit(true);
      PutDU(s, Analog(c, i), 127, 7);
    }
  }
  PutFlag(s, r.PlayFlag);
  PutFlag(s, r.SpareFlag);
  PutDU(s, FallOut(r.FallCountdown), 0, 8);
  // A group at its defaults costs one bit. Otherwise five differences and seven flag bits follow,
  // from 13 to 53 bits with the leading one.
  const bool dynamics = !DynamicsDefault(r);
  s.WriteBit(dynamics);
  if (dynamics) {
    PutDS(s, r.D23, 0, 8);
    PutDS(s, r.D26, 0, 8);
    PutDU(s, r.D8, 0, 8);
    PutDU(s, r.D31, 1, 8);
    PutDU(s, r.D30, 255, 8);
    PutStateFlags(s, r);
  }
  PutU(s, static_cast<uint8_t>(r.D3), 8);
  PutU(s, r.FallState & 7u, 3);
  // Two signed bits hold -2 to 1.
  PutS(s, r.StateBits12, 2);
  PutFlag(s, r.StateBit14);
  for (const PoseField& f : kPose32) PutU(s, r.*f.field, f.bits);
  for (auto f : kEuler) PutU(s, r.*f, 10);
  PutEngineFlags(s, r.EngineFlags);
  PutU(s, r.Gear & 0x0Fu, 4);
  PutU(s, r.EngineSpeed, 12);
  PutDU(s, r.EngineA, 0, 8);
  const SNetWheelState& fw = r.Wheel[0];
  const bool front = fw.W5 != 255 || fw.W7 != 0 || fw.W6 != 0;
  s.WriteBit(front);
  if (front) {
    PutDU(s, fw.W5, 255, 8);
    PutDU(s, fw.W7, 0, 8);
    PutDU(s, fw.W6, 0, 8);
  }
  PutU(s, Top16(fw.W3), 16);
  PutU(s, Top16(fw.W2), 16);
  // W5 and W7 are sent for the first wheel only.
  PutDU(s, r.Wheel[1].W6, 0, 8);
  PutU(s, Top16(r.Wheel[1].W3), 16);
  PutU(s, Top16(r.Wheel[1].W2), 16);
}

// Fields that the stream does not carry, such as FrameNumber, keep what r held before. Nothing
// here checks for the end of the stream, so the caller must ask HasReadError before using the
// result.
void ReadFullVehicleState(BitStream& s, SNetVehicleState& r) {
  SKD_ControlRecord& c = r.Controls;
  GetControlFlags(s, c);
  c.m_aBytes[3] = static_cast<uint8_t>(GetU(s, 8));
  c.m_aBytes[4] = static_cast<uint8_t>(GetU(s, 8));
  SetAnalog(c, 0, s.ReadBit() ? GetDU(s, 0, 7) : 127);
  for (int i = 1; i <= 2; ++i) SetAnalog(c, i, s.ReadBit() ? GetDU(s, 127, 7) : 0);
  r.PlayFlag = s.ReadBit();
  r.SpareFlag = s.ReadBit();
  r.FallCountdown = FallIn(GetDU(s, 0, 8));
  if (s.ReadBit()) {
    r.D23 = static_cast<int8_t>(GetDS(s, 0, 8));
    r.D26 = static_cast<int8_t>(GetDS(s, 0, 8));
    r.D8 = static_cast<uint8_t>(GetDU(s, 0, 8));
    r.D31 = static_cast<uint8_t>(GetDU(s, 1, 8));
    r.D30 = static_cast<uint8_t>(GetDU(s, 255, 8));
    GetStateFlags(s, r);
  } else {
    SNetVehicleState defaults;
    defaults.D31 = 1;
    defaults.D30 = 255;
    CopyDynamics(defaults, r);
  }
  r.D3 = static_cast<int8_t>(GetU(s, 8));
  r.FallState = static_cast<uint8_t>(GetU(s, 3));
  r.StateBits12 = static_cast<int8_t>(GetS(s, 2));
  r.StateBit14 = s.ReadBit();
  for (const PoseField& f : kPose32) r.*f.field = GetU(s, f.bits);
  for (auto f : kEuler) r.*f = static_cast<uint16_t>(GetU(s, 10));
  r.EngineFlags = GetEngineFlags(s);
  r.Gear = static_cast<uint8_t>(GetU(s, 4));
  r.EngineSpeed = static_cast<uint16_t>(GetU(s, 12));
  r.EngineA = static_cast<uint8_t>(GetDU(s, 0, 8));
  SNetWheelState& fw = r.Wheel[0];
  if (s.ReadBit()) {
    fw.W5 = static_cast<uint8_t>(GetDU(s, 255, 8));
    fw.W7 = static_cast<uint8_t>(GetDU(s, 0, 8));
    fw.W6 = static_cast<uint8_t>(GetDU(s, 0, 8));
  } else {
    fw.W5 = 255;
    fw.W7 = 0;
    fw.W6 = 0;
  }
  fw.W3 = FromTop16(GetU(s, 16));
  fw.W2 = FromTop16(GetU(s, 16));
  r.Wheel[1].W6 = static_cast<uint8_t>(GetDU(s, 0, 8));
  r.Wheel[1].W3 = FromTop16(GetU(s, 16));
  r.Wheel[1].W2 = FromTop16(GetU(s, 16));
}

// The reader must decode against the record of the same frame, which is why SendHostStates writes
// the reference's frame number ahead of this data.
void WriteDeltaVehicleState(BitStream& s, const SNetVehicleState& r, const SNetVehicleState& ref) {
  const SKD_ControlRecord& c = r.Controls;
  const SKD_ControlRecord& rc = ref.Controls;
  PutControlFlags(s, c);
  for (int i = 0; i < 3; ++i) PutDU(s, Analog(c, i), Analog(rc, i), 7);
  PutDS(s, static_cast<int8_t>(c.m_aBytes[3]), static_cast<int8_t>(rc.m_aBytes[3]), 8);
  PutDS(s, static_cast<int8_t>(c.m_aBytes[4]), static_cast<int8_t>(rc.m_aBytes[4]), 8);
  PutFlag(s, r.PlayFlag);
  // Both sides are reduced before they are compared. The sender's reference may hold 300 where the
  // receiver's holds the decoded 288, yet both reduce to 18 and so agree.
  PutDU(s, FallOut(r.FallCountdown), FallOut(ref.FallCountdown), 8);
  const bool dynamics = !DynamicsEqual(r, ref);
  s.WriteBit(dynamics);
  if (dynamics) {
    PutDS(s, r.D23, ref.D23, 8);
    PutDS(s, r.D26, ref.D26, 8);
    PutDU(s, r.D8, ref.D8, 8);
    PutDU(s, r.D31, ref.D31, 8);
    PutDU(s, r.D30, ref.D30, 8);
    PutStateFlags(s, r);
  }
  PutDS(s, r.D3, ref.D3, 8);
  // FallState, StateBits12 and StateBit14 are short enough to be sent outright, without a
  // difference bit.
  PutU(s, r.FallState & 7u, 3);
  PutS(s, r.StateBits12, 2);
  PutFlag(s, r.StateBit14);
  for (const PoseField& f : kPose32) PutDU(s, r.*f.field, ref.*f.field, f.bits);
  for (auto f : kEuler) PutDU(s, r.*f, ref.*f, 10);
  // Flags and gear share one bit: 1 bit when neither changed, 13 when either did.
  const bool engine = r.EngineFlags != ref.EngineFlags || (r.Gear & 0x0F) != (ref.Gear & 0x0F);
  s.WriteBit(engine);
  if (engine) {
    PutEngineFlags(s, r.EngineFlags);
    PutU(s, r.Gear & 0x0Fu, 4);
  }
  PutDU(s, r.EngineSpeed, ref.EngineSpeed, 12);
  PutDU(s, r.EngineA, ref.EngineA, 8);
  const SNetWheelState& fw = r.Wheel[0];
  const SNetWheelState& rw = ref.Wheel[0];
  const bool front = fw.W5 != rw.W5 || fw.W7 != rw.W7 || fw.W6 != rw.W6;
  s.WriteBit(front);
  if (front) {
    PutDU(s, fw.W5, rw.W5, 8);
    PutDU(s, fw.W7, rw.W7, 8);
    PutDU(s, fw.W6, rw.W6, 8);
  }
  // A change confined to the low 8 bits is not sent, as the receiver could not represent it.
  PutDU(s, Top16(fw.W3), Top16(rw.W3), 16);
  PutDU(s, Top16(fw.W2), Top16(rw.W2), 16);
  PutDU(s, r.Wheel[1].W6, ref.Wheel[1].W6, 8);
  PutDU(s, Top16(r.Wheel[1].W3), Top16(ref.Wheel[1].W3), 16);
  PutDU(s, Top16(r.Wheel[1].W2), Top16(ref.Wheel[1].W2), 16);
}

// The number of bits read depends on the stream alone, not on the reference. ReceiveHostStates
// relies on this to read past a bike whose reference it no longer holds and still find the next
// one in place.
void ReadDeltaVehicleState(BitStream& s, SNetVehicleState& out, const SNetVehicleState& refIn) {
  // The reference may be the record itself.
  const SNetVehicleState ref = refIn;
  SNetVehicleState& r = out;
  SKD_ControlRecord& c = r.Controls;
  GetControlFlags(s, c);
  // The analog values come from the copied reference. If it were the output record itself,
  // GetControlFlags would just have cleared them.
  for (int i = 0; i < 3; ++i) SetAnalog(c, i, GetDU(s, Analog(ref.Controls, i), 7));
  c.m_aBytes[3] = static_cast<uint8_t>(GetDS(s, static_cast<int8_t>(ref.Controls.m_aBytes[3]), 8));
  c.m_aBytes[4] = static_cast<uint8_t>(GetDS(s, static_cast<int8_t>(ref.Controls.m_aBytes[4]), 8));
  r.PlayFlag = s.ReadBit();
  r.FallCountdown = FallIn(GetDU(s, FallOut(ref.FallCountdown), 8));
  if (s.ReadBit()) {
    r.D23 = static_cast<int8_t>(GetDS(s, ref.D23, 8));
    r.D26 = static_cast<int8_t>(GetDS(s, ref.D26, 8));
    r.D8 = static_cast<uint8_t>(GetDU(s, ref.D8, 8));
    r.D31 = static_cast<uint8_t>(GetDU(s, ref.D31, 8));
    r.D30 = static_cast<uint8_t>(GetDU(s, ref.D30, 8));
    GetStateFlags(s, r);
  } else {
    CopyDynamics(ref, r);
  }
  r.D3 = static_cast<int8_t>(GetDS(s, ref.D3, 8));
  r.FallState = static_cast<uint8_t>(GetU(s, 3));
  r.StateBits12 = static_cast<int8_t>(GetS(s, 2));
  r.StateBit14 = s.ReadBit();
  for (const PoseField& f : kPose32) r.*f.field = GetDU(s, ref.*f.field, f.bits);
  for (auto f : kEuler) r.*f = static_cast<uint16_t>(GetDU(s, ref.*f, 10));
  if (s.ReadBit()) {
    r.EngineFlags = GetEngineFlags(s);
    r.Gear = static_cast<uint8_t>(GetU(s, 4));
  } else {
    r.EngineFlags = ref.EngineFlags;
    r.Gear = ref.Gear;
  }
  r.EngineSpeed = static_cast<uint16_t>(GetDU(s, ref.EngineSpeed, 12));
  r.EngineA = static_cast<uint8_t>(GetDU(s, ref.EngineA, 8));
  SNetWheelState& fw = r.Wheel[0];
  const SNetWheelState& rw = ref.Wheel[0];
  if (s.ReadBit()) {
    fw.W5 = static_cast<uint8_t>(GetDU(s, rw.W5, 8));
    fw.W7 = static_cast<uint8_t>(GetDU(s, rw.W7, 8));
    fw.W6 = static_cast<uint8_t>(GetDU(s, rw.W6, 8));
  } else {
    fw.W5 = rw.W5;
    fw.W7 = rw.W7;
    fw.W6 = rw.W6;
  }
  // The reference is cut to 16 bits as in the writer, so an unchanged 0x123456 decodes to
  // 0x123400, the same as from a full state.
  fw.W3 = FromTop16(GetDU(s, Top16(rw.W3), 16));
  fw.W2 = FromTop16(GetDU(s, Top16(rw.W2), 16));
  r.Wheel[1].W6 = static_cast<uint8_t>(GetDU(s, ref.Wheel[1].W6, 8));
  r.Wheel[1].W3 = FromTop16(GetDU(s, Top16(ref.Wheel[1].W3), 16));
  r.Wheel[1].W2 = FromTop16(GetDU(s, Top16(ref.Wheel[1].W2), 16));
}
