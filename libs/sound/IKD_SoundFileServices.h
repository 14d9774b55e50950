// IKD_SoundFileServices: what the sound library needs of the game's files
// beyond plain reading (which goes through the engine's file functions):
// the RAM drive that holds preloaded songs. The game installs its adapter
// when it starts the audio manager; without one nothing is ever preloaded.
#pragma once

class IKD_SoundFileServices {
 public:
  virtual ~IKD_SoundFileServices() = default;
  // Loads the file into the RAM drive with the given load kind.
  virtual bool PreloadFile(const char* path, int kind) = 0;
  // Whether the RAM drive holds the file.
  virtual bool HoldsFile(const char* path) = 0;
};
