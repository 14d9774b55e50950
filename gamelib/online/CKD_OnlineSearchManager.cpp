/*
 * Turns a match filter into a matchmaker query, runs it and keeps the host list that comes back.
 * Search and Refresh only start the work; the list arrives through OnSearchComplete, which takes
 * ownership of it and tells the listeners. GetResultInfo and JoinResult then address hosts by
 * their index in that list, so an index is good only until the list is replaced or cleared.
 */
#include "gamelib/online/CKD_OnlineSearchManager.h"

#include <algorithm>
#include <cstring>

#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineTracks.h"

namespace ONLINE {

namespace {

// "NLAPS" takes a host whose laps are at most the filter's, "NRS" an equal
// value, the rest the default equality.
bool SearchCompare(const NET::CNetProperty& wanted, const NET::NetAttribute& found) {
  // A filter of 10 laps takes a host with 5 and refuses one with 12. The type is tested before
  // GetInt, so a lap attribute that is not an INT32 never matches.
  if (!wanted.attribute) return false;
  if (wanted.name && std::strcmp(wanted.name, "NLAPS") == 0)
    return found.GetType() == NET::NetAttribute::INT32 && found.GetInt() <= wanted.attribute->GetInt();
  return wanted.attribute->Equals(found);
}

void SearchAddInt(NET::COLS_NetSessionQueryFormat* q, const char* name, int32_t value) {
  // An open value adds no criterion. Were -1 entered for NLAPS, the at-most rule would refuse
  // every host with a positive lap count.
  if (value == -1) return;
  NET::NetAttribute a;
  a.SetInt(value);
  q->Set(name, a);
}

}  // namespace

CKD_OnlineSearchManager::~CKD_OnlineSearchManager() = default;

void CKD_OnlineSearchManager::FillQuery(const MatchData& f, NET::COLS_NetSessionQueryFormat* q) {
  // The same query object is reused from search to search, and open values write nothing, so old
  // entries must go first.
  q->ClearEntries();
  q->m_matchType = static_cast<NET::eSessionMatchType>(f.m_uMatchType);
  q->m_maxPlayers = f.m_iPublicSlots != -1 ? static_cast<uint32_t>(f.m_iPublicSlots) : 0u;
  SearchAddInt(q, "NLAPS", f.GetLaps());
  SearchAddInt(q, "QUAL", f.m_iQualifying);
  SearchAddInt(q, "NRS", f.m_iChampRaces);
  SearchAddInt(q, "STYLE", f.m_iStyle);
  SearchAddInt(q, "COL", f.m_iOptionCOL);
  SearchAddInt(q, "WT", f.GetWeather());
  SearchAddInt(q, "FCKPT", f.m_iOptionFCKPT);
  SearchAddInt(q, "MT", f.m_iOptionMT);
  SearchAddInt(q, "TMCH", f.m_iTeamChamp);
  if (f.m_iGameMode == GAMEMODE_OL_CHAMPIONSHIP) SearchAddInt(q, "CHST", 0);
  q->m_gameType = OnlineManagerBase::GameTypeOf(f.m_iGameMode);
  if (f.GetTrack() != -1) {
    NET::NetAttribute a;
    a.SetString(GetTrackName(f.GetTrack()));
    q->Set("mapname", a);
  }
  q->m_compare = &SearchCompare;
}

void CKD_OnlineSearchManager::Search(const MatchData& filter, int32_t maxResults) {
  // Kept with the query for Refresh, which repeats both and, unlike Search, leaves the old list
  // readable until new results arrive.
  m_iMaxResults = maxResults;
  ClearResults();
  FillQuery(filter, &m_oQuery);
  if (m_pMatchMaker) m_pMatchMaker->SearchSession(&m_oQuery, static_cast<uint32_t>(maxResults), this);
}

void CKD_OnlineSearchManager::Refresh() {
  if (m_pMatchMaker) m_pMatchMaker->SearchSession(&m_oQuery, static_cast<uint32_t>(m_iMaxResults), this);
}

bool CKD_OnlineSearchManager::CancelSearch() {
  const int32_t s = m_pMatchMaker ? m_pMatchMaker->GetState() : 0;
  // Without a matchmaker the state reads 0 and returns here, so the call below has a valid
  // pointer. False means that leaving was only requested.
  if (s == 0 || s == 13 || s == 14) return true;
  m_pMatchMaker->LeaveSession();
  return false;
}

void CKD_OnlineSearchManager::ClearResults() {
  m_pResults.reset();
  m_bResultsReady = false;
}

uint32_t CKD_OnlineSearchManager::GetResultCount() const { return m_pResults ? m_pResults->GetSize() : 0; }

bool CKD_OnlineSearchManager::GetResultInfo(uint32_t index, SessionListing* out) const {
  NET::INetHost* host = m_pResults ? m_pResults->GetHost(index) : nullptr;
  if (!host || !out) return false;
  // May be null while the function still returns true; callers must test it.
  out->m_pMatchData = MatchData::FromHost(*host);
  out->m_bGameStarted = std::strcmp(host->GetAttribute("gamemode").GetString(), "openplaying") == 0;
  out->m_uHostId = host->GetUID();
  uint32_t length = 0;
  const char16_t* name = host->GetHostName(&length);
  out->m_oHostName.assign(name ? name : u"", name ? std::min(length, MAX_NAME_UNITS) : 0);
  out->m_uFilledSlots = host->GetFilledSlot();
  return true;
}

bool CKD_OnlineSearchManager::JoinResult(uint32_t index) {
  NET::INetHost* host = m_pResults ? m_pResults->GetHost(index) : nullptr;
  if (!host || !m_pMatchMaker) return false;
  OnlineLog("JoinResult: %u\n", index);
  m_uJoinedIndex = index;
  m_pMatchMaker->JoinSession(host);
  return true;
}

void CKD_OnlineSearchManager::OnSearchComplete(int32_t result, uint32_t, NET::CNetHostListBase* hosts) {
  if (result == 0) {
    m_pResults.reset(hosts);
    // Set before the notification, so that listeners can read the new results at once.
    m_bResultsReady = true;
    NotifyListeners(5, 0);
  } else {
    delete hosts;
    // Other failure codes leave the previous list in place.
    if (result == 1) ClearResults();
  }
}

}  // namespace ONLINE
