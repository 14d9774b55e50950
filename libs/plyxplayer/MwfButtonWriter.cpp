/*
 * Serialises button definitions into plain byte vectors, appending fields in the order the reader
 * takes them. The bodies carry no record header of their own.
 */
#include "libs/plyxplayer/MwfButtonWriter.h"

std::vector<uint8_t> CMwfButtonWriter::DefineButton2(uint16_t id, const std::vector<SMwfButtonRecord>& records,
                                                     const std::vector<SMwfButtonCondAction>& actions) {
  std::vector<uint8_t> b;
  CMwfTimelineWriter::PutU16(b, id);
  b.push_back(0);  // not tracked as a menu item
  // The offset is only tested for zero by the reader.
  CMwfTimelineWriter::PutU16(b, actions.empty() ? 0 : 1);
  for (const SMwfButtonRecord& r : records) {
    b.push_back(r.flags);
    CMwfTimelineWriter::PutU16(b, r.character);
    CMwfTimelineWriter::PutU16(b, r.depth);
    CMwfTimelineWriter::PutMatrix(b, r.matrix);
    CMwfTimelineWriter::PutColor(b, r.color);
  }
  // A zero where the next record's flags would stand ends the list, so a record needs nonzero
  // flags.
  b.push_back(0);
  for (size_t i = 0; i < actions.size(); ++i) {
    const SMwfButtonCondAction& a = actions[i];
    const bool last = i + 1 == actions.size();
    // The size counts itself, the two condition bytes and the actions: 5 action bytes give 9. Zero
    // marks the last entry.
    CMwfTimelineWriter::PutU16(b, last ? 0 : static_cast<uint16_t>(4 + a.actions.size()));
    // Nine bits span two bytes: 0x101 is written as 0x80, 0x01.
    b.push_back(static_cast<uint8_t>(a.conditions >> 1));
    b.push_back(static_cast<uint8_t>(a.conditions & 1));
    b.insert(b.end(), a.actions.begin(), a.actions.end());
  }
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
