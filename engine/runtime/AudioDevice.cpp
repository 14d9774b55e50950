/*
 * Answers the engine's audio calls without making sound, keeping just the parameters and
 * coordinate system so that they can be read back.
 */
#include "engine/runtime/AudioDevice.h"

#include <cstring>

namespace ORV {

IAudioDevice::~IAudioDevice() {}
bool IAudioDevice::SetReverb(const pl::audio::Reverb*) { return false; }

CNullAudioDevice::CNullAudioDevice() : m_eCoordSystemType(eCoordSystem_LeftHanded) {
  std::memset(&m_oParams, 0, sizeof m_oParams);
}

CNullAudioDevice::~CNullAudioDevice() {}

eAudioDeviceResult CNullAudioDevice::Initialize(const SAudioParams* params, CEngine*) {
  // Null parameters leave the current values, which are zeros after construction.
  if (params) m_oParams = *params;
  // The copied file name may fill its whole array, so a zero in the last byte guarantees
  // termination.
  m_oParams.globalSettingsFile[sizeof m_oParams.globalSettingsFile - 1] = 0;
  return eAudioDeviceResult_Success;
}

eAudioDeviceResult CNullAudioDevice::Terminate() { return eAudioDeviceResult_Success; }
eAudioDeviceResult CNullAudioDevice::Update() { return eAudioDeviceResult_Success; }
eAudioDeviceResult CNullAudioDevice::Render(CRenderDevice*) { return eAudioDeviceResult_Success; }
void CNullAudioDevice::SetCoordSystemType(eCoordSystemType type) { m_eCoordSystemType = type; }

}  // namespace ORV
