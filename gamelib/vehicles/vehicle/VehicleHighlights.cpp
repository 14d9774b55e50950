// The vehicle manager's highlights: segments built from the race's
// candidates at its end, and their playback with snapshots, repeats and
// black gaps crossed quickly.
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "orv/Timer.h"

CKD_HighlightList::SKD_Config KD_HighlightConfigFromGame() {
  CKD_HighlightList::SKD_Config c;
  const CDB_GameConfig* g = CDB_GameConfig::Instance();
  if (!g) return c;
  c.m_fBeforeEventTime = g->BeforeEventTime;
  c.m_fAfterEventTime = g->AfterEventTime;
  c.m_iMaxBlackTime = g->MaxBlackTime;
  c.m_iAfterBlackTime = g->AfterBlackTime;
  c.m_iNumberOfItems = g->NumberOfItems;
  c.m_iMaxNumberOfItems = g->MaxNumberOfItems;
  // The order is the index into m_aiRepeat: 0 fall, 1 overtake, 2 skid, 3 wheelie, 4 start and
  // end. Reordering the list would give one kind's repeats to another.
  const int32_t repeats[5] = {g->FallRepeat, g->OvertakeRepeat, g->SkidRepeat, g->WheelieRepeat, g->StartEndRepeat};
  for (int i = 0; i < 5; ++i) c.m_aiRepeat[i] = repeats[i];
  return c;
}

namespace {

uint64_t HighlightWallMs() { return ORV::GetMicroseconds() / 1000u; }

}  // namespace

void CKD_VehicleManager::AddHighlight(int vehicle, int score, float time, int kind) {
  // A candidate that arrives while nothing is being recorded is dropped.
  if (m_pReplay && m_pReplay->IsRecording()) m_oHighlights.Add(vehicle, score, time, kind);
}

void CKD_VehicleManager::BuildHighlights(float raceTime) {
  if (!m_pReplay || !m_pReplay->IsRecording()) return;
  // D is how far the manager's clock is ahead of the race clock: with m_fClock 95 and raceTime 90
  // it is 5.
  const float D = m_fClock - raceTime;
  int player = 0;
  for (int i = 0; i < m_iNumEntries; ++i) {
    const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    // The loop does not stop at a match, so the last local human wins; without one the player
    // stays entry 0.
    if (e && (e->m_uFlags & SKD_VehicleEntry::HUMAN) && !(e->m_uFlags & SKD_VehicleEntry::REMOTE)) player = i;
  }
  const SKD_VehicleEntry* me = m_iNumEntries > 0 ? m_pVehicles[player].GetEntry() : nullptr;
  // A retired player keeps finish at -1 and himself as leader, because the searches below are
  // skipped.
  float finish = -1.0f;
  int leader = player;
  if (!me || !(me->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
    // The first rider across the line, on the race clock; the race's time
    // when nobody has crossed yet.
    finish = raceTime;
    // The first finisher found replaces raceTime even when he is slower, later ones only when
    // quicker: raceTime 90 with finishers at 92 and 91 gives 91.
    bool any = false;
    for (int i = 0; i < m_iNumEntries; ++i) {
      const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
      const CKD_PhysicsComponent* p = m_pVehicles[i].Physics();
      if (!e || !p || !(p->m_wFlags & kDriveFinished)) continue;
      if (!any || e->m_oTime.m_fRaceTime < finish) finish = e->m_oTime.m_fRaceTime;
      any = true;
    }
    for (int i = 0; i < m_iNumEntries; ++i) {
      const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
      if (e && e->m_oTime.m_iPosition == 0) leader = i;
    }
  }
  m_oHighlights.Build(D, player, finish, leader);
}

// Ends the current playing of a segment. m_iRepeatCounter is 0 while a segment waits for its start
// and 1 during its first playing, so with m_iRepeat 2 the counts 1 and 2 go back to the snapshot
// and 3 moves on: three playings in all.
void CKD_VehicleManager::NextHighlight() {
  CKD_HighlightList& h = m_oHighlights;
  h.m_bSkip = false;
  if (h.m_iIndex >= h.GetCount()) return;
  CKD_HighlightList::SKD_Item& item = h.Item(h.m_iIndex);
  // A segment plays once and then as many more times as its kind repeats.
  if (h.m_iRepeatCounter <= item.m_iRepeat) {
    ++item.m_iTimesPlayed;
    if (m_pReplay) m_pReplay->RestoreSnapshot();
    if (m_pRace) m_pRace->NotifyRace(kNotifyHighlight, static_cast<int32_t>((item.m_fEnd - item.m_fStart) * 1000.0f));
    ++h.m_iRepeatCounter;
  } else {
    ++h.m_iIndex;
    h.m_iRepeatCounter = 0;
    h.m_bBlack = false;
    // The gap before the next segment is timed from here, in wall-clock milliseconds.
    h.m_uStamp = m_pfnWallClock ? m_pfnWallClock() : HighlightWallMs();
  }
}

// Outside highlights mode this answers false and leaves ok untouched; otherwise it answers true
// and ok tells whether a step was played.
bool CKD_VehicleManager::HighlightPlayback(bool* ok) {
  if (!m_pReplay || m_pReplay->GetMode() != CKD_Replay::MODE_HIGHLIGHTS) return false;
  CKD_HighlightList& h = m_oHighlights;
  if (h.m_iIndex < h.GetCount()) {
    CKD_HighlightList::SKD_Item& item = h.Item(h.m_iIndex);
    if (h.m_iRepeatCounter == 0 && item.m_fStart <= m_fClock) {
      h.m_bSkip = false;
      item.m_iTimesPlayed = 0;
      if (m_pRace) m_pRace->NotifyRace(kNotifyHighlight, static_cast<int32_t>((item.m_fEnd - item.m_fStart) * 1000.0f));
      // The snapshot comes before StepReplay below, so that a repeat starts where the first
      // playing did.
      m_pReplay->TakeSnapshot();
      ++h.m_iRepeatCounter;
    } else if (h.m_iRepeatCounter > 0 && (item.m_fEnd < m_fClock || h.m_bSkip)) {
      NextHighlight();
    }
  }
  bool playing = m_pReplay->StepReplay();
  if (!playing && h.m_iIndex < h.GetCount()) {
    // The recording ended inside a segment: its repeats or the next one.
    NextHighlight();
    // With no repeats left NextHighlight has not rewound the replay, so the position is still at
    // the end and playing stays false.
    playing = m_pReplay->GetPlayPosition() < m_pReplay->GetRecordedSteps() && m_pReplay->StepReplay();
  }
  if (playing) m_pReplay->ApplyPlayedControls();
  *ok = playing;
  return true;
}

// Answers false only while a gap is being crossed within its wall-clock allowance.
bool CKD_VehicleManager::HighlightGap() {
  if (!m_pReplay || m_pReplay->GetMode() != CKD_Replay::MODE_HIGHLIGHTS) return true;
  CKD_HighlightList& h = m_oHighlights;
  if (h.m_iRepeatCounter != 0 || h.m_iIndex >= h.GetCount() || !(h.Item(h.m_iIndex).m_fStart > m_fClock)) return true;
  const CKD_HighlightList::SKD_Config& c = h.GetConfig();
  const uint64_t now = m_pfnWallClock ? m_pfnWallClock() : HighlightWallMs();
  // m_uStamp changes clocks with m_bBlack: wall-clock milliseconds while the gap is crossed,
  // replay-clock milliseconds during the black pause. Each switch must therefore set both fields
  // together.
  if (h.m_bBlack) {
    // The black pause runs on the replay clock.
    if (static_cast<double>(m_fClock) * 1000.0 > static_cast<double>(h.m_uStamp) + c.m_iAfterBlackTime) {
      h.m_uStamp = now;
      h.m_bBlack = false;
    }
    return true;
  }
  // Between segments the race steps on at once, for at most MaxBlackTime.
  if (now < h.m_uStamp + static_cast<uint64_t>(c.m_iMaxBlackTime > 0 ? c.m_iMaxBlackTime : 0)) return false;
  // At m_fClock 42 the stamp is 42000; with an AfterBlackTime of 500 the pause ends once the clock
  // passes 42.5.
  h.m_uStamp = static_cast<uint64_t>(m_fClock * 1000.0f);
  h.m_bBlack = true;
  if (m_pRace) m_pRace->NotifyRace(kNotifyHighlight, c.m_iAfterBlackTime);
  return true;
}
