// Writers of button definitions (DefineButton2 and DefineButtonSound
// bodies), beside their reader CKD_ZBinButton.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"

struct SMwfButtonRecord {
  uint8_t flags = 0x01;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
  uint16_t character = 0;
  uint16_t depth = 1;
  SMwfMatrix matrix;
  SMwfColor color;
};

class CMwfButtonWriter {
 public:
  // Without conditional actions.
  static std::vector<uint8_t> DefineButton2(uint16_t id, const std::vector<SMwfButtonRecord>& records);
  // Four sound identifiers (0: none), each with an empty sound-info record.
  static std::vector<uint8_t> DefineButtonSound(uint16_t id, const uint16_t sounds[4]);
};
