// What the shell uses of the sound library and race audio: the audio
// manager's mixer (null while there is no audio manager), the refresh of
// its first album, and the race audio manager the game model creates and
// destroys.
#pragma once

class CKD_Mixer;

class IKD_SoundLibrary {
 public:
  virtual ~IKD_SoundLibrary() = default;
  virtual CKD_Mixer* GetMixer() = 0;
  virtual void RefreshFirstAlbum() = 0;
  virtual void CreateRaceAudioManager() = 0;
  virtual void DestroyRaceAudioManager() = 0;
};
