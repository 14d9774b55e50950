// SKD_ZOGOTrackMapData: one copy of the track map's geometry as the update
// side hands it to the render side: the window (a border strip of 10
// vertices fading out over its 20-unit border and an inner quad of 4), and
// a 16 x 16 dot per rider slot and for the player. Colours are
// alpha-red-green-blue words.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

struct SKD_ZOGOTrackMapData {
  static constexpr int kRiderSlots = 27;
  static constexpr int kRingVertices = 10;

  ORV::GVector2 ringPositions[kRingVertices];
  ORV::GVector2 ringUv[kRingVertices];
  uint32_t ringColours[kRingVertices];
  ORV::GVector2 innerPositions[4];
  ORV::GVector2 innerUv[4];
  uint32_t innerColours[4];
  uint8_t riderVisible[kRiderSlots];
  ORV::GVector2 riderDots[kRiderSlots][4];
  ORV::GVector2 playerDot[4];
  uint32_t riderDotColours[4];
  uint32_t playerDotColours[4];
  ORV::GVector2 dotUv[4];
  uint8_t hideDots;
  uint8_t changed;

  // The parts a newly taken copy receives from the other one: the window
  // positions and colours, the dot colours and texture coordinates.
  void CopyChangedFrom(const SKD_ZOGOTrackMapData& other);
};
