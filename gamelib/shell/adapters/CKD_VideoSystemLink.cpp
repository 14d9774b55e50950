/*
 * Wraps an engine video player in the shell's player interface. CreatePlayer makes the pair, and
 * the shell's calls then pass through to the engine player, with the option byte, texture pointer
 * and status converted on the way. Release deletes the wrapper, whose destructor releases the
 * engine player, so the pointer must not be used afterwards.
 */
#include "gamelib/shell/adapters/CKD_VideoSystemLink.h"

#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/VideoManager.h"

namespace {

class CEnginePlayer final : public IKD_VideoPlayer {
 public:
  explicit CEnginePlayer(ORV::IVideoPlayer* player) : m_poPlayer(player) {}

  // The option byte asks for the movie's sound.
  bool InitializeFromFile(const char* path, uint8_t option, bool loop) override {
    return m_poPlayer->InitializeFromFile(path, option != 0, loop, nullptr);
  }
  void SetTexture(void* target, float x0, float y0, float x1, float y1) override {
    // The target arrives untyped and the cast checks nothing, so it must really point to an
    // ORV::ITexture.
    m_poPlayer->SetTexture(static_cast<ORV::ITexture*>(target), x0, y0, x1, y1);
  }
  void Terminate() override { m_poPlayer->Terminate(); }
  // The engine's player takes its loop flag when the movie opens.
  void Play(bool) override { m_poPlayer->Play(); }
  void Stop() override { m_poPlayer->Stop(); }
  void Pause() override { m_poPlayer->Pause(); }
  void Resume() override { m_poPlayer->Resume(); }
  void SetVolume(float gain) override { m_poPlayer->SetVolume(gain); }
  int32_t GetStatus() override {
    switch (m_poPlayer->GetStatus()) {
      case ORV::eVideoPlayerStatus_Playing: return eStatus_Playing;
      case ORV::eVideoPlayerStatus_Paused: return eStatus_Paused;
      default: return eStatus_Stopped;
    }
  }
  void Release() override { delete this; }

 private:
  ~CEnginePlayer() override { m_poPlayer->Release(); }

  ORV::IVideoPlayer* m_poPlayer;
};

}  // namespace

IKD_VideoPlayer* CKD_VideoSystemLink::CreatePlayer(uint32_t classId) {
  if (!m_poEngine || !m_poEngine->GetAudioDevice()) return nullptr;
  ORV::IVideoPlayer* player = ORV::CVideoManager::Create(classId);
  // The wrapper takes over the new player and releases it in its destructor; a null from the
  // manager is passed on unwrapped.
  return player ? new CEnginePlayer(player) : nullptr;
}
