/*
 * Places a sound by passing its emitter to the device's 3D computation and keeping the resulting
 * matrix, distance and Doppler factor. Setters for position, velocity, distance and cone store
 * their value and raise a flag; the next Update recomputes if that flag or the listener's is up.
 * Update then hands the cue its matrix and variables before the base update runs.
 */
#include "engine/runtime/XSound3D.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XListener.h"
#include "orv/Memory.h"

namespace ORV {

ISound* CXSound3D::Create() { return GMemNew<CXSound3D>(gmem, __FILE__, __LINE__, __func__); }

bool CXSound3D::Initialize(CXWave* wave) {
  if (!CXSound::Initialize(wave)) return false;
  m_oEmitter = {};
  m_oEmitter.channels = m_bStereo ? 2 : 1;
  m_oEmitter.curveDistanceScaler = 100.0f;
  m_oEmitter.dopplerScaler = 1.0f;
  m_oEmitter.innerVolume = 1.0f;
  m_oDsp = {};
  m_oDsp.srcChannels = m_bStereo ? 2 : 1;
  m_oDsp.dstChannels = OutputChannels();
  std::fill(std::begin(m_aMatrix), std::end(m_aMatrix), 1.0f);
  // Placed sounds far beyond their distance are common in a race.
  m_bMayRest = true;
  // Sends the Update below through the 3D block, so the matrix of ones is replaced at once when
  // there is a device.
  m_b3dChanged = true;
  Update();
  return true;
}

void CXSound3D::SetPitch(float pitch) {
  // Kept apart from m_fPitch, which Update derives from this value and the smoothing, so the bend
  // never builds up in the pitch the caller set.
  m_fOwnPitch = std::clamp(pitch, 0.01f, 4.0f);
  m_bChanged = true;
}

void CXSound3D::SetConeOutsideVolume(float v) {
  m_fConeOutsideVolume = std::clamp(v, 0.0f, 1.0f);
  m_b3dChanged = true;
}

void CXSound3D::GetConeAngles(unsigned* inner, unsigned* outer) const {
  if (inner) *inner = m_uConeInner;
  if (outer) *outer = m_uConeOuter;
}

void CXSound3D::Play() {
  // Forces a fresh computation even if nothing moved, so the matrix and pitch fit the current
  // position before the sound starts.
  m_b3dChanged = true;
  Update();
  CXSound::Play();
}

int CXSound3D::Update() {
  CXAudioDevice* device = CXAudioDevice::Instance();
  CXListener* listener = device ? device->GetXListener() : nullptr;
  if (m_b3dChanged || (listener && listener->IsChanged())) {
    const float s = m_fCoordSign;
    m_oEmitter.front = {m_vConeOrientation.x * s, m_vConeOrientation.y, m_vConeOrientation.z};
    m_oEmitter.top = {0.0f, 1.0f, 0.0f};
    m_oEmitter.position = {m_vPosition.x * s, m_vPosition.y, m_vPosition.z};
    m_oEmitter.velocity = {m_vVelocity.x * s, m_vVelocity.y, m_vVelocity.z};
    if (listener) {
      const GVector3& lp = listener->GetPosition();
      const float dx = m_vPosition.x - lp.x, dy = m_vPosition.y - lp.y, dz = m_vPosition.z - lp.z;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const float delta = d - m_fLastDistance;
      // Coming 1.4 units nearer gives (7 + 1.4) / 7 = 1.2; going 7 units farther gives 0, which is
      // clamped to 0.6.
      const float f = std::fabs(delta) >= 10.0f ? 1.0f : std::clamp((7.0f - delta) / 7.0f, 0.6f, 1.4f);
      m_fLastDistance = d;
      // Each pass goes 40% of the way to f: from 1.0 with f = 1.2 it becomes 0.6 + 0.48 = 1.08.
      m_fDopplerSmoothing = m_fDopplerSmoothing * 0.6f + f * 0.4f;
    }
    m_fPitch = std::clamp(m_fDopplerSmoothing * m_fOwnPitch, 0.01f, 4.0f);
    m_oEmitter.curveDistanceScaler = m_fMaxDistance;
    // Degrees to radians, the reverse of the factor used for the angle variable below.
    m_oEmitter.innerAngle = static_cast<float>(m_uConeInner) * 0.017453292f;
    m_oEmitter.outerAngle = static_cast<float>(m_uConeOuter) * 0.017453292f;
    m_oEmitter.outerVolume = m_fConeOutsideVolume;
    if (device) {
      m_oDsp.dstChannels = device->GetNumOutputChannels();
      device->UpdateSound3d(m_fVolume, &m_oEmitter, &m_oDsp);
      std::copy(std::begin(m_oDsp.matrix), std::end(m_oDsp.matrix), m_aMatrix);
    }
    m_b3dChanged = false;
  }
  // Runs even when nothing moved, so a cue that has appeared since the last computation still gets
  // the stored matrix.
  if (m_pCue) {
    pl::audio::IAudioLayer& layer = pl::audio::Layer();
    layer.CueSetMatrix(m_pCue, m_oDsp.srcChannels, m_oDsp.dstChannels, m_aMatrix);
    if (m_pVariablesCue != m_pCue) {
      m_pVariablesCue = m_pCue;
      m_aVariables[0] = layer.CueVariableIndex(m_pCue, "Distance");
      m_aVariables[1] = layer.CueVariableIndex(m_pCue, "DopplerPitchScalar");
      m_aVariables[2] = layer.CueVariableIndex(m_pCue, "OrientationAngle");
    }
    layer.CueSetVariable(m_pCue, m_aVariables[0], m_oDsp.emitterToListenerDistance);
    layer.CueSetVariable(m_pCue, m_aVariables[1], m_oDsp.dopplerFactor);
    layer.CueSetVariable(m_pCue, m_aVariables[2], m_oDsp.emitterToListenerAngle * 57.295776f);
  }
  return CXSound::Update();
}

}  // namespace ORV
