/*
 * Carries an online race of either mode from its player slots to its table of results. Callers
 * fill the slots and set the player count, BuildRaceParameters makes one vehicle entry per slot
 * and seeds the table in slot order, and OnRaceEnd rewrites the table by finishing place.
 * StoreRiderResult can update and sort rows from the race's time records in between. Results are
 * matched to players by their two identity words. Table rows and vehicle entries point into the
 * player array, so this object must outlive any race built from it.
 */
#include "gamelib/database/online/CDB_OLQuickRace.h"

#include <utility>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

namespace {
// Not owned. While it is null, OnRaceEnd leaves the table as it stands.
IKD_OnlineResults* s_poOnlineResults = nullptr;
// Seconds. A time of an hour or more stands for no time and is stored as -1: 3600 becomes -1,
// while 95.2 is kept.
constexpr float kOnlineNoTimeFrom = 3600.f;
}  // namespace

void KD_SetOnlineResults(IKD_OnlineResults* results) { s_poOnlineResults = results; }
IKD_OnlineResults* KD_GetOnlineResults() { return s_poOnlineResults; }

CDB_OLQuickRace::CDB_OLQuickRace(CDB_RaceMng* manager) : CDB_GenericRace(manager) {
  m_eGameMode = DB::ONLINE_QUICKRACE;
  m_oGameStyle.m_fBrakingPower = 1.f;
  m_oGameStyle.m_bBrakingPowerAuto = true;
}

CDB_OLQuickRace::~CDB_OLQuickRace() = default;

void CDB_OLQuickRace::ReadXML(CKD_AbsXmlElement* element) {
  CDB_GenericRace::ReadXML(element);
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    uint8_t laps = 0;
    // A zero or unreadable lap count leaves m_iLaps as it was.
    if (DB::ReadByte(&laps, c, u"Laps") && laps) m_iLaps = laps;
  }
}

void CDB_OLQuickRace::SetPilot(CDB_Pilot* rider) {
  if (m_poManager) m_poManager->SetPilot(rider);
}

void CDB_OLQuickRace::SetTeam(CDB_Team* team) {
  if (m_poManager) m_poManager->SetTeam(team);
}

// ---------------------------------------------------------------- players

void CDB_OLQuickRace::SetPlayer(int32_t index, const char16_t* name, CDB_Pilot* rider, CDB_Team* team, int32_t value,
                                bool local, uint32_t id1, uint32_t id2) {
  // The index is checked against the twelve slots and not against the player count, so slots may
  // be filled before SetPlayerCount is called. Filling a slot does not raise the count.
  CDB_OLPlayer* p = GetPlayer(index);
  if (!p) return;
  int n = 0;
  // Copies at most 31 characters and zeroes the rest, so the name is terminated and nothing of a
  // longer earlier name remains. A null name gives an empty one.
  for (; name && name[n] && n < CDB_OLPlayer::kNameChars - 1; ++n) p->m_acName[n] = name[n];
  for (; n < CDB_OLPlayer::kNameChars; ++n) p->m_acName[n] = 0;
  p->m_poPilot = rider;
  p->m_poTeam = team;
  p->m_iValue = value;
  p->m_bLocal = local;
  p->m_bUsed = true;
  p->m_auIds[0] = id1;
  p->m_auIds[1] = id2;
}

void CDB_OLQuickRace::SetPlayerByKeys(int32_t index, const char16_t* name, const SDB_Key& rider,
                                      const SDB_Key& team, int32_t value, bool local, uint32_t id1, uint32_t id2) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Without a database or its managers the rider and team are stored as null; BuildRaceParameters
  // refuses a race while any counted player has no rider.
  CDB_Pilot* r = db && db->m_poPilots ? db->m_poPilots->FindById(rider) : nullptr;
  CDB_Team* t = db && db->m_poTeams ? db->m_poTeams->FindById(team) : nullptr;
  SetPlayer(index, name, r, t, value, local, id1, id2);
}

// Returns the player slot, not a table row, and looks only at counted players. The first match
// wins, so among players set with the default words 0 and 0 only the first can be found.
CDB_OLPlayer* CDB_OLQuickRace::FindPlayerResult(uint32_t id1, uint32_t id2) {
  for (int32_t i = 0; i < m_iPlayerCount; ++i)
    if (m_aoPlayers[i].m_auIds[0] == id1 && m_aoPlayers[i].m_auIds[1] == id2) return &m_aoPlayers[i];
  return nullptr;
}

CDB_OLPlayer* CDB_OLQuickRace::FindLocalPlayer() {
  for (int32_t i = 0; i < m_iPlayerCount; ++i)
    if (m_aoPlayers[i].m_bLocal) return &m_aoPlayers[i];
  return nullptr;
}

CDB_VehicleSettings* CDB_OLQuickRace::GetLocalBikeSettings() {
  const CDB_OLPlayer* local = FindLocalPlayer();
  return local ? SettingsOfTeam(local->m_poTeam) : nullptr;
}

void CDB_OLQuickRace::SetGameStyle(int32_t preset) {
  const CDB_Options* options = CDB_Options::Instance();
  // An index outside the presets changes nothing. The preset is copied, so changes to the race's
  // style do not reach the options.
  if (!options || preset < 0 || preset >= DB::REALISM_COUNT) return;
  m_oGameStyle = options->m_aoPresets[preset];
  m_iGameStyle = preset;
}

// ---------------------------------------------------------------- results

void CDB_OLQuickRace::ResetResults() {
  // Empties all twelve rows but leaves m_iResultCount alone; callers that need another count set
  // it themselves.
  for (CDB_OLRankingItem& r : m_aoResults) {
    r.Reset();
    r.m_pPlayerResult = nullptr;
    r.m_uLeft = r.m_uState1 = r.m_uState2 = r.m_uReserved = 0;
  }
}

int32_t CDB_OLQuickRace::FindLocalPlayerResult() const {
  for (int32_t i = 0; i < m_iResultCount && i < kPlayers; ++i) {
    // A row has no player when nobody was reported for its place, so the pointer is tested before
    // use.
    const auto* p = static_cast<const CDB_OLPlayer*>(m_aoResults[i].m_pPlayerResult);
    if (p && p->m_bLocal) return i;
  }
  return -1;
}

int32_t CDB_OLQuickRace::FindResult(uint32_t id1, uint32_t id2) const {
  for (int32_t i = 0; i < m_iResultCount && i < kPlayers; ++i) {
    const auto* p = static_cast<const CDB_OLPlayer*>(m_aoResults[i].m_pPlayerResult);
    if (p && p->m_auIds[0] == id1 && p->m_auIds[1] == id2) return i;
  }
  return -1;
}

void CDB_OLQuickRace::TakeFinalResults(const SKD_OnlineResult* results, int32_t count) {
  // Clearing first keeps rows of an earlier session from showing at places that nobody reports
  // this time.
  ResetResults();
  if (!results || count < 0) count = 0;
  m_iResultCount = count > kPlayers ? kPlayers : count;
  for (int32_t i = 0; i < count; ++i) {
    const SKD_OnlineResult& r = results[i];
    CDB_OLPlayer* player = FindPlayerResult(r.m_auIds[0], r.m_auIds[1]);
    // Peers report these: a racer of no player or a place outside the table
    // is skipped.
    if (!player || r.m_iPosition < 0 || r.m_iPosition >= m_iResultCount) continue;
    // Places count from zero, so the winner goes to row 0. If two racers report the same place,
    // the later one in the list takes the row.
    CDB_OLRankingItem& e = m_aoResults[r.m_iPosition];
    e.m_pPlayerResult = player;
    e.SetPilot(player->m_poPilot);
    // The negated comparisons also catch a time that is not a number. A race time of 2400 with a
    // best lap of 95 keeps both; with m_uLeft set the total becomes -1 and the 95 stays; a best
    // lap of 3600 turns both into -1.
    const bool noTime = !(r.m_fRaceTime > 0.f) || r.m_uLeft || r.m_uState1 || !(r.m_fBestTime < kOnlineNoTimeFrom);
    e.m_fTotalTime = noTime ? -1.f : r.m_fRaceTime;
    e.m_fBestLap = r.m_fBestTime < kOnlineNoTimeFrom ? r.m_fBestTime : -1.f;
    if (player->m_bLocal) m_fLocalBestTime = e.m_fBestLap;
    e.m_uLeft = r.m_uLeft;
    e.m_uState1 = r.m_uState1;
    e.m_uState2 = r.m_uState2;
    e.m_uReserved = 0;
  }
  // A player whose vehicle is gone from the race is no longer in the match.
  if (IKD_RaceSide* race = KD_GetRaceSide()) {
    // Racer i is taken as player i, the order in which BuildRaceParameters creates the entries.
    for (int32_t i = 0; i < m_iPlayerCount && i < race->GetRacerCount(); ++i) {
      SKD_RacerState s;
      if (race->GetRacer(i, &s) && s.m_oTime.m_uLeft) m_aoPlayers[i].m_bUsed = false;
    }
  }
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Handed over last, when the rows are complete, and only in championship mode.
  if (db && db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP && db->m_poOLChampionship)
    db->m_poOLChampionship->OnSessionResults(m_aoResults, m_iResultCount);
}

void CDB_OLQuickRace::OnRaceEnd(bool aborted) {
  CDB_GenericRace::OnRaceEnd(aborted);
  IKD_OnlineResults* source = KD_GetOnlineResults();
  if (!source) return;
  SKD_OnlineResult results[kPlayers];
  int32_t n = 0;
  // The counter moves on only after a successful read, so a failed one has its slot reused and the
  // array has no gaps. It also stops at twelve, the size of the local array.
  for (int32_t i = 0; i < source->GetResultCount() && n < kPlayers; ++i)
    if (source->GetResult(i, &results[n])) ++n;
  TakeFinalResults(results, n);
}

void CDB_OLQuickRace::StoreRiderResult(uint32_t id1, uint32_t id2, int32_t vehicle) {
  // The row must already be in the table, as seeded by BuildRaceParameters. Sorting moves rows, so
  // the index is looked up anew on each call and must not be kept.
  const int32_t index = FindResult(id1, id2);
  IKD_RaceSide* race = KD_GetRaceSide();
  SKD_RacerState s;
  if (index < 0 || !race || !race->GetRacer(vehicle, &s)) return;
  auto timeOrNone = [](float t) { return t > 0.f && t < kOnlineNoTimeFrom ? t : -1.f; };
  CDB_OLRankingItem& e = m_aoResults[index];
  e.m_fTotalTime = e.m_fBestLap = -1.f;
  e.m_uLeft = s.m_oTime.m_uLeft;
  // Clamped because the row keeps laps in one byte: -1 becomes 0 and 300 becomes 255.
  e.m_uLaps = static_cast<uint8_t>(s.m_oTime.m_iLaps < 0 ? 0 : s.m_oTime.m_iLaps > 255 ? 255 : s.m_oTime.m_iLaps);
  e.m_fBestLap = timeOrNone(s.m_oTime.m_fBestLap);
  e.m_fSplit1 = timeOrNone(s.m_oTime.m_afBestLapSplits[0]);
  e.m_fSplit2 = timeOrNone(s.m_oTime.m_afBestLapSplits[1]);
  // Racing players first, by best lap (one without a lap after one with);
  // leavers last, in their order. A stable bubble sort.
  auto before = [](const CDB_OLRankingItem& a, const CDB_OLRankingItem& b) {
    if (a.m_uLeft || b.m_uLeft) return !a.m_uLeft && b.m_uLeft;
    // -1 means no lap, so it must not be compared as a time, or riders without a lap would come
    // first.
    if (a.m_fBestLap > -1.f && b.m_fBestLap > -1.f) return a.m_fBestLap < b.m_fBestLap;
    return a.m_fBestLap > -1.f && !(b.m_fBestLap > -1.f);
  };
  // Each pass settles the last open row, and equal rows are not swapped. Best laps of 95.1, none,
  // 93.8 by a leaver and 94.0 end as 94.0, 95.1, none and then the leaver. With fewer than two
  // rows no pass runs.
  for (int32_t pass = 0; pass + 1 < m_iResultCount; ++pass)
    for (int32_t i = 0; i + 1 < m_iResultCount - pass; ++i)
      if (before(m_aoResults[i + 1], m_aoResults[i])) std::swap(m_aoResults[i], m_aoResults[i + 1]);
}

// ---------------------------------------------------------------- per race

void CDB_OLQuickRace::Prepare() {
  ResetResults();
  // Slots beyond the count may still hold players of an earlier match.
  for (int32_t i = m_iPlayerCount; i < kPlayers; ++i) m_aoPlayers[i].m_bUsed = false;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  if (db && advices && db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP && CurrentTrack())
    advices->PushAdvice(SDB_Key("Track Description"), CurrentTrack()->m_oKey, -1);
  CDB_GenericRace::Prepare();
}

// The slots keep their contents, but with a count of zero the searches no longer see them.
// GetPlayer still reaches them.
void CDB_OLQuickRace::Reset() {
  ResetResults();
  m_iResultCount = 0;
  m_fLocalBestTime = -1.f;
  m_iPlayerCount = 0;
  m_iWord5 = 0;
}

SKD_RaceParameters* CDB_OLQuickRace::BuildRaceParameters() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!db || m_iPlayerCount <= 0) return nullptr;
  // Checked before anything is allocated, so this refusal has nothing to free.
  for (int32_t i = 0; i < m_iPlayerCount; ++i)
    if (!m_aoPlayers[i].m_poPilot) return nullptr;  // a player without a rider cannot race
  // GetHumanCount is 1 here, the player on this machine, so twelve players give eleven opponents.
  m_uOpponents = static_cast<uint8_t>(m_iPlayerCount - GetHumanCount());
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  if (!p) return nullptr;
  const CDB_Options* options = db->m_poOptions;
  // A pointer to the options' own table, not a copy, so the options must outlive its use.
  if (options) m_oGameStyle.m_pfGripModifiers = options->m_afGripModifiers;
  p->m_bRules = m_oGameStyle.Rules;

  // Shared by the quick race and the championship race: a fixed number of laps and no time limit,
  // which -1 marks.
  auto raceParameters = [&] {
    p->m_fTimeLimit = -1.f;
    p->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    p->m_iStartMode = 1;
    p->m_iLaps = m_iLaps;
    p->m_bTimedRun = false;
    m_bQualifyingRun = false;
  };
  if (db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP) {
    m_eGameMode = DB::ONLINE_CHAMPIONSHIP;
    // A session kind other than QUALIFYING_1 and RACE_1 keeps the laps, flags and limits that the
    // base class built.
    const int32_t state = db->m_poOLChampionship ? db->m_poOLChampionship->m_iSessionKind : 0;
    if (state == DB::QUALIFYING_1) {
      static const float kLimits[] = {180.f, 300.f, 420.f, 600.f};
      m_bTelemetry = false;
      p->m_iStartMode = 3;
      p->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::TIMED_SESSION;
      p->m_bTimedRun = true;
      // The option counts from 1, so 2 picks kLimits[1], 300 seconds. Values outside 1 to 4 give
      // no limit.
      p->m_fTimeLimit = m_iQualifyingTime >= 1 && m_iQualifyingTime <= 4 ? kLimits[m_iQualifyingTime - 1] : -1.f;
      // Far more laps than fit into the longest limit of 600 seconds, so the clock ends the
      // session and not the distance.
      p->m_iLaps = 9999;
      m_bQualifyingRun = true;
    } else if (state == DB::RACE_1) {
      raceParameters();
    }
  } else {
    m_eGameMode = DB::ONLINE_QUICKRACE;
    raceParameters();
  }
  p->m_bTelemetry = m_bTelemetry;

  // Must follow the choice of session above, which settles the lap count; a qualifying run passes
  // on 9999.
  if (db->m_poVehicleSettings) db->m_poVehicleSettings->SetRaceLaps(p->m_iLaps);
  // Remote riders get the aids of the basic preset, whatever style the match uses. Without options
  // the defaults of CKD_OptionsRealism serve.
  CKD_OptionsRealism basic;
  if (options) basic = options->m_aoPresets[DB::REALISM_BASIC];
  p->m_iRiderCount = m_iPlayerCount;
  for (int32_t i = 0; i < m_iPlayerCount; ++i) {
    CDB_OLPlayer& player = m_aoPlayers[i];
    SKD_VehicleEntry* e = p->NewEntry(i);
    if (!e) {
      DeleteRaceParameters(p);
      return nullptr;
    }
    e->m_poTeam = player.m_poPilot->m_poTeam;
    e->m_poVehicle = e->m_poTeam ? e->m_poTeam->m_poVehicle : nullptr;
    e->m_pOnlinePlayer = &player;
    CDB_VehicleSettings* listed = SettingsOfTeam(e->m_poTeam);
    if (player.m_bLocal && db->m_poPlayerData) {
      // The local player rides as a copy in the player data, so the entry does not point at the
      // roster's rider.
      db->m_poPlayerData[0].CopyFrom(*player.m_poPilot);
      e->m_poPilot = &db->m_poPlayerData[0];
      e->m_uFlags = SKD_VehicleEntry::HUMAN;
      e->m_oAids = SKD_AidBlock::ForPlayer(m_oGameStyle);
      e->m_poSettings = listed;
    } else {
      e->m_poPilot = player.m_poPilot;
      e->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::REMOTE;
      e->m_oAids = SKD_AidBlock::ForPlayer(basic);
    }
    e->ValidateTyreCompounds(p->m_bWet);
    if (!player.m_bLocal && listed) {
      // A remote player rides a copy of the list's record, taken once its
      // compounds suit the weather.
      player.m_oSettings = *listed;
      // Each slot has its own copy, so two remote players of one team do not share a record.
      e->m_poSettings = &player.m_oSettings;
    }
    if (e->m_poSettings) {
      // Read after the compounds are validated and the settings chosen, so that the aids name the
      // tyres the bike really has.
      e->m_oAids.m_iFrontTyre = e->m_poSettings->m_oTyres.m_iFront;
      e->m_oAids.m_iRearTyre = e->m_poSettings->m_oTyres.m_iRear;
    }
  }
  // Row i starts as player i, which lets FindResult and StoreRiderResult find everyone before any
  // result arrives.
  ResetResults();
  for (int32_t i = 0; i < m_iPlayerCount; ++i) {
    m_aoResults[i].m_pPlayerResult = &m_aoPlayers[i];
    m_aoResults[i].SetPilot(m_aoPlayers[i].m_poPilot);
  }
  m_iResultCount = m_iPlayerCount;
  return p;
}
