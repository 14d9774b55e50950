// CKD_TrackMapWriter: makes a track's radar map from its guidance line,
// the writer beside the track map's reader. It fits the lap into a square
// picture (a margin all round), draws the line as a road of the track's
// width, white with a dark edge, on a clear background, and gives the map
// record whose transform puts the world's x and z on that picture, in the
// map file's ini text ("TrackMap"). tools/mapbuild fronts it; the build
// turns the picture into the map's graphic library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"

class CKD_TrackMapWriter {
 public:
  static constexpr int kMargin = 16;

  // False (nothing written) for fewer than three points, a size outside
  // 32 to 2048, or a line without extent; argb holds size x size pixels,
  // rows top first.
  static bool Build(const std::vector<ORV::GVector3>& line, float trackWidth, int size,
                    SKD_ZOGOTrackMapRecord* record, std::vector<uint32_t>* argb, std::string* error);
  // The map file's text for a record, as SKD_ZOGOTrackMapRecord reads it.
  static std::string WriteRecord(const SKD_ZOGOTrackMapRecord& record);
};
