/*
 * Turns replay commands into pause, time-multiplier and mixer calls. Without a race the commands
 * leave playback alone; without a mixer the sound steps are reported and skipped while the race is
 * still controlled. Restart registers the object as a race listener, and the destructor takes it
 * off again.
 */
#include "gamelib/race/CKD_VCR.h"

#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/IKD_ReplayMixer.h"
#include "libs/physics/PhysicsReport.h"

CKD_VCR::~CKD_VCR() {
  if (m_pRace) m_pRace->RemoveListener(this);
}

IKD_ReplayMixer* CKD_VCR::Mixer() const {
  if (!m_pMixer) Physics::Report("mixer", "CKD_VCR", "no mixer");
  return m_pMixer;
}

void CKD_VCR::RaceSounds(bool on) {
  if (IKD_ReplayMixer* m = Mixer()) m->SetRaceSounds(on);
}

void CKD_VCR::Flush(int times) {
  // Looked up once before the loop, so a missing mixer is reported once and not for each flush.
  IKD_ReplayMixer* m = Mixer();
  for (int i = 0; m && i < times; ++i) m->Flush();
}

bool CKD_VCR::IsRaceRunning() const { return m_pRace && !m_pRace->IsPaused(); }
bool CKD_VCR::IsSlowMotion() const { return m_pRace && m_pRace->GetTimeMultiplierIndex() == 2; }
bool CKD_VCR::IsFastForward() const { return m_pRace && m_pRace->GetTimeMultiplierIndex() == 4; }

void CKD_VCR::Play() {
  if (!m_pRace) return;
  m_pRace->SetPause(false, 0);
  m_pRace->SetTimeSpeed(3);
  RaceSounds(true);
}

void CKD_VCR::Pause() {
  if (!m_pRace) return;
  m_pRace->SetPause(true, 1);
  m_pRace->SetTimeSpeed(3);
  RaceSounds(false);
  Flush(4);
}

void CKD_VCR::ChangeSpeed(int32_t index) {
  if (!m_pRace) return;
  if (m_pRace->IsPaused() && m_pRace->GetTimeMultiplierIndex() != 3)
    Physics::Report("index 3 while paused", "CKD_VCR", "On Pause Accelerate Time doesn't have to be setted to normal?");
  // A speed command also ends a pause. From index 3, PlaySlow mutes the race sounds and sets 2; a
  // second PlaySlow finds 2 already set and goes back to 3 with sound.
  m_pRace->SetPause(false, 0);
  // The same button again returns to normal speed with the sound.
  if (m_pRace->GetTimeMultiplierIndex() == index) {
    RaceSounds(true);
    m_pRace->SetTimeSpeed(3);
  } else {
    RaceSounds(false);
    Flush(3);
    m_pRace->SetTimeSpeed(index);
  }
}

void CKD_VCR::PlaySlow() { ChangeSpeed(2); }
void CKD_VCR::PlayFast() { ChangeSpeed(4); }

void CKD_VCR::Resume() {
  if (!m_pRace) return;
  if (IKD_ReplayMixer* m = Mixer()) {
    m->SetRaceSounds(false);
    m->SetMusic(false);
    for (int i = 0; i < 3; ++i) m->Flush();
    m->SetRaceSounds(true);
    m->SetMusic(true);
  }
  m_pRace->SetPause(false, 0);
  m_pRace->SetTimeSpeed(3);
}

void CKD_VCR::Restart(bool restartMode) {
  m_bRestartMode = restartMode;
  m_bEnded = false;
  m_bPausedAtEnd = false;
  // The check keeps repeated restarts from registering the same listener twice.
  if (m_pRace && !m_pRace->HasListener(this)) m_pRace->AddListener(this);
  if (!m_pCameraManager) Physics::Report("camera manager", "CKD_VCR::Restart", "No cameraMng");
  Resume();
}

void CKD_VCR::OnRaceEnd() {
  m_bEnded = true;
  if (m_bRestartMode) {
    // Resume switches the music and race sounds on, then Pause mutes the race sounds again, so the
    // replay stops at index 3 with only the music switched on.
    Resume();
    Pause();
    m_bPausedAtEnd = true;
  }
  Flush(3);
}
