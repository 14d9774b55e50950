// ORV::IVideoPlayer: a movie played into a texture. A player decodes a
// movie file and keeps its newest picture; every frame it draws that
// picture into a target texture the game then uses like any other. While it
// plays it sits in the audio device's list of active videos, which runs
// Update on the update side and Render on the render side. Players are made
// by class id through CVideoManager (VideoManager.h).
#pragma once

#include <cstdint>

#include "orv/Memory.h"
#include "orv/Object.h"

namespace ORV {

class CRenderDevice;
class ITexture;

enum eVideoPlayerStatus : int32_t {
  eVideoPlayerStatus_Stopped = 0,
  eVideoPlayerStatus_Paused = 1,
  eVideoPlayerStatus_Playing = 2,
  eVideoPlayerStatus_NotInitialized = 3,
};

class ORV_API IVideoPlayer : public Object {
 public:
  // A name without an extension gets ".WMV". Sound is decoded only when
  // `audio` is set. False leaves the player not initialised.
  virtual bool InitializeFromFile(const char* file, bool audio, bool loop, IAllocator* allocator) = 0;
  // The target texture (one reference held) and the rectangle of it the
  // pictures fill, in fractions of its size.
  virtual void SetTexture(ITexture* target, float left, float top, float right, float bottom) = 0;
  virtual const ITexture* GetTexture() = 0;
  virtual void Update() = 0;
  virtual void Render(CRenderDevice* device) = 0;
  virtual void Terminate() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Rewind() = 0;
  // Linear volume, 0 to 1.
  virtual void SetVolume(float volume) = 0;
  virtual eVideoPlayerStatus GetStatus() = 0;
};

}  // namespace ORV
