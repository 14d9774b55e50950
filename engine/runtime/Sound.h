// ORV::ISound: an engine sound playing one wave. Created through the sound
// class registry (CSoundManager::Create or the audio device's CreateSound).
#pragma once

#include <cstdint>

#include "orv/Object.h"

namespace ORV {

class IWave;
class CXWave;

enum eSoundStatus { eSoundStatus_Stopped = 0, eSoundStatus_Paused = 1, eSoundStatus_Playing = 2, eSoundStatus_None = 4 };

class ORV_API ISound : public Object {
 public:
  // Two-wave sounds are not supported.
  virtual bool Initialize(IWave*, IWave*) { return false; }
  virtual bool Initialize(IWave* wave) = 0;
  virtual bool InitializeFromFile(const char* path) = 0;
  virtual int Update() = 0;
  virtual void Terminate() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual eSoundStatus GetStatus() = 0;
  virtual void SetLoop(bool loop) = 0;
  virtual bool GetLoop() const = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float GetVolume() const = 0;
  virtual void SetPitch(float pitch) = 0;
  virtual float GetPitch() const = 0;
  virtual void SetPriority(float priority) = 0;
  virtual float GetPriority() const = 0;
  virtual void SetPan(float pan) = 0;
  virtual float GetPan() const = 0;
  virtual int GetBaseFrequency() const = 0;
  virtual uint8_t GetChannelsCount() const = 0;
  virtual bool Initialize(CXWave* wave) = 0;
  virtual void SetCursorPosition(float seconds) = 0;
  virtual float GetCursorPosition() const = 0;
};

}  // namespace ORV
