/*
 * Feeds the championship results table from the championship record, fetched afresh on each call
 * so that no pointer to it is kept. The base class decides which rounds the columns cover and
 * blanks those not yet played. The derived model turns a standing into place, name, round points,
 * total and images. Row numbers are standing positions counted from 0.
 */
#include "gamelib/online/screens/OLChampResultsModel.h"

#include <cstdio>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

uint64_t PlayerIdOf(const CDB_OLPlayer* player) {
  // The second word is the high half: words 5 and 1 give 0x100000005. A null player gives 0.
  return player ? (static_cast<uint64_t>(player->m_auIds[1]) << 32) | player->m_auIds[0] : 0;
}

}  // namespace

CDB_OLChampionship* OLChampResultsModelBase::Championship() const { return OnlineMenuDb::GetChampionship(); }

int OLChampResultsModelBase::GetRoundCount() const {
  const CDB_OLChampionship* champ = Championship();
  return champ ? champ->GetRaceCount() : 0;
}

int OLChampResultsModelBase::GetRoundsPlayed() const {
  const CDB_OLChampionship* champ = Championship();
  if (!champ) return 0;
  const int played = champ->m_iRaceIndex;
  // Held between 0 and the race count: with 8 races, an index of 9 counts as 8 and a negative one
  // as 0.
  return played < 0 ? 0 : played > champ->GetRaceCount() ? champ->GetRaceCount() : played;
}

void OLChampResultsModelBase::SetFirstRound(int first) {
  m_iFirst = first < 0 ? 0 : first;
  NotifyChanged();
}

void OLChampResultsModelBase::SetInitialWindow(bool afterRace) {
  const int current = GetRoundsPlayed();
  // With 5 rounds played the window starts at round 2 after a race and at round 3 otherwise,
  // counting from 0. Early on it stays at 0.
  const int back = afterRace ? 3 : 2;
  SetFirstRound(current <= back ? 0 : current - back);
}

bool OLChampResultsModelBase::RoundText(int column, int32_t points, CKD_ZTextEntry& text) const {
  // Rounds count from 0, so with 2 played, round 2 is the first blank one. Without this test a
  // round still to come would look like one that scored 0.
  if (RoundOf(column) >= GetRoundsPlayed()) {
    text.SetId("EMPTY_STRING", 9);
  } else {
    text.SetNumber(points, 0, 0);
  }
  return true;
}

int OLChampResultsModel::GetLast() {
  const CDB_OLChampionship* champ = Championship();
  // Without a championship, or with no standings, the last row is -1, meaning an empty table.
  return champ ? champ->GetStandingCount() - 1 : -1;
}

int OLChampResultsModel::GetItemStyle(int row) {
  const CDB_OLChampionship* champ = Championship();
  const CDB_OLChampionship::SStanding* s = champ ? champ->GetStanding(row) : nullptr;
  return s && s->m_poPlayer && s->m_poPlayer->m_bLocal ? kHighlightStyle : kNormalStyle;
}

bool OLChampResultsModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  CDB_OLChampionship* champ = Championship();
  const CDB_OLChampionship::SStanding* s = champ ? champ->GetStanding(row) : nullptr;
  if (!s) return false;
  switch (column) {
    case kPlace:
      text.SetNumber(row + 1, 0, 0);
      return true;
    case kName: {
      // A rider who has left keeps the row under the left notice.
      ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
      // Any one of these is enough: the standing is marked as left, it has no player, or the
      // session no longer knows the player. Without a session the first two decide.
      const bool gone = s->m_bLeft || !s->m_poPlayer ||
                        (session && !session->GetPlayerData(PlayerIdOf(s->m_poPlayer)));
      if (gone) {
        text.SetId("OL_OVERPRINT", 0);
      } else {
        text.SetString(s->m_poPlayer->m_acName, true);
      }
      return true;
    }
    case kRound1:
    case kRound2:
    case kRound3: {
      const int round = RoundOf(column);
      // A rider's records are one per round, the first found by the player.
      const CDB_OLChampionship::SRaceRecord* first = champ->FindPlayerRaceRecord(s->m_poPlayer, s->m_uKey);
      // The range is checked before the records are indexed; a rider without records, or a round
      // outside the championship, gives 0 points.
      const int32_t points = first && round >= 0 && round < champ->GetRaceCount() ? first[round].m_iPoints : 0;
      return RoundText(column, points, text);
    }
    case kTotal:
      text.SetNumber(s->m_iPoints, 0, 0);
      return true;
    default:
      return false;
  }
}

bool OLChampResultsModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  const CDB_OLChampionship* champ = Championship();
  const CDB_OLChampionship::SStanding* s = champ ? champ->GetStanding(row) : nullptr;
  if (!s) return false;
  char name[24];
  if (column == 1) {
    if (!champ->m_bTeam || s->m_iTeam < 0 || s->m_iTeam >= ONLINE::PlayerData::TEAM_COUNT) return false;
    // Teams count from 0 but the textures from 1, so team 1 uses "team02_small".
    std::snprintf(name, sizeof name, "team0%d_small", static_cast<int>(s->m_iTeam) + 1);
    image.SetTextureName(name);
    return true;
  }
  if (column == 2) {
    // A change of place needs two played rounds to compare.
    if (GetRoundsPlayed() < 2) return false;
    const int previous = s->m_iPreviousPosition;
    // A smaller row is a better place: from position 4 to row 1 shows "freccia_su", the reverse
    // "freccia_giu".
    image.SetTextureName(previous > row ? "freccia_su" : previous < row ? "freccia_giu" : "freccia_uguale");
    return true;
  }
  return false;
}
