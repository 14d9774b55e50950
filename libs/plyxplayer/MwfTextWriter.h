// Writers of the text definitions of menu movies (DefineText, DefineText2
// and DefineEditText bodies), beside their reader CKD_ZBinText; the timeline
// writer appends the bodies they make with CMwfTimelineWriter::Raw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"

struct SMwfTextRecord {
  bool hasFont = false;
  std::string font;
  uint16_t height = 0;  // written with the font
  bool hasColour = false;
  uint32_t colour = 0xFFFFFFFFu;  // ARGB
  bool hasX = false, hasY = false;
  int16_t x = 0, y = 0;
  std::string key;
};

struct SMwfEditText {
  uint16_t id = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint16_t flags = 0;  // the field flags; the optional parts' bits follow from what is set
  bool hasFont = false;
  std::string font;
  uint16_t fontHeight = 0;  // twentieths of a pixel
  bool hasColour = false;
  uint32_t colour = 0xFFFFFFFFu;  // ARGB
  bool hasLayout = false;
  uint8_t align = 0;  // as stored: 0 left, 1 right, 2 centre
  int16_t layout[4] = {0, 0, 0, 0};
  std::string variable;
  bool hasKey = false;
  std::string key;
};

class CMwfTextWriter {
 public:
  static std::vector<uint8_t> DefineText(uint16_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         const SMwfMatrix& matrix, const std::vector<SMwfTextRecord>& records);
  static std::vector<uint8_t> DefineEditText(const SMwfEditText& text);
};
