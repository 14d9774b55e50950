// CKD_VCR: the tape-recorder control of a race's replay: play, pause, slow
// motion, fast forward, resume and restart. It acts only through the
// race's pause and time-multiplier index (3 normal, 2 slow, 4 fast) and
// the race audio's mixer, so pausing never leaves the race in slow motion
// and the sounds follow the speed. The race makes one at its start and
// deletes it at its end; the race frame calls OnRaceEnd when a playback
// has ended.
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"

class CAbsRace;
class IKD_ReplayMixer;

class CKD_VCR : public IObject {
 public:
  explicit CKD_VCR(CAbsRace* race) : m_pRace(race) {}
  ~CKD_VCR() override;

  void SetMixer(IKD_ReplayMixer* mixer) { m_pMixer = mixer; }
  void SetCameraManager(void* cameras) { m_pCameraManager = cameras; }

  bool IsRaceRunning() const;
  bool IsSlowMotion() const;
  bool IsFastForward() const;
  void Play();
  void Pause();
  void PlaySlow();
  void PlayFast();
  void Resume();
  // restartMode true: a playback that ends pauses, ready to start again.
  void Restart(bool restartMode);
  void OnRaceEnd();

  bool IsEnded() const { return m_bEnded; }
  bool IsPausedAtEnd() const { return m_bPausedAtEnd; }
  bool GetRestartMode() const { return m_bRestartMode; }

  // The race's notifications reach the transport while it listens; it
  // ignores them.
  void OnEvent(IObject*, int32_t, int32_t) override {}

 private:
  // Checks the mixer once per operation (reported when there is none).
  IKD_ReplayMixer* Mixer() const;
  void RaceSounds(bool on);
  void Flush(int times);
  void ChangeSpeed(int32_t index);

  CAbsRace* m_pRace;
  IKD_ReplayMixer* m_pMixer = nullptr;
  void* m_pCameraManager = nullptr;
  bool m_bRestartMode = true;
  bool m_bEnded = false;
  bool m_bPausedAtEnd = false;
};
