// CMwfTimelineWriter: writes the records of one movie timeline (the main
// timeline or a sprite's) in the ".mwf" layout, one small writer per record
// kind. The movie builder tool, the tests and the fuzz seeds all make their
// movies with it; CMwfWriter puts a timeline behind a header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 2D placement as the records store it (row vectors: x' = x*sx + y*r1 + tx).
struct SMwfMatrix {
  float scaleX = 1, scaleY = 1, rotateSkew0 = 0, rotateSkew1 = 0, translateX = 0, translateY = 0;
  static SMwfMatrix Translate(float x, float y) {
    SMwfMatrix m;
    m.translateX = x;
    m.translateY = y;
    return m;
  }
  // Scale, then rotate (degrees, clockwise on a y-down screen), then move.
  static SMwfMatrix Make(float x, float y, float sx, float sy, float degrees);
};

// Eight signed 16-bit values: multipliers (8.8) red, green, blue, alpha,
// then add terms red, green, blue, alpha.
struct SMwfColor {
  int16_t v[8] = {256, 256, 256, 256, 0, 0, 0, 0};
};

// Fields of one PlaceObject2 record; the flags follow from what is set.
struct SMwfPlace2 {
  bool move = false;
  uint16_t depth = 0;
  bool hasCharacter = false;
  uint16_t character = 0;
  bool hasMatrix = false;
  SMwfMatrix matrix;
  bool hasColor = false;
  SMwfColor color;
  bool hasRatio = false;
  uint16_t ratio = 0;
  bool hasName = false;
  std::string name;
  bool hasClipDepth = false;
  uint16_t clipDepth = 0;
};

class CMwfTimelineWriter {
 public:
  // Frames closed so far (the number the next ShowFrame carries, minus one).
  uint16_t Frames() const { return m_uFrames; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  void ShowFrame();
  void PlaceObject(uint16_t character, uint16_t depth, const SMwfMatrix& matrix, const SMwfColor* color = nullptr);
  void PlaceObject2(const SMwfPlace2& place);
  void RemoveObject(uint16_t character, uint16_t depth);
  void RemoveObject2(uint16_t depth);
  void FrameLabel(const std::string& label);
  void SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names);
  // The sprite's records with their end record, inside one DefineSprite.
  void DefineSprite(uint16_t character, const CMwfTimelineWriter& sprite);
  // Any record, for kinds without a writer of their own yet.
  void Raw(uint16_t tag, const std::vector<uint8_t>& body);
  void End();

  // Body helpers shared by the record writers.
  static void PutU16(std::vector<uint8_t>& out, uint16_t v);
  static void PutU32(std::vector<uint8_t>& out, uint32_t v);
  static void PutF32(std::vector<uint8_t>& out, float v);
  static void PutString(std::vector<uint8_t>& out, const std::string& s);
  static void PutMatrix(std::vector<uint8_t>& out, const SMwfMatrix& m);
  static void PutColor(std::vector<uint8_t>& out, const SMwfColor& c);

 private:
  std::vector<uint8_t> m_bytes;
  uint16_t m_uFrames = 0;
};
