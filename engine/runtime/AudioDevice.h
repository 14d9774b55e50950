// The engine's audio device interface (the device itself is CXAudioDevice),
// and the null device: it starts, answers success, creates nothing and
// plays nothing.
#pragma once

#include "engine/render/EngineTypes.h"
#include "orv/OrvExport.h"

namespace pl::audio {
struct Reverb;
}

namespace ORV {

class CRenderDevice;
class ISound;
class ISoundListener;
class IWave;
class IWaveBank;

class ORV_API IAudioDevice {
 public:
  virtual ~IAudioDevice();
  virtual eAudioDeviceResult Initialize(const SAudioParams* params, CEngine* engine) = 0;
  virtual eAudioDeviceResult Terminate() = 0;
  // Once per frame on the update side (the video players).
  virtual eAudioDeviceResult Update() = 0;
  // Once per frame on the render side (video pictures, the engine's work).
  virtual eAudioDeviceResult Render(CRenderDevice* device) = 0;
  virtual const SAudioParams& GetAudioParams() const = 0;
  virtual ISoundListener* GetListener() = 0;
  virtual void SetSpeakerConfig(int32_t config) = 0;
  virtual int32_t GetSpeakerConfig() const = 0;
  virtual void SetCoordSystemType(eCoordSystemType type) = 0;
  virtual eCoordSystemType GetCoordSystemType() const = 0;
  virtual bool TitleHasPlaybackControl() const = 0;
  virtual void SetFMVAudioOverride(bool enable) = 0;
  // Null before initialisation and for an unknown class id.
  virtual ISound* CreateSound(unsigned classId) = 0;
  virtual IWave* CreateWave() = 0;
  virtual IWaveBank* CreateWaveBank() = 0;
  // The room the listener hears (null: none). False when the device cannot
  // reverberate; the sound then stays dry.
  virtual bool SetReverb(const pl::audio::Reverb* reverb);
};

class ORV_API CNullAudioDevice : public IAudioDevice {
 public:
  CNullAudioDevice();
  ~CNullAudioDevice() override;
  eAudioDeviceResult Initialize(const SAudioParams* params, CEngine* engine) override;
  eAudioDeviceResult Terminate() override;
  eAudioDeviceResult Update() override;
  eAudioDeviceResult Render(CRenderDevice* device) override;
  const SAudioParams& GetAudioParams() const override { return m_oParams; }
  ISoundListener* GetListener() override { return nullptr; }
  void SetSpeakerConfig(int32_t config) override { m_oParams.speakerConfig = config; }
  int32_t GetSpeakerConfig() const override { return m_oParams.speakerConfig; }
  void SetCoordSystemType(eCoordSystemType type) override;
  eCoordSystemType GetCoordSystemType() const override { return m_eCoordSystemType; }
  bool TitleHasPlaybackControl() const override { return true; }
  void SetFMVAudioOverride(bool) override {}
  ISound* CreateSound(unsigned) override { return nullptr; }
  IWave* CreateWave() override { return nullptr; }
  IWaveBank* CreateWaveBank() override { return nullptr; }

  const SAudioParams& GetParams() const { return m_oParams; }

 private:
  SAudioParams m_oParams;
  eCoordSystemType m_eCoordSystemType;
};

}  // namespace ORV
