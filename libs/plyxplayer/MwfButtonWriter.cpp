#include "libs/plyxplayer/MwfButtonWriter.h"

std::vector<uint8_t> CMwfButtonWriter::DefineButton2(uint16_t id, const std::vector<SMwfButtonRecord>& records) {
  std::vector<uint8_t> b;
  CMwfTimelineWriter::PutU16(b, id);
  b.push_back(0);                      // not tracked as a menu item
  CMwfTimelineWriter::PutU16(b, 0);    // no conditional actions
  for (const SMwfButtonRecord& r : records) {
    b.push_back(r.flags);
    CMwfTimelineWriter::PutU16(b, r.character);
    CMwfTimelineWriter::PutU16(b, r.depth);
    CMwfTimelineWriter::PutMatrix(b, r.matrix);
    CMwfTimelineWriter::PutColor(b, r.color);
  }
  b.push_back(0);
  return b;
}

std::vector<uint8_t> CMwfButtonWriter::DefineButtonSound(uint16_t id, const uint16_t sounds[4]) {
  std::vector<uint8_t> b;
  CMwfTimelineWriter::PutU16(b, id);
  for (int i = 0; i < 4; ++i) {
    CMwfTimelineWriter::PutU16(b, sounds[i]);
    if (sounds[i]) b.push_back(0);
  }
  return b;
}
