/*
 * Shows one reference lap time, starting from the track record. Each completed lap of the own
 * vehicle may replace it with the best lap, and OnFrame writes the result while the gadget is
 * shown.
 */
#include "gamelib/hud/gadgets/CKD_ZOGORecordLapTime.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

CKD_ZOGORecordLapTime::CKD_ZOGORecordLapTime() : CKD_ZOGOTime("MOV_record") {
  IKD_HudRace* race = CKD_HudContext::Race();
  m_fRecord = race ? race->GetTrackRecordTime() : kNoTime;
  m_fShownRecord = m_fRecord;
}

void CKD_ZOGORecordLapTime::OnRaceEvent(int32_t code, int32_t data) {
  if (code != kHudLapCompleted || !IsOwn(data) || !m_poTimes) return;
  m_fTimer = 4.0f;
  m_iState = 2;
  // A shown time of 0 counts as no record, so the best lap replaces it.
  if (m_fShownRecord > m_poTimes->m_fBestLap || m_fShownRecord == 0.0f) {
    m_bNewRecord = true;
    m_fShownRecord = m_poTimes->m_fBestLap;
  }
}

void CKD_ZOGORecordLapTime::OnFrame(float /*dt*/) {
  if (!m_bShown) return;
  const float shown = m_bNewRecord ? m_fShownRecord : m_fRecord;
  if (shown >= kNoTime)
    Clear();
  else
    SetTime(shown, false);
}
