/*
 * Copies the ring, inner and dot arrays and two flags from one map data block to another.
 */
#include "gamelib/hud/gadgets/SKD_ZOGOTrackMapData.h"

#include <cstring>

// Copies without testing the changed flag, which is carried over too. The source must be another
// object, as memcpy allows no overlap.
void SKD_ZOGOTrackMapData::CopyChangedFrom(const SKD_ZOGOTrackMapData& o) {
  std::memcpy(ringPositions, o.ringPositions, sizeof(ringPositions));
  std::memcpy(ringColours, o.ringColours, sizeof(ringColours));
  std::memcpy(innerPositions, o.innerPositions, sizeof(innerPositions));
  std::memcpy(innerColours, o.innerColours, sizeof(innerColours));
  std::memcpy(riderDotColours, o.riderDotColours, sizeof(riderDotColours));
  std::memcpy(playerDotColours, o.playerDotColours, sizeof(playerDotColours));
  std::memcpy(dotUv, o.dotUv, sizeof(dotUv));
  hideDots = o.hideDots;
  changed = o.changed;
}
