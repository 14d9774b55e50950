/*
 * Turns timeline calls into a growing byte stream of records: a 16-bit tag, a 32-bit body length
 * and the body, low byte first. Apart from End, which writes its empty record directly, the record
 * methods make a body with the static Put helpers and pass it to Raw, which appends it to m_bytes,
 * so call order is record order. ShowFrame closes a frame, and its counter gives the frame count
 * that DefineSprite stores for a nested timeline.
 */
#include "libs/plyxplayer/MwfTimelineWriter.h"

#include <cmath>
#include <cstring>

#include "libs/plyxplayer/MwfFormat.h"

// Each scale follows its own axis through the rotation: sx goes into scaleX and rotateSkew0, sy
// into rotateSkew1 and scaleY. With sx 2, sy 3 and 90 degrees the result is about scaleX 0,
// rotateSkew0 2, rotateSkew1 -3, scaleY 0, so the point (1, 0) lands 2 below the origin before the
// move.
SMwfMatrix SMwfMatrix::Make(float x, float y, float sx, float sy, float degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  SMwfMatrix m;
  m.scaleX = sx * c;
  m.rotateSkew0 = sx * s;
  m.rotateSkew1 = -sy * s;
  m.scaleY = sy * c;
  m.translateX = x;
  m.translateY = y;
  return m;
}

void CMwfTimelineWriter::PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void CMwfTimelineWriter::PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void CMwfTimelineWriter::PutF32(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  // memcpy takes the float's bits without breaking the aliasing rules; 1.0f goes out as 00 00 80
  // 3F.
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(out, bits);
}

void CMwfTimelineWriter::PutString(std::vector<uint8_t>& out, const std::string& s) {
  // The length counts the closing zero: "ab" is written as 03 00 61 62 00, and an empty string as
  // 01 00 00.
  PutU16(out, static_cast<uint16_t>(s.size() + 1));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

void CMwfTimelineWriter::PutMatrix(std::vector<uint8_t>& out, const SMwfMatrix& m) {
  PutF32(out, m.scaleX);
  PutF32(out, m.scaleY);
  PutF32(out, m.rotateSkew0);
  PutF32(out, m.rotateSkew1);
  PutF32(out, m.translateX);
  PutF32(out, m.translateY);
}

void CMwfTimelineWriter::PutColor(std::vector<uint8_t>& out, const SMwfColor& c) {
  for (int16_t v : c.v) PutU16(out, static_cast<uint16_t>(v));
}

void CMwfTimelineWriter::Raw(uint16_t tag, const std::vector<uint8_t>& body) {
  PutU16(m_bytes, tag);
  PutU32(m_bytes, static_cast<uint32_t>(body.size()));
  m_bytes.insert(m_bytes.end(), body.begin(), body.end());
}

void CMwfTimelineWriter::ShowFrame() {
  std::vector<uint8_t> body;
  // The counter rises before it is written, so the first frame carries 1.
  PutU32(body, ++m_uFrames);
  Raw(kTagShowFrame, body);
}

void CMwfTimelineWriter::PlaceObject(uint16_t character, uint16_t depth, const SMwfMatrix& matrix,
                                     const SMwfColor* color) {
  std::vector<uint8_t> body;
  PutU16(body, character);
  PutU16(body, depth);
  PutMatrix(body, matrix);
  if (color) PutColor(body, *color);
  Raw(kTagPlaceObject, body);
}

void CMwfTimelineWriter::PlaceObject2(const SMwfPlace2& p) {
  std::vector<uint8_t> body;
  uint8_t flags = 0;
  if (p.move) flags |= kPlaceMove;
  if (p.hasCharacter) flags |= kPlaceCharacter;
  if (p.hasMatrix) flags |= kPlaceMatrix;
  if (p.hasColor) flags |= kPlaceColor;
  if (p.hasRatio) flags |= kPlaceRatio;
  if (p.hasName) flags |= kPlaceName;
  if (p.hasClipDepth) flags |= kPlaceClipDepth;
  // The flags come first because they tell which later fields exist. Depth is written whatever
  // they say, and the optional fields must keep the order below.
  body.push_back(flags);
  PutU16(body, p.depth);
  if (p.hasCharacter) PutU16(body, p.character);
  if (p.hasMatrix) PutMatrix(body, p.matrix);
  if (p.hasColor) PutColor(body, p.color);
  if (p.hasRatio) PutU16(body, p.ratio);
  if (p.hasName) PutString(body, p.name);
  if (p.hasClipDepth) PutU16(body, p.clipDepth);
  Raw(kTagPlaceObject2, body);
}

void CMwfTimelineWriter::RemoveObject(uint16_t character, uint16_t depth) {
  std::vector<uint8_t> body;
  PutU16(body, character);
  PutU16(body, depth);
  Raw(kTagRemoveObject, body);
}

void CMwfTimelineWriter::RemoveObject2(uint16_t depth) {
  std::vector<uint8_t> body;
  PutU16(body, depth);
  Raw(kTagRemoveObject2, body);
}

void CMwfTimelineWriter::FrameLabel(const std::string& label) {
  // The label string starts at the body's third byte; the first two are
  // not read by the player.
  std::vector<uint8_t> body;
  PutU16(body, 0);
  PutString(body, label);
  Raw(kTagFrameLabel, body);
}

void CMwfTimelineWriter::SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Raw(kTagSetBackgroundColor, {r, g, b, a});
}

void CMwfTimelineWriter::ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names) {
  std::vector<uint8_t> body;
  PutU16(body, static_cast<uint16_t>(names.size()));
  for (const auto& n : names) {
    PutU16(body, n.first);
    PutString(body, n.second);
  }
  Raw(kTagExportAssets, body);
}

// The sprite's end record is added here, so the sprite writer is passed in without an End call of
// its own.
void CMwfTimelineWriter::DefineSprite(uint16_t character, const CMwfTimelineWriter& sprite) {
  std::vector<uint8_t> body;
  PutU16(body, character);
  PutU16(body, sprite.Frames());
  body.insert(body.end(), sprite.Bytes().begin(), sprite.Bytes().end());
  PutU16(body, kTagEnd);
  PutU32(body, 0);
  Raw(kTagDefineSprite, body);
}

void CMwfTimelineWriter::End() {
  PutU16(m_bytes, kTagEnd);
  PutU32(m_bytes, 0);
}
