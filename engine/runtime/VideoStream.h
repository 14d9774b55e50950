// ORV::CVideoStream: one playing movie's decoding thread. It pulls pictures
// and sound from the platform decoder, paces the pictures by their
// presentation times from the moment play starts (pausing holds the clock,
// rewinding restarts it) and hands each to the texture renderer; the sound
// goes to a streamed voice of the audio layer. Reaching the end of the
// movie, or a stream that breaks, raises the completion flag, which the
// player reads without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "orv/OrvExport.h"
#include "pl/video/video.h"

namespace pl::audio {
struct StreamVoice;
}

namespace ORV {

class CVideoTextureRenderer;

class ORV_API CVideoStream {
 public:
  // The renderer outlives the stream; the voice (may be null) is the
  // stream's to destroy.
  CVideoStream(std::unique_ptr<pl::video::IDecoder> decoder, CVideoTextureRenderer* renderer,
               pl::audio::StreamVoice* voice);
  // Stops and joins the thread before the decoder and voice go.
  ~CVideoStream();
  CVideoStream(const CVideoStream&) = delete;
  CVideoStream& operator=(const CVideoStream&) = delete;

  void Run();
  void Pause();
  // Back to the first picture, the clock at 0; keeps running or paused.
  void Rewind();
  void SetVolume(float gain);
  // True once per completion (end of movie or broken stream).
  bool TakeCompletion() { return m_completed.exchange(false); }
  // Pictures handed over since the start or the last rewind.
  unsigned PicturesSinceRewind() const { return m_pictures.load(); }
  bool HasVoice() const { return m_pVoice != nullptr; }

 private:
  using Clock = std::chrono::steady_clock;
  void ThreadMain();
  double MovieTimeLocked() const;

  std::unique_ptr<pl::video::IDecoder> m_decoder;
  CVideoTextureRenderer* m_pRenderer;
  pl::audio::StreamVoice* m_pVoice;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_bQuit = false;
  bool m_bRunning = false;
  bool m_bRewind = false;
  bool m_bEnded = false;
  Clock::time_point m_clockStart;
  double m_pausedAt = 0.0;  // movie time while not running
  std::atomic<bool> m_completed{false};
  std::atomic<unsigned> m_pictures{0};
  std::thread m_thread;
};

}  // namespace ORV
