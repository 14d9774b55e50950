// CKD_ZSoundMng: the sound list of one movie. It loads the movie's sound
// library ("Sfx\<movie>.rws") through the player's sound manager, keeps
// every sound character of the movie in creation order and the sounds
// started and not yet stopped in start order, and answers the transition
// manager whether the movie's sounds still hold the page (a button's click
// is heard to its end before the page changes).
#pragma once

#include <cstdint>

#include "orv/GrowableArray.h"

class CKD_ZFlashFile;
class CKD_ZPlayerSndMng;
class CKD_ZSound;
class IKD_ZSoundLib;
class IKD_ZSoundTemplate;

class CKD_ZSoundMng {
 public:
  static constexpr int kLibrarySlots = 5;

  CKD_ZSoundMng(CKD_ZFlashFile* movie, CKD_ZPlayerSndMng* player);
  ~CKD_ZSoundMng();
  CKD_ZSoundMng(const CKD_ZSoundMng&) = delete;
  CKD_ZSoundMng& operator=(const CKD_ZSoundMng&) = delete;

  void LoadLibrary(const char* name, int flag);
  void UnloadAll();
  // The movie's libraries first, then the player's common ones; movieOwned
  // tells which.
  IKD_ZSoundTemplate* FindTemplate(const char* soundName, bool* movieOwned);

  void AddSound(CKD_ZSound* sound);
  void RemoveSound(CKD_ZSound* sound);
  CKD_ZSound* GetFirstSound() const { return m_poFirst; }
  void AddPlaying(CKD_ZSound* sound);
  void RemovePlaying(CKD_ZSound* sound);
  unsigned GetPlayingCount() const { return m_oPlaying.size(); }
  // Every sound of the movie stopped (StopSounds, the movie's end).
  void StopAll(bool letFinish);
  void Step(float dt);
  bool IsBusy() const;

  bool IsMuted() const { return m_bMuted; }
  void SetMuted(bool muted) { m_bMuted = muted; }
  void SetHold(bool hold) { m_bHold = hold; }
  CKD_ZPlayerSndMng* GetPlayerSounds() const { return m_poPlayer; }
  uint8_t GetStreamFormat(int i) const { return m_auStreamFormat[i % 6]; }
  void SetStreamFormat(const uint8_t values[6]);
  int16_t GetStreamSamples() const { return m_iSamples; }
  int16_t GetLatencySeek() const { return m_iLatencySeek; }
  void SetStreamCounts(int16_t samples, int16_t latencySeek) {
    m_iSamples = samples;
    m_iLatencySeek = latencySeek;
  }

 private:
  struct SSlot {
    IKD_ZSoundLib* library = nullptr;
    bool loaded = false;
  };
  CKD_ZFlashFile* m_poMovie;
  CKD_ZPlayerSndMng* m_poPlayer;
  SSlot m_aSlots[kLibrarySlots];
  CKD_ZSound* m_poFirst = nullptr;
  ORV::CGrowableArray<CKD_ZSound*> m_oPlaying;
  uint8_t m_auStreamFormat[6] = {3, 16, 2, 3, 16, 2};
  int16_t m_iSamples = 0;
  int16_t m_iLatencySeek = 0;
  bool m_bMuted = false;
  bool m_bHold = false;
  float m_fMinTime = 0.5f;
};
