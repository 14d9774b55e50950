/*
 * Keeps a copy of the race standings and formats its cells on request. SetStandings() replaces the
 * rows and notifies; the getters then check the row against GetLast() before they index the copy.
 * Row 0 is the leader and the reference for laps behind, for the gaps and for who counts as having
 * completed the race, so the standings must arrive already sorted. Names are not part of the copy:
 * they are looked up in the matchmaker at each request.
 */
#include "gamelib/online/screens/ZTK_RaceResultsModel.h"

#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/OnlineTeamIcon.h"
#include "libs/plyxplayer/ZTextEntry.h"

void ZTK_RaceResultsModel::SetStandings(const std::vector<SNetStanding>& standings) {
  // Cut to kMaxRows because GetItemTime uses the row as an index into m_aoTimes, which has just
  // that many: of 15 standings the first 12 stay. The notification follows the copy so that
  // listeners read the new rows.
  m_oRows.assign(standings.begin(),
                 standings.size() > static_cast<size_t>(kMaxRows) ? standings.begin() + kMaxRows : standings.end());
  NotifyChanged();
}

bool ZTK_RaceResultsModel::Completed(const SNetRaceResult& r) const {
  // The leader's lap count is the distance to reach: with 10 laps in row 0, a row with 9 has not
  // completed. The empty check comes first because it protects m_oRows[0].
  return !m_oRows.empty() && r.m_iLaps >= m_oRows[0].m_oResult.m_iLaps && !r.m_bResult0 && !r.m_bResult1 &&
         !r.m_bLeft;
}

int ZTK_RaceResultsModel::GetItemStyle(int row) {
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  if (!session) return 1;
  if (row < 0 || row > GetLast()) return kNormalStyle;
  const SNetStanding& s = m_oRows[static_cast<size_t>(row)];
  return s.m_uPlayerId == session->GetLocalPlayerId() && !s.m_oResult.m_bLeft ? kHighlightStyle : kNormalStyle;
}

bool ZTK_RaceResultsModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (row < 0 || row > GetLast()) return false;
  const SNetStanding& s = m_oRows[static_cast<size_t>(row)];
  switch (column) {
    case kPlace:
      text.SetNumber(row + 1, 0, 0);
      return true;
    case kName: {
      ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
      NET::INetMatchMaker* mm = session ? session->GetMatchMaker() : nullptr;
      std::vector<NET::COLS_NetPlayer*> players;
      // Without a session or matchmaker the list stays empty, so the loop finds nobody and the
      // name falls through to the left text.
      if (mm) mm->GetPlayers(&players);
      for (const NET::COLS_NetPlayer* p : players)
        if (p && p->GetUID() == s.m_uPlayerId && p->GetNick()) {
          text.SetString(p->GetNick(), true);
          return true;
        }
      text.SetId("OL_PLAYERNAME_LEFT", 0);
      return true;
    }
    case kLaps: {
      const SNetRaceResult& r = s.m_oResult;
      // Tested before the result flags, so a player who left gets that notice even if one of those
      // is set too.
      if (r.m_bLeft) {
        text.SetId("OL_OVERPRINT", 0);
        return true;
      }
      if (r.m_bResult0 || r.m_bResult1) {
        text.SetId("DNF", 0);
        return true;
      }
      // A leader on 10 laps and a row on 8 give 2. The leader himself and rows on the same lap
      // give 0 and have no text here.
      const int32_t behind = m_oRows[0].m_oResult.m_iLaps - r.m_iLaps;
      if (behind <= 0) return false;
      CKD_ZTextEntry word;
      word.SetId("OL_LAPS_REMAINING", 0);
      // Nothing after the number (an entry without a text would show as
      // undefined).
      CKD_ZTextEntry none;
      none.SetString(u"", false);
      text.SetCompound(word, behind, none);
      return true;
    }
    default:
      return false;
  }
}

bool ZTK_RaceResultsModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  if (column != 0 || row < 0 || row > GetLast()) return false;
  return KD_SetOnlineTeamIcon(m_poManager, m_oRows[static_cast<size_t>(row)].m_uPlayerId, image);
}

ZTK_TimeModel* ZTK_RaceResultsModel::GetItemTime(int row, int column) {
  if (row < 0 || row > GetLast() || column < 0 || column > 1) return nullptr;
  const SNetRaceResult& r = m_oRows[static_cast<size_t>(row)].m_oResult;
  ZTK_TimeModel& time = m_aoTimes[row][column];
  time.SetShowSign(column == kTotalOrGap && row > 0);
  float seconds = ZTK_TimeModel::kEmpty;
  if (column == kTotalOrGap) {
    // With a leader's time of 600.0 s and 612.5 s in this row the cell shows 12.5 with its sign.
    // Lapped rows stay empty here, as a time over fewer laps can't be compared; their laps column
    // tells the distance.
    if (Completed(r) && r.m_fRaceTime > 0.0f && r.m_fRaceTime < SNetRaceResult::kNoTime)
      seconds = row == 0 ? r.m_fRaceTime : r.m_fRaceTime - m_oRows[0].m_oResult.m_fRaceTime;
  } else if (!r.m_bLeft && r.m_fBestLap > 0.0f && r.m_fBestLap < SNetRaceResult::kNoTime) {
    // A best lap doesn't depend on Completed(), so a rider who did not finish still shows his.
    seconds = r.m_fBestLap;
  }
  time.SetTime(seconds);
  return &time;
}
