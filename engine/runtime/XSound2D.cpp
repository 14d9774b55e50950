/*
 * Turns volume and pan into a channel matrix for sounds without a position, then runs the base
 * update; a stream does the same with its pan held at 0.
 */
#include "engine/runtime/XSound2D.h"

#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XSoundStream.h"
#include "orv/Memory.h"

namespace ORV {

ISound* CXSound2D::Create() { return GMemNew<CXSound2D>(gmem, __FILE__, __LINE__, __func__); }
ISound* CXSoundStream::Create() { return GMemNew<CXSoundStream>(gmem, __FILE__, __LINE__, __func__); }

void CXSound2D::UpdateGains(float pan) {
  if (!m_bChanged || !(m_pCue || XactWave())) return;
  const uint32_t dst = OutputChannels();
  const uint32_t src = m_bStereo ? 2 : 1;
  // Stereo into 8 outputs still passes (2 * 8 = 16); a larger product leaves the matrix as it was.
  if (src * dst > 16) return;
  CXAudioDevice::UpdateSound2d(m_fVolume, pan, src, dst, m_aMatrix);
  uint32_t s = 0;
  if (ReadState(&s) && (s & (pl::audio::kStatePrepared | pl::audio::kStatePlaying))) ApplyMatrix();
}

int CXSound2D::Update() {
  UpdateGains(m_fPan);
  return CXSound::Update();
}

int CXSoundStream::Update() {
  UpdateGains(0.0f);
  return CXSound::Update();
}

}  // namespace ORV
