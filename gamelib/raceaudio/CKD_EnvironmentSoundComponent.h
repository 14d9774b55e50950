// CKD_EnvironmentSoundComponent: the sounds of the track's surroundings
// heard from the player's bike: up to 100 places (grandstands, speakers)
// read from an environment script, each sounding while the listener is in
// its range, and up to 10 mobile sounds read from the XML file beside the
// script. The race sound manager builds one per race (its environment
// slot), attaches it to the player's sound component, which places and
// updates it every frame, and resets it when the race's sounds stop.
//
// Every environment gain is divided by the number of live components, so
// two players' components together sound as loud as one.
#pragma once

#include <cstdint>

#include "gamelib/files/StructScript.h"

class CKD_EnvironmentSound;
class CKD_MobileSound;
class CKD_SoundComponent;
class CKD_SoundLib;

// The environment script's header and its per-sound record.
struct SKD_EnvironmentScript {
  int32_t iEnvSoundsNumber = 0;
  int32_t iDefaultMaxDist = 0;
  int32_t iDefaultMinDist = 0;
  float fDefaultGain = 0.0f;
  char szLibFileName[128] = {};
  static const SStructDesc* Desc();
};

struct SKD_EnvironmentSoundScript {
  char szEnvSoundName[128] = {};
  int32_t iSoundIndex = 0;
  float vPosition[3] = {};
  // The first record's missing keys keep the sound's construction values;
  // a frequency of 0 or less leaves the samples at their own rate.
  float fMaxDist = 0.0f;
  float fMinDist = 0.0f;
  float fFreq = 0.0f;
  float fGain = 1.0f;
  uint8_t bIsDopplerActive = 0;
  int32_t iLoopsNumber = 11;
  int32_t iDelay = 0;
  static const SStructDesc* Desc();
};

class CKD_EnvironmentSoundComponent {
 public:
  static constexpr int kSounds = 100;
  static constexpr int kMobileSounds = 10;
  static constexpr int32_t kStartDelay = 5;

  CKD_EnvironmentSoundComponent();
  ~CKD_EnvironmentSoundComponent();
  CKD_EnvironmentSoundComponent(const CKD_EnvironmentSoundComponent&) = delete;
  CKD_EnvironmentSoundComponent& operator=(const CKD_EnvironmentSoundComponent&) = delete;

  // The integer is not used (the manager passes -1). A missing mobile-sound
  // file leaves the component without mobile sounds.
  bool ReadScript(const char* path, int32_t unused, bool showMissing);
  CKD_EnvironmentSoundComponent* Clone() const;
  bool SetupSounds(const char* libraryName);
  bool LoadMobileSounds(const char* path);

  void AttachTarget(bool active, CKD_SoundComponent* target);
  void SetOffset(const float* offset);
  void Update(int32_t dtMs);
  void ResetSounds();

  int32_t ComputeLevel();
  bool ComputeSpotEvents();
  bool IsLevelForced();
  // What a sound asks when it changes level: the level, the spot event and
  // the forcing. While Update runs the sounds, the race is asked once and
  // the answers kept for the frame (nothing the sounds do changes them; the
  // spot event goes to the first sound that asks, as a second question in
  // the same frame would answer no); asked afresh outside it.
  // Inline: every playing sound asks every frame.
  void AskLevel(int32_t* level, bool* spot, bool* force) {
    if (!m_bInFrame || !m_bFrameAsked) {
      AskLevelFirst(level, spot, force);
      return;
    }
    *spot = false;
    *force = m_bFrameForced;
    *level = m_iFrameLevel;
  }

  static int32_t GetLiveCount();
  const char* GetScriptName() const { return m_szScriptName; }
  int32_t GetSoundCount() const { return m_iSoundCount; }
  CKD_EnvironmentSound* GetSound(int i) const { return i >= 0 && i < kSounds ? m_apoSounds[i] : nullptr; }
  CKD_MobileSound* GetMobileSound(int i) const { return i >= 0 && i < kMobileSounds ? m_apoMobiles[i] : nullptr; }
  bool IsActive() const { return m_bActive; }
  bool IsAttached() const { return m_bAttached; }
  CKD_SoundComponent* GetTarget() const { return m_poTarget; }
  bool IsLibraryLoaded() const { return m_bLibraryLoaded; }

 private:
  bool TakesPart(bool started) const;
  bool ModeEvaluates(int32_t* fixedLevel) const;
  // AskLevel outside a frame, or the frame's first question.
  void AskLevelFirst(int32_t* level, bool* spot, bool* force);

  CKD_SoundLib* m_poLibrary = nullptr;
  CKD_EnvironmentSound* m_apoSounds[kSounds] = {};
  CKD_MobileSound* m_apoMobiles[kMobileSounds] = {};
  float m_afBase[kSounds][3] = {};
  bool m_bLibraryLoaded = false;
  bool m_bSetUp = false;
  int32_t m_iSoundCount = 0;
  int32_t m_iStartCounter = 0;
  int32_t m_iStartDelay = kStartDelay;
  bool m_bActive = false, m_bNeedsStop = true, m_bAttached = false;
  CKD_SoundComponent* m_poTarget = nullptr;
  int32_t m_iLowThreshold = 2, m_iHighThreshold = 6, m_iDefaultLevel = 1;
  int32_t m_iPreviousPosition = -1;
  bool m_bPreviousStarted = false;
  // The answers of the frame that Update is running (AskLevel).
  bool m_bInFrame = false;
  bool m_bFrameAsked = false;
  int32_t m_iFrameLevel = 0;
  bool m_bFrameForced = false;
  char m_szScriptName[128] = {};
  char m_szLibraryName[128] = {};
};
