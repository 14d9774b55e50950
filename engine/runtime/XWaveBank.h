// ORV::CXWaveBank: a wave bank (".xwb") with its sound bank (".xsb"), read
// from the same folder and stem whatever extension the name carries. Each
// wave is bound to the cue named as it. In-memory banks keep both images;
// streaming banks read their waves from the file while they play.
#pragma once

#include <vector>

#include "engine/runtime/Wave.h"
#include "pl/audio/audio.h"

namespace ORV {

class CXWave;

class ORV_API CXWaveBank : public IWaveBank {
 public:
  CXWaveBank();
  ~CXWaveBank() override;

  bool Open(const TString<char>& name, bool streaming) override;
  bool Save(const TString<char>&) override { return false; }
  void Close() override { Destroy(); }
  bool AddWave(const TString<char>&, IWave*) override { return false; }
  IWave* AddWave(const TString<char>&, const TString<char>&) override { return nullptr; }
  const CXWave* GetWave(int index) const override;
  const CXWave* GetWave(const TString<char>& name) const override;
  unsigned GetNumWaves() const override { return static_cast<unsigned>(m_waves.size()); }
  bool Destroy();

  // The longest a streaming bank may take to prepare before Open gives up
  // (5 seconds unless set otherwise).
  static double GetStreamingPrepareSeconds();
  static void SetStreamingPrepareSeconds(double seconds);

 private:
  std::vector<CXWave*> m_waves;
  pl::audio::WaveBank* m_pWaveBank = nullptr;
  std::vector<uint8_t> m_waveBankImage;
  std::vector<uint8_t> m_soundBankImage;
  pl::audio::SoundBank* m_pSoundBank = nullptr;
  bool m_bStreaming = false;
};

}  // namespace ORV
