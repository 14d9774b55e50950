/*
 * Runs a movie's decoding on its own thread, while the other methods only set flags and clock
 * values under the lock and wake it. The thread holds at most one decoded picture until the movie
 * clock reaches its time, then passes it to the renderer. Decoder, audio and renderer calls in the
 * loop are made with the lock released, so they do not block Run, Pause or Rewind.
 */
#include "engine/runtime/VideoStream.h"

#include "engine/runtime/VideoTextureRenderer.h"
#include "pl/audio/audio.h"

namespace ORV {

CVideoStream::CVideoStream(std::unique_ptr<pl::video::IDecoder> decoder, CVideoTextureRenderer* renderer,
                           pl::audio::StreamVoice* voice)
    : m_decoder(std::move(decoder)), m_pRenderer(renderer), m_pVoice(voice) {
  // The thread sleeps until Run, as the running flag starts false.
  m_thread = std::thread([this] { ThreadMain(); });
}

CVideoStream::~CVideoStream() {
  {
    // Set under the lock, so the thread cannot miss it between testing the flag and starting to
    // wait.
    std::lock_guard<std::mutex> lock(m_lock);
    m_bQuit = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  // Only after the join, since the thread submits sound to this voice.
  if (m_pVoice) pl::audio::Layer().DestroyStreamVoice(m_pVoice);
  m_pVoice = nullptr;
}

// The caller must hold the lock.
double CVideoStream::MovieTimeLocked() const {
  if (!m_bRunning) return m_pausedAt;
  return std::chrono::duration<double>(Clock::now() - m_clockStart).count();
}

void CVideoStream::Run() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bRunning) return;
    // Running a movie already at its end completes again at once, so the
    // player stops (or loops) instead of waiting for pictures that never come.
    if (m_bEnded) m_completed = true;
    // Backdates the start so time carries on: paused at 2.5 s, the clock starts 2.5 s ago.
    m_clockStart = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_pausedAt));
    m_bRunning = true;
  }
  if (m_pVoice) pl::audio::Layer().StreamRun(m_pVoice, true);
  m_wake.notify_all();
}

void CVideoStream::Pause() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bRunning) return;
    m_pausedAt = MovieTimeLocked();
    m_bRunning = false;
  }
  if (m_pVoice) pl::audio::Layer().StreamRun(m_pVoice, false);
  m_wake.notify_all();
}

void CVideoStream::Rewind() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Only a request: the thread rewinds the decoder itself, because it uses it without the lock.
    m_bRewind = true;
    m_pausedAt = 0.0;
    m_clockStart = Clock::now();
    m_completed = false;
  }
  m_wake.notify_all();
}

void CVideoStream::SetVolume(float gain) {
  if (m_pVoice) pl::audio::Layer().StreamSetVolume(m_pVoice, gain);
}

void CVideoStream::ThreadMain() {
  pl::video::Picture picture;
  pl::video::Sound sound;
  bool held = false;  // a decoded picture waiting for its time
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_bQuit) {
    if (m_bRewind) {
      m_bRewind = false;
      held = false;
      lock.unlock();
      if (m_pVoice) pl::audio::Layer().StreamFlush(m_pVoice);
      const bool ok = m_decoder->Rewind();
      lock.lock();
      m_pictures = 0;
      m_bEnded = !ok;
      // The clock starts again once the first picture can be shown.
      m_clockStart = Clock::now();
      m_pausedAt = 0.0;
      if (!ok) m_completed = true;
      continue;
    }
    if (!m_bRunning || m_bEnded) {
      // No predicate is needed, as the loop tests every flag again after any wake-up.
      m_wake.wait(lock);
      continue;
    }
    if (!held) {
      lock.unlock();
      const pl::video::Step step = m_decoder->Next(&picture, &sound);
      if (step == pl::video::Step::Sound && m_pVoice && sound.frames)
        pl::audio::Layer().StreamSubmit(m_pVoice, sound.samples.data(), sound.frames);
      lock.lock();
      if (m_bRewind) continue;  // what was decoded belongs to the old pass
      if (step == pl::video::Step::Picture) {
        held = true;
      } else if (step == pl::video::Step::End || step == pl::video::Step::Error) {
        // A broken stream ends like a movie at its end.
        m_bEnded = true;
        m_completed = true;
      }
      continue;
    }
    const double now = MovieTimeLocked();
    // A picture due at 2.0 s when the clock shows 1.5 s waits half a second. A pause or rewind
    // cuts the wait short, and the picture stays held unless a rewind drops it. A late picture is
    // handed over at once.
    if (picture.time > now) {
      const auto due = m_clockStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(picture.time));
      m_wake.wait_until(lock, due);
      continue;
    }
    held = false;
    lock.unlock();
    m_pRenderer->ReceivePicture(picture.pixels.data(), picture.width * 4, picture.width, picture.height, 32, false);
    lock.lock();
    ++m_pictures;
  }
}

}  // namespace ORV
