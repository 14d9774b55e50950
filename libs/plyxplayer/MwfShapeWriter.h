// Writers of the records that draw, act and sound: DefineShape with its
// fill and line styles and outline, DefineBits, DoAction bodies (built with
// CMwfActionWriter), DefineSound and StartSound. The movie builder, the
// tests and the fuzz seeds make their records with them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"

struct SMwfRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct SMwfFillStyle {
  uint8_t type = 0;  // 0 solid, 16 linear, 18 radial, 64..67 bitmap, anything else: unknown
  SMwfRgba color;
  SMwfMatrix matrix;
  std::vector<std::pair<uint8_t, SMwfRgba>> gradient;
  uint16_t bitmap = 0xFFFF;
};

struct SMwfLineStyle {
  uint16_t width = 1;
  SMwfRgba color;
};

struct SMwfShapeRecord {
  enum Kind { kStyle, kLine, kCurve } kind = kStyle;
  // Style change parts.
  bool hasMove = false;
  float x = 0, y = 0;
  bool hasFill0 = false, hasFill1 = false, hasLine = false;
  uint16_t fill0 = 0, fill1 = 0, line = 0;
  // Edges: (dx, dy) of a line; control then anchor deltas of a curve.
  float dx = 0, dy = 0, ax = 0, ay = 0;

  static SMwfShapeRecord Style(float x, float y, uint16_t fill, uint16_t line);
  static SMwfShapeRecord Line(float dx, float dy);
  static SMwfShapeRecord Curve(float cx, float cy, float ax, float ay);
};

struct SMwfShape {
  uint16_t id = 0;
  int32_t bounds[4] = {0, 0, 0, 0};
  std::vector<SMwfFillStyle> fills;
  std::vector<SMwfLineStyle> lines;
  std::vector<SMwfShapeRecord> records;

  // A closed outline of straight edges through the points (absolute).
  void AddPolygon(const std::vector<std::pair<float, float>>& points, uint16_t fill, uint16_t line);
};

class CMwfActionWriter {
 public:
  CMwfActionWriter& Code(uint8_t code);  // actions without data
  CMwfActionWriter& GoToFrame(uint16_t frame);
  CMwfActionWriter& GoToLabel(const std::string& label);
  CMwfActionWriter& GetURL(const std::string& url, const std::string& target);
  CMwfActionWriter& PushString(const std::string& text);
  CMwfActionWriter& PushInt(int32_t value);
  CMwfActionWriter& PushNull();
  // The body with its end code.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> m_bytes;
};

namespace MwfRecords {
std::vector<uint8_t> DefineShapeBody(const SMwfShape& shape);
void DefineShape(CMwfTimelineWriter& t, const SMwfShape& shape);
void DefineBits(CMwfTimelineWriter& t, uint16_t id, uint32_t picture, uint16_t width, uint16_t height);
void DoAction(CMwfTimelineWriter& t, const CMwfActionWriter& actions);
void DefineSound(CMwfTimelineWriter& t, uint16_t id, const std::string& name);
void StartSound(CMwfTimelineWriter& t, uint16_t id, uint8_t flags = 0);
}  // namespace MwfRecords
