// The HUD switches of the video options record, by name, and the draw
// alpha made of "HudAlpha". Missing options read as on (and full alpha),
// so a page without an options record shows everything.
#pragma once

#include <cstdint>

enum EKD_HudOption : int {
  kHudKmUnit = 0,
  kHudLapIndicator = 1,
  kHudPositionIndicator = 2,
  kHudTiming = 3,
  kHudTimeGaps = 4,
  kHudGauge = 5,
  kHudBikesStateIndicator = 6,
  kHudTrackMap = 7,
  kHudDrivePath = 8,
  kHudDirectionArrows = 9,
  kHudInfoBox = 10,
};

bool KD_HudOption(EKD_HudOption option);
// "HudAlpha" percent x 255 / 100, truncated; 0 at 0 or below, 255 above 100.
uint8_t KD_HudDrawAlpha();
