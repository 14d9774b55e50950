// What the shell uses of the engine's video playback: a player made by the
// video system for a class id, reference counted (the last Release frees
// it). Status values are the player's own: 0 stopped, 1 paused, 2 playing.
#pragma once

#include <cstdint>

class IKD_VideoPlayer {
 public:
  enum EStatus : int32_t { eStatus_Stopped = 0, eStatus_Paused = 1, eStatus_Playing = 2 };

  virtual bool InitializeFromFile(const char* path, uint8_t option, bool loop) = 0;
  // Where the frames go, as normalised screen coordinates of the target.
  virtual void SetTexture(void* target, float x0, float y0, float x1, float y1) = 0;
  virtual void Terminate() = 0;
  virtual void Play(bool loop) = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void SetVolume(float gain) = 0;
  virtual int32_t GetStatus() = 0;
  // Drops one reference (an interlocked decrement); at zero the player frees itself.
  virtual void Release() = 0;

 protected:
  virtual ~IKD_VideoPlayer() = default;
};

class IKD_VideoSystem {
 public:
  virtual ~IKD_VideoSystem() = default;
  // A new player of the class, holding one reference; null when none can be made.
  virtual IKD_VideoPlayer* CreatePlayer(uint32_t classId) = 0;
};
