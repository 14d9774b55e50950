/*
 * Pins down the bit stream's byte layout, cursor rules and behaviour at its bounds. Round-trip
 * cases write fields, call Begin() to put the cursor back at the start, and read the same widths
 * in the same order, since the stream carries no field markers. Other cases compare the raw bytes
 * with a hex string, or read from a read-only view over a local array. A read or write that does
 * not fit sets an error flag, which the tests query afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/BitStream.h"

namespace NET {
namespace {

// The last partial byte is printed whole, so the expected strings also check that its unused low
// bits are zero.
std::string Hex(const BitStream& s) {
  std::string out;
  char buf[4];
  for (uint32_t i = 0; i < s.GetByteSize(); ++i) {
    std::snprintf(buf, sizeof(buf), "%02X", s.GetReadBuffer()[i]);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

TEST(BitStream, ByteLayoutExamples) {
  {
    BitStream s;
    s.WriteBit(true);
    s.WriteUInt8(0xFF);
    EXPECT_EQ(Hex(s), "FF 80");
    EXPECT_EQ(s.GetBitSize(), 9u);
    EXPECT_FALSE(s.IsAlignedByte());
    s.AlignByte();
    EXPECT_EQ(s.GetBitSize(), 16u);
  }
  {
    BitStream s;
    s.WriteUInt16(0x1234);
    EXPECT_EQ(Hex(s), "34 12");
  }
  {
    BitStream s;
    // The zero bit shifts everything by one: 0 and the top seven bits of 34 make 1A, the leftover
    // 0 and the top seven bits of 12 make 09, and the final 0 sits alone in a third byte.
    s.WriteBit(false);
    s.WriteUInt16(0x1234);
    EXPECT_EQ(Hex(s), "1A 09 00");
    EXPECT_EQ(s.GetBitSize(), 17u);
  }
  {
    BitStream s;
    // The low byte goes first as FF; the two remaining bits fill the top of the next byte,
    // 11000000 = C0.
    s.WriteIntBits(uint32_t(0x3FF), 10);
    EXPECT_EQ(Hex(s), "FF C0");
    s.Begin();
    EXPECT_EQ(s.ReadIntBits(10), 0x3FFu);
  }
  {
    BitStream s;
    // Width 0 stands for the full 32 bits of the type.
    s.WriteIntBits(uint32_t(0x01020304), 0);
    EXPECT_EQ(Hex(s), "04 03 02 01");
  }
  {
    BitStream s;
    s.WriteUInt64(0x0102030405060708ull);
    s.WriteReal(1.0f);
    EXPECT_EQ(Hex(s), "08 07 06 05 04 03 02 01 00 00 80 3F");
  }
}

TEST(BitStream, EveryWidthRoundTripsAtEveryOffset) {
  for (uint32_t offset = 0; offset < 8; ++offset) {
    BitStream s;
    for (uint32_t i = 0; i < offset; ++i) s.WriteBit(i & 1);
    s.WriteUInt8(0xA5);
    s.WriteInt8(-3);
    s.WriteUInt16(0xBEEF);
    s.WriteInt16(-1234);
    s.WriteUInt32(0xDEADBEEF);
    s.WriteInt32(-123456789);
    s.WriteReal(-2.5f);
    s.WriteUInt64(0x0123456789ABCDEFull);
    s.WriteInt64(-42);
    s.WriteBit(true);
    s.WriteIntBits(uint8_t(5), 3);
    s.WriteIntBits(uint8_t(0xC3), 8);
    s.WriteIntBits(uint32_t(0x1ABCD), 17);
    s.WriteIntBits(uint64_t(0x1FFFFFFFFFull), 37);
    s.WriteIntBits(uint64_t(0xFEDCBA9876543210ull), 64);
    const uint8_t raw[5] = {1, 2, 3, 4, 5};
    s.WriteBytes(raw, 5);
    const uint8_t bits[2] = {0xAB, 0xE0};
    // Bit runs are taken from the top of each byte: all of AB, then 111 from E0. The read-back
    // check therefore masks the second byte with E0.
    s.WriteBits(bits, 11);
    s.WriteRaw(uint32_t(0x11223344));
    s.WriteRaw(3.25);
    EXPECT_FALSE(s.HasError());

    s.Begin();
    for (uint32_t i = 0; i < offset; ++i) EXPECT_EQ(s.ReadBit(), bool(i & 1));
    EXPECT_EQ(s.ReadUInt8(), 0xA5);
    EXPECT_EQ(s.ReadInt8(), -3);
    EXPECT_EQ(s.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(s.ReadInt16(), -1234);
    EXPECT_EQ(s.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(s.ReadInt32(), -123456789);
    EXPECT_EQ(s.ReadReal(), -2.5f);
    EXPECT_EQ(s.ReadUInt64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(s.ReadInt64(), -42);
    EXPECT_TRUE(s.ReadBit());
    uint8_t u8;
    s.ReadIntBits(u8, 3);
    EXPECT_EQ(u8, 5);
    s.ReadIntBits(u8, 8);
    EXPECT_EQ(u8, 0xC3);
    EXPECT_EQ(s.ReadIntBits(17), 0x1ABCDu);
    uint64_t u64;
    s.ReadIntBits(u64, 37);
    EXPECT_EQ(u64, 0x1FFFFFFFFFull);
    s.ReadIntBits(u64, 64);
    EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
    uint8_t back[5];
    s.ReadBytes(back, 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(raw, raw + 5));
    uint8_t bitsBack[2] = {};
    s.ReadBits(bitsBack, 11);
    EXPECT_EQ(bitsBack[0], 0xAB);
    EXPECT_EQ(bitsBack[1] & 0xE0, 0xE0);
    uint32_t r32;
    double rd;
    s.ReadRaw(r32);
    s.ReadRaw(rd);
    EXPECT_EQ(r32, 0x11223344u);
    EXPECT_EQ(rd, 3.25);
    EXPECT_TRUE(s.IsEnd());
    EXPECT_FALSE(s.HasError()) << "offset " << offset;
  }
}

TEST(BitStream, IntBitsKeepOnlyLowBits) {
  BitStream s;
  s.WriteIntBits(uint32_t(0xFFFFFFFF), 5);
  s.WriteIntBits(uint8_t(0xFF), 2);
  s.Begin();
  EXPECT_EQ(s.ReadIntBits(5), 0x1Fu);
  uint8_t v;
  s.ReadIntBits(v, 2);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(s.GetBitSize(), 7u);
}

TEST(BitStream, PositionAndSize) {
  BitStream s;
  s.WriteUInt8(1);
  s.WriteBit(true);
  EXPECT_EQ(s.GetBitSize(), 9u);
  // The cursor may stand at the end, bit 9, but not past it, and a refused move leaves it in
  // place. Byte 2 would be bit 16, so that is refused too.
  EXPECT_TRUE(s.SetBitPosition(9));
  EXPECT_FALSE(s.SetBitPosition(10));
  EXPECT_EQ(s.GetBitPosition(), 9u);
  EXPECT_TRUE(s.SetBytePosition(1));
  EXPECT_FALSE(s.SetBytePosition(2));
  s.Begin();
  EXPECT_TRUE(s.IsBegin());
  EXPECT_TRUE(s.IsAlignedByte() == false);  // looks at the size, not the cursor
  EXPECT_EQ(s.GetRemainingByteSize(), 2u);
  // Skipping two bytes from bit 0 ends at bit 16, past the old size of 9, so the size grows along
  // with the cursor.
  s.AlignNByte(2);
  EXPECT_EQ(s.GetBitPosition(), 16u);
  EXPECT_EQ(s.GetBitSize(), 16u);
  s.Clear();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.GetBufferSize(), 1024u);
}

TEST(BitStream, CopyRoundsUpToBytes) {
  BitStream a;
  a.WriteUInt8(0x12);
  a.WriteIntBits(uint8_t(0x1F), 5);
  EXPECT_EQ(a.GetBitSize(), 13u);
  BitStream b;
  // Whole bytes are copied, so 13 bits become a size of 16 while the cursor keeps its 13. A
  // one-byte target takes just the 8 bits that fit.
  b.Copy(a);
  EXPECT_EQ(b.GetBitSize(), 16u);
  EXPECT_EQ(b.GetBitPosition(), 13u);
  EXPECT_EQ(Hex(b), Hex(a));

  BitStream small(1);
  small.Copy(a);
  EXPECT_EQ(small.GetBitSize(), 8u);

  // Copy construction of each kind of stream.
  BitStream owned(64);
  owned.WriteUInt32(7);
  BitStream ownedCopy(owned);
  // An owned buffer is duplicated, so the two streams do not affect each other. A copied view
  // points at the same caller's array, which must outlive both.
  EXPECT_NE(ownedCopy.GetReadBuffer(), owned.GetReadBuffer());
  ownedCopy.Begin();
  EXPECT_EQ(ownedCopy.ReadUInt32(), 7u);
  const uint8_t bytes[3] = {9, 8, 7};
  BitStream view(bytes, 3);
  BitStream viewCopy = view;
  EXPECT_EQ(viewCopy.GetReadBuffer(), bytes);
  EXPECT_TRUE(viewCopy.IsReadOnly());
}

TEST(BitStream, ReadsStopAtTheEnd) {
  const uint8_t bytes[3] = {0xAA, 0xBB, 0xCC};
  BitStream s(bytes, 3);
  EXPECT_EQ(s.ReadUInt16(), 0xBBAA);
  // A read that does not fit returns 0 and moves the cursor to the end, so the unread CC is not
  // handed to the next, smaller read.
  EXPECT_EQ(s.ReadUInt32(), 0u);  // only 8 bits left
  EXPECT_TRUE(s.HasReadError());
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.ReadUInt8(), 0);  // stays failed

  BitStream t(bytes, 3);
  uint8_t out[8];
  std::memset(out, 0x55, sizeof(out));
  // On failure the four requested bytes are cleared, even though three were available; out[4]
  // keeps its marker because it lies outside the request.
  EXPECT_FALSE(t.ReadBytes(out, 4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0);  // nothing of the stream past its end
  EXPECT_EQ(out[4], 0x55);

  BitStream u(bytes, 3);
  u.AlignNByte(4);
  EXPECT_TRUE(u.HasReadError());
  EXPECT_EQ(u.GetBitPosition(), 24u);

  BitStream empty(nullptr, 10);
  EXPECT_EQ(empty.GetBitSize(), 0u);
  EXPECT_EQ(empty.ReadUInt8(), 0);
  EXPECT_TRUE(empty.HasError());
}

TEST(BitStream, WritesStopAtTheCapacity) {
  test::EnsurePool();
  BitStream s(4);
  EXPECT_TRUE(s.WriteBit(true));
  EXPECT_TRUE(s.WriteUInt16(0xFFFF));
  EXPECT_FALSE(s.WriteUInt16(0x1234));  // 17 + 16 > 32: refused whole
  EXPECT_TRUE(s.HasWriteError());
  EXPECT_EQ(s.GetBitSize(), 17u);
  // The refused write used no room and does not block later ones: 17 + 15 bits fill the 32
  // exactly.
  EXPECT_TRUE(s.WriteIntBits(uint32_t(0x7FFF), 15));
  EXPECT_EQ(s.GetBitSize(), 32u);
  EXPECT_FALSE(s.WriteBit(false));

  const uint8_t bytes[2] = {1, 2};
  BitStream ro(bytes, 2);
  EXPECT_FALSE(ro.WriteUInt8(1));
  EXPECT_EQ(bytes[0], 1);

  // An aligned write that fills the buffer exactly does not touch the byte after it.
  struct Guarded {
    BitStream s{3};
  } g;
  EXPECT_TRUE(g.s.WriteUInt8(1));
  EXPECT_TRUE(g.s.WriteUInt16(0x0302));
  EXPECT_EQ(Hex(g.s), "01 02 03");
}

TEST(BitStream, OverwriteKeepsWhatComesBefore) {
  BitStream s;
  for (int i = 0; i < 6; ++i) s.WriteUInt8(0xFF);
  // Bit 12 is the middle of the second byte, so its upper four ones stay and give F0. Writing
  // inside the stream does not shorten it.
  s.SetBitPosition(12);
  s.WriteBit(false);
  // The bits before the cursor stay; what follows the write reads as zero.
  EXPECT_EQ(Hex(s), "FF F0 00 00 00 00");
  EXPECT_EQ(s.GetBitSize(), 48u);
}

TEST(BitStream, AppendAndReadBitsTail) {
  BitStream a;
  a.WriteIntBits(uint8_t(0x5), 3);
  BitStream b;
  b.WriteBit(true);
  b.AppendBitStream(a);
  EXPECT_EQ(b.GetBitSize(), 4u);
  EXPECT_EQ(Hex(b), "D0");
  // Appending a stream to itself must add just the 4 bits it held at the start: 1101 twice is DD.
  b.AppendBitStream(b);
  EXPECT_EQ(b.GetBitSize(), 8u);
  EXPECT_EQ(Hex(b), "DD");

  // ReadBits with the bits in one stream byte leaves the rest clear.
  const uint8_t bytes[2] = {0xFF, 0xFF};
  BitStream r(bytes, 2);
  uint8_t out = 0;
  r.ReadBits(&out, 3);
  EXPECT_EQ(out, 0xE0);
}

// The signed reads of the online race synchronisation: a table of bit
// patterns and widths, and short streams that fail without touching the
// target.
TEST(BitStream, SignedBitsAndRawValues) {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t n;
    int16_t expected;
  } cases[] = {
      {{0xB0}, 5, -10},            // 10110
      {{0x50}, 5, 10},             // 01010
      {{0x80}, 1, -1},
      {{0x7F, 0x80}, 9, -129},     // byte 0x7F, then bit 1 above it: 0x17F
      {{0xFE, 0xFF}, 16, -2},      // whole bytes, low first
      {{0x34, 0x12}, 0, 0x1234},   // 0 reads two bytes too
      {{0xFF, 0x7F}, 40, 0x7FFF},  // so does any width above 16
  };
  // The top bit of the field is its sign: 10110 is 22, and 22 - 32 = -10. The nine-bit value 0x17F
  // is 383, and 383 - 512 = -129.
  for (const auto& c : cases) {
    BitStream s(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    int16_t v = 0;
    EXPECT_TRUE(s.ReadSignedBits(v, c.n)) << c.n;
    EXPECT_EQ(v, c.expected) << c.n;
    EXPECT_FALSE(s.HasError());
  }
  const uint8_t one = 0xAA;
  // One byte cannot supply 9 or 16 bits, nor the two bytes that width 0 asks for. The 77 is a
  // marker that a failed read must leave alone.
  for (uint32_t n : {9u, 16u, 0u}) {
    BitStream s(&one, 1);
    int16_t v = 77;
    EXPECT_FALSE(s.ReadSignedBits(v, n)) << n;
    EXPECT_EQ(v, 77) << "unchanged";
  }
  BitStream w;
  EXPECT_TRUE(w.WriteInt32Raw(-3));
  EXPECT_TRUE(w.WriteInt16(0x0102));
  w.Begin();
  int32_t back = 0;
  EXPECT_TRUE(w.ReadRaw(back));
  EXPECT_EQ(back, -3);
  int16_t raw = 0;
  EXPECT_TRUE(w.ReadInt16Raw(raw));
  EXPECT_EQ(raw, 0x0102);
  EXPECT_FALSE(w.ReadInt16Raw(raw)) << "nothing left";
  EXPECT_EQ(raw, 0x0102);
}

}  // namespace
}  // namespace NET
