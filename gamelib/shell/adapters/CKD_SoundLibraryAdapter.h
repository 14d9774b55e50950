// The sound library as the shell sees it: the neighbours' `sound` slot over
// the process's CKD_AudioManager (its mixer, the first album, the jukebox's
// stream preparation), and the RAM drive as the library's file services, so
// that preloaded songs come from the shell's RAM drive. Race audio is not
// built yet: its operations keep their defaults.
#pragma once

#include <set>
#include <string>

#include "gamelib/shell/app/CKD_AudioClock.h"
#include "gamelib/shell/adapters/IKD_SoundLibrary.h"
#include "libs/sound/IKD_SoundFileServices.h"

namespace ORV {
class CEngine;
}
class CKD_ZSoundSystem;

class CKD_SoundLibraryAdapter : public IKD_SoundLibrary, public IKD_SoundFileServices {
 public:
  // The one adapter (also the neighbours' default sound slot).
  static CKD_SoundLibraryAdapter* Instance();

  // Starts the audio manager on the engine's audio device (no-audio mode
  // without one), installs the file services and, with a device, the menu
  // player's sound system; answers the manager's code.
  int InitAudio(ORV::CEngine* engine);
  // The frame's update: the race sounds, then the audio library by the
  // frame's whole milliseconds (CKD_AudioClock).
  void Update(float frameSeconds);
  // Uninstalls the menu sounds (the menu player is gone by then), then
  // shuts the audio manager down.
  void Shutdown();

  CKD_Mixer* GetMixer() override;
  void RefreshFirstAlbum() override;
  void CreateRaceAudioManager() override;
  void DestroyRaceAudioManager() override;
  int32_t MusicMutex(int32_t command) override;
  void AmbienceMutex(bool on) override;
  void SoundFrameUpdate(float frameTime) override;
  void EnableSoundFrameUpdate() override;
  void StopVehicleSounds() override;
  void ResetAmbientStream() override;
  void EnableMusicCategory() override;
  void SetMusicEntry(int32_t entry) override;
  void PrepareStreams(int32_t key) override;

  bool PreloadFile(const char* path, int kind) override;
  bool HoldsFile(const char* path) override;

 private:
  // Says which album the jukebox plays when it changes.
  void NoteMusic();

  CKD_AudioClock m_oClock;
  int32_t m_iNotedPreset = -1;
  // The first song heard playing since the album was chosen (its file).
  char m_szNotedSong[128] = "";
  std::set<std::string> m_oPreloaded;
  CKD_ZSoundSystem* m_poMenuSounds = nullptr;
};
