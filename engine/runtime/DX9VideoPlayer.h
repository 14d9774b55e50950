// ORV::CDX9VideoPlayer: the engine's video player. It opens a movie through
// the platform video layer (the bytes come through the engine's file
// functions), runs one decoding thread while the movie plays and draws the
// newest picture into the target texture through its texture renderer.
// Play registers it with the audio device as an active video, Stop takes
// it off again; Update turns the end of the movie into a rewind (looping)
// or a stop. A movie that stops at its end with its last picture not yet
// drawn stays registered until the next Render has drawn it. The game's
// calls come from the update side, where the audio device runs Update;
// Render runs on the main thread at the same time.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/runtime/VideoPlayer.h"

namespace ORV {

class CVideoStream;
class CVideoTextureRenderer;

class ORV_API CDX9VideoPlayer : public IVideoPlayer {
 public:
  static constexpr unsigned kClassId = ClassId::CDX9VideoPlayer;
  static IVideoPlayer* Create();

  CDX9VideoPlayer();
  ~CDX9VideoPlayer() override;
  unsigned GetClassId() const override { return kClassId; }

  bool InitializeFromFile(const char* file, bool audio, bool loop, IAllocator* allocator) override;
  void SetTexture(ITexture* target, float left, float top, float right, float bottom) override;
  const ITexture* GetTexture() override { return m_pTarget; }
  void Update() override;
  void Render(CRenderDevice* device) override;
  void Terminate() override;
  void Play() override;
  void Stop() override;
  void Pause() override;
  void Resume() override { Play(); }
  void Rewind() override;
  void SetVolume(float volume) override;
  eVideoPlayerStatus GetStatus() override { return static_cast<eVideoPlayerStatus>(m_iStatus.load()); }

  // The volume as the sound output takes it, in hundredths of a decibel:
  // 0 from 0.999 up, -10000 at 0.00001 and below, otherwise 100 x the
  // decibels truncated towards zero, within -10000 to 0.
  static int32_t VolumeToHundredthsOfDb(float volume);
  int32_t GetAppliedVolume() const { return m_iAppliedVolume; }
  bool IsLooping() const { return m_bLoop; }
  bool HasSound() const;
  CVideoTextureRenderer* GetRenderer() const { return m_pRenderer; }
  // Pictures shown since the start or the last rewind (0 without a movie).
  unsigned GetPicturesSinceRewind() const;

 private:
  std::atomic<int32_t> m_iStatus{eVideoPlayerStatus_NotInitialized};
  CVideoStream* m_pStream = nullptr;
  CVideoTextureRenderer* m_pRenderer = nullptr;
  float m_fLeft = 0.0f, m_fTop = 0.0f, m_fRight = 1.0f, m_fBottom = 1.0f;
  float m_fVolume = 1.0f;
  bool m_bLoop = false;
  ITexture* m_pTarget = nullptr;
  int32_t m_iAppliedVolume = 0;
  // Stopped at the movie's end, still registered: the next Render draws
  // the last picture and takes the player off the audio device's list.
  std::atomic<bool> m_bDrawLast{false};
  // Render (main thread) against Terminate (update thread).
  std::mutex m_renderLock;
};

}  // namespace ORV
