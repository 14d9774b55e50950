// What the shell uses of the sound library and race audio: the audio
// manager's mixer (null while there is no audio manager), the refresh of
// its first album, and the race audio manager the game model creates and
// destroys.
#pragma once

#include <cstdint>

class CKD_Mixer;

class IKD_SoundLibrary {
 public:
  virtual ~IKD_SoundLibrary() = default;
  virtual CKD_Mixer* GetMixer() = 0;
  virtual void RefreshFirstAlbum() = 0;
  virtual void CreateRaceAudioManager() = 0;
  virtual void DestroyRaceAudioManager() = 0;

  // The race audio manager's commands used by the game flow (defaults: no
  // sound manager). MusicMutex sets the music command (-1 none) and
  // answers the previous one.
  virtual int32_t MusicMutex(int32_t /*command*/) { return -1; }
  virtual void AmbienceMutex(bool /*on*/) {}
  // The frame update, which does nothing until the flow enables it.
  virtual void SoundFrameUpdate(float /*frameTime*/) {}
  virtual void EnableSoundFrameUpdate() {}
  virtual void StopVehicleSounds() {}
  // Resets the ambient-sound stream when there is one.
  virtual void ResetAmbientStream() {}
  virtual void EnableMusicCategory() {}
  // The music entry the next music command plays (a team's anthem).
  virtual void SetMusicEntry(int32_t /*entry*/) {}
  // The audio manager's stream preparation.
  virtual void PrepareStreams(int32_t /*key*/) {}
};
