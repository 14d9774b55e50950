// ORV::CXSound: the common part of the engine's sounds. It plays one wave:
// a sound-bank cue (prepared at the cursor position when played) or a wave
// file. While playing it is registered with the audio device, which updates
// it once per frame; when the audio engine reports its cue stopped it stops
// itself and leaves the device's list.
//
// A looping sound that may rest (a 3D sound) and whose gains are all zero
// (beyond its distance, at no volume) is not mixed: its cue stays prepared,
// or is paused, until a gain is not zero again, and the loop goes on from
// where it was. It reads as playing all the while.
#pragma once

#include <cstdint>

#include "engine/runtime/Sound.h"
#include "pl/audio/audio.h"

namespace ORV {

class CXWave;

class ORV_API CXSound : public ISound {
 public:
  ~CXSound() override;

  using ISound::Initialize;
  bool Initialize(IWave* wave) override;
  bool Initialize(CXWave* wave) override;
  bool InitializeFromFile(const char* path) override;
  int Update() override;
  void Terminate() override;
  void Play() override;
  void Stop() override;
  void Pause() override;
  eSoundStatus GetStatus() override;
  void SetLoop(bool loop) override { m_bLoop = loop; }
  bool GetLoop() const override { return m_bLoop; }
  void SetVolume(float volume) override;
  float GetVolume() const override { return m_fVolume; }
  void SetPitch(float pitch) override;
  float GetPitch() const override { return m_fPitch; }
  void SetPriority(float priority) override;
  float GetPriority() const override { return m_fPriority; }
  void SetPan(float pan) override { m_fPan = pan; m_bChanged = true; }
  float GetPan() const override { return m_fPan; }
  int GetBaseFrequency() const override { return m_iBaseFrequency; }
  uint8_t GetChannelsCount() const override;
  void SetCursorPosition(float seconds) override { m_fCursorPosition = seconds; }
  float GetCursorPosition() const override { return m_fCursorPosition; }

  pl::audio::Cue* GetCue() const { return m_pCue; }
  const float* GetMatrix() const { return m_aMatrix; }
  // Whether the voice is held out of the mix while it cannot be heard.
  bool IsResting() const { return m_bResting; }

 protected:
  CXSound();
  // The cue's or the wave file's state; false when neither can be read.
  bool ReadState(uint32_t* state) const;
  pl::audio::Wave* XactWave() const;
  void ApplyMatrix();
  // The mix's output channels: the device's, or stereo without one.
  static uint32_t OutputChannels();
  // A looping sound of a class that may rest, with no gain above zero.
  bool ShouldRest() const;

  pl::audio::Cue* m_pCue = nullptr;
  CXWave* m_pWave = nullptr;
  int32_t m_iState = eSoundStatus_None;
  bool m_bLoop = false;
  float m_fVolume = 1.0f;
  int32_t m_iBaseFrequency = 0;
  float m_fPitch = 1.0f;
  float m_fPriority = 1.0f;
  float m_fPan = 0.0f;
  float m_fCursorPosition = 0.0f;
  bool m_bStereo = false;
  bool m_bChanged = false;
  uint16_t m_uPitchVariable = pl::audio::kInvalidIndex;
  float m_fCoordSign = 1.0f;
  float m_aMatrix[16] = {};
  // Set by the sound classes whose voices may rest while silent.
  bool m_bMayRest = false;
  bool m_bResting = false;
};

}  // namespace ORV
