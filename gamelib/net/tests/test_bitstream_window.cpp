// The word-at-a-time paths of the bit stream checked against a plain
// bit-by-bit model of the wire layout: every field width at every bit
// offset, fields across 8-byte boundaries, writes and reads at the exact end
// of the room, one bit past it, and the bits a write keeps from the byte it
// starts in after the cursor moved by other means.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/BitStream.h"

namespace NET {
namespace bitstream_window_test {
namespace {

enum class Kind { Bit, Bits8, UInt8, UInt16, Bits32, UInt32, UInt64, Bits64, Real };

struct Field {
  Kind kind;
  uint64_t value;
  uint32_t n;  // for the IntBits kinds
};

uint32_t WidthOf(const Field& f) {
  switch (f.kind) {
    case Kind::Bit: return 1;
    case Kind::UInt8: return 8;
    case Kind::UInt16: return 16;
    case Kind::UInt32:
    case Kind::Real: return 32;
    case Kind::UInt64: return 64;
    case Kind::Bits8: return (f.n == 0 || f.n > 7) ? 8 : f.n;
    case Kind::Bits32: return (f.n == 0 || f.n >= 32) ? 32 : f.n;
    case Kind::Bits64: return (f.n == 0 || f.n >= 64) ? 64 : f.n;
  }
  return 0;
}

// The layout written out bit by bit: whole bytes low first, each most
// significant bit first; the IntBits remainder as its low bits, most
// significant first.
struct Model {
  std::vector<bool> bits;

  void Put(uint64_t v, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) bits.push_back((v >> i) & 1u);
  }
  void Bytes(uint64_t v, uint32_t count) {
    for (uint32_t b = 0; b < count; ++b) Put((v >> (8 * b)) & 0xFF, 8);
  }
  void Add(const Field& f) {
    const uint32_t w = WidthOf(f);
    switch (f.kind) {
      case Kind::Bit: Put(f.value & 1u, 1); return;
      case Kind::UInt8:
      case Kind::UInt16:
      case Kind::UInt32:
      case Kind::Real:
      case Kind::UInt64: Bytes(f.value, w / 8); return;
      case Kind::Bits8:
        if (w == 8) Bytes(f.value, 1);
        else Put(f.value, w);
        return;
      case Kind::Bits32:
      case Kind::Bits64:
        Bytes(f.value, w / 8);
        if (w % 8) Put(f.value >> (8 * (w / 8)), w % 8);
        return;
    }
  }
  std::vector<uint8_t> Packed() const {
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    return out;
  }
};

uint64_t Expected(const Field& f) {
  const uint32_t w = WidthOf(f);
  return w == 64 ? f.value : f.value & ((1ull << w) - 1u);
}

bool Write(BitStream& s, const Field& f) {
  switch (f.kind) {
    case Kind::Bit: return s.WriteBit(f.value & 1u);
    case Kind::Bits8: return s.WriteIntBits(static_cast<uint8_t>(f.value), f.n);
    case Kind::UInt8: return s.WriteUInt8(static_cast<uint8_t>(f.value));
    case Kind::UInt16: return s.WriteUInt16(static_cast<uint16_t>(f.value));
    case Kind::Bits32: return s.WriteIntBits(static_cast<uint32_t>(f.value), f.n);
    case Kind::UInt32: return s.WriteUInt32(static_cast<uint32_t>(f.value));
    case Kind::UInt64: return s.WriteUInt64(f.value);
    case Kind::Bits64: return s.WriteIntBits(f.value, f.n);
    case Kind::Real: {
      float r;
      const uint32_t u = static_cast<uint32_t>(f.value);
      std::memcpy(&r, &u, 4);
      return s.WriteReal(r);
    }
  }
  return false;
}

uint64_t Read(BitStream& s, const Field& f) {
  switch (f.kind) {
    case Kind::Bit: return s.ReadBit();
    case Kind::Bits8: {
      uint8_t v;
      s.ReadIntBits(v, f.n);
      return v;
    }
    case Kind::UInt8: return s.ReadUInt8();
    case Kind::UInt16: return s.ReadUInt16();
    case Kind::Bits32: return s.ReadIntBits(f.n);
    case Kind::UInt32: return s.ReadUInt32();
    case Kind::UInt64: return s.ReadUInt64();
    case Kind::Bits64: {
      uint64_t v;
      s.ReadIntBits(v, f.n);
      return v;
    }
    case Kind::Real: {
      const float r = s.ReadReal();
      uint32_t u;
      std::memcpy(&u, &r, 4);
      return u;
    }
  }
  return 0;
}

std::vector<uint8_t> Bytes(const BitStream& s) {
  return std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
}

const std::vector<Field> kMixed = {
    {Kind::UInt64, 0x0123456789ABCDEFull, 0}, {Kind::Bit, 1, 0},
    {Kind::UInt64, 0xF0E1D2C3B4A59687ull, 0}, {Kind::Bits8, 0x5, 3},
    {Kind::UInt32, 0xDEADBEEF, 0},             {Kind::Bits32, 0x1ABCD, 17},
    {Kind::UInt16, 0xBEEF, 0},                 {Kind::Bits64, 0x1FFFFFFFFFull, 37},
    {Kind::UInt8, 0xA5, 0},                    {Kind::Real, 0xC0200000u, 0},
    {Kind::Bits64, 0xFEDCBA9876543210ull, 0},  {Kind::Bits32, 0x7F, 7},
    {Kind::Bits8, 0xC3, 8},                    {Kind::UInt64, ~0ull, 0},
    {Kind::Bits32, 0xFFFFFFFF, 31},            {Kind::Bits64, 0x8000000000000001ull, 63},
    {Kind::Bit, 0, 0},                         {Kind::UInt64, 0x8000000000000001ull, 0},
};

TEST(BitStreamWindow, EveryFieldAtEveryOffsetMatchesTheBitLayout) {
  test::EnsurePool();
  for (uint32_t offset = 0; offset < 64; ++offset) {
    // The inline buffer, and an owned one with room for exactly the fields.
    Model model;
    for (uint32_t i = 0; i < offset; ++i) model.Put(i % 3 == 0, 1);
    for (const Field& f : kMixed) model.Add(f);
    const uint32_t exact = static_cast<uint32_t>(model.Packed().size());
    BitStream inlineStream;
    BitStream owned(exact);
    for (BitStream* s : {&inlineStream, &owned}) {
      SCOPED_TRACE("offset " + std::to_string(offset) + (s == &owned ? " owned" : " inline"));
      for (uint32_t i = 0; i < offset; ++i) ASSERT_TRUE(s->WriteBit(i % 3 == 0));
      for (const Field& f : kMixed) ASSERT_TRUE(Write(*s, f));
      EXPECT_EQ(s->GetBitSize(), model.bits.size());
      EXPECT_EQ(Bytes(*s), model.Packed());

      // Read back from the stream and from a view of exactly its bytes
      // (no pad after them).
      const std::vector<uint8_t> bytes = Bytes(*s);
      BitStream view(bytes.data(), static_cast<uint32_t>(bytes.size()));
      s->Begin();
      for (BitStream* r : {s, &view}) {
        for (uint32_t i = 0; i < offset; ++i) EXPECT_EQ(r->ReadBit(), i % 3 == 0);
        for (const Field& f : kMixed) EXPECT_EQ(Read(*r, f), Expected(f)) << int(f.kind) << " n " << f.n;
        EXPECT_FALSE(r->HasError());
        EXPECT_EQ(r->GetBitPosition(), model.bits.size());
      }
    }
  }
}

TEST(BitStreamWindow, WritesUpToTheCapacityAndNotOneBitMore) {
  test::EnsurePool();
  const Field fields[] = {{Kind::Bit, 1, 0},        {Kind::Bits8, 0x1F, 5},          {Kind::UInt8, 0xA5, 0},
                          {Kind::UInt16, 0xBEEF, 0},  {Kind::Bits32, 0x7FF, 11},         {Kind::UInt32, 0xFFFFFFFF, 0},
                          {Kind::Bits64, 0x1234567890ull, 40}, {Kind::UInt64, 0x8877665544332211ull, 0}};
  for (const Field& f : fields) {
    const uint32_t width = WidthOf(f);
    // Capacities that put the field at every bit offset of a byte and of
    // an 8-byte window.
    for (uint32_t capacity = (width + 7) / 8; capacity < (width + 7) / 8 + 10; ++capacity) {
      for (uint32_t over = 0; over <= 1; ++over) {
        // The field ends exactly at the capacity, or one bit beyond it.
        const uint32_t before = capacity * 8 - width + over;
        SCOPED_TRACE("width " + std::to_string(width) + " capacity " + std::to_string(capacity) +
                     " over " + std::to_string(over));
        BitStream s(capacity);
        Model model;
        for (uint32_t i = 0; i < before; ++i) {
          ASSERT_TRUE(s.WriteBit(i % 3 != 1));
          model.Put(i % 3 != 1, 1);
        }
        if (over) {
          const std::vector<uint8_t> prior = Bytes(s);
          EXPECT_FALSE(Write(s, f));
          EXPECT_TRUE(s.HasWriteError());
          EXPECT_EQ(s.GetBitSize(), before);
          EXPECT_EQ(s.GetBitPosition(), before);
          EXPECT_EQ(Bytes(s), prior);
          if (before < capacity * 8) {
            // A write that fits still goes on from the same bits.
            ASSERT_TRUE(s.WriteBit(true));
            model.Put(1, 1);
            EXPECT_EQ(Bytes(s), model.Packed());
          }
        } else {
          EXPECT_TRUE(Write(s, f));
          model.Add(f);
          EXPECT_FALSE(s.HasError());
          EXPECT_EQ(s.GetBitSize(), capacity * 8);
          EXPECT_EQ(Bytes(s), model.Packed());
          EXPECT_FALSE(s.WriteBit(false));
          ASSERT_TRUE(s.SetBitPosition(before));
          EXPECT_EQ(Read(s, f), Expected(f));
          EXPECT_TRUE(s.IsEnd());
        }
      }
    }
  }
}

TEST(BitStreamWindow, ReadsUpToTheEndOfAViewAndNotOneBitMore) {
  // A caller's buffer has nothing after its last byte; reads near its end
  // must not load past it (ASan watches the vector's heap block).
  const Field fields[] = {{Kind::Bit, 1, 0},        {Kind::Bits8, 0x5, 3},           {Kind::UInt8, 0xA5, 0},
                          {Kind::UInt16, 0xBEEF, 0},  {Kind::Bits32, 0x7FF, 11},         {Kind::UInt32, 0xDEADBEEF, 0},
                          {Kind::Bits64, 0x1FFFFFFFFFull, 37}, {Kind::UInt64, 0x0123456789ABCDEFull, 0}};
  for (const Field& f : fields) {
    const uint32_t width = WidthOf(f);
    for (uint32_t lead = 0; lead < 24; ++lead) {
      SCOPED_TRACE("width " + std::to_string(width) + " lead " + std::to_string(lead));
      Model model;
      for (uint32_t i = 0; i < lead; ++i) model.Put(1, 1);
      model.Add(f);
      // Whole bytes (pad bits zero); the view ends right after them.
      const std::vector<uint8_t> bytes = model.Packed();
      BitStream view(bytes.data(), static_cast<uint32_t>(bytes.size()));
      ASSERT_TRUE(view.SetBitPosition(lead));
      EXPECT_EQ(Read(view, f), Expected(f));
      EXPECT_FALSE(view.HasError());
      EXPECT_EQ(view.GetBitPosition(), lead + width);

      // One bit later the field runs past the end: zero, the error, and the
      // cursor at the end.
      BitStream late(bytes.data(), static_cast<uint32_t>(bytes.size()));
      ASSERT_TRUE(late.SetBitPosition(late.GetBitSize() - width + 1));
      EXPECT_EQ(Read(late, f), 0u);
      EXPECT_TRUE(late.HasReadError());
      EXPECT_TRUE(late.IsEnd());
    }
  }
}

TEST(BitStreamWindow, KeptBitsAfterTheCursorMovedOtherwise) {
  test::EnsurePool();
  // Each case leaves the cursor inside a byte by something other than a
  // write that ends there; the next write must keep what the buffer holds.
  struct Case {
    const char* name;
    void (*arrange)(BitStream& s);
    const char* hex;
  };
  const Case cases[] = {
      {"set position back",
       [](BitStream& s) {
         s.WriteUInt16(0xFFFF);
         s.SetBitPosition(5);
       },
       "F8 00"},
      {"read into the byte",
       [](BitStream& s) {
         s.WriteUInt16(0xFFFF);
         s.Begin();
         s.ReadIntBits(3);
       },
       "E0 00"},
      {"align then write",
       [](BitStream& s) {
         s.WriteIntBits(uint8_t(0x7), 3);
         s.AlignByte();
         s.WriteIntBits(uint8_t(0x1), 1);
       },
       "E0 80"},
      {"skip bytes",
       [](BitStream& s) {
         s.WriteIntBits(uint8_t(0x7), 3);
         s.AlignNByte(1);
         s.WriteIntBits(uint8_t(0x3), 2);
       },
       "E0 00 C0"},
      {"whole bytes",
       [](BitStream& s) {
         const uint8_t raw[2] = {0xAB, 0xCD};
         s.WriteBytes(raw, 2);
         s.WriteIntBits(uint8_t(0x5), 3);
       },
       "AB CD A0"},
      {"copy",
       [](BitStream& s) {
         BitStream other;
         other.WriteUInt8(0xFF);
         other.WriteIntBits(uint8_t(0x7), 3);
         s.WriteUInt32(0);
         s.Copy(other);
       },
       "FF E0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitStream s;
    c.arrange(s);
    s.WriteBit(false);
    std::string hex;
    char buf[4];
    for (uint8_t b : Bytes(s)) {
      std::snprintf(buf, sizeof(buf), "%02X", b);
      if (!hex.empty()) hex += ' ';
      hex += buf;
    }
    EXPECT_EQ(hex, c.hex);
  }

  // Refused writes leave the kept bits as they were.
  BitStream small(2);
  small.WriteIntBits(uint8_t(0x5), 3);
  EXPECT_FALSE(small.WriteUInt16(0xFFFF));
  EXPECT_FALSE(small.WriteUInt64(~0ull));
  EXPECT_TRUE(small.WriteIntBits(uint8_t(0x3), 2));
  EXPECT_EQ(Bytes(small), (std::vector<uint8_t>{0xB8}));
}

TEST(BitStreamWindow, SizeFollowsThePosition) {
  BitStream s;
  s.WriteUInt32(0x01020304);
  s.WriteBit(true);
  EXPECT_EQ(s.GetBitSize(), 33u);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetRemainingBitSize(), 0u);
  ASSERT_TRUE(s.SetBitPosition(8));
  s.WriteUInt8(0xAA);  // overwrites within: the size stays
  EXPECT_EQ(s.GetBitSize(), 33u);
  EXPECT_EQ(s.GetRemainingBitSize(), 17u);
  EXPECT_FALSE(s.IsEnd());
  s.End();
  s.WriteUInt16(0x0605);  // appends: the size grows
  EXPECT_EQ(s.GetBitSize(), 49u);
  EXPECT_EQ(s.GetByteSize(), 7u);
  EXPECT_FALSE(s.IsAlignedByte());

  // Copies and appends see the grown size.
  BitStream copy(s);
  EXPECT_EQ(copy.GetBitSize(), 49u);
  BitStream appended;
  appended.AppendBitStream(s);
  EXPECT_EQ(appended.GetBitSize(), 49u);
  EXPECT_EQ(Bytes(appended), Bytes(s));
  s.Begin();
  EXPECT_EQ(s.ReadUInt8(), 0x04);
  EXPECT_EQ(s.ReadUInt8(), 0xAA);
  EXPECT_EQ(s.GetRemainingBitSize(), 33u);
}

}  // namespace
}  // namespace bitstream_window_test
}  // namespace NET
