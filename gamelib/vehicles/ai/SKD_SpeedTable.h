// SKD_SpeedTable: the target speeds of one guidance spline, one per sample,
// built once per race from the line's curvature, the ground's banking and
// the bike's grip. The race speeds serve the human (mode 1) and the AI
// (mode 2) tables, the base speeds the table without the track's braking
// factor (mode 0). Reads past the end take the last sample's speed.
#pragma once

#include <cstdint>

struct SKD_SpeedTable {
  SKD_SpeedTable() = default;
  ~SKD_SpeedTable() { Free(); }
  SKD_SpeedTable(const SKD_SpeedTable&) = delete;
  SKD_SpeedTable& operator=(const SKD_SpeedTable&) = delete;

  // Sized for count samples, every speed -1; false when memory is short.
  bool Allocate(int32_t count);
  void Free();
  float Get(int32_t i) const;
  float* Active() { return m_iMode == 0 ? m_pfBase : m_pfRace; }

  float* m_pfRace = nullptr;
  float* m_pfBase = nullptr;
  int32_t m_iCount = 0;
  int32_t m_iMode = 2;
  uint8_t m_bRaceBuilt = 0;
  uint8_t m_bBaseBuilt = 0;
};
