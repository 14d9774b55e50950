// ONLINE::CKD_OnlineSearchManager: the match searches of the online
// screens. It turns a filter match data into the matchmaker's query, keeps
// the host list of the last finished search, gives one listing record per
// result and joins the one the player picks. Notifies (5, 0) when results
// arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/matchmaking/NetSessionFormats.h"
#include "gamelib/online/MatchData.h"
#include "libs/genericlib/IObject.h"

namespace ONLINE {

struct SessionListing {
  uint32_t m_uFilledSlots = 0;
  bool m_bGameStarted = false;
  std::u16string m_oHostName;  // at most 32 units, literal text
  uint64_t m_uHostId = 0;
  MatchDataPtr m_pMatchData;   // null when the listing's values are refused
};

class CKD_OnlineSearchManager : public IObject, public NET::CNetSearchCompleteCallback {
 public:
  static constexpr uint32_t MAX_NAME_UNITS = 32;

  explicit CKD_OnlineSearchManager(NET::INetMatchMaker* matchmaker) : m_pMatchMaker(matchmaker) {}
  ~CKD_OnlineSearchManager() override;

  // Fills the query from a filter (open values -1 ask for any value).
  static void FillQuery(const MatchData& filter, NET::COLS_NetSessionQueryFormat* query);
  void Search(const MatchData& filter, int32_t maxResults);
  void Refresh();
  bool CancelSearch();
  void ClearResults();
  bool HasResults() const { return m_pResults != nullptr; }
  bool AreResultsReady() const { return m_bResultsReady; }
  uint32_t GetResultCount() const;
  // False for an index past the list.
  bool GetResultInfo(uint32_t index, SessionListing* out) const;
  bool JoinResult(uint32_t index);
  uint32_t GetJoinedIndex() const { return m_uJoinedIndex; }

  void OnSearchComplete(int32_t result, uint32_t count, NET::CNetHostListBase* hosts) override;

 private:
  NET::COLS_NetSessionQueryFormat m_oQuery;
  NET::INetMatchMaker* m_pMatchMaker;
  std::unique_ptr<NET::CNetHostListBase> m_pResults;
  int32_t m_iMaxResults = 0;
  uint32_t m_uJoinedIndex = 0;
  bool m_bResultsReady = false;
};

}  // namespace ONLINE
