// A terrain material of the terrain tables, as the wheels read it: two sets
// of nine values, the normal handling (variant 0) and the easier handling
// (variant 1). Record of 92 bytes.
#pragma once

#include <cstdint>

struct SKD_TerrainValues {
  float m_fGripMultiplier;
  float m_fNoLeanGripMultiplier;
  float fGripSpeedThreshold;  // m/s
  float fLeanThreshold;
  float fFriction;
  float fMinSpeed;  // m/s
  float fMaxSpeed;  // m/s
  float fBumpIntensity;
  float fBumpLength;  // m
};

struct SKD_TerrainMaterial {
  char szTerrainName[16];
  int32_t m_iMaterialIndex;  // position in the terrain table file
  SKD_TerrainValues m_aValues[2];

  const SKD_TerrainValues& Values(int variant) const { return m_aValues[variant ? 1 : 0]; }
};
static_assert(sizeof(SKD_TerrainMaterial) == 92);
