// CKD_SoundTemplate: the factory of playable instances of one wave of a
// sound library. Its live instances sit in a list from one process-wide
// pool (100 lists, 2,500 entries): a template takes a list at its first
// instance and keeps it, so playing never allocates list memory and the
// pool bounds how many instances can exist at once.
#pragma once

#include <cstdint>

#include "libs/genericlib/PooledList.h"

class CKD_Sound;
struct WaveRecord;

class CKD_SoundTemplate {
 public:
  static constexpr uint32_t kPoolLists = 100;
  static constexpr uint32_t kPoolEntries = 2500;

  // The pool, made once by the audio manager's constructor.
  static bool AllocStaticResources();
  static void FreeStaticResources();
  static uint32_t FreePoolEntries();

  CKD_SoundTemplate() = default;
  ~CKD_SoundTemplate();
  CKD_SoundTemplate(const CKD_SoundTemplate&) = delete;
  CKD_SoundTemplate& operator=(const CKD_SoundTemplate&) = delete;

  // A new 2-D or 3-D instance, or null (no voice, pool exhausted).
  CKD_Sound* GetSoundInstance();
  bool AddSound(CKD_Sound* sound, bool report);
  void DeleteSound(CKD_Sound* sound);
  void DeleteAllSounds();
  uint32_t GetInstanceCount() const { return m_poInstances ? m_poInstances->m_uCount : 0; }

  void SetAttenuator(float attenuator);
  float GetAttenuator() const { return m_fAttenuator; }
  void SetCategory(int32_t category);
  int32_t GetCategory() const { return m_iCategory; }
  bool IsCategoryEnabled() const;
  float GetPriority() const { return m_fPriority; }
  void SetPriority(float priority) { m_fPriority = priority; }
  const char* GetName() const;
  // Binds the wave and opens it in the engine through a temporary sound,
  // so that the first real instance starts without that delay.
  void SetWave(WaveRecord* wave);
  WaveRecord* GetWave() const { return m_poWave; }

  CKD_SoundTemplate* m_poNext = nullptr;
  CKD_SoundTemplate* m_poPrev = nullptr;

 private:
  float m_fPriority = 1.0f;
  int32_t m_iCategory = 0;
  WaveRecord* m_poWave = nullptr;
  SKD_PooledList<CKD_Sound*>* m_poInstances = nullptr;
  float m_fAttenuator = 1.0f;
};
