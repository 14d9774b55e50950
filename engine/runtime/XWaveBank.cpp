/*
 * Loads a wave bank and its sound bank through the audio layer and builds one wave object per
 * entry, found by index or by name regardless of case. Open drops whatever was loaded, then
 * creates the wave bank, the sound bank and the waves in that order. A failure on the way ends in
 * Destroy, so no half-built bank remains. The waves hold the sound bank's pointer, so Destroy
 * releases them first.
 */
#include "engine/runtime/XWaveBank.h"

#include <strings.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XWave.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Only a dot after the last slash starts an extension: with ".xwb", "a.b/Tones" becomes
// "a.b/Tones.xwb" and "Tones.xsb" becomes "Tones.xwb".
std::string WithExtension(const char* name, const char* extension) {
  std::string s(name);
  const size_t slash = s.find_last_of("/\\");
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
  return s + extension;
}

// The whole file through the engine's file functions.
bool LoadFileInMemory(const std::string& path, std::vector<uint8_t>* out) {
  GFile* file = ORV::fopen(path.c_str(), "rb");
  if (!file) return false;
  const int64_t size = ORV::fsize(file);
  // Refuses empty files and those of 2 GiB or more, so the casts of the size below lose nothing.
  bool ok = size > 0 && size < (int64_t(1) << 31);
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = ORV::fread(out->data(), 1, static_cast<unsigned>(size), file) == static_cast<unsigned>(size);
  }
  ORV::fclose(file);
  if (!ok) out->clear();
  return ok;
}

// Atomic, so one thread may set it while another opens a bank; Open reads it once, when it fixes
// its deadline.
std::atomic<double> g_streamingPrepareSeconds{5.0};

}  // namespace

double CXWaveBank::GetStreamingPrepareSeconds() { return g_streamingPrepareSeconds.load(); }
void CXWaveBank::SetStreamingPrepareSeconds(double seconds) { g_streamingPrepareSeconds.store(seconds); }

CXWaveBank::CXWaveBank() {}

CXWaveBank::~CXWaveBank() { Destroy(); }

bool CXWaveBank::Open(const TString<char>& name, bool streaming) {
  Destroy();
  pl::audio::Engine* engine = CXAudioDevice::NativeEngine();
  if (!engine) return false;
  m_bStreaming = streaming;
  pl::audio::IAudioLayer& layer = pl::audio::Layer();
  const std::string waves = WithExtension(name.c_str(), ".xwb");
  const std::string sounds = WithExtension(name.c_str(), ".xsb");
  if (streaming) {
    m_pWaveBank = layer.CreateStreamingWaveBank(engine, CXAudioDevice::ResolvePath(waves.c_str()).c_str());
  } else if (LoadFileInMemory(waves, &m_waveBankImage)) {
    m_pWaveBank = layer.CreateInMemoryWaveBank(engine, m_waveBankImage.data(), m_waveBankImage.size());
  }
  if (!m_pWaveBank || !LoadFileInMemory(sounds, &m_soundBankImage)) {
    Destroy();
    return false;
  }
  if (streaming) layer.DoWork(engine);
  m_pSoundBank = layer.CreateSoundBank(engine, m_pWaveBank, m_soundBankImage.data(), m_soundBankImage.size());
  if (!m_pSoundBank) {
    Destroy();
    return false;
  }
  if (streaming) {
    // Bounded: a bank that never prepares fails the open instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(GetStreamingPrepareSeconds());
    // The state is checked before the time, so a bank that is already prepared passes even with a
    // limit of 0. DoWork runs on each pass while waiting, and the short sleep keeps the loop from
    // spinning.
    while (!(layer.WaveBankState(m_pWaveBank) & pl::audio::kStatePrepared)) {
      if (std::chrono::steady_clock::now() > deadline) {
        Destroy();
        return false;
      }
      layer.DoWork(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const uint32_t count = layer.WaveCount(m_pWaveBank);
  m_waves.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    pl::audio::WaveInfo info;
    CXWave* wave = layer.GetWaveInfo(m_pWaveBank, i, &info) ? GMemNew<CXWave>(gmem, __FILE__, __LINE__, __func__) : nullptr;
    if (!wave) {
      Destroy();
      return false;
    }
    // The cue is looked up by the wave's name, so a wave's index in its bank needn't equal its cue
    // index.
    wave->LoadFromSoundBank(m_pSoundBank, layer.CueIndex(m_pSoundBank, info.name));
    wave->SetProperties(info);
    m_waves.push_back(wave);
  }
  return true;
}

bool CXWaveBank::Destroy() {
  for (CXWave* wave : m_waves) wave->Release();
  m_waves.clear();
  pl::audio::IAudioLayer& layer = pl::audio::Layer();
  if (m_pSoundBank) layer.DestroySoundBank(m_pSoundBank);
  m_pSoundBank = nullptr;
  // Each image is cleared only after the bank created from its bytes is destroyed, as that bank
  // was given a pointer into them.
  m_soundBankImage.clear();
  if (m_pWaveBank) layer.DestroyWaveBank(m_pWaveBank);
  m_pWaveBank = nullptr;
  m_waveBankImage.clear();
  return true;
}

const CXWave* CXWaveBank::GetWave(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_waves.size() ? m_waves[index] : nullptr;
}

const CXWave* CXWaveBank::GetWave(const TString<char>& name) const {
  // If names repeat, the first in bank order wins.
  for (const CXWave* wave : m_waves)
    if (strcasecmp(wave->GetName().c_str(), name.c_str()) == 0) return wave;
  return nullptr;
}

}  // namespace ORV
