/*
 * Runs the process's audio output: it starts and ends the audio engine, creates sounds and waves,
 * and keeps what is playing up to date. Control arrives by two routes: the synchronisation job
 * calls UpdateAudio for the voice limit, listener and sounds, while Update and Render walk the
 * video players under m_videoLock. Each list entry holds one reference, and an entry that leaves
 * during a walk is queued and dropped after it. The Create methods return null until Initialize
 * has succeeded. Terminate undoes Initialize except for the synchronisation job, which stays until
 * the destructor.
 */
#include "engine/runtime/XAudioDevice.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "engine/runtime/Sound.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/runtime/ThreadSync.h"
#include "engine/runtime/VideoPlayer.h"
#include "engine/runtime/XListener.h"
#include "engine/runtime/XSound.h"
#include "engine/runtime/XWave.h"
#include "engine/runtime/XWaveBank.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"
#include "pl/file.h"

namespace ORV {

namespace {
// Set by the constructor, not by Initialize, so Instance() already answers on a device that has no
// engine yet, while NativeEngine() still gives null.
CXAudioDevice* g_device = nullptr;
}

// Updates listener and sounds at the frame's synchronisation point.
class CXAudioDevice::SyncJob : public ThreadSync {
 public:
  SyncJob(CXAudioDevice* device, uint32_t first, uint32_t second) : ThreadSync(0, first, second), m_pDevice(device) {}
  void UpdateST() override {}
  void RenderST() override {}
  // Both threading modes do the same audio work, so the single-threaded call goes through the
  // multithreaded one.
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override {
    m_pDevice->UpdateAudio();
    return false;
  }

 private:
  // Not a counted reference: the device's destructor has to take the job out of the thread manager
  // before the device goes.
  CXAudioDevice* m_pDevice;
};

CXAudioDevice::CXAudioDevice() {
  std::memset(&m_oParams, 0, sizeof m_oParams);
  g_device = this;
}

CXAudioDevice::~CXAudioDevice() {
  // g_device still points here during this call, because a stopping sound finds the device through
  // Instance() to leave the active list.
  Terminate();
  if (m_pSyncJob && m_pThreadManager) m_pThreadManager->Remove(m_pSyncJob);
  m_pSyncJob = nullptr;
  for (ISound* sound : m_activeSounds) sound->Release();
  m_activeSounds.clear();
  // Taken out of the list first: a player's last release stops it, and
  // stopping unregisters it from this device.
  std::vector<IVideoPlayer*> videos;
  {
    std::lock_guard<std::recursive_mutex> lock(m_videoLock);
    videos.swap(m_activeVideos);
    m_videosToUnregister.clear();
  }
  for (IVideoPlayer* player : videos) player->Release();
  // Cleared last, and only if no later device has taken the slot.
  if (g_device == this) g_device = nullptr;
}

CXAudioDevice* CXAudioDevice::Instance() { return g_device; }
pl::audio::Engine* CXAudioDevice::NativeEngine() { return g_device ? g_device->m_pEngine : nullptr; }
float CXAudioDevice::CoordSign() {
  return g_device && g_device->m_eCoordSystemType == eCoordSystem_LeftHanded ? -1.0f : 1.0f;
}

std::string CXAudioDevice::ResolvePath(const char* path) {
  // Game names come in any letter case ("music\\ambience.alb"): the real
  // file's name when it exists, else the name with "/" separators.
  std::string resolved;
  // A null path skips the lookup and ends up as an empty string.
  if (path && pl::ResolvePath(path, &resolved)) return resolved;
  std::string s(path ? path : "");
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

uint32_t CXAudioDevice::OutputChannelsFor(int32_t speakerConfig) {
  switch (speakerConfig) {
    case 3: return 4;
    case 4: return 6;
    case 5: return 8;
    default: return 2;
  }
}

bool CXAudioDevice::LoadSettings(const char* path) {
  GFile* file = ORV::fopen(path, "rb");
  if (!file) return false;
  const int64_t size = ORV::fsize(file);
  // Empty files and files of 1 GiB or more are refused before anything is allocated.
  bool ok = size > 0 && size < (int64_t(1) << 30);
  if (ok) {
    m_settings.resize(static_cast<size_t>(size));
    ok = ORV::fread(m_settings.data(), 1, static_cast<unsigned>(size), file) == static_cast<unsigned>(size);
  }
  ORV::fclose(file);
  // A short read leaves a partly filled buffer, so it is emptied; a failed load thus leaves no
  // settings behind for the next attempt.
  if (!ok) m_settings.clear();
  return ok;
}

// Builds everything in dependency order: settings, engine, 3D handle, listener, synchronisation
// job. Each failure goes through Terminate, which copes with a half-built device because it tests
// every pointer before using it. Calling this on a running device restarts it, and a null params
// means all-zero parameters.
eAudioDeviceResult CXAudioDevice::Initialize(const SAudioParams* params, CEngine* engine) {
  Terminate();
  RegisterSoundClasses();
  SAudioParams copy;
  std::memset(&copy, 0, sizeof copy);
  if (params) copy = *params;
  // The caller's array may be full to its last byte; the forced terminator keeps the string reads
  // below inside it.
  copy.globalSettingsFile[sizeof copy.globalSettingsFile - 1] = 0;
  // An empty or unopenable path falls back to the default one.
  if (!(copy.globalSettingsFile[0] && LoadSettings(copy.globalSettingsFile)) && !LoadSettings(kDefaultSettingsPath)) {
    Terminate();
    return eAudioDeviceResult_Failure;
  }
  const uint32_t wanted = OutputChannelsFor(copy.speakerConfig);
  m_pEngine = pl::audio::Layer().CreateEngine(m_settings.data(), m_settings.size(), wanted, 250);
  if (!m_pEngine) {
    Terminate();
    return eAudioDeviceResult_Failure;
  }
  m_oParams = copy;
  m_uOutputChannels = wanted;
  // Matrices must match the real mix when the output could not take the count.
  const uint32_t real = pl::audio::Layer().FinalMixChannels(m_pEngine);
  // A reported count of zero keeps the wanted one. For example, 6 wanted but 2 in the final mix
  // makes the sounds build matrices for 2 outputs.
  if (real && real != wanted) m_uOutputChannels = real;
  if (!pl::audio::Layer().Init3D(m_pEngine, m_a3dHandle)) {
    Terminate();
    return eAudioDeviceResult_Failure;
  }
  m_pListener = GMemNew<CXListener>(gmem, __FILE__, __LINE__, __func__);
  if (!m_pListener) {
    Terminate();
    return eAudioDeviceResult_Failure;
  }
  m_pListener->Initialize();
  // The job survives Terminate, so a second Initialize finds m_pSyncJob set and does not add
  // another, which would update the sounds twice a frame.
  if (engine && !m_pSyncJob) {
    m_pThreadManager = &engine->GetThreadManager();
    m_pSyncJob = GMemNew<SyncJob>(gmem, __FILE__, __LINE__, __func__, this, m_pThreadManager->GetFirstBufferIndex(),
                                  m_pThreadManager->GetSecondBufferIndex());
    if (m_pSyncJob) m_pThreadManager->Add(m_pSyncJob);
  }
  // Set only once all steps have worked, since CreateSound, CreateWave and CreateWaveBank rely on
  // it.
  m_bInitialized = true;
  return eAudioDeviceResult_Success;
}

eAudioDeviceResult CXAudioDevice::Terminate() {
  CheckPlaybackControl();
  // Sounds still playing stop before the engine under them goes.
  while (!m_activeSounds.empty()) {
    ISound* sound = m_activeSounds.back();
    const size_t before = m_activeSounds.size();
    sound->Stop();
    // A Stop that did not take the sound off the list would make this loop spin for ever, so the
    // entry is then removed by hand. The list's own reference keeps the pointer valid until that
    // point.
    if (m_activeSounds.size() == before) UnregisterActiveSound(sound);
  }
  if (m_pListener) {
    m_pListener->Terminate();
    GMemDelete(gmem, m_pListener);
    m_pListener = nullptr;
  }
  // The engine goes before m_settings is cleared, so the bytes passed to CreateEngine outlive it.
  if (m_pEngine) pl::audio::Layer().DestroyEngine(m_pEngine);
  m_pEngine = nullptr;
  m_settings.clear();
  m_bInitialized = false;
  return eAudioDeviceResult_Success;
}

ISoundListener* CXAudioDevice::GetListener() { return m_pListener; }

bool CXAudioDevice::SetReverb(const pl::audio::Reverb* reverb) {
  return m_pEngine && pl::audio::Layer().SetReverb(m_pEngine, reverb);
}

void CXAudioDevice::SetSpeakerConfig(int32_t config) {
  m_oParams.speakerConfig = config;
  m_uOutputChannels = OutputChannelsFor(config);
}

// Bit 8 permits the override and bit 4 says it is in force. Clearing bit 8 leaves bit 4 as it is
// until the next CheckPlaybackControl, which then drops it. m_uFlags starts at 9, so the
// permission is on from the beginning.
void CXAudioDevice::SetFMVAudioOverride(bool enable) {
  if (enable) m_uFlags |= 8;
  else m_uFlags &= ~8;
}

void CXAudioDevice::SetAudioOverride(bool enable) {
  if (enable && (m_uFlags & 8)) m_uFlags |= 4;
  else m_uFlags &= ~4;
}

// Brings bit 4 in line with the video list: set while at least one player is registered and bit 8
// allows it, cleared otherwise.
void CXAudioDevice::CheckPlaybackControl() {
  std::lock_guard<std::recursive_mutex> lock(m_videoLock);
  SetAudioOverride(!m_activeVideos.empty());
}

ISound* CXAudioDevice::CreateSound(unsigned classId) {
  return m_bInitialized ? CSoundManager::Create(classId) : nullptr;
}

IWave* CXAudioDevice::CreateWave() {
  return m_bInitialized ? GMemNew<CXWave>(gmem, __FILE__, __LINE__, __func__) : nullptr;
}

IWaveBank* CXAudioDevice::CreateWaveBank() {
  return m_bInitialized ? GMemNew<CXWaveBank>(gmem, __FILE__, __LINE__, __func__) : nullptr;
}

// Adding a null or already listed sound changes nothing and still returns true, so a sound holds
// one entry and one device reference however often it is played.
bool CXAudioDevice::RegisterActiveSound(ISound* sound) {
  if (!sound || std::find(m_activeSounds.begin(), m_activeSounds.end(), sound) != m_activeSounds.end()) return true;
  sound->AddRef();
  m_activeSounds.push_back(sound);
  return true;
}

bool CXAudioDevice::UnregisterActiveSound(ISound* sound) {
  auto it = std::find(m_activeSounds.begin(), m_activeSounds.end(), sound);
  if (it == m_activeSounds.end()) return true;
  // UpdateAudio is walking m_activeSounds by index; erasing now would shift the later sounds down
  // and make the walk skip one. The sound is queued once and keeps its reference until the walk is
  // over.
  if (m_bUpdatingSounds) {
    if (std::find(m_soundsToUnregister.begin(), m_soundsToUnregister.end(), sound) == m_soundsToUnregister.end())
      m_soundsToUnregister.push_back(sound);
    return true;
  }
  // Erased before the release, because the release may destroy the sound. Its destructor calls
  // Stop, which comes back here and must find the entry gone.
  m_activeSounds.erase(it);
  sound->Release();
  return true;
}

bool CXAudioDevice::RegisterActiveVideo(IVideoPlayer* player) {
  std::lock_guard<std::recursive_mutex> lock(m_videoLock);
  if (!player || std::find(m_activeVideos.begin(), m_activeVideos.end(), player) != m_activeVideos.end()) return true;
  player->AddRef();
  m_activeVideos.push_back(player);
  return true;
}

bool CXAudioDevice::UnregisterActiveVideo(IVideoPlayer* player) {
  // The mutex is recursive because a player may unregister itself from inside its own Update or
  // Render, where this thread already holds the lock.
  std::lock_guard<std::recursive_mutex> lock(m_videoLock);
  auto it = std::find(m_activeVideos.begin(), m_activeVideos.end(), player);
  if (it == m_activeVideos.end()) return true;
  if (m_bUpdatingVideos) {
    // Queued without a duplicate check: the first pass removes the player, and a second pass no
    // longer finds it in the list.
    m_videosToUnregister.push_back(player);
    return true;
  }
  m_activeVideos.erase(it);
  player->Release();
  return true;
}

void CXAudioDevice::UpdateAudio() {
  CheckPlaybackControl();
  const uint32_t voices = m_oParams.voices;
  // Zero voices means no limit. This runs before m_bUpdatingSounds is set, so the stopped sounds
  // leave the list at once and are not updated below.
  if (voices != 0 && m_activeSounds.size() > voices) {
    // Among sounds of one priority, those no output hears (resting) go
    // first: the limit then cuts off nothing that is heard while it can.
    struct Ranked {
      ISound* sound;
      float priority;
      bool heard;
    };
    std::vector<Ranked> sorted;
    sorted.reserve(m_activeSounds.size());
    for (ISound* sound : m_activeSounds) {
      const auto* x = dynamic_cast<const CXSound*>(sound);
      // A sound that is not a CXSound cannot report resting and counts as heard.
      sorted.push_back({sound, sound->GetPriority(), !(x && x->IsResting())});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ranked& a, const Ranked& b) {
      return a.priority != b.priority ? a.priority > b.priority : a.heard && !b.heard;
    });
    // Stops from the lowest rank upwards and keeps the first `voices` entries: with 5 sounds and a
    // limit of 3, indices 4 and 3 are stopped.
    for (size_t i = sorted.size(); i-- > voices;) sorted[i].sound->Stop();
  }
  m_bUpdatingSounds = true;
  // The listener comes first, so the 3D sounds are computed against this frame's record.
  if (m_pListener) m_pListener->Update();
  // Index walk: a sound's update may register others.
  for (size_t i = 0; i < m_activeSounds.size(); ++i) m_activeSounds[i]->Update();
  m_bUpdatingSounds = false;
  std::vector<ISound*> queued;
  // The flag is already off, so these calls really erase and release.
  queued.swap(m_soundsToUnregister);
  for (ISound* sound : queued) UnregisterActiveSound(sound);
  // Reset only after the walk, so the listener reads as changed during every sound's update.
  if (m_pListener) m_pListener->ResetUpdateState();
}

eAudioDeviceResult CXAudioDevice::Update() {
  std::lock_guard<std::recursive_mutex> lock(m_videoLock);
  m_bUpdatingVideos = true;
  for (size_t i = 0; i < m_activeVideos.size(); ++i) m_activeVideos[i]->Update();
  m_bUpdatingVideos = false;
  std::vector<IVideoPlayer*> queued;
  queued.swap(m_videosToUnregister);
  for (IVideoPlayer* player : queued) UnregisterActiveVideo(player);
  return eAudioDeviceResult_Success;
}

eAudioDeviceResult CXAudioDevice::Render(CRenderDevice* device) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_videoLock);
    if (!m_activeVideos.empty()) {
      m_bUpdatingVideos = true;
      for (size_t i = 0; i < m_activeVideos.size(); ++i) m_activeVideos[i]->Render(device);
      m_bUpdatingVideos = false;
      std::vector<IVideoPlayer*> queued;
      queued.swap(m_videosToUnregister);
      for (IVideoPlayer* player : queued) UnregisterActiveVideo(player);
    }
  }
  // Done outside the block above, so the video lock is free during the audio engine's work, and
  // done even when no video is registered.
  if (m_pEngine) pl::audio::Layer().DoWork(m_pEngine);
  return eAudioDeviceResult_Success;
}

// Fills src rows of dst gains, so `matrix` must hold src * dst floats. Only output 0 depends on
// pan; the others get the plain volume. For a mono source, volume 0.8, pan 0.5 and two outputs
// give 0.4 and 0.8.
void CXAudioDevice::UpdateSound2d(float volume, float pan, uint32_t src, uint32_t dst, float* matrix) {
  for (uint32_t j = 0; j < src; ++j) {
    for (uint32_t k = 0; k < dst; ++k) {
      float v = volume;
      if (k == 0) {
        if (j == 0 && pan >= 0.0f) v = volume * (1.0f - pan);
        if (j >= 1 && pan <= 0.0f) v = volume * (1.0f + pan);
      }
      matrix[j * dst + k] = v;
    }
  }
}

void CXAudioDevice::UpdateSound3d(float volume, pl::audio::Emitter3D* emitter, pl::audio::Dsp3D* dsp) {
  // Without a listener the emitter and the result stay untouched, so the caller keeps whatever
  // `dsp` held before.
  if (!m_pListener) return;
  emitter->volumeCurveAtZero = volume;
  const float rolloff = m_pListener->GetRolloffFactor();
  emitter->lfeCurve[0][0] = 0.0f;
  emitter->lfeCurve[0][1] = 1.0f;
  // The curve runs from level 1 at distance 0 down to its second point. Rolloff 0.5 ends at level
  // 0.5 at distance 1; rolloff 2 reaches level 0 at distance 0.5. The split keeps the end level
  // from going below zero.
  if (rolloff <= 1.0f) {
    emitter->lfeCurve[1][0] = 1.0f;
    emitter->lfeCurve[1][1] = 1.0f - rolloff;
  } else {
    emitter->lfeCurve[1][0] = 1.0f / rolloff;
    emitter->lfeCurve[1][1] = 0.0f;
  }
  emitter->dopplerScaler = m_pListener->GetDopplerFactor();
  // The distance factor goes into a copy because the caller's emitter is used again. Multiplied in
  // place, a scaler of 10 with factor 2 would become 20, then 40 on the next call.
  pl::audio::Emitter3D scaled = *emitter;
  scaled.curveDistanceScaler = emitter->curveDistanceScaler * m_pListener->GetDistanceFactor();
  pl::audio::Layer().Calculate3D(m_a3dHandle, m_pListener->GetRecord(), scaled, dsp);
}

}  // namespace ORV
