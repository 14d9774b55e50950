// CWavePack: a sound library's wave list, read from its XML file (root
// "WavePack", one "Wave" element per wave with positional children), and
// the engine wave bank opened from the same path, whose waves are bound to
// the records by resource name.
#pragma once

#include <cstdint>
#include <string>

#include "libs/sound/WaveRecord.h"

namespace ORV {
class IWaveBank;
}

class CWavePack {
 public:
  static constexpr unsigned kNameField = 128;
  static constexpr unsigned kTextField = 256;

  CWavePack() = default;
  ~CWavePack();
  CWavePack(const CWavePack&) = delete;
  CWavePack& operator=(const CWavePack&) = delete;

  // Answers whether the wave bank opened. A malformed "Wave" element is
  // refused with a report; the others load.
  bool Load(const char* path, bool report);
  WaveRecord* GetWave(int index);
  int32_t GetWaveCount() const { return m_iWaves; }
  bool IsLoaded() const { return m_bLoaded; }
  const char* GetFileName() const { return m_szFileName; }

 private:
  bool ReadWaves(const char* path, bool report);

  int32_t m_iWaves = 0;
  char m_szFileName[kNameField] = {};
  bool m_bLoaded = false;
  // Records keep their addresses: templates point at them.
  WaveRecord** m_apWaves = nullptr;
  int32_t m_iCapacity = 0;
  ORV::IWaveBank* m_poBank = nullptr;
};
