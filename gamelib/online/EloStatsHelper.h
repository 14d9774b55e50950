// Leaderboard reads. A reading helper describes one read (StatsReadDesc:
// a page from a row, listed players, or the page around the local player)
// and takes its result; ONLINE::EloStatsHelper reads the rating column of
// one leaderboard (kind, riding style, track) with the games played beside
// it, best first, leaving out riders who never raced in it. A writing
// helper gives the statistics a race reports; the Elo helper reports each
// rider's place in the race's leaderboard (the service rates from them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/CLeaderboardWriteFmt.h"

#include "gamelib/net/matchmaking/CLeaderboardReadFmt.h"
#include "gamelib/online/OnlineStatsRows.h"

namespace ONLINE {

enum EStatsReadType : int32_t {
  STATS_READ_TYPE_PAGE = 0,     // a page by rank from the start row
  STATS_READ_TYPE_LISTED = 1,   // the listed players
  STATS_READ_TYPE_NO_LIST = 2,  // a player-list read without players
  STATS_READ_TYPE_AROUND_ME = 3,
};

struct StatsReadDesc {
  int32_t readType = STATS_READ_TYPE_PAGE;
  uint32_t count = 48;
  uint32_t start = 0;
  std::vector<uint64_t> players;
};

// The read format of a description (table, fields and sort are the
// helper's).
NET::CLeaderboardReadFmt BuildReadFormat(const StatsReadDesc& desc, uint64_t localProfileId);

class StatsReadingHelper {
 public:
  virtual ~StatsReadingHelper() = default;
  virtual NET::CLeaderboardReadFmt BuildReadRequest() = 0;
  virtual void OnReadComplete(const NET::CStatsTable& table) = 0;
  virtual OnlineGameStatsContainerBase* GetContainer() = 0;

  StatsReadDesc& Desc() { return m_oDesc; }
  // The player the page around me centres on.
  void SetLocalProfileId(uint64_t id) { m_uLocalProfileId = id; }
  uint64_t GetLocalProfileId() const { return m_uLocalProfileId; }

 protected:
  StatsReadDesc m_oDesc;
  uint64_t m_uLocalProfileId = 0;
};

// One rider of a finished race, in finishing order.
struct RaceReportEntry {
  uint64_t playerId = 0;
  std::u16string name;
  bool left = false;  // disconnected before the end
};

// What the report says besides its rows.
struct StatsReportData {
  uint32_t rows = 0;
  bool disconnection = false;
};

class StatsWritingHelper {
 public:
  virtual ~StatsWritingHelper() = default;
  // The write requests in reporting order, and the report's data.
  virtual void CollectWrites(std::vector<NET::CLeaderboardWriteFmt>* writes, StatsReportData* data) const = 0;
};

class EloStatsHelper : public StatsReadingHelper, public StatsWritingHelper {
 public:
  NET::CLeaderboardReadFmt BuildReadRequest() override;
  void OnReadComplete(const NET::CStatsTable& table) override;
  OnlineGameStatsContainerBase* GetContainer() override { return &m_oRatings; }

  void SetKind(int32_t kind) { m_iKind = kind; }
  // difficulty: the riding style; trackId: the track's id (-1: none).
  void SetRace(int32_t difficulty, int32_t trackId) {
    m_iDifficulty = difficulty;
    m_iTrackId = trackId;
  }
  int32_t GetKind() const { return m_iKind; }
  int32_t GetDifficulty() const { return m_iDifficulty; }
  int32_t GetTrackId() const { return m_iTrackId; }
  uint32_t GetLeaderboardId() const;
  const OnlineGameStatsContainer<OnlineEloStatsRow>& Ratings() const { return m_oRatings; }
  const OnlineGameStatsContainer<OnlineGamesPlayedStatsRow>& GamesPlayed() const { return m_oGames; }

  // The race's report: with write set, one row per rider (games played,
  // one race in this leaderboard, the place as text), the winner's result
  // a win, the others' a draw, a rider who left a disconnection. Every
  // machine reports; only the host writes the rows.
  void BuildRaceReport(const std::vector<RaceReportEntry>& results, bool write);
  void CollectWrites(std::vector<NET::CLeaderboardWriteFmt>* writes, StatsReportData* data) const override;
  const NET::CLeaderboardWriteFmt& PlayerWrites() const { return m_oPlayerWrites; }

 private:
  OnlineGameStatsContainer<OnlineEloStatsRow> m_oRatings;
  OnlineGameStatsContainer<OnlineGamesPlayedStatsRow> m_oGames;
  int32_t m_iTrackId = -1;
  int32_t m_iDifficulty = 0;
  int32_t m_iKind = 0;
  NET::CLeaderboardWriteFmt m_oPlayerWrites;
  uint32_t m_uReportRows = 0;
  bool m_bDisconnection = false;
};

using StatsReadingHelperPtr = std::shared_ptr<StatsReadingHelper>;

}  // namespace ONLINE
