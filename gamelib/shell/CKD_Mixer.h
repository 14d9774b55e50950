// CKD_Mixer: the sound library's mixer as the settings drive it: ten
// category records (gain, enable word, reference gain, a fourth word, a
// locked flag) and the speaker configuration. The two volume setters report
// a value outside 0 to 1 and still set it; a locked category changes
// nothing. The sound library owns the mixer; its issue takes this class
// over.
#pragma once

#include <cstdint>

struct SKD_MixerCategory {
  float m_fGain = 1.0f;
  uint32_t m_uEnable = 1;
  float m_fReference = 1.0f;
  uint32_t m_uReserved = 0;
  bool m_bLocked = false;
};

class CKD_Mixer {
 public:
  static constexpr int kCategories = 10;

  virtual ~CKD_Mixer() = default;

  // Sets the gain.
  virtual void SetMasterVolume(int category, float value);
  // Sets the reference; a gain above the new reference comes down to it.
  virtual void SetMasterVolumeRef(int category, float value);
  virtual void SetSpeakerConfiguration(uint8_t configuration) { m_uSpeakers = configuration; }

  SKD_MixerCategory* GetCategory(int category);
  uint8_t GetSpeakerConfiguration() const { return m_uSpeakers; }

 private:
  SKD_MixerCategory m_aCategories[kCategories];
  uint8_t m_uSpeakers = 0;
};
