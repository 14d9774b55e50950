/*
 * Runs an online championship from setup to final standings. Clear or Reset empties the state,
 * SetRaceCount and SetRace describe the races, and Start draws what was left random and builds the
 * standings and race records, so the race count must be settled before Start. After that
 * OnSessionResults takes each session's results: AddResults scores them while the race index and
 * session kind still name the finished session, then Advance moves on. The free functions at the
 * end translate track keys to indices in the local track list and back.
 */
#include "gamelib/database/online/CDB_OLChampionship.h"

#include <utility>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "libs/physics/PhysicsMath.h"

namespace {
const CDB_OLPlayer* OLResultPlayer(const CDB_OLRankingItem& item) {
  return static_cast<const CDB_OLPlayer*>(item.m_pPlayerResult);
}
// A null player has key 0, so lookups by player and key still work for it.
uint32_t OLPlayerKey(const CDB_OLPlayer* player) { return player ? player->m_auIds[0] : 0; }

CDB_TrackMng* OnlineTracks() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poTracks : nullptr;
}
}  // namespace

SDB_Key CDB_OLChampionship::NoTrackKey() { return SDB_Key("NO_TRACK"); }

// The kinds 3 and 10 equal QUALIFYING_1 and RACE_1 of EKD_RaceSession, so the number is mirrored
// without conversion.
void CDB_OLChampionship::SetSessionKind(int32_t kind) {
  m_iSessionKind = kind;
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->m_eRaceSession = kind;
}

// Resets the counts of standings, records and teams but not their entries, which Start and
// AddResults overwrite before counting them again. As the constructor calls this, creating a
// championship also sets the database's race session to 0.
void CDB_OLChampionship::Clear() {
  m_bStarted = false;
  m_iRaceIndex = 0;
  for (SRace& r : m_aoRaces) r = SRace();
  m_iRaceCount = m_iStandingCount = m_iRecordCount = m_iTeamCount = 0;
  m_bTeam = false;
  m_poLocal = nullptr;
  m_uLocalKey = 0;
  SetSessionKind(0);
}

void CDB_OLChampionship::SetRaceCount(int32_t count, bool hasQualifying) {
  if (count < 0) count = 0;
  if (count > kMaxRaces) count = kMaxRaces;
  // Only newly added races are reset; those already counted keep their track and weather.
  for (int32_t i = m_iRaceCount; i < count; ++i) m_aoRaces[i] = SRace();
  m_iRaceCount = count;
  for (int32_t i = 0; i < m_iRaceCount; ++i) m_aoRaces[i].m_bHasQualifying = hasQualifying;
}

void CDB_OLChampionship::SetRace(int32_t index, const SDB_Key& track, int32_t weather) {
  if (index < 0 || index >= m_iRaceCount) return;
  m_aoRaces[index].m_oTrack = track;
  m_aoRaces[index].m_iWeather = weather;
}

void CDB_OLChampionship::Start(const CDB_OLPlayer* const* players, const int32_t* teams, int32_t count,
                               const CDB_OLPlayer* local, uint32_t localKey, int32_t seed) {
  m_poLocal = local;
  m_uLocalKey = localKey;
  CDB_TrackMng* tracks = OnlineTracks();
  const uint32_t trackCount = tracks ? tracks->GetCount() : 0;
  for (int32_t r = 0; r < m_iRaceCount; ++r) {
    SRace& race = m_aoRaces[r];
    // Without tracks there is none to draw: the race keeps no track.
    if (race.m_oTrack == NoTrackKey() && trackCount) {
      // Scales the random number to an index: 0.5 with 14 tracks gives 7. The clamp below covers a
      // product that reaches the track count itself.
      uint32_t i = static_cast<uint32_t>(static_cast<float>(trackCount) * Ran0(seed));
      if (i >= trackCount) i = trackCount - 1;
      race.m_oTrack = tracks->GetTrack(i)->m_oKey;
    }
    // Must follow the track draw, because the weather is picked by the race's final track key.
    if (race.m_iWeather == kRandomWeather) race.m_iWeather = tracks ? tracks->PickWeatherByKey(race.m_oTrack) : 0;
  }
  if (count < 0 || !players) count = 0;
  if (count > kPlayers) count = kPlayers;
  m_iStandingCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    SStanding& s = m_aoStandings[m_iStandingCount++];
    s = SStanding();
    s.m_poPlayer = players[i];
    s.m_uKey = OLPlayerKey(players[i]);
    s.m_iTeam = teams ? teams[i] : 0;
  }
  m_iRecordCount = 0;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t r = 0; r < m_iRaceCount; ++r) {
      // Records lie player by player, so player i's race r is at i * m_iRaceCount + r: with 3
      // races, player 2's race 1 is record 7. AddResults and GetTeamRacePoints rely on this
      // layout, and a race count changed after Start would break it.
      SRaceRecord& rec = m_aoRecords[m_iRecordCount++];
      rec = SRaceRecord();
      rec.m_poPlayer = players[i];
      rec.m_uKey = OLPlayerKey(players[i]);
      rec.m_iValue = teams ? teams[i] : 0;
    }
  m_iTeamCount = 0;
  m_bStarted = true;
  const bool qualifying = m_iRaceIndex < m_iRaceCount && m_aoRaces[m_iRaceIndex].m_bHasQualifying;
  SetSessionKind(qualifying ? kSessionQualifying : kSessionRace);
}

// Positions count from 0. Only races score: the first eight places in a team championship,
// otherwise the first fifteen, so even the last of twelve riders gets 4 points.
int32_t CDB_OLChampionship::GetPoints(int32_t kind, int32_t position) const {
  static const int32_t kTeamPoints[] = {10, 8, 6, 5, 4, 3, 2, 1};
  static const int32_t kPoints[] = {25, 20, 16, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  if (kind != kSessionRace || position < 0) return 0;
  if (m_bTeam) return position < 8 ? kTeamPoints[position] : 0;
  return position < 15 ? kPoints[position] : 0;
}

// Pointer and key must both match, the key being the player's first id as it was at Start. The
// index is the current rank and goes stale when AddResults sorts or removes entries.
CDB_OLChampionship::SStanding* CDB_OLChampionship::FindStanding(const CDB_OLPlayer* player, uint32_t key,
                                                                int32_t* index) {
  for (int32_t i = 0; i < m_iStandingCount; ++i)
    if (m_aoStandings[i].m_poPlayer == player && m_aoStandings[i].m_uKey == key) {
      if (index) *index = i;
      return &m_aoStandings[i];
    }
  if (index) *index = -1;
  return nullptr;
}

CDB_OLChampionship::SRaceRecord* CDB_OLChampionship::FindPlayerRaceRecord(const CDB_OLPlayer* player, uint32_t key) {
  for (int32_t i = 0; i < m_iRecordCount; ++i)
    if (m_aoRecords[i].m_poPlayer == player && m_aoRecords[i].m_uKey == key) return &m_aoRecords[i];
  return nullptr;
}

// Outside a team championship AddResults removes leavers from the standings, so the plain count is
// already the active one.
int32_t CDB_OLChampionship::GetActivePlayerCount() const {
  if (!m_bTeam) return m_iStandingCount;
  int32_t n = 0;
  for (int32_t i = 0; i < m_iStandingCount; ++i) n += m_aoStandings[i].m_bLeft ? 0 : 1;
  return n;
}

bool CDB_OLChampionship::IsLocalPlayerWinner() const {
  if (!m_bStarted) return false;
  // There is no winner until the races are used up or at most one active player remains. After
  // that the first standing decides, which AddResults keeps sorted by points.
  if (GetActivePlayerCount() > 1 && m_iRaceIndex < m_iRaceCount) return false;
  return m_iStandingCount > 0 && m_aoStandings[0].m_poPlayer == m_poLocal && m_aoStandings[0].m_uKey == m_uLocalKey;
}

// Starts at the first player's record of the race and steps one player at a time: with 3 races,
// race 1 reads records 1, 4, 7 and so on.
int32_t CDB_OLChampionship::GetTeamRacePoints(int32_t team, int32_t race) const {
  if (m_iRaceCount <= 0 || race < 0 || race >= m_iRaceCount) return 0;
  int32_t sum = 0;
  // The records of one player are contiguous, one per race.
  for (int32_t i = race; i < m_iRecordCount; i += m_iRaceCount)
    if (m_aoRecords[i].m_iValue == team) sum += m_aoRecords[i].m_iPoints;
  return sum;
}

// Slots past the count are set to default items, so no entries of an earlier result remain.
void CDB_OLChampionship::CopyResults(SResults* to, const CDB_OLRankingItem* results, int32_t count) {
  if (!results || count < 0) count = 0;
  to->m_iCount = count > kPlayers ? kPlayers : count;
  for (int32_t i = 0; i < kPlayers; ++i) to->m_aoItems[i] = i < to->m_iCount ? results[i] : CDB_OLRankingItem();
}

// Removes or marks leavers first, then scores, sorts and rebuilds the team table. Points go by
// place in the results, so a leaver still uses up a place: with the first rider gone, the second
// still gets 20 and not 25.
void CDB_OLChampionship::AddResults(int32_t race, int32_t kind, const CDB_OLRankingItem* results, int32_t count) {
  if (!results || count < 0) count = 0;
  if (count > kPlayers) count = kPlayers;
  // Leavers: marked in a team championship, gone otherwise.
  for (int32_t i = 0; i < count; ++i) {
    if (!results[i].m_uLeft) continue;
    const CDB_OLPlayer* player = OLResultPlayer(results[i]);
    int32_t at = -1;
    SStanding* s = FindStanding(player, OLPlayerKey(player), &at);
    if (!s) continue;
    if (m_bTeam) {
      s->m_bLeft = true;
    } else {
      // Closes the gap by shifting, which preserves the ranking order of the others.
      for (int32_t k = at; k + 1 < m_iStandingCount; ++k) m_aoStandings[k] = m_aoStandings[k + 1];
      --m_iStandingCount;
    }
  }
  if (m_iSessionKind == kSessionRace) {
    for (int32_t i = 0; i < count; ++i) {
      const CDB_OLPlayer* player = OLResultPlayer(results[i]);
      const int32_t points = GetPoints(kind, i);
      int32_t at = -1;
      SStanding* s = FindStanding(player, OLPlayerKey(player), &at);
      if (!s) continue;
      s->m_iPoints += points;
      // Sorting waits until this loop is done, so this is the rank before the race's points count.
      s->m_iPreviousPosition = at;
      // The player's record of race r: its first record, then r further on.
      SRaceRecord* first = FindPlayerRaceRecord(player, OLPlayerKey(player));
      // The bounds check keeps first[race] inside the filled records.
      if (first && race >= 0 && race < m_iRaceCount && first + race < m_aoRecords + m_iRecordCount) {
        SRaceRecord& rec = first[race];
        rec.m_iPoints = points;
        rec.m_iStanding = at;
        rec.m_iValue = player ? player->m_iValue : rec.m_iValue;
        rec.m_bLeft = results[i].m_uLeft != 0;
      }
    }
    // Higher points first; equal points keep their order.
    for (int32_t pass = 0; pass + 1 < m_iStandingCount; ++pass)
      for (int32_t i = 0; i + 1 < m_iStandingCount - pass; ++i)
        if (m_aoStandings[i + 1].m_iPoints > m_aoStandings[i].m_iPoints) std::swap(m_aoStandings[i], m_aoStandings[i + 1]);
  }
  if (m_bTeam) {
    // Team totals are summed anew from the standings, so repeated calls do not count points twice
    // here, and marked leavers still contribute theirs. There cannot be more teams than standings,
    // so the array suffices. Teams enter in standings order, and on equal points the one with the
    // better placed rider stays ahead.
    m_iTeamCount = 0;
    for (int32_t i = 0; i < m_iStandingCount; ++i) {
      const SStanding& s = m_aoStandings[i];
      int32_t t = 0;
      while (t < m_iTeamCount && m_aoTeams[t].m_iTeam != s.m_iTeam) ++t;
      if (t == m_iTeamCount) m_aoTeams[m_iTeamCount++] = {s.m_iTeam, 0};
      m_aoTeams[t].m_iPoints += s.m_iPoints;
    }
    for (int32_t pass = 0; pass + 1 < m_iTeamCount; ++pass)
      for (int32_t i = 0; i + 1 < m_iTeamCount - pass; ++i)
        if (m_aoTeams[i + 1].m_iPoints > m_aoTeams[i].m_iPoints) std::swap(m_aoTeams[i], m_aoTeams[i + 1]);
  }
  if (race >= 0 && race < m_iRaceCount) {
    if (kind == kSessionQualifying) CopyResults(&m_aoRaces[race].m_oQualifying, results, count);
    if (kind == kSessionRace) CopyResults(&m_aoRaces[race].m_oRace, results, count);
  }
}

// Qualifying leads to the race of the same index; a race leads to the next index. Two races with
// qualifying run 3, 10, 3, 10, after which the index is 2 and the kind stays 10. Any other kind is
// left unchanged.
void CDB_OLChampionship::Advance(const CDB_OLRankingItem* results, int32_t count) {
  int32_t next = kSessionRace;
  SRace* race = m_iRaceIndex >= 0 && m_iRaceIndex < m_iRaceCount ? &m_aoRaces[m_iRaceIndex] : nullptr;
  if (m_iSessionKind == kSessionQualifying) {
    if (race) CopyResults(&race->m_oQualifying, results, count);
    next = kSessionRace;
  } else if (m_iSessionKind == kSessionRace) {
    if (race) CopyResults(&race->m_oRace, results, count);
    ++m_iRaceIndex;
    const bool racesRemain = m_iRaceIndex < m_iRaceCount;
    const bool goOn = !m_bStarted || (GetActivePlayerCount() > 1 && racesRemain);
    // racesRemain is tested first because the index may now equal the race count. With one active
    // player left, no further qualifying is chosen.
    next = racesRemain && goOn && m_aoRaces[m_iRaceIndex].m_bHasQualifying ? kSessionQualifying : kSessionRace;
  } else {
    next = m_iSessionKind;
  }
  SetSessionKind(next);
}

void CDB_OLChampionship::OnSessionResults(const CDB_OLRankingItem* results, int32_t count) {
  AddResults(m_iRaceIndex, m_iSessionKind, results, count);
  Advance(results, count);
}

// ---------------------------------------------------------------- track list

// The fields go as the online bit stream writes 4-bit values: most
// significant bits first within a byte, and the 64-bit value's bytes least
// significant first. So field i sits in byte i / 2, in its high nibble for
// an even i.
namespace {
constexpr uint32_t kTrackFields = 16;
constexpr uint32_t kNoTrackField = 15;
// Fields 0, 1, 2 and 3 get shifts 4, 0, 12 and 8.
int OnlineFieldShift(uint32_t i) { return static_cast<int>(8 * (i / 2) + (i % 2 == 0 ? 4 : 0)); }
}  // namespace

bool PackOnlineTrackList(const SDB_Key* tracks, int32_t count, uint64_t* code) {
  CDB_TrackMng* list = OnlineTracks();
  const uint32_t trackCount = list ? list->GetCount() : 0;
  if (count < 0 || !code || (count > 0 && !tracks)) return false;
  // The larger of race count and track count sets the fields written; bits beyond them stay 0.
  // With 3 tracks, a match on tracks 2 and 1 gives 0x20 | 0x01 | 0xF000 = 0xF021.
  const uint32_t fields = static_cast<uint32_t>(count) > trackCount ? static_cast<uint32_t>(count) : trackCount;
  if (fields > kTrackFields) return false;
  uint64_t value = 0;
  for (uint32_t i = 0; i < fields; ++i) {
    uint32_t f = kNoTrackField;
    if (i < static_cast<uint32_t>(count)) {
      const CDB_Track* t = list ? list->FindById(tracks[i]) : nullptr;
      const int32_t index = t ? list->IndexOf(t) : -1;
      // An unknown key, or an index above 14, is sent as no track, since 15 is taken by that
      // meaning.
      if (index >= 0 && index < static_cast<int32_t>(kNoTrackField)) f = static_cast<uint32_t>(index);
    }
    value |= static_cast<uint64_t>(f) << OnlineFieldShift(i);
  }
  *code = value;
  return true;
}

bool UnpackOnlineTrackList(uint64_t code, int32_t count, SDB_Key* tracks) {
  CDB_TrackMng* list = OnlineTracks();
  const uint32_t trackCount = list ? list->GetCount() : 0;
  if (count < 0 || static_cast<uint32_t>(count) > kTrackFields || (count > 0 && !tracks)) return false;
  SDB_Key keys[kTrackFields];
  for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    const uint32_t f = static_cast<uint32_t>(code >> OnlineFieldShift(i)) & 0xF;
    // Tested before the range check, so 15 means no track however many tracks there are.
    if (f == kNoTrackField) {
      keys[i] = CDB_OLChampionship::NoTrackKey();
    } else if (f < trackCount) {
      // list is not null here: without it trackCount is 0 and no field passes the test.
      keys[i] = list->GetTrack(f)->m_oKey;
    } else {
      return false;  // a code from a peer naming a track this game does not have
    }
  }
  // Copied only after every field has decoded, so a failure leaves the caller's keys as they were.
  for (int32_t i = 0; i < count; ++i) tracks[i] = keys[i];
  return true;
}
