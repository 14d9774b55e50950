// The batched record writer and reader against the field-by-field calls:
// the same bytes for random runs of every field form, width and starting
// bit, the same values read back, and the bounds rules (a record that does
// not fit writes nothing; a short payload reads zeros; more than announced
// is refused).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gamelib/net/transport/BitStreamBatch.h"

namespace NET {
namespace {

struct Field {
  int kind;  // 0 bit, 1 int bits, 2 u8, 3 u16, 4 u32, 5 u64, 6 float
  uint64_t value;
  uint32_t width;  // for int bits
};

uint32_t BitsOf(const Field& f) {
  static const uint32_t kBits[] = {1, 0, 8, 16, 32, 64, 32};
  return f.kind == 1 ? f.width : kBits[f.kind];
}

std::vector<Field> RandomFields(std::mt19937& rng, int n) {
  std::vector<Field> out;
  for (int i = 0; i < n; ++i) {
    Field f;
    f.kind = static_cast<int>(rng() % 7);
    f.value = (uint64_t(rng()) << 32) | rng();
    f.width = 1 + rng() % 31;
    if (f.kind == 6) f.value = 0x3F800000u + (rng() & 0xFFFF);  // a plain float
    out.push_back(f);
  }
  return out;
}

void WriteOne(BitStream& s, const Field& f) {
  switch (f.kind) {
    case 0: s.WriteBit(f.value & 1); break;
    case 1: s.WriteIntBits(static_cast<uint32_t>(f.value), f.width); break;
    case 2: s.WriteUInt8(static_cast<uint8_t>(f.value)); break;
    case 3: s.WriteUInt16(static_cast<uint16_t>(f.value)); break;
    case 4: s.WriteUInt32(static_cast<uint32_t>(f.value)); break;
    case 5: s.WriteUInt64(f.value); break;
    default: {
      float x;
      const uint32_t u = static_cast<uint32_t>(f.value);
      std::memcpy(&x, &u, 4);
      s.WriteReal(x);
    }
  }
}

void WriteOne(BitWriteBatch& b, const Field& f) {
  switch (f.kind) {
    case 0: b.Bit(f.value & 1); break;
    case 1: b.IntBits(static_cast<uint32_t>(f.value), f.width); break;
    case 2: b.UInt8(static_cast<uint8_t>(f.value)); break;
    case 3: b.UInt16(static_cast<uint16_t>(f.value)); break;
    case 4: b.UInt32(static_cast<uint32_t>(f.value)); break;
    case 5: b.UInt64(f.value); break;
    default: {
      float x;
      const uint32_t u = static_cast<uint32_t>(f.value);
      std::memcpy(&x, &u, 4);
      b.Real(x);
    }
  }
}

uint64_t Expected(const Field& f) {
  switch (f.kind) {
    case 0: return f.value & 1;
    case 1: return f.value & ((1ull << f.width) - 1);
    case 2: return f.value & 0xFF;
    case 3: return f.value & 0xFFFF;
    case 4: case 6: return f.value & 0xFFFFFFFFu;
    default: return f.value;
  }
}

uint64_t ReadOne(BitReadBatch& b, const Field& f) {
  switch (f.kind) {
    case 0: return b.Bit();
    case 1: return b.IntBits(f.width);
    case 2: return b.UInt8();
    case 3: return b.UInt16();
    case 4: return b.UInt32();
    case 5: return b.UInt64();
    default: {
      const float x = b.Real();
      uint32_t u;
      std::memcpy(&u, &x, 4);
      return u;
    }
  }
}

TEST(BitStreamBatch, SameBytesAndValuesAsFieldByField) {
  std::mt19937 rng(2024);
  for (int run = 0; run < 400; ++run) {
    const uint32_t lead = rng() % 8;  // every starting bit within a byte
    const std::vector<Field> fields = RandomFields(rng, 1 + static_cast<int>(rng() % 24));
    uint32_t bits = 0;
    for (const Field& f : fields) bits += BitsOf(f);

    BitStream plain, batched;
    plain.WriteIntBits(0x5Au, lead ? lead : 8);
    batched.WriteIntBits(0x5Au, lead ? lead : 8);
    for (const Field& f : fields) WriteOne(plain, f);
    {
      BitWriteBatch b(batched, bits);
      ASSERT_TRUE(b.Ok());
      for (const Field& f : fields) WriteOne(b, f);
    }
    // What follows a batch continues from exactly where it ended.
    plain.WriteIntBits(0x15u, 5);
    batched.WriteIntBits(0x15u, 5);
    ASSERT_FALSE(batched.HasError());
    ASSERT_EQ(batched.GetBitSize(), plain.GetBitSize()) << run;
    ASSERT_EQ(0, std::memcmp(batched.GetReadBuffer(), plain.GetReadBuffer(), plain.GetByteSize())) << run;

    // Read back from a view that ends with the record (its last fields lie
    // in the buffer's last 8 bytes), and from a copy with room after it.
    BitStream view(plain.GetReadBuffer(), plain.GetByteSize());
    BitStream roomy;
    roomy.WriteBytes(plain.GetReadBuffer(), plain.GetByteSize());
    for (BitStream* r : {&view, &roomy}) {
      r->SetBitPosition(lead ? lead : 8);
      {
        BitReadBatch rb(*r, bits);
        ASSERT_TRUE(rb.Ok());
        for (size_t i = 0; i < fields.size(); ++i)
          ASSERT_EQ(ReadOne(rb, fields[i]), Expected(fields[i])) << run << " " << i;
      }
      EXPECT_FALSE(r->HasError());
      EXPECT_EQ(r->GetBitPosition(), (lead ? lead : 8) + bits);
      EXPECT_EQ(r->ReadIntBits(5), 0x15u);
    }
  }
}

TEST(BitStreamBatch, BoundsRulesAreKept) {
  // A record that does not fit writes nothing.
  BitStream small(8);
  small.WriteUInt32(7);
  {
    BitWriteBatch b(small, 40);
    EXPECT_FALSE(b.Ok());
    b.UInt32(1);
    b.UInt8(2);
  }
  EXPECT_TRUE(small.HasWriteError());
  EXPECT_EQ(small.GetBitSize(), 32u);

  // Writing more than announced is refused (what came before stays).
  BitStream over;
  {
    BitWriteBatch b(over, 16);
    b.UInt8(1);
    b.UInt16(2);
    EXPECT_FALSE(b.Ok());
  }
  EXPECT_TRUE(over.HasWriteError());
  EXPECT_EQ(over.GetBitSize(), 8u);

  // A short payload reads as zeros.
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  BitStream r(bytes, 5);
  BitReadBatch rb(r, 48);
  EXPECT_FALSE(rb.Ok());
  EXPECT_EQ(rb.UInt32(), 0u);
  EXPECT_EQ(rb.UInt16(), 0u);
  EXPECT_TRUE(r.HasReadError());

  // Reading more than announced is refused too.
  BitStream r2(bytes, 5);
  BitReadBatch rb2(r2, 8);
  EXPECT_EQ(rb2.UInt8(), 1u);
  EXPECT_EQ(rb2.UInt8(), 0u);
  EXPECT_TRUE(r2.HasReadError());

  // A read-only stream takes no batch, not even an empty one.
  BitStream view(bytes, 5);
  BitWriteBatch wb(view, 8);
  EXPECT_FALSE(wb.Ok());
  BitWriteBatch empty(view, 0);
  EXPECT_FALSE(empty.Ok());
  empty.Finish();
  EXPECT_TRUE(view.HasWriteError());
}

}  // namespace
}  // namespace NET
