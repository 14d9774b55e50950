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

// A conditional action: condition bits as the reader keeps them (bit 8 idle
// to over-down ... bit 1 idle to over-up, bit 0 over-down to idle) and an
// action list with its end code (CMwfActionWriter::Bytes).
struct SMwfButtonCondAction {
  uint16_t conditions = 0;
  std::vector<uint8_t> actions;
};

class CMwfButtonWriter {
 public:
  static std::vector<uint8_t> DefineButton2(uint16_t id, const std::vector<SMwfButtonRecord>& records,
                                            const std::vector<SMwfButtonCondAction>& actions = {});
  // Four sound identifiers (0: none), each with an empty sound-info record.
  static std::vector<uint8_t> DefineButtonSound(uint16_t id, const uint16_t sounds[4]);
};
