/*
 * Turns a list of ranking entries into table cells. The two derived models only supply the entries
 * through Entries(), one from the championship's current round, the other from the quick race,
 * while the base class does the formatting. Cell requests fetch the list again through Entry(), so
 * a changed ranking shows at the next query without a copy to update. Lap and gap go through
 * LapOf(), which decides in one place whether a time counts.
 */
#include "gamelib/online/screens/ZTK_QualifyResultsModelBase.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/online/screens/OnlineTeamIcon.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {
// Times from this on are "no time".
constexpr float kNoTimeFrom = 3600.0f;
}  // namespace

const CDB_OLRankingItem* ZTK_QualifyResultsModelBase::Entry(int row) const {
  int count = 0;
  const CDB_OLRankingItem* entries = Entries(&count);
  // The kMaxRows limit also guards m_aoTimes, which GetItemTime indexes with the same row.
  if (!entries || row < 0 || row >= count || row >= kMaxRows) return nullptr;
  return &entries[row];
}

const CDB_OLPlayer* ZTK_QualifyResultsModelBase::PlayerOf(const CDB_OLRankingItem& entry) {
  return static_cast<const CDB_OLPlayer*>(entry.m_pPlayerResult);
}

uint64_t ZTK_QualifyResultsModelBase::PlayerIdOf(const CDB_OLPlayer& player) {
  // The second id word is the high half: ids {5, 1} give 0x100000005. The session lookup and the
  // team icon both use this joined form.
  return (static_cast<uint64_t>(player.m_auIds[1]) << 32) | player.m_auIds[0];
}

bool ZTK_QualifyResultsModelBase::IsKnownToSession(const CDB_OLPlayer& player) const {
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  return session && session->GetPlayerData(PlayerIdOf(player)) != nullptr;
}

bool ZTK_QualifyResultsModelBase::LapOf(const CDB_OLRankingItem& entry, float* seconds) {
  // The comparisons are negated so that a NaN lap fails them and counts as no time. A lap of 0
  // passes.
  if (entry.m_uLeft || !(entry.m_fBestLap > -1.0f) || !(entry.m_fBestLap < kNoTimeFrom)) return false;
  *seconds = entry.m_fBestLap;
  return true;
}

int ZTK_QualifyResultsModelBase::GetLast() {
  int count = 0;
  Entries(&count);
  // An empty list gives -1, which lies before the first row; 20 entries give 11.
  return (count > kMaxRows ? kMaxRows : count) - 1;
}

bool ZTK_QualifyResultsModelBase::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  const CDB_OLRankingItem* entry = Entry(row);
  if (!entry) return false;
  if (column == kPlace) {
    text.SetNumber(row + 1, 0, 0);
    return true;
  }
  if (column != kName) return false;
  // Names are the players' own: literal text.
  const CDB_OLPlayer* player = PlayerOf(*entry);
  // The session is asked only when NameNeedsSession() says so: the championship table drops the
  // name of a player the session no longer knows, the quick race table keeps it as long as the
  // entry has a player.
  if (!player || (NameNeedsSession() && !IsKnownToSession(*player))) {
    text.SetId("OL_PLAYERNAME_LEFT", 0);
  } else {
    text.SetString(player->m_acName, true);
  }
  return true;
}

bool ZTK_QualifyResultsModelBase::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  const CDB_OLRankingItem* entry = Entry(row);
  const CDB_OLPlayer* player = entry ? PlayerOf(*entry) : nullptr;
  if (player && column == kBikeLogo) {
    // The brand picture of the bike the player's team rides.
    const CDB_Vehicle* bike = player->m_poTeam ? player->m_poTeam->m_poVehicle : nullptr;
    if (!bike || !bike->m_pcBrandTexture || !*bike->m_pcBrandTexture) return false;
    image.SetTextureName(bike->m_pcBrandTexture);
    return true;
  }
  // The logo column was answered above, so only the team column gets here, and only a team
  // championship has icons.
  if (!player || column != kTeam || !OnlineMenuDb::IsTeamChampionshipMode()) return false;
  return KD_SetOnlineTeamIcon(m_poManager, PlayerIdOf(*player), image);
}

ZTK_TimeModel* ZTK_QualifyResultsModelBase::GetItemTime(int row, int column) {
  const CDB_OLRankingItem* entry = Entry(row);
  // Both indexes are proven here before they reach m_aoTimes. The returned pointer refers to the
  // model's own cell, which the next request for that cell overwrites.
  if (!entry || column < kLapTime || column > kGap) return nullptr;
  ZTK_TimeModel& time = m_aoTimes[row][column];
  time.SetShowSign(column == kGap);
  float seconds = ZTK_TimeModel::kEmpty;
  float lap = 0.0f, first = 0.0f;
  const CDB_OLRankingItem* leader = Entry(0);
  if (column == kLapTime && LapOf(*entry, &lap)) seconds = lap;
  // With a leader's lap of 92.5 s and 94.0 s in this row the gap is 1.5. If either lap doesn't
  // count, the cell stays kEmpty instead of showing a difference from an invalid time.
  if (column == kGap && row > 0 && LapOf(*entry, &lap) && leader && LapOf(*leader, &first)) seconds = lap - first;
  time.SetTime(seconds);
  return &time;
}

const CDB_OLRankingItem* ZTK_QualifyCHResultsModel::Entries(int* count) const {
  *count = 0;
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  const CDB_OLChampionship::SRace* race = champ ? champ->GetRace(champ->m_iRaceIndex) : nullptr;
  if (!race) return nullptr;
  // The stored count is clamped to 0..kPlayers, so a wrong count can't lead Entry() past the item
  // array.
  const int n = race->m_oQualifying.m_iCount;
  *count = n < 0 ? 0 : n > CDB_OLChampionship::kPlayers ? CDB_OLChampionship::kPlayers : n;
  return race->m_oQualifying.m_aoItems;
}

const CDB_OLRankingItem* ZTK_QualifyQRResultsModel::Entries(int* count) const {
  *count = 0;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_OLQuickRace* race = db && db->m_poRaceMng ? db->m_poRaceMng->m_poOLQuickRace : nullptr;
  if (!race) return nullptr;
  const int n = race->GetResultCount();
  *count = n < 0 ? 0 : n > CDB_OLQuickRace::kPlayers ? CDB_OLQuickRace::kPlayers : n;
  // Entry() indexes from this pointer, so the results must lie one after another in memory,
  // starting with number 0.
  return race->GetRaceResultEntry(0);
}

int ZTK_QualifyQRResultsModel::GetItemStyle(int row) {
  const CDB_OLRankingItem* entry = Entry(row);
  const CDB_OLPlayer* player = entry ? PlayerOf(*entry) : nullptr;
  // entry is read only after player proved non-null, which implies that the entry exists.
  return player && player->m_bLocal && !entry->m_uLeft ? kHighlightStyle : kNormalStyle;
}
