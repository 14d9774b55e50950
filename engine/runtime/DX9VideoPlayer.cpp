#include "engine/runtime/DX9VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/render/Texture.h"
#include "engine/runtime/VideoStream.h"
#include "engine/runtime/VideoTextureRenderer.h"
#include "engine/runtime/XAudioDevice.h"
#include "orv/FileSystem.h"
#include "pl/audio/audio.h"
#include "pl/video/video.h"

namespace ORV {

namespace {

// A movie's bytes through the engine's file functions, so that names
// follow the engine's rules and movies can come from its archives.
class EngineMovieSource : public pl::video::Source {
 public:
  explicit EngineMovieSource(GFile* file) : m_pFile(file) {}
  ~EngineMovieSource() override { ORV::fclose(m_pFile); }
  int Read(void* buffer, int size) override {
    if (size <= 0) return 0;
    return static_cast<int>(ORV::fread(buffer, 1, static_cast<unsigned>(size), m_pFile));
  }
  int64_t Seek(int64_t offset, int origin) override {
    if (ORV::fseek(m_pFile, offset, origin) != 0) return -1;
    return ORV::ftell(m_pFile);
  }
  int64_t Size() override { return ORV::fsize(m_pFile); }

 private:
  GFile* m_pFile;
};

// True when the last path element carries a "." (a folder's dot does not count).
bool VideoNameHasExtension(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

IVideoPlayer* CDX9VideoPlayer::Create() { return GMemNew<CDX9VideoPlayer>(gmem, __FILE__, __LINE__, __func__); }

CDX9VideoPlayer::CDX9VideoPlayer() {}

CDX9VideoPlayer::~CDX9VideoPlayer() {
  Terminate();
  SetTexture(nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
}

int32_t CDX9VideoPlayer::VolumeToHundredthsOfDb(float volume) {
  if (volume >= 0.999f) return 0;
  if (!(volume > 0.00001f)) return -10000;  // NaN too
  const double db = std::trunc(20.0 * std::log10(static_cast<double>(volume)));
  return static_cast<int32_t>(std::clamp(100.0 * db, -10000.0, 0.0));
}

bool CDX9VideoPlayer::HasSound() const { return m_pStream && m_pStream->HasVoice(); }

unsigned CDX9VideoPlayer::GetPicturesSinceRewind() const { return m_pStream ? m_pStream->PicturesSinceRewind() : 0; }

bool CDX9VideoPlayer::InitializeFromFile(const char* file, bool audio, bool loop, IAllocator*) {
  Terminate();
  if (!file || !file[0]) return false;
  std::string name(file);
  if (!VideoNameHasExtension(name)) name += ".WMV";
  GFile* handle = ORV::fopen(name.c_str(), "rb");
  if (!handle) return false;
  std::string why;
  std::unique_ptr<pl::video::IDecoder> decoder =
      pl::video::Layer().Open(std::make_unique<EngineMovieSource>(handle), audio, &why);
  if (!decoder) return false;
  const pl::video::MovieInfo info = decoder->Info();
  auto* renderer = new CVideoTextureRenderer;
  renderer->SetTarget(m_pTarget, m_fLeft, m_fTop, m_fRight, m_fBottom, 0);
  if (!renderer->SetPictureSize(info.width, info.height)) {
    delete renderer;
    return false;
  }
  // Without sound wanted the sound stream was not even decoded.
  pl::audio::StreamVoice* voice = nullptr;
  pl::audio::Engine* output = CXAudioDevice::NativeEngine();
  if (audio && info.hasAudio && output)
    voice = pl::audio::Layer().CreateStreamVoice(output, info.sampleRate, info.channels);
  {
    std::lock_guard<std::mutex> lock(m_renderLock);
    m_pRenderer = renderer;
    m_pStream = new CVideoStream(std::move(decoder), renderer, voice);
  }
  m_bLoop = loop;
  m_iStatus = eVideoPlayerStatus_Stopped;
  SetVolume(m_fVolume);
  return true;
}

void CDX9VideoPlayer::SetTexture(ITexture* target, float left, float top, float right, float bottom) {
  if (target) target->AddRef();
  if (m_pTarget) m_pTarget->Release();
  m_pTarget = target;
  m_fLeft = left;
  m_fTop = top;
  m_fRight = right;
  m_fBottom = bottom;
  std::lock_guard<std::mutex> lock(m_renderLock);
  if (m_pRenderer) m_pRenderer->SetTarget(target, left, top, right, bottom, 0);
}

void CDX9VideoPlayer::Play() {
  if (!m_pStream) return;
  m_bDrawLast = false;
  m_pStream->Run();
  m_iStatus = eVideoPlayerStatus_Playing;
  if (CXAudioDevice* device = CXAudioDevice::Instance()) device->RegisterActiveVideo(this);
}

void CDX9VideoPlayer::Stop() {
  if (m_iStatus == eVideoPlayerStatus_Stopped) return;
  if (CXAudioDevice* device = CXAudioDevice::Instance()) device->UnregisterActiveVideo(this);
  if (m_pStream) m_pStream->Pause();
  m_iStatus = eVideoPlayerStatus_Stopped;
}

void CDX9VideoPlayer::Pause() {
  if (!m_pStream) return;
  m_pStream->Pause();
  m_iStatus = eVideoPlayerStatus_Paused;
}

void CDX9VideoPlayer::Rewind() {
  if (!m_pStream) return;
  m_pStream->Rewind();
  Play();
}

void CDX9VideoPlayer::SetVolume(float volume) {
  m_fVolume = volume;
  if (!m_pStream) return;
  m_iAppliedVolume = VolumeToHundredthsOfDb(volume);
  m_pStream->SetVolume(static_cast<float>(std::pow(10.0, m_iAppliedVolume / 2000.0)));
}

void CDX9VideoPlayer::Update() {
  std::this_thread::yield();
  if (!m_pStream || !m_pStream->TakeCompletion()) return;
  // A looping movie starts again; one that ended before showing a single
  // picture since its last start would only fail again, and stops.
  if (m_bLoop && m_pStream->PicturesSinceRewind() > 0) {
    Rewind();
    return;
  }
  // The last picture may have come after the last frame was drawn (all of
  // a short movie's on a busy machine): the movie stops now, and stays
  // registered until the render side has drawn that picture.
  if (m_iStatus == eVideoPlayerStatus_Playing && m_pRenderer && m_pRenderer->HasPictureToDraw()) {
    m_pStream->Pause();
    m_iStatus = eVideoPlayerStatus_Stopped;
    m_bDrawLast = true;
    return;
  }
  Stop();
}

void CDX9VideoPlayer::Render(CRenderDevice* device) {
  // Read before drawing: a stop at the movie's end that comes while this
  // draw runs leaves the player listed for the next Render, which draws
  // the picture that came with it.
  const bool last = m_bDrawLast.exchange(false);
  {
    std::lock_guard<std::mutex> lock(m_renderLock);
    if (m_pRenderer) m_pRenderer->Draw(device);
  }
  if (last)
    if (CXAudioDevice* audio = CXAudioDevice::Instance()) audio->UnregisterActiveVideo(this);
}

void CDX9VideoPlayer::Terminate() {
  Stop();
  if (m_bDrawLast.exchange(false))
    if (CXAudioDevice* audio = CXAudioDevice::Instance()) audio->UnregisterActiveVideo(this);
  CVideoStream* stream;
  CVideoTextureRenderer* renderer;
  {
    std::lock_guard<std::mutex> lock(m_renderLock);
    stream = m_pStream;
    renderer = m_pRenderer;
    m_pStream = nullptr;
    m_pRenderer = nullptr;
  }
  // The thread is joined before the renderer it feeds goes.
  delete stream;
  delete renderer;
  m_iStatus = eVideoPlayerStatus_NotInitialized;
}

}  // namespace ORV
