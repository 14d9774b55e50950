/*
 * Drives one voice, either a cue prepared from the wave or the wave file itself, and wherever both
 * are possible the cue is tried first. Play prepares the voice and registers the sound; the device
 * then calls Update each frame, which sets pitch and gains, starts the voice, rests it while
 * silent and stops it when the engine reports the end. m_iState is what the caller asked for,
 * while GetStatus reads what the engine is doing. The sound holds a reference to its wave, and the
 * device holds one to the sound while it is registered.
 */
#include "engine/runtime/XSound.h"

#include <algorithm>

#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XWave.h"
#include "orv/Memory.h"

namespace ORV {

// The sign is taken once, so a later change of the device's coordinate system does not alter it
// here.
CXSound::CXSound() : m_fCoordSign(CXAudioDevice::CoordSign()) {}

CXSound::~CXSound() { Terminate(); }

bool CXSound::Initialize(IWave* wave) { return Initialize(static_cast<CXWave*>(wave)); }

bool CXSound::Initialize(CXWave* wave) {
  if (!CXAudioDevice::NativeEngine()) {
    m_iState = eSoundStatus_None;
    return false;
  }
  // The new wave is referenced before the old one is released, so initialising again with the same
  // wave cannot destroy it in between.
  if (wave) wave->AddRef();
  if (m_pWave) m_pWave->Release();
  m_pWave = wave;
  std::fill(std::begin(m_aMatrix), std::end(m_aMatrix), 0.0f);
  if (wave) {
    m_iBaseFrequency = static_cast<int32_t>(wave->GetProperties().sampleRate);
    m_bStereo = wave->GetProperties().channels > 1;
  }
  m_iState = eSoundStatus_Stopped;
  return true;
}

bool CXSound::InitializeFromFile(const char* path) {
  CXWave* wave = GMemNew<CXWave>(gmem, __FILE__, __LINE__, __func__);
  if (!wave) return false;
  // This Open returns non-zero on success.
  const bool opened = wave->Open(path) != 0;
  const bool ok = opened && Initialize(wave);
  // Drops the creation reference: after success the sound's own reference keeps the wave, after
  // failure the wave is freed.
  wave->Release();
  return ok;
}

pl::audio::Wave* CXSound::XactWave() const { return m_pWave ? m_pWave->GetXactWave() : nullptr; }

uint8_t CXSound::GetChannelsCount() const {
  return XactWave() ? static_cast<uint8_t>(m_pWave->GetProperties().channels) : 1;
}

void CXSound::SetVolume(float volume) {
  m_fVolume = std::clamp(volume, 0.0f, 1.0f);
  m_bChanged = true;
}

void CXSound::SetPitch(float pitch) {
  m_fPitch = std::clamp(pitch, 0.01f, 4.0f);
  m_bChanged = true;
}

void CXSound::SetPriority(float priority) { m_fPriority = std::clamp(priority, 0.0f, 1.0f); }

void CXSound::Play() {
  // A cue that is already playing is left alone; a wave file is updated first, which notices if it
  // has ended meanwhile.
  if (m_iState == eSoundStatus_Playing) {
    if (!XactWave()) return;
    Update();
  }
  if (m_pWave) {
    pl::audio::IAudioLayer& layer = pl::audio::Layer();
    if (!m_pCue) m_pCue = m_pWave->PrepareForPlaying(m_fCursorPosition);
    if (!m_pCue && !XactWave()) {
      // The engine could not prepare a cue: nothing plays, so nothing is
      // registered that no update would ever stop. A later Play tries again.
      m_iState = eSoundStatus_Stopped;
      return;
    }
    if (m_pCue) m_uPitchVariable = layer.CueVariableIndex(m_pCue, "SetPitch");
    // Resuming needs no registration, since Pause leaves the sound in the device's list.
    if (m_iState == eSoundStatus_Paused) {
      if (m_pCue) layer.CuePause(m_pCue, false);
      else if (XactWave()) layer.WavePause(XactWave(), false);
    } else {
      if (CXAudioDevice* device = CXAudioDevice::Instance()) device->RegisterActiveSound(this);
      m_bChanged = true;
      Update();
    }
  }
  // On a fresh play the state changes after the Update above, so CXSound::Update starts nothing
  // there. The voice begins with the device's next UpdateAudio.
  m_iState = eSoundStatus_Playing;
}

void CXSound::Stop() {
  m_iState = eSoundStatus_Stopped;
  m_bResting = false;
  pl::audio::IAudioLayer& layer = pl::audio::Layer();
  if (m_pCue) {
    layer.CueStop(m_pCue);
    // A cue serves one playing and is destroyed, so the next Play prepares another at the cursor
    // position. A wave file's handle belongs to the wave and is only stopped.
    layer.CueDestroy(m_pCue);
    m_pCue = nullptr;
  } else if (XactWave()) {
    layer.WaveStop(XactWave());
  }
  // Last: the device's reference may be the one keeping this sound alive.
  if (CXAudioDevice* device = CXAudioDevice::Instance()) device->UnregisterActiveSound(this);
}

void CXSound::Pause() {
  m_iState = eSoundStatus_Paused;
  // Cleared so that GetStatus reports this pause as paused, not as a resting voice that still
  // counts as playing.
  m_bResting = false;
  if (m_pCue) pl::audio::Layer().CuePause(m_pCue, true);
  else if (XactWave()) pl::audio::Layer().WavePause(XactWave(), true);
}

bool CXSound::ReadState(uint32_t* state) const {
  if (m_pCue) return pl::audio::Layer().CueState(m_pCue, state);
  if (XactWave()) return pl::audio::Layer().WaveState(XactWave(), state);
  return false;
}

eSoundStatus CXSound::GetStatus() {
  uint32_t s = 0;
  if (!ReadState(&s)) return eSoundStatus_None;
  // A resting voice is paused for the mixer only.
  if (m_bResting && (s & pl::audio::kStatePaused) && !(s & (pl::audio::kStateStopping | pl::audio::kStateStopped)))
    return eSoundStatus_Playing;
  // Several state flags can be set at once, so the order of these tests decides the answer.
  if (s & pl::audio::kStateCreated) return eSoundStatus_Stopped;
  if (s & (pl::audio::kStatePreparing | pl::audio::kStatePrepared | pl::audio::kStatePlaying)) return eSoundStatus_Playing;
  if (s & (pl::audio::kStateStopping | pl::audio::kStateStopped)) return eSoundStatus_Stopped;
  if (s & pl::audio::kStatePaused) return eSoundStatus_Paused;
  return eSoundStatus_None;
}

void CXSound::Terminate() {
  Stop();
  if (m_pCue) pl::audio::Layer().CueDestroy(m_pCue);
  m_pCue = nullptr;
  m_uPitchVariable = pl::audio::kInvalidIndex;
  if (m_pWave) m_pWave->Release();
  m_pWave = nullptr;
  m_iState = eSoundStatus_None;
}

uint32_t CXSound::OutputChannels() {
  return CXAudioDevice::Instance() ? CXAudioDevice::Instance()->GetNumOutputChannels() : 2;
}

bool CXSound::ShouldRest() const {
  // A wave without a loop has to run on to reach its end, so it does not rest.
  if (!m_bMayRest || !m_pWave || m_pWave->GetProperties().loopLength == 0) return false;
  const uint32_t src = m_bStereo ? 2 : 1;
  const uint32_t dst = OutputChannels();
  // m_aMatrix has 16 entries, just enough for 2 source channels into 8 outputs.
  const uint32_t n = std::min<uint32_t>(src * dst, 16);
  // A gain that is no number counts as heard.
  for (uint32_t i = 0; i < n; ++i)
    if (m_aMatrix[i] != 0.0f) return false;
  return true;
}

void CXSound::ApplyMatrix() {
  const uint32_t src = m_bStereo ? 2 : 1;
  const uint32_t dst = OutputChannels();
  if (m_pCue) pl::audio::Layer().CueSetMatrix(m_pCue, src, dst, m_aMatrix);
  else if (XactWave()) pl::audio::Layer().WaveSetMatrix(XactWave(), src, dst, m_aMatrix);
}

int CXSound::Update() {
  if (m_iState == eSoundStatus_Playing) {
    pl::audio::IAudioLayer& layer = pl::audio::Layer();
    uint32_t s = 0;
    if ((m_pCue || XactWave()) && ReadState(&s)) {
      const bool resting = m_bResting && (s & pl::audio::kStatePaused);
      if (s & pl::audio::kStateStopped) {
        // During the device's walk the unregistering is queued, so this object still exists for
        // the lines that follow.
        Stop();
      } else if (resting || (s & (pl::audio::kStatePrepared | pl::audio::kStatePlaying))) {
        if (m_pCue) {
          if (m_uPitchVariable != pl::audio::kInvalidIndex) layer.CueSetVariable(m_pCue, m_uPitchVariable, m_fPitch);
        } else {
          layer.WaveSetPitch(XactWave(), m_fPitch);
        }
        // Gains are set before the voice is started or resumed below, so it does not come in with
        // old ones.
        ApplyMatrix();
        // A silent loop is left out of the mix: not started while prepared,
        // paused while playing, and started or resumed once it is heard.
        const bool rest = ShouldRest();
        // A started wave keeps its prepared flag: starting it again could
        // restart a voice whose last buffer has just ended, leaving it
        // playing nothing for ever.
        if ((s & pl::audio::kStatePrepared) && !(s & pl::audio::kStatePlaying)) {
          if (!rest) {
            if (m_pCue) layer.CuePlay(m_pCue);
            else layer.WavePlay(XactWave());
          }
        } else if (rest != m_bResting) {
          if (m_pCue) layer.CuePause(m_pCue, rest);
          else layer.WavePause(XactWave(), rest);
        }
        m_bResting = rest;
      }
    }
  }
  m_bChanged = false;
  return 0;
}

}  // namespace ORV
