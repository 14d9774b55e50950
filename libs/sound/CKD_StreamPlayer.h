// CKD_StreamPlayer: plays an album (up to 30 songs, read from an album
// file) one song at a time through one sound stream, by a play style:
//   0 album once in order     1 one random song      2 album in order, endlessly
//   3 shuffle, no repeats     4 repeat one song      5 one song once
//   6 one random song, repeated
// with a player gain (and its fade), per-song gains, alternate versions,
// entry points and loop points. A finished song is followed by the next
// after 5 s without a playing song. The stream voice cannot seek, so loop
// and entry points are requested but not heard.
#pragma once

#include <cstdint>

#include "libs/sound/AlbumSong.h"

class CKD_SoundStream;

namespace ORV {
class IWaveBank;
}

class CKD_StreamPlayer {
 public:
  static constexpr int kMaxSongs = 30;
  static constexpr int kIdleAdvanceMs = 5000;
  static constexpr float kLoopCooldownMs = 2000.0f;

  explicit CKD_StreamPlayer(int32_t slot);
  ~CKD_StreamPlayer();
  CKD_StreamPlayer(const CKD_StreamPlayer&) = delete;
  CKD_StreamPlayer& operator=(const CKD_StreamPlayer&) = delete;

  bool Load(const char* path, bool report);
  // alternate: -1 keep, 0 normal, 1 alternate; entry: -1 none, 0..4.
  void Play(int song, int alternate, int entry);
  void Stop();
  void Update(uint32_t elapsedMs);
  int NextSong(bool atEnd);
  int PickRandomSong();

  void SetPlayStyle(int style);
  int GetPlayStyle() const { return m_iStyle; }
  void SetGain(float gain);
  float GetGain() const { return m_fGain; }
  void SetTargetGain(float gain) { m_fTargetGain = gain; }
  void SetfadeTime(int32_t ms);
  void SetFading(bool fading);
  bool IsFading() const { return m_bFading; }
  int32_t GetState() const;
  bool IsPlaying() const;
  bool IsActive() const { return m_bActive; }
  void SetActive(bool active) { m_bActive = active; }
  void SetCategory(int32_t category) { m_iCategory = category; }
  int32_t GetCategory() const { return m_iCategory; }
  void SetFirstPickDone(bool done) { m_bFirstPickDone = done; }
  bool GetCurrentSongFile(char* buffer, int size) const;
  bool GetSongFile(char* buffer, int size, int song) const;

  int GetSongCount() const { return m_iSongs; }
  int GetCurrentSong() const { return m_iCurrent; }
  const AlbumSong* GetSong(int song) const;
  CKD_SoundStream* GetStream() const { return m_poStream; }
  int32_t GetSlot() const { return m_iSlot; }

  // minutes.seconds as written in album files (3.25 = 205 s).
  static float LengthFromMinutesSeconds(float value);

  // Shown when an album file is missing: the platform's message box (on
  // standard error, and as a box where a display exists); the load then
  // goes on without the album. Tests install a quiet one. Answers the
  // previous prompt.
  using MissingFilePrompt = void (*)(const char* path);
  static MissingFilePrompt SetMissingFilePrompt(MissingFilePrompt prompt);

 private:
  void ClearPlayed();
  void ClearSongs();
  float ComputeFadeGain(uint32_t elapsedMs);

  ORV::IWaveBank* m_poBank = nullptr;
  CKD_SoundStream* m_poStream = nullptr;
  int32_t m_iCurrent = -1;
  AlbumSong m_aSongs[kMaxSongs];
  float m_fGain = 1.0f;
  float m_fTargetGain = 1.0f;
  int32_t m_iSongs = 0;
  int32_t m_iSlot;
  int32_t m_iStyle = 0;
  bool m_bFading = false;
  bool m_bStopAfterFade = false;
  bool m_bSongStarted = false;
  int32_t m_iFadeElapsed = 0;
  int32_t m_iFadeTime = 0;
  bool m_bActive = false;
  int32_t m_iIdleMs = 0;
  int32_t m_iSongsStarted = 0;
  bool m_bFirstPickDone = false;
  bool m_bAlternateWanted = false;
  int32_t m_iCategory = 0;
  bool m_bNextSongChosen = false;
  float m_fLoopCooldownLimit = kLoopCooldownMs;
  float m_fLoopCooldown = 0.0f;
};
