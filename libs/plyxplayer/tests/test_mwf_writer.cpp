// The movie writer against bytes typed from the file format's tables, so
// the writer and the parser cannot share one misreading.
#include <gtest/gtest.h>

#include <sstream>

#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"

namespace {

// Checks the writer's output byte for byte against hex text, for the header, one full PlaceObject2
// record and a whole movie. Hex() splits at whitespace, so the wider gaps in the expected strings
// only group fields for the reader. Multi-byte values are stored low byte first.
std::vector<uint8_t> Hex(const std::string& text) {
  std::istringstream s(text);
  std::vector<uint8_t> out;
  for (std::string b; s >> b;) out.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
  return out;
}

TEST(MwfWriter, HeaderMatchesTheLayout) {
  SMwfHeader h;
  h.x = 1;
  h.y = 2;
  h.width = 640;
  h.height = 480;
  for (int i = 0; i < 6; ++i) h.values[i] = static_cast<uint16_t>(i + 1);
  h.characterSlots = 7;
  // 640 is 0x280 and appears as 80 02 00 00. The frame count 3, given to Header() separately,
  // follows as 03 00 at offset 29.
  const std::vector<uint8_t> expected = Hex(
      "50 58 02 00  00 00 00 00 00  01 00 00 00  02 00 00 00  80 02 00 00  E0 01 00 00  1E 00 00 00"
      "  03 00  01 00 02 00 03 00  04 00 05 00 06 00  07 00  00 00 00 00 00 00 00 00");
  EXPECT_EQ(CMwfWriter::Header(h, 3), expected);
}

TEST(MwfWriter, PlaceObject2WithEveryFieldMatchesTheLayout) {
  SMwfPlace2 p;
  p.move = true;
  p.depth = 5;
  p.hasCharacter = true;
  p.character = 0x0102;
  p.hasMatrix = true;
  p.matrix = SMwfMatrix::Translate(10.0f, -2.0f);
  p.hasColor = true;
  // Entries left unset keep their defaults, 256 (00 01) for the first four and 0 for the rest; -1
  // is written as FF FF.
  p.color.v[3] = 128;
  p.color.v[4] = 10;
  p.color.v[7] = -1;
  p.hasRatio = true;
  p.ratio = 3;
  p.hasName = true;
  p.name = "AB";
  p.hasClipDepth = true;
  p.clipDepth = 9;
  CMwfTimelineWriter t;
  t.PlaceObject2(p);
  // The length 0x36 is 54: flags 1, depth 2, character 2, matrix 24, colour 16, ratio 2, name 5,
  // clip depth 2. The name's own length, 3, counts its terminating zero.
  const std::vector<uint8_t> expected = Hex(
      "1A 00  36 00 00 00  7F  05 00  02 01"
      "  00 00 80 3F  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 20 41  00 00 00 C0"
      "  00 01 00 01 00 01 80 00  0A 00 00 00 00 00 FF FF"
      "  03 00  03 00 41 42 00  09 00");
  EXPECT_EQ(t.Bytes(), expected);
}

TEST(MwfWriter, MovieEndsWithItsEndRecordThenTheClosingFrame) {
  CMwfTimelineWriter t;
  t.ShowFrame();
  t.ShowFrame();
  const std::vector<uint8_t> bytes = CMwfWriter::Movie(SMwfHeader(), t);
  // Header 53, two ShowFrames of 10 each, an end record of 6, then the closing ShowFrame with a
  // second end record, 16.
  ASSERT_EQ(bytes.size(), 53u + 20u + 6u + 16u);
  // Frame count, then the two ShowFrames carrying 1 and 2.
  EXPECT_EQ(bytes[29], 2);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 53, bytes.begin() + 73),
            Hex("01 00 04 00 00 00 01 00 00 00  01 00 04 00 00 00 02 00 00 00"));
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 22, bytes.end()),
            Hex("00 00 00 00 00 00  01 00 04 00 00 00 03 00 00 00  00 00 00 00 00 00"));
}

}  // namespace
