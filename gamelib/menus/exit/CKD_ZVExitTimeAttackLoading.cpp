#include "gamelib/menus/exit/CKD_ZVExitTimeAttackLoading.h"

#include <cstdio>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

CKD_ZVExitTimeAttackLoading::CKD_ZVExitTimeAttackLoading(CKD_ZFlashFile* movie) : CKD_ZVExitRace(movie) {
  m_oRider.SetId("EMPTY_STRING", 0);
  m_oLapTime.Clear();
  m_oPage.SetNumber(1, 0, 0);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_TimeAttack* race = races ? races->m_poTimeAttack : nullptr;
  CDB_Track* track = race ? race->CurrentTrack() : nullptr;
  if (track) {
    // The run's laps in the track's best times, once. The page opens while
    // the race is still there (it is left once loading has begun), so it
    // takes the laps itself; when leaving came first, the laps are in and
    // the tables as they stood before are kept. The page shows the table
    // with them, so that the run's place can be read; the tables of before
    // tell the run's new entry from an equal time the player had set
    // earlier.
    if (!track->HasBestTimesSnapshot()) {
      race->TakeSessionLaps();
      track->SnapshotBestTimes();
    }
    race->AddSessionLaps();
    for (int h = 0; h < SDB_RecordsMng::kRecords; ++h)
      if (const SKD_TrackRecord* entry = track->GetBestTimeEntry(h, race->GetSessionWeather()))
        m_oBestTimes.m_aoRecords[h] = *entry;
    track->CopyBestTimes(m_oBefore, race->GetSessionWeather());
    track->DropBestTimesSnapshot();
  }
  m_oPageOf.SetNumber(1, 0, 0);
  // The player's logo shows the plain bike names.
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  const uint32_t count = bikes ? bikes->GetCount() : 0;
  m_iLogoCount = count < static_cast<uint32_t>(kLogos) ? static_cast<int>(count) : kLogos;
  for (int i = 0; i < m_iLogoCount; ++i) {
    const CDB_Vehicle* bike = bikes->GetItem(static_cast<uint32_t>(i));
    m_aoLogos[i].SetTextureName(bike && bike->m_pcTextureSet ? bike->m_pcTextureSet : "");
  }
  m_oLogoBike.SetMaxItemNr(m_aoLogos, static_cast<uint32_t>(m_iLogoCount));
  CDB_GenericRace* kind = races ? races->GetCurrentRace() : nullptr;
  if (kind && kind->m_eGameMode == DB::TIMEATTACK && race) Fill();
  RefreshPage();
}

void CKD_ZVExitTimeAttackLoading::Fill() {
  CDB_TimeAttack* race = CDB_RaceMng::Instance()->m_poTimeAttack;
  const float sessionBest = race->GetSessionBest();
  const CDB_Pilot* player = race->CurrentPilot();
  if (player) KD_ShowDbText(m_oRider, player->m_oMenu.m_oTexts, 0);
  m_oLapTime.Clear();
  m_oPos.SetVisible(false);
  m_oLogoBike.SetVisible(false);
  int mine = -1, matches = 0;
  float reference = 0.0f;
  for (int h = 0; h < SDB_RecordsMng::kRecords; ++h) {
    const SKD_TrackRecord& record = m_oBestTimes.m_aoRecords[h];
    if (!record.HasTime()) break;
    SKD_ZOStandingRowData& row = m_aoRecords[h];
    row.Reset();
    if (h == 0) {
      reference = record.m_fTime;
      row.gap = CKD_ZOTime::kNoTime;
      KD_ShowDbText(m_oRider, record.m_oDriver, 1);
      m_oLapTime.SetTime(record.m_fTime);
    } else {
      row.gapSignShown = 1;
      row.gap = GapOf(record.m_fTime, reference);
    }
    if (sessionBest > 0.0f && record.m_fTime == sessionBest && player &&
        record.m_oDriver.m_iEntry == player->m_oMenu.m_oTexts.m_iEntry) {
      mine = h;  // the last such record counts
      ++matches;
    }
    row.position = h;
    KD_ShowDbText(row.rider, record.m_oDriver, 1);
    KD_ShowDbText(row.team, record.m_oBike, 0);
    row.time = record.m_fTime;
  }
  // Only a new entry is the run's: the tables of before held fewer.
  if (mine >= 0 && matches <= HeldBefore(m_oBestTimes.m_aoRecords[mine])) mine = -1;
  if (mine >= 0) {
    m_oPos.SetVisible(true);
    m_oLogoBike.SetVisible(true);
    m_aoRecords[mine].noGapSign = 1;
    m_oPos.SetNumber(mine + 1, 0, 0);
    const CDB_Team* team = race->CurrentTeam();
    const CDB_Vehicle* bike = team ? team->m_poVehicle : nullptr;
    if (bike && bike->m_iIndex >= 0 && bike->m_iIndex < m_iLogoCount)
      m_oLogoBike.ShowItem(static_cast<uint32_t>(bike->m_iIndex));
  }
}

int CKD_ZVExitTimeAttackLoading::HeldBefore(const SKD_TrackRecord& record) const {
  int held = 0;
  for (const SKD_TrackRecord& old : m_oBefore.m_aoRecords)
    held += old.HasTime() && old.m_fTime == record.m_fTime && old.m_oDriver.m_iEntry == record.m_oDriver.m_iEntry;
  return held;
}

void CKD_ZVExitTimeAttackLoading::RefreshPage() {
  m_iRowCount = kLines;
  CKD_ZVExitRace::RefreshPage();
}

void CKD_ZVExitTimeAttackLoading::FillRows() {
  // The best time has no gap to show.
  m_aoRows[0].SetHideMissingGap(true);
  m_aoPlayerRows[0].SetHideMissingGap(true);
  FillLinesFrom(m_aoRecords, kRecords, m_iPageOffset);
}

void CKD_ZVExitTimeAttackLoading::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRider.Bind(object) || m_oPos.Bind(object) || m_oLapTime.Bind(object) || m_oLogoBike.Bind(object)) return;
  CKD_ZVExitRace::ViewRegisterObj(object);
}
