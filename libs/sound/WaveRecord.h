// WaveRecord: one wave of a wave pack: the name inside the engine wave bank
// (and the name templates are found by), the file it falls back to, its 3-D
// flag, mixer category and attenuator, and the engine waves per channel
// (the first bound from the bank when the pack opens it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORV {
class CXWave;
}

struct WaveRecord {
  std::string m_sResourceName;
  std::string m_sFileName;
  bool m_b3D = false;
  int32_t m_iCategory = 0;
  float m_fAttenuator = 1.0f;
  std::vector<const ORV::CXWave*> m_apWaves;
  uint8_t m_uChannels = 1;
};
