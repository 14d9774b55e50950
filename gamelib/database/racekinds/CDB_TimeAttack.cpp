/*
 * Runs a timed session for one player against a ghost. Prepare settles the ghost mode and clears
 * the results, BuildRaceParameters makes the player entry 0 and the ghost entry 1, and Leave takes
 * the laps, judges them against the target time and the ghost, and records them.
 * m_bSessionLapsTaken and m_bSessionLapsAdded keep laps from being taken or recorded twice when
 * TakeSessionLaps or AddSessionLaps was called before Leave.
 */
#include "gamelib/database/racekinds/CDB_TimeAttack.h"

#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

namespace {
constexpr uint16_t kTimeAttackWetSlots = 48;
constexpr uint16_t kTimeAttackDrySlots = 80;

uint16_t TimeAttackSlotType(int32_t weather) {
  // The weather chooses the save type and the track's index chooses the slot within it, so a track
  // has separate wet and dry ghosts.
  return CDB_GenericRace::IsWetWeather(weather) ? kTimeAttackWetSlots : kTimeAttackDrySlots;
}
}  // namespace

CDB_TimeAttack::CDB_TimeAttack(CDB_RaceMng* manager) : CDB_GenericRace(manager) {
  m_eGameMode = DB::TIMEATTACK;
  m_uOpponents = 0;
  for (float& lap : m_afSessionLaps) lap = -1.f;
}

CDB_TimeAttack::~CDB_TimeAttack() = default;

void CDB_TimeAttack::Serialize(uint16_t id) {
  if (id != kTimeAttackWetSlots && id != kTimeAttackDrySlots) return;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  SerializeObj(db ? db->m_poOptions : nullptr, id);
  IKD_GhostSide* ghosts = KD_GetGhostSide();
  SerializeObj(ghosts ? ghosts->GetReplayInfo() : nullptr, id);
}

int32_t CDB_TimeAttack::CurrentTrackSlot() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_poTracks ? db->m_poTracks->IndexOf(CurrentTrack()) : -1;
}

CKD_SaveMngGhosts* CDB_TimeAttack::SelectGhostSlot() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CKD_SaveMngGhosts* ghosts = db ? db->m_poStaffGhosts : nullptr;
  if (ghosts && ghosts->IsEnabled()) {
    CDB_GenericRace* race = m_poManager ? m_poManager->GetCurrentRace() : nullptr;
    // The race kind in force supplies the weather, which need not be this object; this one is used
    // only when there is none.
    const int32_t weather = (race ? race : this)->GetWeather(DB::SESSION_START);
    ghosts->SelectSlot(TimeAttackSlotType(weather), static_cast<int16_t>(CurrentTrackSlot()));
  }
  return ghosts;
}

bool CDB_TimeAttack::HasSavedGhost(int32_t weather) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CKD_SaveMngGhosts* ghosts = db ? db->m_poStaffGhosts : nullptr;
  if (!ghosts) return false;
  // Asking also moves the selection: the slot chosen here stays the current one after the call.
  ghosts->SelectSlot(TimeAttackSlotType(weather), static_cast<int16_t>(CurrentTrackSlot()));
  return ghosts->IsInitialized() && ghosts->IsCurrentSlotUsed();
}

void CDB_TimeAttack::SetGhostMode(int32_t mode) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  IKD_GhostSide* side = KD_GetGhostSide();
  const CDB_Track* track = CurrentTrack();
  if (mode == GHOST_STAFF) {
    CDB_Ghost* staff = db && db->m_poStaffGhosts && track
                           ? db->m_poStaffGhosts->FindStaffGhost(track->m_oKey, IsWetWeather(m_eWeather))
                           : nullptr;
    if (!staff || staff->m_bLocked)
      mode = GHOST_NONE;
    else if (side)
      side->LoadStaffGhost(staff);
  } else if (mode == GHOST_SAVED) {
    CKD_SaveMngGhosts* ghosts = SelectGhostSlot();
    // The order matters: loading comes last and is tried only on a slot known to be in use. Any
    // failure ends in GHOST_NONE.
    if (!ghosts || !ghosts->IsInitialized() || !ghosts->IsCurrentSlotUsed() || !ghosts->LoadCurrentSlot())
      mode = GHOST_NONE;
  } else {
    mode = GHOST_NONE;
  }
  // Holds the mode actually reached, not the one asked for, so a ghost that was unavailable once
  // is not tried again by Prepare or SetTrack.
  m_iGhostMode = mode;
  if (mode == GHOST_NONE && side) side->ReleaseGhost();
}

void CDB_TimeAttack::SetTrack(CDB_Track* track) {
  if (!m_poManager || track == m_poManager->m_poTrack) return;
  m_poManager->SetTrack(track);
  // The loaded ghost belongs to the old track, so the same mode is applied again to fetch the new
  // track's ghost or to drop to none.
  SetGhostMode(m_iGhostMode);
}

void CDB_TimeAttack::Prepare() {
  SetGhostMode(m_iGhostMode);
  CDB_GenericRace::Prepare();
  m_fBestLap = -1.f;
  m_bBeatGhost = false;
  m_bSessionLapsTaken = false;
}

SKD_RaceParameters* CDB_TimeAttack::BuildRaceParameters() {
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  if (!p) return nullptr;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  p->m_uFlags = SKD_RaceParameters::TIME_ATTACK;
  p->m_bGhost = true;
  p->m_bTimeFromFirstCrossing = true;
  p->m_bTimedRun = true;
  const bool shootLap = db && db->m_poOptions && db->m_poOptions->ChosenPreset().ShootLap;
  p->m_iStartMode = shootLap ? 2 : 3;
  SKD_VehicleEntry* player = AddEntry(p, 0, CurrentPilot(), true, p->m_iLaps);
  SKD_VehicleEntry* ghost = player ? p->NewEntry(1) : nullptr;
  // Also reached when the player's entry failed, since no ghost entry is requested then. The
  // half-built parameters are freed here because the caller only gets null.
  if (!ghost) {
    DeleteRaceParameters(p);
    return nullptr;
  }
  IKD_GhostSide* side = KD_GetGhostSide();
  if (!side || !side->HasGhost() || !side->BuildGhostEntry(ghost)) {
    // No ghost from the replays: the player's own copy, on a copy of the
    // player's settings.
    *ghost = *player;
    // The copy brought the player's flags along, so they are replaced to mark this entry as the
    // ghost.
    ghost->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST;
    if (player->m_poSettings) m_oGhostSettings = *player->m_poSettings;
    // The copied pointer would share the player's settings. This one points into the time attack
    // object, so the parameters must not outlive it.
    ghost->m_poSettings = &m_oGhostSettings;
  }
  p->m_bTelemetry = true;
  return p;
}

void CDB_TimeAttack::OnRestart() {
  m_bFinished = false;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poTracks && CurrentTrack()) db->m_poTracks->DiscardProvisionalRecords(CurrentTrack());
  m_fBestLap = -1.f;
  m_bBeatGhost = false;
  m_bSessionLapsTaken = false;
}

void CDB_TimeAttack::TakeSessionLaps() {
  IKD_RaceSide* race = KD_GetRaceSide();
  // Without a running race the flag stays false, so a later call can still take the laps.
  if (m_bSessionLapsTaken || !race) return;
  m_bSessionLapsTaken = true;
  float laps[kRunLaps];
  int32_t count = race->GetHumanLaps(laps, kRunLaps);
  if (count < 0) count = 0;
  if (count > kRunLaps) count = kRunLaps;
  // Unused places are filled with -1, which also removes laps of an earlier run; the loops in
  // AddSessionLaps and GetSessionBest stop there.
  for (int32_t i = 0; i < kRunLaps; ++i) m_afSessionLaps[i] = i < count ? laps[i] : -1.f;
  m_iSessionWeather = m_eWeather;
  m_bSessionLapsAdded = false;
}

void CDB_TimeAttack::Leave() {
  // Before the base may turn the weather back to Random.
  TakeSessionLaps();
  const bool taken = m_bSessionLapsTaken;
  m_bSessionLapsTaken = false;  // the run is over
  CDB_GenericRace::Leave();
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Track* track = CurrentTrack();
  // If no laps were taken, the array may still hold those of an earlier run, so nothing is judged
  // or recorded.
  if (!taken || !db || !db->m_poTracks || !track) return;
  const float best = GetSessionBest();
  // With a target of 95.0, a best of 94.2 is kept, while 95.5 leaves m_fBestLap at -1. The ghost
  // test below needs a kept lap, so missing the target also rules out beating the ghost.
  if (best > 0.f && best < 3600.f && track->m_fTargetTime > 0.f && best < track->m_fTargetTime) m_fBestLap = best;
  IKD_GhostSide* side = KD_GetGhostSide();
  if (m_iGhostMode == GHOST_STAFF && side && m_fBestLap > 0.f && side->GetGhostLapTime() > m_fBestLap)
    m_bBeatGhost = true;
  // The exit page shows the best times as they stood before this session;
  // when it opened first it has kept them and added the laps already.
  if (m_bSessionLapsAdded) return;
  track->SnapshotBestTimes();
  AddSessionLaps();
}

void CDB_TimeAttack::AddSessionLaps() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Track* track = CurrentTrack();
  if (m_bSessionLapsAdded || !db || !db->m_poTracks || !track) return;
  m_bSessionLapsAdded = true;
  db->m_poTracks->BeginProvisionalRecords(track);
  // The first -1 ends the list, while a lap of 0 or of 3600 and more is only skipped. The weather
  // noted when the laps were taken is used, as m_eWeather may have changed since.
  for (int32_t i = 0; i < kRunLaps && m_afSessionLaps[i] != -1.f; ++i)
    if (m_afSessionLaps[i] > 0.f && m_afSessionLaps[i] < 3600.f)
      db->m_poTracks->AddLapRecord(track, CurrentPilot(), m_afSessionLaps[i], nullptr, m_iSessionWeather, false);
  db->m_poTracks->CommitProvisionalRecords(track);
}

float CDB_TimeAttack::GetSessionBest() const {
  float best = -1.f;
  // Laps of 95.1 and 93.8 give 93.8; without a lap above 0 the result stays -1.
  for (int32_t i = 0; i < kRunLaps && m_afSessionLaps[i] != -1.f; ++i)
    if (m_afSessionLaps[i] > 0.f && (best < 0.f || m_afSessionLaps[i] < best)) best = m_afSessionLaps[i];
  return best;
}
