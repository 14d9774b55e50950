// CKD_Mixer: the ten volume categories every sound, stream and album
// multiplies into its output. A category's gain is attenuator x volume x
// reference volume; its enabled flag does not enter that product: sounds
// and streams react to it themselves (a disabled category stops its sounds
// and silences its streams). A locked category ignores the volume setters.
// Category names of the audio configuration: 0 MUSIC, 1 SFX, 2 MENU,
// 3 ENVIRONMENT, 4 ENGINE, 5 EFFECTS; 6 to 9 are unnamed.
#pragma once

#include <cstdint>

#include "libs/sound/CKD_ISoundObject.h"

struct MixerCategory {
  float m_fVolume = 1.0f;
  bool m_bEnabled = true;
  float m_fReference = 1.0f;
  float m_fAttenuator = 1.0f;
  bool m_bLocked = false;
};

class CKD_Mixer : public CKD_ISoundObject {
 public:
  static constexpr int kCategories = 10;

  CKD_Mixer() : CKD_ISoundObject(KD_SOUNDOBJ_MIXER) { NoteChange(); }
  ~CKD_Mixer() override { NoteChange(); }

  // Counts every change of what sounds read from a mixer: a category's
  // gain or switch, a mixer made or destroyed, a sound or template moved to
  // another category. A sound keeps what it read until the count moves.
  static uint32_t GetGeneration() { return s_uGeneration; }
  static void NoteChange() { ++s_uGeneration; }

  // Volume := value (a value outside 0..1 is reported and stored).
  virtual void SetMasterVolume(int category, float value);
  // Reference := value, and the volume comes down to it when above.
  virtual void SetMasterVolumeRef(int category, float value);
  virtual void SetMasterVolumeAttenuator(int category, float value);
  void SetCategoryEnabled(int category, bool enabled);
  bool IsCategoryEnabled(int category) const {
    const MixerCategory* c = GetCategory(category);
    return c && c->m_bEnabled;
  }
  void SetCategoryLocked(int category, bool locked);
  void SetSendGain(float gain);
  float GetSendGain() const { return m_fSendGain; }
  // attenuator x volume x reference; 0 for a category outside 0..9.
  // Inline, with the lookups below: every playing sound asks each frame.
  float GetCategoryGain(int category) const {
    const MixerCategory* c = GetCategory(category);
    return c ? c->m_fAttenuator * c->m_fVolume * c->m_fReference : 0.0f;
  }
  // Null outside 0..9. Read-only: the setters count the changes.
  const MixerCategory* GetCategory(int category) const {
    return category >= 0 && category < kCategories ? &m_aCategories[category] : nullptr;
  }

  // The speaker configuration the settings last chose (the settings page
  // reads it back). It goes on to the audio device through the audio
  // manager, value unchanged (the device plays any value it does not know
  // in stereo); nothing reaches a device in no-audio mode.
  void SetSpeakerConfiguration(uint8_t configuration);
  uint8_t GetSpeakerConfiguration() const { return m_uSpeakers; }

 private:
  MixerCategory* Category(int category) {
    return category >= 0 && category < kCategories ? &m_aCategories[category] : nullptr;
  }

  static inline uint32_t s_uGeneration = 0;
  MixerCategory m_aCategories[kCategories];
  float m_fSendGain = 1.0f;
  uint8_t m_uSpeakers = 0;
};
