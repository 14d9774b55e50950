// The engine's audio device interface, and the null device the engine uses
// until the real one exists: it starts, answers success and plays nothing.
#pragma once

#include "engine/render/EngineTypes.h"
#include "orv/OrvExport.h"

namespace ORV {

class CRenderDevice;

class ORV_API IAudioDevice {
 public:
  virtual ~IAudioDevice();
  virtual eAudioDeviceResult Initialize(const SAudioParams* params, CEngine* engine) = 0;
  virtual eAudioDeviceResult Terminate() = 0;
  // Once per frame on the update side.
  virtual eAudioDeviceResult Update() = 0;
  // Once per frame on the render side (draws the video players' pictures).
  virtual eAudioDeviceResult Render(CRenderDevice* device) = 0;
  virtual void SetCoordSystemType(eCoordSystemType type) = 0;
};

class ORV_API CNullAudioDevice : public IAudioDevice {
 public:
  CNullAudioDevice();
  ~CNullAudioDevice() override;
  eAudioDeviceResult Initialize(const SAudioParams* params, CEngine* engine) override;
  eAudioDeviceResult Terminate() override;
  eAudioDeviceResult Update() override;
  eAudioDeviceResult Render(CRenderDevice* device) override;
  void SetCoordSystemType(eCoordSystemType type) override;

  const SAudioParams& GetParams() const { return m_oParams; }

 private:
  SAudioParams m_oParams;
  eCoordSystemType m_eCoordSystemType;
};

}  // namespace ORV
