// CMwfWriter: assembles a whole menu movie file from a header and the main
// timeline (CMwfTimelineWriter), and appends the closing frame that the
// frame label "FRM_MOVIE_END" jumps to: the file's last 16 bytes, a
// ShowFrame record and an end record, placed after the main timeline's own
// end record so that normal play never reaches it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"

struct SMwfHeader {
  int32_t x = 0, y = 0, width = 1280, height = 720;
  // Not interpreted by the player; stored as given.
  uint16_t values[6] = {0, 0, 0, 0, 0, 0};
  // Character identifiers up to this number get their own slot.
  uint16_t characterSlots = 0;
};

class CMwfWriter {
 public:
  // The header alone (53 bytes); frameCount goes to offset 29.
  static std::vector<uint8_t> Header(const SMwfHeader& header, uint16_t frameCount);
  // Header, the timeline's records, its end record and the closing frame.
  static std::vector<uint8_t> Movie(const SMwfHeader& header, const CMwfTimelineWriter& main);
  // Writes bytes to a file on disk (tools and test fixtures); false on failure.
  static bool Save(const std::string& path, const std::vector<uint8_t>& bytes);
};
