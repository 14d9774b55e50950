// CKD_JukeBox: which music plays where. It reads "Music\JukeBox.xml" once:
// up to 10 presets, each naming an album and the usage it serves (menus,
// race, replay, credits, podium ...) with a play style, gain, mixer
// category and preload flag, and each with its own album player. Screens
// then only say which usage is current: the jukebox stops the music that
// plays and starts the first preset of the new usage.
#pragma once

#include <cstdint>

class CKD_StreamPlayer;

enum EKD_MusicUsage : int32_t {
  KD_USAGE_NONE = -1,
  KD_USAGE_MENU = 0,
  KD_USAGE_REPLAY = 1,
  KD_USAGE_GAME = 2,
  KD_USAGE_CREDITS = 3,
  KD_USAGE_SPECIAL1 = 4,
  KD_USAGE_SPECIAL2 = 5,
  KD_USAGE_INGAME = 6,
  KD_USAGE_PODIUM = 7,
};

struct MusicPreset {
  int32_t m_iUsage = -1;
  int32_t m_iAlbum = -1;
  int32_t m_iPlayStyle = 6;
  float m_fGain = 1.0f;
  bool m_bPreload = false;
  bool m_bPreloaded = false;
  int32_t m_iCategory = 0;
};

class CKD_JukeBox {
 public:
  static constexpr int kMaxPresets = 10;
  static constexpr int kStopPumps = 10000;
  static constexpr int kPreloadKind = 5;

  // The usage's name in the jukebox file ("Menu", "Game" ...), -1 unknown.
  static int32_t UsageFromName(const char* name);

  bool Load(const char* path, bool report);
  // True when a preset started or the usage became -1.
  bool SetUsage(int32_t usage, int32_t preferredSong);
  void PreloadUsage(int32_t usage);
  void StopAll();

  int32_t GetPresetCount() const { return m_iPresets; }
  const MusicPreset* GetPreset(int index) const;
  CKD_StreamPlayer* GetPlayer(int album) const;
  int32_t GetCurrentUsage() const { return m_iCurrentUsage; }
  int32_t GetCurrentPreset() const { return m_iCurrentPreset; }

 private:
  void ApplyPreset(int32_t preferredSong);
  void StopPlayer(CKD_StreamPlayer* player);

  MusicPreset m_aPresets[kMaxPresets];
  CKD_StreamPlayer* m_apoPlayers[kMaxPresets] = {};
  int32_t m_iPresets = 0;
  int32_t m_iCurrentPreset = -1;
  int32_t m_iCurrentUsage = -1;
  bool m_bControl = false;
  bool m_bPreviousControl = false;
};
