/*
 * Shows a few rows of the standings around the followed rider, together with a lap counter, over
 * the after-race camera. InitWindow fills the rows from the front of the field; Update then
 * refills them at intervals around the followed vehicle's position. Lap events separately move the
 * lap counter to the rider who has just completed a lap.
 */
#include "gamelib/hud/overprints/CVOS_ZVGOAttract.h"

#include <cstdio>

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"

CVOS_ZVGOAttract::CVOS_ZVGOAttract(CKD_ZFlashFile* movie) : CRXAfterRaceCamera(movie) {
  for (int i = 0; i < kRows; ++i) {
    char name[32];  // room for any int
    // Clip names count from 1, so row 0 binds "MOV_pos1".
    std::snprintf(name, sizeof name, "MOV_pos%d", i + 1);
    m_aoRows[i].SetName(name);
  }
}

// Places count from 0. Among 10 riders, place 0 starts the rows at 0, place 4 at 3, with one rider
// ahead, and the last place, 9, at 7. With 2 riders, place 1 would give -1, which is raised to 0.
int32_t CVOS_ZVGOAttract::FirstPlaceShown(int32_t place, int32_t count) {
  int32_t first = place <= 0 ? 0 : (place == count - 1 ? place - 2 : place - 1);
  return first < 0 ? 0 : first;
}

void CVOS_ZVGOAttract::FillAround(int32_t place) {
  const IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  const int32_t first = FirstPlaceShown(place, count);
  for (int i = 0; i < kRows; ++i) {
    // With no race, or past the end of the field, the row gets -1 and is filled as empty.
    const int32_t v = race && first + i < count ? race->GetVehicleAtPosition(first + i) : -1;
    if (v < 0)
      m_aoRows[i].FillEmpty();
    else
      m_aoRows[i].Fill(race->GetRiderName(v), first + i + 1, -1.0f);
  }
}

bool CVOS_ZVGOAttract::InitWindow(int initParameter) {
  m_fRefresh = 0.0f;
  const bool opened = CRXAfterRaceCamera::InitWindow(initParameter);
  const IKD_HudRace* race = CKD_HudContext::Race();
  m_oLapTotal.SetNumber(race ? race->GetLapCount() : 0, 0, 0);
  m_oLapCount.SetUp(race ? race->GetVehicle(0) : nullptr, this);
  FillAround(0);
  return opened;
}

void CVOS_ZVGOAttract::Update(float dt) {
  m_fRefresh += dt;
  IKD_RacePageRace* pages = CKD_RacePageContext::Race();
  const IKD_HudRace* race = CKD_HudContext::Race();
  // Time keeps adding up during a pause, so a refresh that falls due then happens on the first
  // update after it.
  if (pages && race && !race->IsPaused() && m_fRefresh > kRefreshSeconds) {
    m_fRefresh = 0.0f;
    const int32_t followed = pages->GetFollowedVehicle();
    const SKD_RaceTimeRecord* times = followed >= 0 ? race->GetTimes(followed) : nullptr;
    if (times) FillAround(times->m_iPosition);
  }
  CRXAfterRaceCamera::Update(dt);
}

void CVOS_ZVGOAttract::OnEvent(IObject* sender, int32_t code, int32_t data) {
  // The null test matters when no race is being listened to: a null sender would otherwise equal
  // the null pointer.
  if (!sender || sender != m_poRaceListened || code != kHudLapCompleted) return;
  const IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t v = HudEventVehicle(data);
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(v) : nullptr;
  // A rider who retired is not followed.
  if (times && !(times->m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) m_oLapCount.SetUp(race->GetVehicle(v), this);
}

void CVOS_ZVGOAttract::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (m_oLapTotal.Bind(object) || m_oLapCount.Bind(object)) return;
  for (CKD_ZVGOStartingGridItem& row : m_aoRows)
    if (row.Bind(object)) return;
  CRXAfterRaceCamera::ViewRegisterObj(object);
}
