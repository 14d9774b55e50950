// LZW decoder of compressed archive entries, and the project's encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "files_test_support.h"
#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/LzwEncoder.h"

namespace {

using files_test::Pattern;
using files_test::TextLike;

std::vector<uint8_t> Codes(std::initializer_list<std::pair<uint32_t, uint32_t>> codes) {
  std::vector<uint8_t> out;
  {
    CLzwBitWriter w(&out);
    for (auto& c : codes) w.Put(c.first, c.second);
  }
  return out;
}

// Decodes in pieces of `piece` bytes until a call returns 0. Each piece
// goes to a buffer of its own, exactly as long as asked for, so that a
// write past it is caught.
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& input, size_t expected, uint32_t piece, bool* failed) {
  auto d = std::make_unique<CLzwMemDecoder>();
  std::vector<uint8_t> out;
  const size_t limit = expected + 16;
  for (;;) {
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(piece, limit - out.size()));
    if (want == 0) break;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[want]);
    uint32_t got = d->Decode(buffer.get(), want, input.data(), static_cast<uint32_t>(input.size()));
    EXPECT_LE(got, want);
    out.insert(out.end(), buffer.get(), buffer.get() + std::min(got, want));
    if (got < want) break;
  }
  if (failed) *failed = d->IsFailed();
  return out;
}

TEST(Lzw, SingleLiteral) {
  std::vector<uint8_t> in = Codes({{256, 9}, {65, 9}, {257, 9}});
  bool failed = true;
  EXPECT_EQ(DecodeAll(in, 1, 100, &failed), std::vector<uint8_t>{0x41});
  EXPECT_FALSE(failed);
}

TEST(Lzw, OneBytePiecesFinishAStringBeforeTheNextCode) {
  // Encoded text read one byte per call comes out as in one call.
  std::vector<uint8_t> data = files_test::Bytes("ABCDEABCDEABCDEABCDE");
  std::vector<uint8_t> codes;
  LzwEncode(data.data(), data.size(), &codes);
  bool failed = true;
  EXPECT_EQ(DecodeAll(codes, data.size(), 1, &failed), data);
  EXPECT_FALSE(failed);

  // Hand-built codes A, B, 258 ("AB", made when B is read) and 259 ("BA",
  // made when 258 is read), asked for byte by byte: each dictionary string
  // is finished before the next code is read.
  std::vector<uint8_t> in = Codes({{256, 9}, {'A', 9}, {'B', 9}, {258, 9}, {259, 9}, {257, 9}});
  auto d = std::make_unique<CLzwMemDecoder>();
  std::string got;
  for (int i = 0; i < 6; ++i) {
    uint8_t c;
    ASSERT_EQ(d->Decode(&c, 1, in.data(), static_cast<uint32_t>(in.size())), 1u) << i;
    got.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(got, "ABABBA");
  uint8_t c;
  EXPECT_EQ(d->Decode(&c, 1, in.data(), static_cast<uint32_t>(in.size())), 0u);
  EXPECT_FALSE(d->IsFailed());
  EXPECT_TRUE(d->IsEnded());
}

TEST(Lzw, CodeEqualToNextFreeRepeatsPreviousStringAndItsFirstByte) {
  // A, then 258 (not yet defined): "A" + "A" -> "AAA" in all.
  std::vector<uint8_t> in = Codes({{256, 9}, {'A', 9}, {258, 9}, {257, 9}});
  bool failed = true;
  EXPECT_EQ(DecodeAll(in, 3, 100, &failed), files_test::Bytes("AAA"));
  EXPECT_FALSE(failed);
}

TEST(Lzw, WidthGrowsToTenBitsAfter254NewEntries) {
  // Literals 0..254 give entries 258..511 (254 new after the first code):
  // the next code is read with 10 bits.
  std::vector<std::pair<uint32_t, uint32_t>> list = {{256, 9}};
  std::vector<uint8_t> expect;
  for (uint32_t i = 0; i < 255; ++i) {
    list.push_back({i, 9});
    expect.push_back(static_cast<uint8_t>(i));
  }
  list.push_back({'Z', 10});
  list.push_back({257, 10});
  expect.push_back('Z');
  std::vector<uint8_t> in;
  {
    CLzwBitWriter w(&in);
    for (auto& c : list) w.Put(c.first, c.second);
  }
  bool failed = true;
  EXPECT_EQ(DecodeAll(in, expect.size(), 4096, &failed), expect);
  EXPECT_FALSE(failed);
}

TEST(Lzw, RoundTripAcrossWidthsAndDictionaryResets) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {7}},
      {"text", TextLike(300000)},
      {"noise", Pattern(70000, 3)},
      {"zeros", std::vector<uint8_t>(200000, 0)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> codes;
    LzwEncode(c.data.data(), c.data.size(), &codes);
    for (uint32_t piece : {1u, 13u, 4096u, 65536u}) {
      if (piece == 1 && c.data.size() > 80000) continue;  // keep the test fast
      bool failed = true;
      EXPECT_EQ(DecodeAll(codes, c.data.size(), piece, &failed), c.data) << c.name << " piece " << piece;
      EXPECT_FALSE(failed) << c.name;
    }
  }
}

TEST(Lzw, MalformedStreamsStopWithAnError) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
  } cases[] = {
      {"no clear code first", Codes({{'A', 9}, {257, 9}})},
      {"code beyond next free", Codes({{256, 9}, {'A', 9}, {300, 9}, {257, 9}})},
      {"clear followed by a string code", Codes({{256, 9}, {258, 9}, {257, 9}})},
      {"ends without end code", Codes({{256, 9}, {'A', 9}, {'B', 9}})},
      {"empty input", {}},
  };
  for (const Case& c : cases) {
    bool failed = false;
    DecodeAll(c.in, 16, 100, &failed);
    EXPECT_TRUE(failed) << c.name;
  }
}

TEST(Lzw, DictionaryPastItsLimitWithoutClearIsRejected) {
  // Literal codes only, never a clear: entry 4096 would be needed.
  std::vector<uint8_t> in;
  uint32_t count = 0;
  {
    CLzwBitWriter w(&in);
    w.Put(256, 9);
    for (uint32_t i = 0; i < 4000; ++i) {
      uint32_t next = kLzwFirstCode + (i ? i - 1 : 0);
      uint32_t width = next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12;
      w.Put(i & 0xFF, width);
      ++count;
    }
    w.Put(257, 12);
  }
  bool failed = false;
  std::vector<uint8_t> out = DecodeAll(in, count, 100000, &failed);
  EXPECT_TRUE(failed);
  EXPECT_LT(out.size(), count);
}

TEST(Lzw, ResetRestartsDecoding) {
  std::vector<uint8_t> data = TextLike(5000);
  std::vector<uint8_t> codes;
  LzwEncode(data.data(), data.size(), &codes);
  auto d = std::make_unique<CLzwMemDecoder>();
  std::vector<uint8_t> out(3000);
  ASSERT_EQ(d->Decode(out.data(), 3000, codes.data(), static_cast<uint32_t>(codes.size())), 3000u);
  d->Reset();
  std::vector<uint8_t> again(data.size());
  ASSERT_EQ(d->Decode(again.data(), static_cast<uint32_t>(again.size()), codes.data(), static_cast<uint32_t>(codes.size())),
            data.size());
  EXPECT_EQ(again, data);
}

}  // namespace
