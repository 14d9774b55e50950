// ORV::CXWave: one playable wave. Either a cue of a sound bank (bound by a
// wave bank when it opens) or a wave file prepared as a wave of its own.
#pragma once

#include <cstdint>

#include "engine/runtime/Wave.h"
#include "pl/audio/audio.h"

namespace ORV {

class ORV_API CXWave : public IWave {
 public:
  CXWave();
  ~CXWave() override;

  long Open(const char* path, const CWaveDescriptor* descriptor = nullptr, unsigned long flags = 0,
            IAllocator* allocator = nullptr) override;
  long OpenFromMemory(const void*, unsigned long, const CWaveDescriptor*, unsigned long, IAllocator*) override {
    return kWaveFail;
  }
  long Close() override;
  long Read(void*, unsigned long, unsigned long*) override { return kWaveFail; }
  long Write(unsigned long, const void*, unsigned long*) override { return kWaveFail; }
  unsigned long GetSize() override { return 0; }
  long ResetFile() override { return kWaveFail; }
  // Names of more than 63 characters are ignored.
  void SetName(const TString<char>& name) override;
  const TString<char>& GetName() const override { return m_sName; }

  // Used by the wave bank and the sounds.
  bool LoadFromSoundBank(pl::audio::SoundBank* bank, uint16_t cueIndex);
  void SetProperties(const pl::audio::WaveInfo& info);
  // A bank wave prepares its cue `seconds` in (whole milliseconds); a wave
  // file starts playing at once and answers null.
  pl::audio::Cue* PrepareForPlaying(float seconds) const;
  // The cue's start offset: whole milliseconds, truncated; 0 below zero.
  static uint32_t CursorToMilliseconds(float seconds);
  const pl::audio::WaveInfo& GetProperties() const { return m_oProperties; }
  pl::audio::Wave* GetXactWave() const { return m_pWave; }
  pl::audio::SoundBank* GetSoundBank() const { return m_pSoundBank; }
  uint16_t GetCueIndex() const { return m_uCueIndex; }

 private:
  pl::audio::SoundBank* m_pSoundBank = nullptr;
  uint16_t m_uCueIndex = 0;
  TString<char> m_sName;
  pl::audio::Wave* m_pWave = nullptr;
  pl::audio::WaveInfo m_oProperties;
};

}  // namespace ORV
