/*
 * Gives a sound something to play from one of two sources: a cue in a sound bank, or a wave
 * prepared from a file. PrepareForPlaying chooses by whether a sound bank is set. The sound bank
 * is only borrowed, so Close just forgets it, while a file's wave is destroyed.
 */
#include "engine/runtime/XWave.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/XAudioDevice.h"

namespace ORV {

CXWave::CXWave() { std::memset(&m_oProperties, 0, sizeof m_oProperties); }

CXWave::~CXWave() { Close(); }

long CXWave::Open(const char* path, const CWaveDescriptor*, unsigned long, IAllocator*) {
  m_pSoundBank = nullptr;
  m_uCueIndex = 0;
  pl::audio::Engine* engine = CXAudioDevice::NativeEngine();
  if (!engine || !path) return 0;
  if (m_pWave) {
    pl::audio::Layer().WaveDestroy(m_pWave);
    m_pWave = nullptr;
  }
  const std::string resolved = CXAudioDevice::ResolvePath(path);
  m_pWave = pl::audio::Layer().PrepareWaveFile(engine, resolved.c_str());
  if (!m_pWave) return 0;
  pl::audio::WaveInfo info;
  // The open succeeds even when the info can't be read; the earlier properties then stay.
  if (pl::audio::Layer().GetWaveFileInfo(m_pWave, &info)) {
    // The name stays as it was.
    std::memcpy(info.name, m_oProperties.name, sizeof info.name);
    m_oProperties = info;
  }
  return 1;
}

long CXWave::Close() {
  m_pSoundBank = nullptr;
  m_uCueIndex = 0;
  if (m_pWave) pl::audio::Layer().WaveDestroy(m_pWave);
  m_pWave = nullptr;
  return 0;
}

void CXWave::SetName(const TString<char>& name) {
  if (name.Length() > 63) return;
  std::snprintf(m_oProperties.name, sizeof m_oProperties.name, "%s", name.c_str());
  m_sName = name;
}

bool CXWave::LoadFromSoundBank(pl::audio::SoundBank* bank, uint16_t cueIndex) {
  // Destroys a wave opened from a file, so the two sources are never both set.
  Close();
  m_pSoundBank = bank;
  m_uCueIndex = cueIndex;
  return true;
}

void CXWave::SetProperties(const pl::audio::WaveInfo& info) {
  m_oProperties = info;
  // Ends the name inside its array, so that the string assignment below can't read past it.
  m_oProperties.name[sizeof m_oProperties.name - 1] = 0;
  m_sName = m_oProperties.name;
}

uint32_t CXWave::CursorToMilliseconds(float seconds) {
  const float ms = seconds * 1000.0f;
  // Also refuses NaN and offsets beyond what a cue can start at.
  if (!(ms > 0.0f)) return 0;
  // The limit is tested before the cast, because casting infinity or a float beyond the target's
  // range is undefined. 1.5 seconds gives 1500.
  return ms >= 2147483647.0f ? 2147483647u : static_cast<uint32_t>(ms);
}

pl::audio::Cue* CXWave::PrepareForPlaying(float seconds) const {
  if (m_pSoundBank) {
    return pl::audio::Layer().PrepareCue(m_pSoundBank, m_uCueIndex, CursorToMilliseconds(seconds));
  }
  if (m_pWave) pl::audio::Layer().WavePlay(m_pWave);
  return nullptr;
}

}  // namespace ORV
