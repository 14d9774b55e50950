/*
 * Turns leaderboard rows into one competition report and submits it, spread over several Update
 * calls. WriteStats stores the input and raises m_pending; the next Update builds and submits the
 * report in one go, and later ones return 0 until the submit completion has stored a result, then
 * 1 for submitted or 2 for failed. m_report holds the open handle between these steps, with -1
 * meaning none.
 */
#include "gamelib/net/matchmaking/OLS_WriteStatsHelper.h"

#include <cstring>
#include <string>

#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {

// A table's kind by its name; the game's tables carry a version after it
// ("PlayerStats_v1").
bool IsTableOf(const char* name, const char* kind) {
  const size_t n = std::strlen(kind);
  // The character after the prefix decides: PlayerStats_v1 is of kind PlayerStats, PlayerStatsOld
  // is not. A strncmp match proves that name has at least n characters, so name[n] is at worst its
  // terminator.
  return std::strncmp(name, kind, n) == 0 && (name[n] == 0 || name[n] == '_');
}

}  // namespace

uint32_t OLS_WriteStatsHelper::MapGameResult(uint32_t r) {
  // Results 3 and 4 trade places, and values of 5 and up become 5.
  static const uint32_t kMap[] = {0, 1, 2, 4, 3};
  return r < 5 ? kMap[r] : 5;
}

OLS_WriteStatsHelper::EResult OLS_WriteStatsHelper::GetResult() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_result;
}

// Null requests leave an empty list, which still yields a report without tables. Players are keyed
// by profile id for the lookup in BuildAndSubmit; if an id occurs twice, the later entry wins.
void OLS_WriteStatsHelper::WriteStats(const CLeaderboardWriteFmt* requests, uint32_t count, uint32_t players,
                                      uint32_t gameStatus, bool authoritative,
                                      const std::vector<ReportPlayer>& arbitrated) {
  std::lock_guard<std::mutex> g(m_lock);
  m_requests.clear();
  for (uint32_t i = 0; requests && i < count; ++i) m_requests.push_back(requests[i]);
  m_players = players;
  m_gameStatus = gameStatus;
  m_authoritative = authoritative;
  m_arbitrated.clear();
  for (const ReportPlayer& p : arbitrated) m_arbitrated[p.profileId] = p;
  m_running = m_pending = true;
  m_result = RESULT_RUNNING;
  NetTrace("OLS_WriteStatsHelper::WriteStats %u\n", count);
}

// An unhandled type answers false, which makes BuildAndSubmit give up the whole report. VALUE32
// keeps its low 8 bits, so 300 goes out as 44.
bool OLS_WriteStatsHelper::AddValue(int report, const CStatField& f) {
  switch (f.GetType()) {
    case NetAttribute::INT32:
      return m_comp.CompReportAddIntValue(report, f.GetFieldId(), f.GetInt());
    case NetAttribute::INT64:
      return m_comp.CompReportAddInt64Value(report, f.GetFieldId(), f.GetInt64());
    case NetAttribute::FLOAT:
      return m_comp.CompReportAddFloatValue(report, f.GetFieldId(), f.GetFloat());
    case NetAttribute::STRING:
      return m_comp.CompReportAddStringValue(report, f.GetFieldId(), f.GetString());
    case NetAttribute::VALUE32:
      return m_comp.CompReportAddByteValue(report, f.GetFieldId(), static_cast<uint8_t>(f.GetValue32()));
    default:
      return false;
  }
}

// A false return may leave a half-built report in m_report, which Update then destroys. True means
// that the submission was started; its outcome arrives through the completion.
bool OLS_WriteStatsHelper::BuildAndSubmit() {
  NetTrace("OLS_WriteStatsHelper::StartReporting %u\n", m_players);
  m_report = m_comp.CompCreateReport(1, m_players, 0);
  if (m_report < 0) return false;
  const int report = m_report;
  for (const CLeaderboardWriteFmt& w : m_requests) {
    const char* name = m_names.tableName ? m_names.tableName(w.m_tableId) : nullptr;
    if (!name) continue;
    const uint32_t fields = std::min<uint32_t>(w.m_fieldsPerRow, CLeaderboardWriteFmt::MAX_FIELDS);
    if (IsTableOf(name, "GameStats")) {
      NetTrace("OLS_WriteStatsHelper::WriteGameStats\n");
      if (!m_comp.CompReportBeginGlobalData(report)) return false;
      for (uint32_t r = 0; r < w.GetNumRows(); ++r) {
        for (uint32_t f = 0; f < fields; ++f) {
          if (!AddValue(report, w.GetStatFieldsAt(r)[f])) return false;
        }
      }
    } else if (IsTableOf(name, "PlayerStats")) {
      NetTrace("OLS_WriteStatsHelper::WritePlayerStats\n");
      if (!m_comp.CompReportBeginPlayerData(report)) return false;
      for (uint32_t r = 0; r < w.GetNumRows(); ++r) {
        const COLS_WriteStatsData& who = *w.GetPlayerAt(r);
        auto it = m_arbitrated.find(who.guid);
        // A row without an arbitrated player is skipped, but r still counts it: if row 1 of three
        // has none, the others are reported with indices 0 and 2.
        if (it == m_arbitrated.end()) {
          NetTrace("OLS_WriteStatsHelper::WritePlayerStats comp data not found\n");
          continue;
        }
        if (!m_comp.CompReportBeginNewPlayer(report) ||
            !m_comp.CompReportSetPlayerData(report, r, it->second.connectionId, 0, MapGameResult(who.gameResult),
                                            who.guid, it->second.certificate)) {
          return false;
        }
        for (uint32_t f = 0; f < fields; ++f) {
          if (!AddValue(report, w.GetStatFieldsAt(r)[f])) return false;
        }
        std::string nick;
        // Stops at the first zero unit or after NICK_UNITS; each unit from 0x80 up becomes one
        // '?', so the string stays plain ASCII.
        for (uint32_t i = 0; i < COLS_WriteStatsData::NICK_UNITS && who.nick[i]; ++i) {
          nick.push_back(who.nick[i] < 0x80 ? static_cast<char>(who.nick[i]) : '?');
        }
        const uint32_t key = m_names.keyToReportId ? m_names.keyToReportId("KEY_NICK") : 0;
        if (!m_comp.CompReportAddStringValue(report, key, nick.c_str())) return false;
      }
    }
  }
  NetTrace("OLS_WriteStatsHelper::EndReporting %u\n", m_gameStatus);
  // Statuses 1 and 2 pass through; 5, for example, is sent as 0.
  const uint32_t status = m_gameStatus == 1 || m_gameStatus == 2 ? m_gameStatus : 0;
  if (!m_comp.CompReportEnd(report, m_authoritative, status)) return false;
  return m_comp.CompSubmitReport(report, 5000, [this](bool ok) {
    NetTrace(ok ? "OLS_WriteStatsHelper::SubmitReportCallback Ok\n" : "OLS_WriteStatsHelper::SubmitReportCallback Error\n");
    std::lock_guard<std::mutex> g(m_lock);
    m_result = ok ? RESULT_SUBMITTED : RESULT_FAILED;
    if (m_report >= 0) m_comp.CompDestroyReport(m_report);
    m_report = -1;
  });
}

int OLS_WriteStatsHelper::Update() {
  bool build = false;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_running) return m_result == RESULT_FAILED ? 2 : 1;
    if (m_pending) {
      // Cleared before building, so one WriteStats call leads to one build.
      m_pending = false;
      build = true;
    } else if (m_result != RESULT_RUNNING) {
      m_running = false;
      return m_result == RESULT_SUBMITTED ? 1 : 2;
    }
  }
  // Runs with the lock released, since the submit completion takes it and std::mutex is not
  // recursive.
  if (build && !BuildAndSubmit()) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_report >= 0) m_comp.CompDestroyReport(m_report);
    m_report = -1;
    m_result = RESULT_FAILED;
    m_running = false;
    return 2;
  }
  return 0;
}

}  // namespace NET
