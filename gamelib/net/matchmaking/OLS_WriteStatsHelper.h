// NET::OLS_WriteStatsHelper: one race's statistics report. The game thread
// hands it the write requests and the players' arbitration data; the
// online-service worker builds the report (global data, then per player
// their connection, result, identity, fields and nick), submits it and
// finishes; the worker deletes it then.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CLeaderboardWriteFmt.h"
#include "gamelib/net/matchmaking/ICompetitionService.h"

namespace NET {

// A player's arbitration data, kept for the report.
struct ReportPlayer {
  uint64_t profileId = 0;
  uint8_t certificate[MM_LOGIN_CERTIFICATE_BYTES] = {};
  uint8_t connectionId[MM_COMP_ID_BYTES] = {};
};

// Table id -> table name, key name -> report key id (the online layer's).
struct ReportNames {
  std::function<const char*(int32_t tableId)> tableName;
  std::function<uint32_t(const char* key)> keyToReportId;
};

class QRB_API OLS_WriteStatsHelper : public INetWorkerTask {
 public:
  enum EResult : uint32_t { RESULT_SUBMITTED = 0, RESULT_RUNNING = 1, RESULT_FAILED = 2 };

  OLS_WriteStatsHelper(ICompetitionService& comp, const ReportNames& names) : m_comp(comp), m_names(names) {}

  // Answers 0 while running, 1 submitted, 2 failed.
  int Update() override;
  bool IsAutoDelete() const override { return true; }

  virtual void WriteStats(const CLeaderboardWriteFmt* requests, uint32_t count, uint32_t players,
                          uint32_t gameStatus, bool authoritative, const std::vector<ReportPlayer>& arbitrated);

  static uint32_t MapGameResult(uint32_t result);
  EResult GetResult() const;

 private:
  bool BuildAndSubmit();
  bool AddValue(int report, const CStatField& f);

  ICompetitionService& m_comp;
  ReportNames m_names;
  mutable std::mutex m_lock;
  int m_report = -1;
  EResult m_result = RESULT_SUBMITTED;
  bool m_running = false;
  bool m_pending = false;
  std::vector<CLeaderboardWriteFmt> m_requests;
  uint32_t m_players = 0;
  uint32_t m_gameStatus = 0;
  bool m_authoritative = false;
  std::map<uint64_t, ReportPlayer> m_arbitrated;
};

}  // namespace NET
