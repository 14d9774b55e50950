/*
 * Builds the byte bodies of text definitions, leaving the record's tag and length to
 * CMwfTimelineWriter::Raw. Both builders append low-byte-first fields to a fresh vector through
 * the static Put helpers. An optional part appears only when its flag bit was written before it,
 * so flags and parts must stay in step.
 */
#include "libs/plyxplayer/MwfTextWriter.h"

namespace {

// Alpha moves from the top byte to the end: 0x80FF4020 is written as FF 40 20 80.
void MtwColour(std::vector<uint8_t>& out, uint32_t argb) {
  out.push_back(static_cast<uint8_t>(argb >> 16));
  out.push_back(static_cast<uint8_t>(argb >> 8));
  out.push_back(static_cast<uint8_t>(argb));
  out.push_back(static_cast<uint8_t>(argb >> 24));
}

}  // namespace

std::vector<uint8_t> CMwfTextWriter::DefineText(uint16_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                const SMwfMatrix& matrix, const std::vector<SMwfTextRecord>& records) {
  std::vector<uint8_t> b;
  CMwfTimelineWriter::PutU16(b, id);
  for (int32_t v : {x0, y0, x1, y1}) CMwfTimelineWriter::PutU32(b, static_cast<uint32_t>(v));
  CMwfTimelineWriter::PutMatrix(b, matrix);
  CMwfTimelineWriter::PutU16(b, 0);
  // The count is one above the number of records, so three records write 4; the single zero byte
  // after the loop closes the list.
  CMwfTimelineWriter::PutU16(b, static_cast<uint16_t>(records.size() + 1));
  for (const SMwfTextRecord& r : records) {
    b.push_back(static_cast<uint8_t>((r.hasFont ? 0x08 : 0) | (r.hasColour ? 0x04 : 0) | (r.hasX ? 0x01 : 0) |
                                     (r.hasY ? 0x02 : 0)));
    if (r.hasFont) CMwfTimelineWriter::PutString(b, r.font);
    if (r.hasColour) MtwColour(b, r.colour);
    if (r.hasX) CMwfTimelineWriter::PutU16(b, static_cast<uint16_t>(r.x));
    if (r.hasY) CMwfTimelineWriter::PutU16(b, static_cast<uint16_t>(r.y));
    if (r.hasFont) CMwfTimelineWriter::PutU16(b, r.height);
    b.push_back(0);  // no glyphs: texts are keys
    CMwfTimelineWriter::PutString(b, r.key);
  }
  b.push_back(0);
  return b;
}

std::vector<uint8_t> CMwfTextWriter::DefineEditText(const SMwfEditText& t) {
  std::vector<uint8_t> b;
  CMwfTimelineWriter::PutU16(b, t.id);
  for (int32_t v : {t.x0, t.y0, t.x1, t.y1}) CMwfTimelineWriter::PutU32(b, static_cast<uint32_t>(v));
  // The optional parts' bits are cleared first, so a stale bit from the caller cannot announce a
  // part that is not written: 0x0121 with no font and no layout becomes 0x0001.
  uint16_t flags = static_cast<uint16_t>(t.flags & ~(0x8000 | 0x0400 | 0x0200 | 0x0100 | 0x0020));
  if (t.hasFont) flags |= 0x0100;
  if (t.hasColour) flags |= 0x0400;
  if (t.hasLayout) flags |= 0x0020;
  if (t.hasKey) flags |= 0x8000;
  CMwfTimelineWriter::PutU16(b, flags);
  if (t.hasFont) {
    CMwfTimelineWriter::PutString(b, t.font);
    CMwfTimelineWriter::PutU16(b, t.fontHeight);
  }
  if (t.hasColour) MtwColour(b, t.colour);
  if (t.hasLayout) {
    b.push_back(t.align);
    for (int16_t v : t.layout) CMwfTimelineWriter::PutU16(b, static_cast<uint16_t>(v));
  }
  CMwfTimelineWriter::PutString(b, t.variable);
  if (t.hasKey) CMwfTimelineWriter::PutString(b, t.key);
  return b;
}
