/*
 * Writes the current lap and the total, both shifted by an offset that the constructor takes from
 * the race context. SetUp() must follow, as it finds the vehicle index and writes the total;
 * OnFrame then rewrites the lap number only when it changes.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGOLapCount::CKD_ZOGOLapCount() : CKD_ZMovieInterface("MOV_LAP") {
  m_oLap.SetTextMode(1, CKD_ZOGOTime::kDigits);
  m_oTotal.SetTextMode(1, CKD_ZOGOTime::kDigits);
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.raceKind == 6 || c.raceKind == 7)
    m_iOffset = c.challengeStartLap;
  else if (c.gameMode == 11 && c.raceSession == 3)
    m_iOffset = -1;
  OnOptionsChanged();
  ListenToOptions();
}

void CKD_ZOGOLapCount::OnOptionsChanged() {
  const bool on = KD_HudOption(kHudLapIndicator);
  SetVisible(on);
  SetActive(on);
}

void CKD_ZOGOLapCount::SetUp(const IKD_HudVehicle* vehicle, void* /*page*/) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  m_iVehicleIndex = race ? race->FindVehicleIndex(vehicle) : -1;
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.gameMode == 3 && c.raceSession == 9)
    m_oTotal.SetId("EMPTY_STRING", 8);
  else
    m_oTotal.SetNumber((race ? race->GetLapCount() : 0) + m_iOffset, 0, 0);
  // No lap has this value in normal counting, so the next OnFrame writes the number again for the
  // new vehicle.
  m_iShown = -1;
}

void CKD_ZOGOLapCount::OnFrame(float /*dt*/) {
  IKD_HudRace* race = CKD_HudContext::Race();
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(m_iVehicleIndex) : nullptr;
  if (!times) return;
  const SKD_HudContext& c = CKD_HudContext::Get();
  // The record holds completed laps, hence the added one: with 3 laps done and no offset it shows
  // 4, with an offset of -1 it shows 3.
  int32_t lap = times->m_iLaps + m_iOffset + 1;
  // With a start lap above zero the laps come from the vehicle's own counter: a start lap of 5 and
  // a counter of 0 show 6.
  if ((c.raceKind == 6 || c.raceKind == 7) && m_iOffset > 0 && m_poVehicle)
    lap = m_iOffset + m_poVehicle->GetHudState().lapCounter + 1;
  if (lap == m_iShown) return;
  m_iShown = lap;
  m_oLap.SetNumber(lap, 0, 0);
}
