/*
 * Sets up the race that runs without a player. Prepare chooses a track and a weather,
 * BuildRaceParameters raises the running flag and fills 27 entries with computer riders, and Leave
 * lowers the flag again. A table with one byte per track outlives a single race, so a track does
 * not come back until the others have had their turn. The random draws share one seed for the
 * whole process.
 */
#include "gamelib/database/racekinds/CDB_AttractMode.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

bool CDB_AttractMode::s_bRunning = false;

namespace {
bool g_bAttractSeeded = false;
int32_t g_iAttractSeed = 0;

float AttractDraw() {
  // The clock is read only if neither an earlier draw nor SetSeed has set the seed, so a seed
  // given beforehand is kept.
  if (!g_bAttractSeeded) g_iAttractSeed = DB::ClockSeed(), g_bAttractSeeded = true;
  return DB::DrawRaw(g_iAttractSeed) * 0.9999f;
}

// u × n truncated into 0..n-1.
uint32_t AttractPick(uint32_t n) {
  // n must be above 0, or n - 1 wraps round; Prepare checks its track count first.
  uint32_t i = static_cast<uint32_t>(AttractDraw() * static_cast<float>(n));
  return i < n ? i : n - 1;
}
}  // namespace

void CDB_AttractMode::SetSeed(int32_t seed) {
  g_iAttractSeed = seed;
  g_bAttractSeeded = true;
}

CDB_AttractMode::CDB_AttractMode(CDB_RaceMng* manager) : CDB_GenericRace(manager) { m_eGameMode = DB::ATTRACT; }

CDB_AttractMode::~CDB_AttractMode() { DB::DeleteArray(m_puUsedTracks); }

void CDB_AttractMode::Prepare() {
  m_bFinished = false;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_TrackMng* tracks = db ? db->m_poTracks : nullptr;
  const uint32_t n = tracks ? tracks->GetCount() : 0;
  // A new track count makes the old indices meaningless. With the count at 0 the loop below leaves
  // allUsed true, so the table is built afresh.
  if (m_uTrackCount != n) DB::DeleteArray(m_puUsedTracks), m_uTrackCount = 0;
  bool allUsed = true;
  for (uint32_t i = 0; i < m_uTrackCount; ++i) allUsed = allUsed && m_puUsedTracks[i];
  if (!m_puUsedTracks || allUsed) {
    if (!m_puUsedTracks) m_puUsedTracks = DB::NewArray<uint8_t>(n);
    m_uTrackCount = m_puUsedTracks ? n : 0;
    // Disabled tracks start out marked as used: they are never chosen and do not delay the next
    // refill.
    for (uint32_t i = 0; i < m_uTrackCount; ++i) m_puUsedTracks[i] = tracks->GetTrack(i)->m_bDisabledInAttractMode;
  }
  // From a random place onwards, the first track not shown yet. When every
  // track is disabled none is free: no track, and the build refuses.
  CDB_Track* chosen = nullptr;
  if (m_uTrackCount) {
    const uint32_t from = AttractPick(m_uTrackCount);
    // The search wraps round: with 4 tracks and from = 2 it tries 2, 3, 0, 1.
    for (uint32_t k = 0; k < m_uTrackCount && !chosen; ++k) {
      uint32_t i = (from + k) % m_uTrackCount;
      if (m_puUsedTracks[i]) continue;
      m_puUsedTracks[i] = 1;
      chosen = tracks->GetTrack(i);
    }
  }
  if (m_poManager) m_poManager->SetTrack(chosen);
  m_uOpponents = DB::TOTAL_COMPETITORS;
  SetWeather(static_cast<int32_t>(AttractPick(4)));  // never Random
}

SKD_RaceParameters* CDB_AttractMode::BuildRaceParameters() {
  s_bRunning = true;
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  if (!p || !riders || riders->GetCount() == 0) {
    DeleteRaceParameters(p);
    return nullptr;
  }
  p->m_iStartMode = 1;
  p->m_uFlags = SKD_RaceParameters::RACE;
  p->m_iLaps = 10000;
  // The first 27 riders of the list in table order, repeating a shorter list.
  for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
    // With 10 riders in the list, slot 12 takes rider 2.
    if (!AddEntry(p, i, riders->GetItem(static_cast<uint32_t>(i) % riders->GetCount()), false, p->m_iLaps)) {
      DeleteRaceParameters(p);
      return nullptr;
    }
  }
  p->m_iRiderCount = DB::TOTAL_COMPETITORS;
  p->m_iOpponentsLevel = 1;
  return p;
}

void CDB_AttractMode::Leave() {
  CDB_GenericRace::Leave();
  s_bRunning = false;
}
