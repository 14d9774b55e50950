// CKD_EnvironmentSound: one place of the track that sounds while the
// listener is near it (a grandstand, a loudspeaker, a generator). It
// switches between two loops by the player's race position (level 0 when
// he leads the crowd's favourites, level 1 otherwise, level 2 silent) and
// fires a one-shot spot sound with a random pitch on race events (the
// start, a place gained). Its sounds are instances of the environment
// library's templates; the component that owns it gives them back.
#pragma once

#include <cstdint>

class CKD_EnvironmentSoundComponent;
class CKD_Sound;

class CKD_EnvironmentSound {
 public:
  enum ESlot { SLOT_LEVEL0 = 0, SLOT_LEVEL1 = 1, SLOT_SPOT = 2 };
  static constexpr int32_t kEndlessLoops = 11;

  explicit CKD_EnvironmentSound(CKD_EnvironmentSoundComponent* owner);
  CKD_EnvironmentSound(const CKD_EnvironmentSound&) = delete;
  CKD_EnvironmentSound& operator=(const CKD_EnvironmentSound&) = delete;

  void SetSound(CKD_Sound* sound, int32_t templateIndex, int slot);
  CKD_Sound* GetSound(int slot) const { return slot >= 0 && slot < 3 ? m_apoSounds[slot] : nullptr; }
  int32_t GetTemplateIndex(int slot) const { return slot >= 0 && slot < 3 ? m_aiTemplates[slot] : -1; }
  void SetTemplateIndex(int slot, int32_t index) {
    if (slot >= 0 && slot < 3) m_aiTemplates[slot] = index;
  }
  void GetPos(float* out) const;
  const float* Position() const { return m_afPosition; }
  void SetPos(const float* p);
  float GetMaxDist() const { return m_fMaxDist; }
  void SetMaxDist(float d);
  float GetMinDist() const { return m_fMinDist; }
  void SetMinDist(float d);
  float GetGain() const { return m_fGain; }
  void SetGain(float g);
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  void SetLoops(int32_t n);
  int32_t GetLoops() const { return m_iLoops; }
  int32_t GetPlayCount() const { return m_iPlayCount; }
  void SetPlayCount(int32_t n) { m_iPlayCount = n; }
  int32_t GetStartDelay() const { return m_iStartDelay; }
  void SetStartDelay(int32_t ms) { m_iStartDelay = ms; }
  int32_t GetLevel() const { return m_iLevel; }
  // The spot sound's own pitch, which each spot play varies by up to 10%.
  float GetSpotFrequency() const { return m_fSpotFrequency; }
  void SetSpotFrequency(float hz) { m_fSpotFrequency = hz; }
  bool HasSound() const { return m_bHasSound; }
  bool IsInRange() const { return m_bInRange; }
  bool LoopsExhausted() const { return m_bLoopsExhausted; }

  bool IsPlaying() const;
  void play();
  void stop();
  void pause();
  void Reset();
  void PlaySpot();
  // Inline: every sound in range asks for its level every frame, and a
  // steady level without an event changes nothing but the stored level.
  void SetLevel(int32_t level, bool spot, bool force) {
    if (!force && !spot && m_iLevel != -1 && level >= m_iLevel) {
      m_iLevel = level;
      return;
    }
    ChangeLevel(level, spot, force);
  }
  void UpdateGainByDistance(float distance);
  void Clear();

  // One update while the listener is at distance d (the component's step).
  // The owner's level, spot and forcing are asked afresh at each level
  // change, so a race event reaches only the first sound that asks.
  void Process(float distance, const float* listenerVelocity, int32_t dtMs);

 private:
  void ChangeLevel(int32_t level, bool spot, bool force);
  void LevelFromOwner();
  // The level sounds' state as IsPlaying reads it (the second only while
  // the first is not playing), kept so that their updates need not read it
  // again while nothing started or stopped them.
  struct LevelStates {
    bool read[2] = {};
    bool playing[2] = {};
    bool Any() const { return playing[0] || playing[1]; }
  };
  LevelStates ReadLevelStates() const;

  CKD_Sound* m_apoSounds[3] = {};
  CKD_EnvironmentSoundComponent* m_poOwner;
  float m_fMaxDist = 0.0f, m_fMinDist = 0.0f;
  bool m_bEnabled = true;
  bool m_bHasSound = false;
  int32_t m_aiTemplates[3] = {};
  int32_t m_iStartDelay = 0;
  int32_t m_iDelayTimer = 0;
  float m_afPosition[3] = {};
  float m_fGain = 1.0f;
  bool m_bLoopsExhausted = false;
  int32_t m_iSeed;
  int32_t m_iSavedSeed;
  bool m_bInRange = false;
  int32_t m_iLevel = 0;
  bool m_bSpotPlayed = false;
  int32_t m_iLoops = kEndlessLoops;
  int32_t m_iPlayCount = 0;
  float m_fSpotFrequency = 0.0f;
  // Counts the plays this sound started, so that Process knows whether the
  // states it read still hold.
  uint32_t m_uStarts = 0;
};
