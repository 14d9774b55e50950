/*
 * Compares the player's sector and lap times with a reference lap and shows each gap in one of
 * three coloured clips. Race events set m_iCheckpoint, where -1 means nothing passed yet and 2
 * means the line, and Refresh() then rebuilds the whole box from it. Because Refresh() reads that
 * member and the reference flag, both must hold the right values before it is called. OnFrame only
 * advances the show cycle.
 */
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceTimeAttack.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGODifferenceTimeAttack::CKD_StyledTime::CKD_StyledTime(const char* name, uint16_t label)
    : CKD_ZMovieInterface(name) {
  m_oLabel.SetId("TIME_ATTACK_INFOBOX_LABELS", label);
  Reset();
}

bool CKD_ZOGODifferenceTimeAttack::CKD_StyledTime::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oLabel.Bind(object)) return true;
  for (CKD_ZOGOSplitTime& t : m_aoTimes)
    if (t.Bind(object)) return true;
  return false;
}

// Leaves the emptied yellow clip active, so a sector not yet reached shows the cleared neutral
// text and no stale colour.
void CKD_ZOGODifferenceTimeAttack::CKD_StyledTime::Reset() {
  for (CKD_ZOGOSplitTime& t : m_aoTimes) t.Clear();
  m_aoTimes[kYellow].SetActive(true);
  m_aoTimes[kRed].SetActive(false);
  m_aoTimes[kGreen].SetActive(false);
  m_iShown = -1;
}

// Exactly one colour clip stays active. A gap of -0.3 goes to green, 0.3 to red and exactly 0 to
// yellow.
void CKD_ZOGODifferenceTimeAttack::CKD_StyledTime::Show(float gap) {
  const int colour = gap < 0.0f ? kGreen : (gap > 0.0f ? kRed : kYellow);
  for (int c = 0; c < 3; ++c) m_aoTimes[c].SetActive(c == colour);
  m_aoTimes[colour].SetGap(gap);
  m_iShown = colour;
}

CKD_ZOGODifferenceTimeAttack::CKD_ZOGODifferenceTimeAttack() : CKD_ZFrameInterface("MOV_sector_gap") {
  m_oBestLabel.SetId("TIME_ATTACK_INFOBOX_LABELS", 4);
  ListenToRace();
  ListenToOptions();
  OnOptionsChanged();
}

void CKD_ZOGODifferenceTimeAttack::OnOptionsChanged() { SetActive(KD_HudOption(kHudTimeGaps)); }

void CKD_ZOGODifferenceTimeAttack::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  m_iVehicleIndex = race ? race->FindVehicleIndex(vehicle) : -1;
}

bool CKD_ZOGODifferenceTimeAttack::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CKD_StyledTime& s : m_aoSectors)
    if (s.Bind(object)) return true;
  return m_oLap.Bind(object) || m_oBest.Bind(object) || m_oBestLabel.Bind(object);
}

void CKD_ZOGODifferenceTimeAttack::OnRaceEvent(int32_t code, int32_t data) {
  IKD_HudRace* race = CKD_HudContext::Race();
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(m_iVehicleIndex) : nullptr;
  if (code == kHudLapCompleted) {
    m_iCheckpoint = 2;
    Refresh();
    m_oCycle.Request(GetPlacedObj());
    // Set after Refresh(), so the first completed lap is still measured against the track record
    // and the ghost takes over from the next refresh.
    m_bGhostReference = true;  // from the second lap on
  } else if (code == kHudLapFirst || code == kHudLeftPit) {
    m_iCheckpoint = -1;
    Refresh();
  } else if (code == kHudSectorPassed && HudEventVehicle(data) == m_iVehicleIndex && m_iVehicleIndex >= 0) {
    m_iCheckpoint = HudEventCheckpoint(data);
    Refresh();
    // The sectors are refreshed in any case, but the box slides in only once at least one split of
    // the lap has been recorded.
    if (times && (times->m_afSectorLapTimes[0] != 0.0f || times->m_afSectorLapTimes[1] != 0.0f))
      m_oCycle.Request(GetPlacedObj());
  }
}

void CKD_ZOGODifferenceTimeAttack::Refresh() {
  IKD_HudRace* race = CKD_HudContext::Race();
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(m_iVehicleIndex) : nullptr;
  if (!times) return;
  float ghost[3] = {0.0f, 0.0f, 0.0f};
  race->GetGhostGap(ghost);
  float reference[3] = {0.0f, 0.0f, 0.0f};
  if (m_bGhostReference) {
    // At the line the ghost may already be on its next lap.
    const float* g = m_iCheckpoint == 2 ? m_afSavedGhost : ghost;
    for (int i = 0; i < 3; ++i) reference[i] = g[i];
  } else if (IKD_HudDatabase* database = CKD_HudContext::Database()) {
    database->GetTrackRecord(reference);
  }
  float mineBefore = 0.0f, refBefore = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Sectors beyond the last checkpoint are emptied; with -1 that is all three.
    if (i > m_iCheckpoint) {
      m_aoSectors[i].Reset();
      continue;
    }
    // Times and references run from the start of the lap, so the previous value is subtracted to
    // get a single sector. With 30.0, 62.0 and 95.0 against 30.5, 62.0 and 94.0 the sector gaps
    // are -0.5, 0.5 and 1.0, and the lap gap below is 1.0.
    const float mine = i < 2 ? times->m_afSectorLapTimes[i] : times->m_fLastLap;
    m_aoSectors[i].Show((mine - mineBefore) - (reference[i] - refBefore));
    mineBefore = mine;
    refBefore = reference[i];
  }
  if (m_iCheckpoint == 2)
    m_oLap.Show(times->m_fLastLap - reference[2]);
  else
    m_oLap.Reset();
  if (times->m_iLaps >= 1 && times->m_fBestLap > 0.0f && times->m_fBestLap < 999999.0f)
    m_oBest.SetTime(times->m_fBestLap, false);
  else
    m_oBest.Clear();
  // Must stay after the comparison: at the line, reference was read from the values saved by the
  // previous Refresh(), which an earlier copy would overwrite.
  for (int i = 0; i < 3; ++i) m_afSavedGhost[i] = ghost[i];
}

void CKD_ZOGODifferenceTimeAttack::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race || race->IsPaused()) return;
  const bool aiControl = m_poVehicle && (m_poVehicle->GetHudState().physicsFlags & 0x4u) != 0;
  m_oCycle.Step(GetPlacedObj(), dt, aiControl);
}
