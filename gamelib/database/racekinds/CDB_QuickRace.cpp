/*
 * Builds the starting grid, turns it into race entries and collects the result.
 * BuildRaceParameters runs the base build first, because the grid's pace depends on the weather
 * settled there, and then adds one entry per grid slot. When the race ends or the player retires,
 * the missing finishes are filled in and TakeResults writes the ranking. Leave offers the best lap
 * to the track records and keeps the ranking as the last result. One seed field feeds both the
 * grid draws and the simulated finishes.
 */
#include "gamelib/database/racekinds/CDB_QuickRace.h"

#include <utility>

#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

namespace {
// A time taken from a running race at or above this counts as no time.
constexpr float kQuickRaceNoTimeFrom = 3600.f;

// -1 is the mark for no time: 3599.9 is kept, 3600 becomes -1.
float QuickRaceTimeOrNone(float t) { return t < kQuickRaceNoTimeFrom ? t : -1.f; }
}  // namespace

CDB_QuickRace::CDB_QuickRace(CDB_RaceMng* manager) : CDB_GenericRace(manager) {
  m_eGameMode = DB::QUICKRACE;
  m_iSeed = DB::RaceSeed();
}

CDB_QuickRace::~CDB_QuickRace() {
  FreeGrid();
  DB::Delete(m_poRanking);
  DB::Delete(m_poLeftRanking);
}

void CDB_QuickRace::FreeGrid() {
  // Frees just the array of pointers; the riders in it are not the grid's to delete.
  DB::DeleteArray(m_ppoGrid);
  m_uGridSize = 0;
}

void CDB_QuickRace::ReadXML(CKD_AbsXmlElement* element) {
  CDB_GenericRace::ReadXML(element);
  bool startGiven = false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    uint8_t v = 0;
    if (DB::ReadByte(&v, c, u"LapsPercentage")) {
      // A percentage of 0 is ignored and the earlier value stays.
      if (v) m_uLapsPercentage = v;
    } else if (DB::ReadByte(&v, c, u"StartPosition")) {
      startGiven = true;
      // Turns the 1-based position into a 0-based slot: 5 becomes 4. Both 0 and anything above 27
      // are ignored, keeping the previous slot, whereas a missing element puts the player in slot
      // 0.
      if (v && v - 1 < DB::TOTAL_COMPETITORS) m_uStartPosition = static_cast<uint8_t>(v - 1);
    }
  }
  if (!startGiven) m_uStartPosition = 0;
}

int32_t CDB_QuickRace::ComputeLaps() const {
  const CDB_Track* t = CurrentTrack();
  return t ? t->RaceLaps(m_uLapsPercentage) : 0;
}

// Compares keys and not pointers, so another object for the same rider also matches.
int32_t CDB_QuickRace::FindGridSlot(const CDB_Pilot* rider) const {
  if (!rider) return -1;
  for (uint32_t i = 0; i < m_uGridSize; ++i)
    if (m_ppoGrid[i] && m_ppoGrid[i]->m_oKey == rider->m_oKey) return static_cast<int32_t>(i);
  return -1;
}

// Gives each rider a qualifying time, sorts by it, then moves the player to the chosen start slot.
// The old grid is freed first, so a false return leaves an empty grid.
bool CDB_QuickRace::BuildGrid() {
  FreeGrid();
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_Track* track = CurrentTrack();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  // Without riders there is no grid to draw ("slot mod 0").
  if (!track || !riders || riders->GetCount() == 0) return false;
  uint32_t n = m_uOpponents + 1u;
  if (n > static_cast<uint32_t>(DB::TOTAL_COMPETITORS)) n = DB::TOTAL_COMPETITORS;
  m_ppoGrid = DB::NewArray<CDB_Pilot*>(n);
  if (!m_ppoGrid) return false;
  m_uGridSize = n;

  const bool wet = IsWetWeather(m_eWeather);
  // The mask keeps the level within 0 to 3.
  const int32_t level = m_poManager ? m_poManager->m_uOpponentsLevel & 3 : 0;
  const float ideal = track->GetIdealQualTime(level, wet, 0);
  float times[DB::TOTAL_COMPETITORS];
  CDB_Pilot* slots[DB::TOTAL_COMPETITORS];
  for (uint32_t i = 0; i < n; ++i) {
    CDB_Pilot* rider = riders->GetItem(i % riders->GetCount());
    const SDB_PilotAI& ai = rider->GetAI(wet);
    float maxRatio = ai.MaxQualTimeRatio, minRatio = ai.MinQualTimeRatio;
    // Ratios given for this particular track replace the rider's general ones.
    if (const SDB_PilotAI::SPrefTrack* pref = ai.FindPrefTrack(track->m_oKey))
      maxRatio = pref->m_fMaxQualTimeRatio, minRatio = pref->m_fMinQualTimeRatio;
    // Starts from the slowest time and keeps the best of four draws, which favours quick times.
    // With an ideal of 100 and ratios 1.0 to 1.1 the start is 110; a draw of 0.5 gives about 105,
    // one of 0.2 about 102, and the lowest stands.
    float time = maxRatio * ideal;
    for (int k = 0; k < 4; ++k) {
      const float u = DB::DrawRaw(m_iSeed);
      const float candidate = (minRatio + u * 0.9999f * (maxRatio - minRatio)) * ideal;
      if (candidate < time) time = candidate;
    }
    times[i] = time;
    slots[i] = rider;
  }
  // Fastest first; equal times keep their slot order.
  for (uint32_t pass = 0; pass + 1 < n; ++pass)
    for (uint32_t i = 0; i + 1 < n - pass; ++i)
      if (times[i + 1] < times[i]) {
        // Both arrays swap together, so a time stays with its rider.
        std::swap(times[i], times[i + 1]);
        std::swap(slots[i], slots[i + 1]);
      }
  for (uint32_t i = 0; i < n; ++i) m_ppoGrid[i] = slots[i];

  CDB_Pilot* player = CurrentPilot();
  const int32_t found = FindGridSlot(player);
  // Written back to the field and not just clamped locally, because BuildRaceParameters finds the
  // human entry by comparing slots with it.
  if (m_uStartPosition >= n) m_uStartPosition = static_cast<uint8_t>(n - 1);
  const int32_t start = m_uStartPosition;
  if (!player) return true;
  if (found < 0) {
    // A player outside the grid takes the place of the rider in that slot, so the grid size does
    // not change.
    m_ppoGrid[start] = player;
  } else {
    // The riders between the two places close up toward the one it left.
    CDB_Pilot* moved = m_ppoGrid[found];
    // Example: in A, B, P, C with P moved to slot 0, B and A each shift back one place and the
    // result is P, A, B, C.
    if (found < start)
      for (int32_t i = found; i < start; ++i) m_ppoGrid[i] = m_ppoGrid[i + 1];
    else
      for (int32_t i = found; i > start; --i) m_ppoGrid[i] = m_ppoGrid[i - 1];
    m_ppoGrid[start] = moved;
  }
  return true;
}

SKD_RaceParameters* CDB_QuickRace::BuildRaceParameters() {
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  if (!p) return nullptr;
  if (!BuildGrid()) {
    DeleteRaceParameters(p);
    return nullptr;
  }
  p->m_iStartMode = 1;
  p->m_uFlags = SKD_RaceParameters::RACE;
  p->m_iLaps = ComputeLaps();
  // The real grid size replaces the count from the base build.
  p->m_iRiderCount = static_cast<int32_t>(m_uGridSize);
  for (uint32_t i = 0; i < m_uGridSize; ++i) {
    if (!AddEntry(p, static_cast<int>(i), m_ppoGrid[i], i == m_uStartPosition, p->m_iLaps)) {
      DeleteRaceParameters(p);
      return nullptr;
    }
  }
  p->m_iOpponentsLevel = m_poManager ? m_poManager->m_uOpponentsLevel : 0;
  // The player's laps go to the telemetry pages.
  p->m_bTelemetry = true;
  // Old results go only after all entries are in place, so a failed build leaves the last result
  // available.
  DB::Delete(m_poRanking);
  DB::Delete(m_poLeftRanking);
  m_poRanking = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_CheatList* cheats = db ? db->m_poCheats : nullptr;
  if (cheats) {
    p->m_abCheats[SKD_RaceParameters::CHEAT_GRIP] = cheats->IsActive(CDB_CheatList::GRIP);
    p->m_abCheats[SKD_RaceParameters::CHEAT_DRIFT] = cheats->IsActive(CDB_CheatList::DRIFT);
    p->m_abCheats[SKD_RaceParameters::CHEAT_SPEED] = cheats->IsActive(CDB_CheatList::SPEED);
    p->m_abCheats[SKD_RaceParameters::CHEAT_BRAKE] = cheats->IsActive(CDB_CheatList::BRAKE);
  }
  return p;
}

void CDB_QuickRace::OnRestart() {
  if (m_poRanking) m_poRanking->Clear();
  m_bFinished = false;
  // Drops a best lap from the abandoned attempt, so Leave cannot offer it.
  m_fBestLap = -1.f;
}

// If the human rider is still in the race, finish times are estimated; if that rider is out, or
// none is found, the finish is simulated. Either has to happen before TakeResults reads the times.
void CDB_QuickRace::OnRaceEnd(bool aborted) {
  CDB_GenericRace::OnRaceEnd(aborted);
  IKD_RaceSide* race = KD_GetRaceSide();
  if (!race) return;
  bool playerRunning = false;
  for (int32_t i = 0; i < race->GetRacerCount(); ++i) {
    SKD_RacerState r;
    if (race->GetRacer(i, &r) && r.IsHuman()) {
      playerRunning = !r.IsOutOfRace();
      break;
    }
  }
  if (playerRunning)
    race->EstimateFinishTimes();
  else
    race->SimulateRaceFinish(&m_iSeed);
  TakeResults(false);
}

void CDB_QuickRace::OnRetire() {
  CDB_GenericRace::OnRetire();
  IKD_RaceSide* race = KD_GetRaceSide();
  if (!race) return;
  race->SimulateRaceFinish(&m_iSeed);
  TakeResults(true);
}

// Clears the ranking and refills it from the racers' states. The player's best lap is checked even
// when there is no ranking to fill.
void CDB_QuickRace::TakeResults(bool playerRetired) {
  IKD_RaceSide* race = KD_GetRaceSide();
  if (!race) return;
  const SKD_TrackRecord* record = GetTrackRecord();
  if (m_poRanking) m_poRanking->Clear();
  for (int32_t i = 0; i < race->GetRacerCount(); ++i) {
    SKD_RacerState r;
    if (!race->GetRacer(i, &r)) continue;
    const SKD_RaceTimeRecord& t = r.m_oTime;
    if (r.IsHuman()) {
      // A best lap counts when it beats the record the kind competes for
      // (a record without a time is beaten by any lap).
      const float best = t.m_fBestLap;
      // m_fBestLap is set only for a lap that beats the record, so a positive value tells Leave
      // there is something to offer.
      if (best > 0.f && best < kQuickRaceNoTimeFrom && (!record || !record->HasTime() || best < record->m_fTime))
        m_fBestLap = best;
    }
    // Positions come from the race: one outside the ranking is dropped.
    if (!m_poRanking || t.m_iPosition < 0 || t.m_iPosition >= m_poRanking->GetCount()) continue;
    CDB_RankingItem* item = m_poRanking->GetItem(static_cast<uint32_t>(t.m_iPosition));
    item->SetPilot(r.m_poPilot);
    // Clamped to fit the byte: a negative count becomes 0, and 300 becomes 255.
    item->m_uLaps = static_cast<uint8_t>(t.m_iLaps < 0 ? 0 : t.m_iLaps > 255 ? 255 : t.m_iLaps);
    // A retired player gets no total even if the race side supplies one, but the best lap and
    // splits are still shown.
    const bool noTotal = t.m_fRaceTime <= 0.f || r.IsOutOfRace() || (playerRetired && r.IsHuman());
    item->m_fTotalTime = noTotal ? -1.f : t.m_fRaceTime;
    item->m_fBestLap = QuickRaceTimeOrNone(t.m_fBestLap);
    item->m_fSplit1 = QuickRaceTimeOrNone(t.m_afBestLapSplits[0]);
    item->m_fSplit2 = QuickRaceTimeOrNone(t.m_afBestLapSplits[1]);
  }
  // Sorting comes last because items were placed by race position, while some totals have since
  // been replaced by -1.
  if (m_poRanking) m_poRanking->Sort(CompareRaceResult);
}

void CDB_QuickRace::Leave() {
  // Offered before the base Leave, which may set the weather back to Random.
  if (m_fBestLap > 0.f) AddTrackRecord(m_fBestLap, nullptr, GetRecordKind());
  DB::Delete(m_poLeftRanking);
  // Ownership moves to the left ranking. Clearing the other pointer keeps the two from naming the
  // same object, which would otherwise be deleted twice.
  m_poLeftRanking = m_poRanking;
  m_poRanking = nullptr;
  CDB_GenericRace::Leave();
}

void CDB_QuickRace::Reset() {
  DB::Delete(m_poRanking);
  DB::Delete(m_poLeftRanking);
  m_fBestLap = -1.f;
}

// ---------------------------------------------------------------- instant race

// It shares the quick race's game mode, so the bike settings memory treats
// the two alike.
CDB_InstantRace::CDB_InstantRace(CDB_RaceMng* manager) : CDB_QuickRace(manager) {}

SKD_RaceParameters* CDB_InstantRace::BuildRaceParameters() {
  SKD_RaceParameters* p = CDB_QuickRace::BuildRaceParameters();
  // Replaces the flags set by the quick race build; a failed build passes its null through.
  if (p) p->m_uFlags = SKD_RaceParameters::RACE | SKD_RaceParameters::INSTANT;
  return p;
}
