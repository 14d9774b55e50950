// ORV::CXAudioDevice: the engine's audio device over the platform audio
// layer. It loads the global settings, starts the audio engine, owns the 3D
// listener and keeps the active sounds and video players. Its
// synchronisation job updates listener and sounds once per frame at the
// synchronisation point; Update runs the video players, Render draws their
// pictures and gives the audio engine its periodic work. One per process:
// sounds and waves find it through Instance().
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/AudioDevice.h"
#include "pl/audio/audio.h"

namespace ORV {

class CThreadManager;
class CXListener;
class ThreadSync;
class IVideoPlayer;

class ORV_API CXAudioDevice : public IAudioDevice {
 public:
  CXAudioDevice();
  ~CXAudioDevice() override;

  eAudioDeviceResult Initialize(const SAudioParams* params, CEngine* engine) override;
  eAudioDeviceResult Terminate() override;
  eAudioDeviceResult Update() override;
  eAudioDeviceResult Render(CRenderDevice* device) override;
  const SAudioParams& GetAudioParams() const override { return m_oParams; }
  ISoundListener* GetListener() override;
  void SetSpeakerConfig(int32_t config) override;
  int32_t GetSpeakerConfig() const override { return m_oParams.speakerConfig; }
  void SetCoordSystemType(eCoordSystemType type) override { m_eCoordSystemType = type; }
  eCoordSystemType GetCoordSystemType() const override { return m_eCoordSystemType; }
  bool TitleHasPlaybackControl() const override { return (m_uFlags & 3) != 0; }
  void SetFMVAudioOverride(bool enable) override;
  ISound* CreateSound(unsigned classId) override;
  IWave* CreateWave() override;
  IWaveBank* CreateWaveBank() override;
  bool SetReverb(const pl::audio::Reverb* reverb) override;

  bool RegisterActiveSound(ISound* sound);
  bool UnregisterActiveSound(ISound* sound);
  bool RegisterActiveVideo(IVideoPlayer* player);
  bool UnregisterActiveVideo(IVideoPlayer* player);
  unsigned GetNumActiveSounds() const { return static_cast<unsigned>(m_activeSounds.size()); }
  unsigned GetNumActiveVideos() {
    std::lock_guard<std::recursive_mutex> lock(m_videoLock);
    return static_cast<unsigned>(m_activeVideos.size());
  }
  bool IsInitialized() const { return m_bInitialized; }
  pl::audio::Engine* GetNativeDevice() const { return m_pEngine; }
  uint32_t GetNumOutputChannels() const { return m_uOutputChannels; }
  CXListener* GetXListener() const { return m_pListener; }

  // The synchronisation job's work: voice limit, listener, sounds.
  void UpdateAudio();
  // The gains of a 2D sound: S source rows of D outputs, pan on output 0's side.
  static void UpdateSound2d(float volume, float pan, uint32_t src, uint32_t dst, float* matrix);
  // The 3D computation of one sound from its emitter (temporary curves from
  // the listener's rolloff, its distance and Doppler factors).
  void UpdateSound3d(float volume, pl::audio::Emitter3D* emitter, pl::audio::Dsp3D* dsp);

  // Output channels of a speaker configuration (3 → 4, 4 → 6, 5 → 8, else 2).
  static uint32_t OutputChannelsFor(int32_t speakerConfig);
  static CXAudioDevice* Instance();
  // The audio engine of the process's device, null before it initialised.
  static pl::audio::Engine* NativeEngine();
  // 1, or -1 when the device's frame is left-handed (1 without a device).
  static float CoordSign();
  // A game path ("\" separators) as the file system sees it.
  static std::string ResolvePath(const char* path);

  static constexpr const char* kDefaultSettingsPath = "Media\\Audio\\XACTGlobalSettings.xgs";

 private:
  class SyncJob;
  bool LoadSettings(const char* path);
  void CheckPlaybackControl();
  void SetAudioOverride(bool enable);

  SAudioParams m_oParams;
  bool m_bInitialized = false;
  CThreadManager* m_pThreadManager = nullptr;
  pl::audio::Engine* m_pEngine = nullptr;
  uint8_t m_a3dHandle[20] = {};
  CXListener* m_pListener = nullptr;
  eCoordSystemType m_eCoordSystemType = eCoordSystem_LeftHanded;
  uint8_t m_uFlags = 9;
  uint32_t m_uOutputChannels = 2;
  std::vector<uint8_t> m_settings;
  SyncJob* m_pSyncJob = nullptr;
  std::vector<ISound*> m_activeSounds;
  std::vector<ISound*> m_soundsToUnregister;
  bool m_bUpdatingSounds = false;
  // Video players are walked by Update (update thread) and Render (main
  // thread) at once in the parallel mode: the lock keeps the lists whole.
  std::recursive_mutex m_videoLock;
  std::vector<IVideoPlayer*> m_activeVideos;
  std::vector<IVideoPlayer*> m_videosToUnregister;
  bool m_bUpdatingVideos = false;
};

}  // namespace ORV
