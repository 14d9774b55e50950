// A stand-in for the competition service: a worker thread that steps the
// added tasks every millisecond (deleting finished auto-delete ones), ids
// handed out in order, certificates that name their profile id in their
// second word, and the reports it was sent.
#pragma once

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "gamelib/net/matchmaking/ICompetitionService.h"
#include "pl/thread.h"

namespace NET {
namespace test {

// Runs worker tasks on a real thread and keeps statistics reports in memory, so a test can read
// back what a task submitted. Tasks sit in m_tasks under m_taskLock and reports in m_reports under
// m_dataLock; with two locks, a task can fill a report while the worker holds the task lock. A
// report is created first, then its global and player sections are begun and filled, and then it
// is ended and submitted. Completion callbacks run inside the call that receives them, before it
// returns.
class FakeCompetition : public ICompetitionService {
 public:
  struct PlayerData {
    uint64_t profileId;
    uint32_t result;
    std::vector<std::pair<uint32_t, std::string>> values;
  };
  struct Report {
    uint32_t players = 0;
    bool authoritative = false;
    uint32_t status = 0;
    bool submitted = false;
    std::vector<PlayerData> playerData;
    std::vector<std::pair<uint32_t, std::string>> global;
    // Steers Add: false sends values to the global list, true to the newest player.
    bool inPlayers = false;
  };

  explicit FakeCompetition(uint64_t profileId) : m_profileId(profileId) {
    // Started in the constructor body, when the locks, lists and m_stop that the thread uses
    // already exist.
    m_thread = std::thread([this] {
      while (!m_stop) {
        {
          std::lock_guard<std::mutex> g(m_taskLock);
          for (size_t i = 0; i < m_tasks.size();) {
            INetWorkerTask* t = m_tasks[i];
            // Update runs under m_taskLock, which is not recursive, so a task must not call
            // AddTask or RemoveTask from it. A finished task that is not auto-delete stays listed
            // and is stepped again until RemoveTask takes it out.
            if (t->Update() != 0 && t->IsAutoDelete()) {
              delete t;
              // The next task slides into slot i, so i advances only when nothing was erased.
              m_tasks.erase(m_tasks.begin() + i);
            } else {
              ++i;
            }
          }
        }
        pl::SleepMs(1);
      }
    });
  }
  ~FakeCompetition() override {
    m_stop = true;
    m_thread.join();
    // The worker has been joined, so no task is being stepped here. Tasks that are not auto-delete
    // stay with their owners.
    for (INetWorkerTask* t : m_tasks) {
      if (t->IsAutoDelete()) delete t;
    }
  }

  std::atomic<bool> refuseIntention{false};
  std::atomic<bool> forgeCertificate{false};

  std::vector<Report> Reports() {
    std::lock_guard<std::mutex> g(m_dataLock);
    // Returns a copy made under the lock, so the caller can inspect it while the worker goes on
    // writing.
    return m_reports;
  }

  void AddTask(INetWorkerTask* t) override {
    std::lock_guard<std::mutex> g(m_taskLock);
    m_tasks.push_back(t);
  }
  void RemoveTask(INetWorkerTask* t) override {
    // Taking the lock waits out a step in progress, so the worker no longer steps t once this
    // returns.
    std::lock_guard<std::mutex> g(m_taskLock);
    for (size_t i = 0; i < m_tasks.size(); ++i) {
      if (m_tasks[i] == t) {
        m_tasks.erase(m_tasks.begin() + i);
        break;
      }
    }
  }
  void GetLoginCertificate(uint8_t out[MM_LOGIN_CERTIFICATE_BYTES]) const override {
    std::memset(out, 0x5A, MM_LOGIN_CERTIFICATE_BYTES);
    const uint32_t one = 1;
    std::memcpy(out, &one, 4);
    // Forging flips the lowest bit: profile 6 then issues a certificate for 7, which fails the id
    // comparison when checked against 6.
    const uint64_t id = forgeCertificate ? m_profileId ^ 1 : m_profileId;
    std::memcpy(out + 4, &id, 8);
  }
  bool CheckCertificate(const uint8_t c[MM_LOGIN_CERTIFICATE_BYTES], uint64_t profileId) const override {
    uint32_t first;
    uint64_t id;
    std::memcpy(&first, c, 4);
    std::memcpy(&id, c + 4, 8);
    // Byte 100 lies beyond the 12 bytes of header and id, so it tests that the filler arrived too.
    return first == 1 && id == profileId && c[100] == 0x5A;
  }

  bool CompCreateSession(IdDone done) override {
    uint8_t id[MM_COMP_ID_BYTES] = {'S', 'E', 'S', 'S'};
    done(true, id);
    return true;
  }
  bool CompSetSessionId(const uint8_t id[MM_COMP_ID_BYTES]) override { return id[0] == 'S'; }
  bool CompSetReportIntention(bool, IdDone done) override {
    // A refusal returns before done is called, so the caller must not wait for a callback.
    if (refuseIntention) return false;
    // Only the low byte of the profile id is kept: 0x102 gives 2, the same as profile 2.
    uint8_t id[MM_COMP_ID_BYTES] = {'C', static_cast<uint8_t>(m_profileId)};
    done(true, id);
    return true;
  }
  int CompCreateReport(uint32_t, uint32_t players, uint32_t) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    m_reports.emplace_back();
    m_reports.back().players = players;
    // The handle is the index in m_reports. Reports are not erased, so handles stay valid as the
    // list grows.
    return static_cast<int>(m_reports.size() - 1);
  }
  bool CompReportBeginGlobalData(int r) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    m_reports[r].inPlayers = false;
    return true;
  }
  bool CompReportBeginPlayerData(int r) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    m_reports[r].inPlayers = true;
    return true;
  }
  bool CompReportBeginNewPlayer(int r) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    m_reports[r].playerData.push_back({0, 0, {}});
    return true;
  }
  bool CompReportSetPlayerData(int r, uint32_t, const uint8_t*, uint32_t, uint32_t result, uint64_t id,
                               const uint8_t*) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    // Needs an earlier CompReportBeginNewPlayer, since back() on an empty list is undefined.
    m_reports[r].playerData.back().profileId = id;
    m_reports[r].playerData.back().result = result;
    return true;
  }
  bool CompReportAddIntValue(int r, uint32_t k, int32_t v) override { return Add(r, k, std::to_string(v)); }
  bool CompReportAddInt64Value(int r, uint32_t k, int64_t v) override { return Add(r, k, std::to_string(v)); }
  // std::to_string writes six decimals, so 1.5 is recorded as 1.500000.
  bool CompReportAddFloatValue(int r, uint32_t k, float v) override { return Add(r, k, std::to_string(v)); }
  bool CompReportAddStringValue(int r, uint32_t k, const char* v) override { return Add(r, k, v); }
  bool CompReportAddByteValue(int r, uint32_t k, uint8_t v) override { return Add(r, k, std::to_string(v)); }
  bool CompReportEnd(int r, bool authoritative, uint32_t status) override {
    std::lock_guard<std::mutex> g(m_dataLock);
    m_reports[r].authoritative = authoritative;
    m_reports[r].status = status;
    return true;
  }
  bool CompSubmitReport(int r, uint32_t, Done done) override {
    {
      std::lock_guard<std::mutex> g(m_dataLock);
      m_reports[r].submitted = true;
    }
    // Called after the lock is released, so the callback may itself call Reports.
    done(true);
    return true;
  }
  void CompDestroyReport(int) override {}

 private:
  bool Add(int r, uint32_t k, const std::string& v) {
    std::lock_guard<std::mutex> g(m_dataLock);
    Report& rep = m_reports[r];
    // Values added after the player section begins but before its first player still go to the
    // global list.
    if (rep.inPlayers && !rep.playerData.empty()) {
      rep.playerData.back().values.emplace_back(k, v);
    } else {
      rep.global.emplace_back(k, v);
    }
    return true;
  }

  uint64_t m_profileId;
  std::mutex m_taskLock;
  std::vector<INetWorkerTask*> m_tasks;
  std::mutex m_dataLock;
  std::vector<Report> m_reports;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace test
}  // namespace NET
