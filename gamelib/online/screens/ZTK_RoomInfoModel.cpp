/*
 * Shows the settings of one match, picked by Select() and then read column by column through
 * GetItemText(). Select() copies the match data and listing into the model, from the session or
 * from a search result, so later reads don't go back to either source. A selection that can't be
 * resolved to a search result becomes kNone, which shows placeholders. The laps check depends on
 * the range given to SetLapsRange().
 */
#include "gamelib/online/screens/ZTK_RoomInfoModel.h"

#include <string>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZTextEntry.h"

void ZTK_RoomInfoModel::Select(int index) {
  m_iIndex = index;
  // The old data stays in place for kNone; GetItemText() tests the index before it reads any of
  // it.
  if (index == kNone) return;
  // Both are reset before loading, so a source that lacks match data or a host leaves defaults and
  // not the values of the previous selection.
  m_oMatch = ONLINE::MatchData();
  m_oListing = ONLINE::SessionListing();
  if (index == kCurrentSession) {
    ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
    // The index stays kCurrentSession here, so the columns are read from the defaults set above.
    if (!session) return;
    if (session->GetMatchData()) m_oMatch = *session->GetMatchData();
    m_oListing.m_uFilledSlots = session->GetNumClients();
    m_oListing.m_bGameStarted = session->IsInGame();
    if (NET::INetMatchMaker* mm = session->GetMatchMaker())
      if (NET::COLS_NetPlayer* host = mm->GetHostPlayer()) {
        m_oListing.m_oHostName = host->GetNick() ? host->GetNick() : u"";
        m_oListing.m_uHostId = host->GetUID();
      }
    return;
  }
  ONLINE::CKD_OnlineSearchManager* search = m_poManager ? m_poManager->GetSearchManager() : nullptr;
  // The negative test must come before the cast, which would turn such an index into a huge
  // unsigned one.
  if (index < 0 || !search || !search->GetResultInfo(static_cast<uint32_t>(index), &m_oListing)) {
    m_iIndex = kNone;
    return;
  }
  if (m_oListing.m_pMatchData) m_oMatch = *m_oListing.m_pMatchData;
}

bool ZTK_RoomInfoModel::GetItemText(int, int column, CKD_ZTextEntry& text) {
  if (column < 0 || column >= kColumns) return false;
  // The row is ignored, since the model describes a single match.
  if (m_iIndex == kNone) {
    text.SetId("EMPTY_STRING", column == kLaps ? 8 : 1);
    return true;
  }
  auto yesNo = [&](int32_t v) {
    // Options other than 0 and 1 give no text, instead of treating every non-zero value as yes.
    if (v != 0 && v != 1) return false;
    text.SetId(v ? "YES" : "NO", 0);
    return true;
  };
  switch (column) {
    case kStyle:
      if (m_oMatch.m_iStyle < 0 || m_oMatch.m_iStyle > 4) return false;
      text.SetId("REALISM_STYLE", static_cast<uint16_t>(m_oMatch.m_iStyle));
      return true;
    case kTrack: {
      if (OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP) return false;
      const int32_t track = m_oMatch.GetTrack();
      // -1 is the free choice and has to be handled before the validity check; laps and weather
      // follow the same order.
      if (track == -1) {
        text.SetId("OL_CREATE_PARAM_FREE", 0);
        return true;
      }
      if (!ONLINE::IsValidTrackIndex(track)) return false;
      // The track's own name; its online name only without a track list.
      if (OnlineMenuDb::ShowTrackName(track, text)) return true;
      const std::string name = ONLINE::GetTrackName(track);
      // Widens char by char, which suits plain ASCII names.
      const std::u16string wide(name.begin(), name.end());
      text.SetString(wide.c_str(), true);
      return true;
    }
    case kLaps: {
      const int32_t laps = m_oMatch.GetLaps();
      if (laps == -1) {
        text.SetId("OL_CREATE_PARAM_FREE", 0);
        return true;
      }
      // With a range of 5 to 50 in steps of 5, 15 passes (10 % 5 is 0) and 12 is refused (7 % 5 is
      // 2). SetLapsRange() keeps the step at 1 or more, so the remainder never divides by zero.
      if (laps < m_iLapsLow || laps > m_iLapsHigh || (laps - m_iLapsLow) % m_iLapsStep != 0) return false;
      text.SetNumber(laps, 0, 0);
      return true;
    }
    case kWeather: {
      const int32_t weather = m_oMatch.GetWeather();
      if (weather == -1) {
        text.SetId("OL_CREATE_PARAM_FREE", 0);
        return true;
      }
      if (weather < 0 || weather > 3) return false;
      text.SetId("WEATHER_CONDITION", static_cast<uint16_t>(weather));
      return true;
    }
    case kCollisions: return yesNo(m_oMatch.m_iOptionCOL);
    case kCockpit: return yesNo(m_oMatch.m_iOptionFCKPT);
    case kManualGears: return yesNo(m_oMatch.m_iOptionMT);
    case kPlayers:
      text.SetNumber(static_cast<int32_t>(m_oListing.m_uFilledSlots), 0, 0);
      return true;
    default: return false;
  }
}
