/*
 * Writes a vehicle's place and the vehicle count into two texts. SetUp has to run first: it
 * resolves the vehicle index, and OnFrame does nothing while that index is negative. OnFrame then
 * takes the place from either the session ranking or the live race record. Both paths share
 * m_iShown, the last place written, so the text is rewritten only on a change, and the difference
 * goes to Advise.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOPosition.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGOPosition::CKD_ZOGOPosition() : CKD_ZMovieInterface("MOV_POSITION") {
  OnOptionsChanged();
  ListenToOptions();
}

void CKD_ZOGOPosition::OnOptionsChanged() {
  const bool on = KD_HudOption(kHudPositionIndicator);
  SetVisible(on);
  SetActive(on);
}

bool CKD_ZOGOPosition::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText* t : {&m_oPosition, &m_oTotal}) {
    if (t->Bind(object)) {
      t->SetTextMode(1, CKD_ZOGOTime::kDigits);
      return true;
    }
  }
  return false;
}

void CKD_ZOGOPosition::SetUp(const IKD_HudVehicle* vehicle, void* /*page*/) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  m_iVehicleIndex = race ? race->FindVehicleIndex(vehicle) : -1;
  m_oTotal.SetNumber(race ? race->GetVehicleCount() : 0, 0, 0);
  for (CVOS_ZOText* t : {&m_oPosition, &m_oTotal}) t->SetTextMode(1, CKD_ZOGOTime::kDigits);
}

bool CKD_ZOGOPosition::IsRankingMode() const {
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.gameMode == 3) return c.raceSession != 10 && c.raceSession != 11;
  // The online championship ranks outside its race (session kind 10).
  return c.gameMode == 11 && c.raceSession != 10;
}

void CKD_ZOGOPosition::Advise(int32_t change) {
  IKD_HudDatabase* database = CKD_HudContext::Database();
  IKD_HudRace* race = CKD_HudContext::Race();
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(m_iVehicleIndex) : nullptr;
  const SKD_HudContext& c = CKD_HudContext::Get();
  const bool racing = c.raceSession == 10 || c.raceSession == 11;
  // Outside session kinds 10 and 11 an advice needs a time record with at least one lap.
  if (!database || !(racing || (times && times->m_iLaps >= 1)) || change == 0) return;
  // The change is new place minus old, so a gain is negative: 5 to 4 gives -1, 5 to 2 gives -3, 4
  // to 5 gives +1.
  if (change == -1)
    database->PushAdvice("Overtake One");
  else if (change < -1)
    database->PushAdvice("Overtake More");
  else
    database->PushAdvice("Overtaked");
  // Reads the new place, so callers store m_iShown before calling.
  if (m_iShown == 1) database->PushAdvice("Got 1st Pos");
}

void CKD_ZOGOPosition::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race || m_iVehicleIndex < 0) return;
  if (IsRankingMode()) {
    m_fAccumulator += dt;
    // The accumulator starts at 1.0, so the first frame with a positive dt already reads the
    // ranking.
    if (m_fAccumulator <= 1.0f) return;
    m_fAccumulator = 0.0f;
    IKD_HudDatabase* database = CKD_HudContext::Database();
    const int32_t rank = database ? database->GetSessionRank(m_iVehicleIndex) : -1;
    if (rank < 0) {
      if (m_iShown != -1) m_oPosition.SetId("EMPTY_STRING", 7);
      // -1 stands for a blank text; the next valid rank is then written without an advice.
      m_iShown = -1;
      return;
    }
    const int32_t place = rank + 1;
    if (place == m_iShown) return;
    const int32_t old = m_iShown;
    m_iShown = place;
    m_oPosition.SetNumber(place, 0, 0);
    if (old != -1) Advise(place - old);
    return;
  }
  const SKD_HudVehicleState* st = m_poVehicle ? &m_poVehicle->GetHudState() : nullptr;
  const uint8_t pit = st ? st->pitFlag : 0;
  if (pit != m_uPitCopy) {
    m_uPitCopy = pit;
    if (pit)
      m_oPosition.SetId("EMPTY_STRING", 7);
    else
      m_iShown = -1;
  }
  if (m_uPitCopy) return;
  const SKD_RaceTimeRecord* times = race->GetTimes(m_iVehicleIndex);
  if (!times) return;
  // The record counts places from 0.
  const int32_t place = times->m_iPosition + 1;
  if (place == m_iShown) return;
  const int32_t old = m_iShown;
  m_iShown = place;
  m_oPosition.SetNumber(place, 0, 0);
  if (old != -1) Advise(place - old);
}
