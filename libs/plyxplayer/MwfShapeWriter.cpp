/*
 * Turns shape, picture, sound and action descriptions into the byte bodies of movie records. The
 * MwfRecords functions build a body and pass it with its tag to the timeline writer's Raw. Shapes
 * are first gathered as SMwfShapeRecord values, by hand or through AddPolygon, and DefineShapeBody
 * then writes them in one pass; actions are encoded at once as they are chained, and Bytes closes
 * the list.
 */
#include "libs/plyxplayer/MwfShapeWriter.h"

#include "libs/plyxplayer/MwfFormat.h"

namespace {

void MwfPutRgba(std::vector<uint8_t>& out, const SMwfRgba& c) {
  out.push_back(c.r);
  out.push_back(c.g);
  out.push_back(c.b);
  out.push_back(c.a);
}

// The type decides what follows it: a colour, a matrix with gradient entries, or a bitmap number
// with a matrix. Any other type is written as the type byte alone.
void MwfPutFill(std::vector<uint8_t>& out, const SMwfFillStyle& f) {
  out.push_back(f.type);
  if (f.type == 0) {
    MwfPutRgba(out, f.color);
  } else if (f.type == 16 || f.type == 18) {
    CMwfTimelineWriter::PutMatrix(out, f.matrix);
    // The count is a single byte, so a gradient may hold at most 255 entries.
    out.push_back(static_cast<uint8_t>(f.gradient.size()));
    for (const auto& e : f.gradient) {
      out.push_back(e.first);
      MwfPutRgba(out, e.second);
    }
  } else if (f.type >= 64 && f.type <= 67) {
    CMwfTimelineWriter::PutU16(out, f.bitmap);
    CMwfTimelineWriter::PutMatrix(out, f.matrix);
  }
}

}  // namespace

// Sets the move, the first fill and the line together; fill1 stays out of the record.
SMwfShapeRecord SMwfShapeRecord::Style(float x, float y, uint16_t fill, uint16_t line) {
  SMwfShapeRecord r;
  r.hasMove = true;
  r.x = x;
  r.y = y;
  r.hasFill0 = true;
  r.fill0 = fill;
  r.hasLine = true;
  r.line = line;
  return r;
}

SMwfShapeRecord SMwfShapeRecord::Line(float dx, float dy) {
  SMwfShapeRecord r;
  r.kind = kLine;
  r.dx = dx;
  r.dy = dy;
  return r;
}

SMwfShapeRecord SMwfShapeRecord::Curve(float cx, float cy, float ax, float ay) {
  SMwfShapeRecord r;
  r.kind = kCurve;
  r.dx = cx;
  r.dy = cy;
  r.ax = ax;
  r.ay = ay;
  return r;
}

// Takes absolute points but emits deltas after the opening move. The index wraps on the last pass,
// so three points give one style record and three lines, the third leading back to the first
// point. An empty list adds nothing.
void SMwfShape::AddPolygon(const std::vector<std::pair<float, float>>& points, uint16_t fill, uint16_t line) {
  if (points.empty()) return;
  records.push_back(SMwfShapeRecord::Style(points[0].first, points[0].second, fill, line));
  for (size_t i = 1; i <= points.size(); ++i) {
    const auto& from = points[i - 1];
    const auto& to = points[i % points.size()];
    records.push_back(SMwfShapeRecord::Line(to.first - from.first, to.second - from.second));
  }
}

// Each list is preceded by a u16 count, so fills, lines and records must each stay within what 16
// bits can hold.
std::vector<uint8_t> MwfRecords::DefineShapeBody(const SMwfShape& shape) {
  std::vector<uint8_t> body;
  CMwfTimelineWriter::PutU16(body, shape.id);
  for (int32_t b : shape.bounds) CMwfTimelineWriter::PutU32(body, static_cast<uint32_t>(b));
  CMwfTimelineWriter::PutU16(body, static_cast<uint16_t>(shape.fills.size()));
  for (const SMwfFillStyle& f : shape.fills) MwfPutFill(body, f);
  CMwfTimelineWriter::PutU16(body, static_cast<uint16_t>(shape.lines.size()));
  for (const SMwfLineStyle& l : shape.lines) {
    CMwfTimelineWriter::PutU16(body, l.width);
    MwfPutRgba(body, l.color);
  }
  // The count includes the end record written after the loop: four shape records give 5.
  CMwfTimelineWriter::PutU16(body, static_cast<uint16_t>(shape.records.size() + 1));
  for (const SMwfShapeRecord& r : shape.records) {
    switch (r.kind) {
      case SMwfShapeRecord::kStyle: {
        // The flags tell the reader which parts follow, in the order written below. A record from
        // Style gives 0x2C and takes 13 bytes: the flags, two floats and two u16 numbers.
        uint8_t flags = 0;
        if (r.hasMove) flags |= 0x04;
        if (r.hasFill0) flags |= 0x08;
        if (r.hasFill1) flags |= 0x10;
        if (r.hasLine) flags |= 0x20;
        // A style change with nothing in it would read as the end record.
        if (flags == 0) flags = 0x04;
        body.push_back(flags);
        // Tests the flags and not hasMove, so the move forced for an empty change also gets its
        // two floats.
        if (flags & 0x04) {
          CMwfTimelineWriter::PutF32(body, r.x);
          CMwfTimelineWriter::PutF32(body, r.y);
        }
        if (flags & 0x08) CMwfTimelineWriter::PutU16(body, r.fill0);
        if (flags & 0x10) CMwfTimelineWriter::PutU16(body, r.fill1);
        if (flags & 0x20) CMwfTimelineWriter::PutU16(body, r.line);
        break;
      }
      case SMwfShapeRecord::kLine:
        // Edges have bit 0x80 set, which style flags never reach, so the first byte tells them
        // apart; bit 0x40 separates a line from a curve.
        body.push_back(0xE0);
        CMwfTimelineWriter::PutF32(body, r.dx);
        CMwfTimelineWriter::PutF32(body, r.dy);
        break;
      case SMwfShapeRecord::kCurve:
        body.push_back(0x80);
        CMwfTimelineWriter::PutF32(body, r.dx);
        CMwfTimelineWriter::PutF32(body, r.dy);
        CMwfTimelineWriter::PutF32(body, r.ax);
        CMwfTimelineWriter::PutF32(body, r.ay);
        break;
    }
  }
  body.push_back(0);
  return body;
}

void MwfRecords::DefineShape(CMwfTimelineWriter& t, const SMwfShape& shape) {
  t.Raw(kTagDefineShape3, DefineShapeBody(shape));
}

void MwfRecords::DefineBits(CMwfTimelineWriter& t, uint16_t id, uint32_t picture, uint16_t width, uint16_t height) {
  std::vector<uint8_t> body;
  CMwfTimelineWriter::PutU16(body, id);
  CMwfTimelineWriter::PutU32(body, picture);
  CMwfTimelineWriter::PutU16(body, width);
  CMwfTimelineWriter::PutU16(body, height);
  t.Raw(kTagDefineBits, body);
}

void MwfRecords::DoAction(CMwfTimelineWriter& t, const CMwfActionWriter& actions) { t.Raw(kTagDoAction, actions.Bytes()); }

// The name is written as bare bytes with a closing zero, without the length prefix that movie
// strings otherwise have.
void MwfRecords::DefineSound(CMwfTimelineWriter& t, uint16_t id, const std::string& name) {
  std::vector<uint8_t> body;
  CMwfTimelineWriter::PutU16(body, id);
  CMwfTimelineWriter::PutU16(body, 0);
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  t.Raw(kTagDefineSound, body);
}

void MwfRecords::StartSound(CMwfTimelineWriter& t, uint16_t id, uint8_t flags) {
  std::vector<uint8_t> body;
  CMwfTimelineWriter::PutU16(body, id);
  // The mask drops the other bits, since they would announce data that is not written: 0x1F
  // becomes 0x10.
  body.push_back(flags & 0x30);  // no optional parts
  t.Raw(kTagStartSound, body);
}

// Writes the code alone, with no length after it. Returning the writer lets calls be chained.
CMwfActionWriter& CMwfActionWriter::Code(uint8_t code) {
  m_bytes.push_back(code);
  return *this;
}

CMwfActionWriter& CMwfActionWriter::GoToFrame(uint16_t frame) {
  m_bytes.push_back(0x81);
  CMwfTimelineWriter::PutU16(m_bytes, 2);
  CMwfTimelineWriter::PutU16(m_bytes, frame);
  return *this;
}

CMwfActionWriter& CMwfActionWriter::GoToLabel(const std::string& label) {
  // The string is encoded apart first because its size in bytes must be written ahead of it, as a
  // u16.
  std::vector<uint8_t> data;
  CMwfTimelineWriter::PutString(data, label);
  m_bytes.push_back(0x8C);
  CMwfTimelineWriter::PutU16(m_bytes, static_cast<uint16_t>(data.size()));
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
  return *this;
}

CMwfActionWriter& CMwfActionWriter::GetURL(const std::string& url, const std::string& target) {
  // Both strings share one data block, so the single length covers the two of them, prefixes
  // included.
  std::vector<uint8_t> data;
  CMwfTimelineWriter::PutString(data, url);
  CMwfTimelineWriter::PutString(data, target);
  m_bytes.push_back(0x83);
  CMwfTimelineWriter::PutU16(m_bytes, static_cast<uint16_t>(data.size()));
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
  return *this;
}

// Unlike the jumps above, a push has no length field: the code is followed directly by a type
// byte, 0 for a string, and then the value.
CMwfActionWriter& CMwfActionWriter::PushString(const std::string& text) {
  m_bytes.push_back(0x96);
  m_bytes.push_back(0);
  CMwfTimelineWriter::PutString(m_bytes, text);
  return *this;
}

// Type 7 is followed by four bytes, so pushing -1 gives 96 07 FF FF FF FF in hex.
CMwfActionWriter& CMwfActionWriter::PushInt(int32_t value) {
  m_bytes.push_back(0x96);
  m_bytes.push_back(7);
  CMwfTimelineWriter::PutU32(m_bytes, static_cast<uint32_t>(value));
  return *this;
}

// Type 2 has no value after it, so the whole action is two bytes.
CMwfActionWriter& CMwfActionWriter::PushNull() {
  m_bytes.push_back(0x96);
  m_bytes.push_back(2);
  return *this;
}

// The end code goes on a copy, so more actions can be added later and repeated calls don't pile up
// end codes.
std::vector<uint8_t> CMwfActionWriter::Bytes() const {
  std::vector<uint8_t> out = m_bytes;
  out.push_back(0);
  return out;
}
