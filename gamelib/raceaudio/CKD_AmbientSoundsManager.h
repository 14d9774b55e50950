// CKD_AmbientSoundsManager: the track's ambience album ("music\ambience.alb")
// played while no music is asked for. Enabled, it starts on the sixth
// update from a random entry point; disabled, it stops at once. The race
// sound manager owns it and switches it against the jukebox.
#pragma once

#include <cstdint>

class CKD_StreamPlayer;

class CKD_AmbientSoundsManager {
 public:
  static constexpr const char* kAlbumPath = "music\\ambience.alb";

  // song: the album song to play (negative: never start).
  CKD_AmbientSoundsManager(CKD_StreamPlayer* player, int32_t song) : m_poPlayer(player), m_iSong(song) {}

  void Update();
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  bool IsStarted() const { return m_bStarted; }
  void SetCategory(int32_t category);
  void SetTunnelFactor(float factor);
  float GetBaseGain() const { return m_fBaseGain; }
  // The entry point of the last start (0 to 4).
  int32_t GetLastEntry() const { return m_iLastEntry; }
  CKD_StreamPlayer* GetPlayer() const { return m_poPlayer; }
  // Stops the player and gives it back to the audio manager.
  void Release();

 private:
  int32_t m_iStartCounter = 0;
  int32_t m_iStartDelay = 5;
  CKD_StreamPlayer* m_poPlayer;
  bool m_bStarted = false;
  int32_t m_iSong;
  bool m_bEnabled = true;
  float m_fTunnelFactor = 1.0f;
  float m_fBaseGain = 1.0f;
  int32_t m_iLastEntry = -1;
};
