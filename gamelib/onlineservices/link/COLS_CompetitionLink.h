// OnlineSvc::COLS_CompetitionLink: what rated races need of the online
// service (NET::ICompetitionService) over the competition client of the
// online-service system: the login certificate in its fixed form and its
// check, the competition session, the report intention and the report. The
// matchmaker's worker tasks (arbitration, reports) run on the system's
// worker as one task of the link's, so a task the matchmaker removes is
// never stepped again once RemoveTask returns, and answers to the calls it
// started no longer reach it. A report task that fails is logged and
// dropped: a refused report does not log the player out.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gamelib/net/matchmaking/ICompetitionService.h"
#include "gamelib/onlineservices/IOLS_Task.h"

namespace OnlineSvc {

class COLS_System;
struct AuthCertificate;
struct AuthPrivateData;
struct CompInterface;
struct CompReport;

class COLS_CompetitionLink : public NET::ICompetitionService, public IOLS_Task {
 public:
  // The competition client and the login it speaks for, looked up at each
  // call (the system's appear with its login).
  struct Identity {
    CompInterface* comp = nullptr;
    const AuthCertificate* certificate = nullptr;
    const AuthPrivateData* privateData = nullptr;
  };
  using IdentitySource = std::function<Identity()>;

  // Tasks are stepped by whoever calls Update (tests).
  explicit COLS_CompetitionLink(IdentitySource identity);
  // Over the system's login; the tasks run on its worker.
  explicit COLS_CompetitionLink(COLS_System* system);
  ~COLS_CompetitionLink() override;
  COLS_CompetitionLink(const COLS_CompetitionLink&) = delete;
  COLS_CompetitionLink& operator=(const COLS_CompetitionLink&) = delete;

  void AddTask(NET::INetWorkerTask* task) override;
  void RemoveTask(NET::INetWorkerTask* task) override;
  void GetLoginCertificate(uint8_t out[NET::MM_LOGIN_CERTIFICATE_BYTES]) const override;
  bool CheckCertificate(const uint8_t certificate[NET::MM_LOGIN_CERTIFICATE_BYTES],
                        uint64_t profileId) const override;

  bool CompCreateSession(IdDone done) override;
  bool CompSetSessionId(const uint8_t id[NET::MM_COMP_ID_BYTES]) override;
  bool CompSetReportIntention(bool authoritative, IdDone done) override;

  int CompCreateReport(uint32_t version, uint32_t players, uint32_t teams) override;
  bool CompReportBeginGlobalData(int report) override;
  bool CompReportBeginPlayerData(int report) override;
  bool CompReportBeginNewPlayer(int report) override;
  bool CompReportSetPlayerData(int report, uint32_t index, const uint8_t connectionId[NET::MM_COMP_ID_BYTES],
                               uint32_t team, uint32_t result, uint64_t profileId,
                               const uint8_t certificate[NET::MM_LOGIN_CERTIFICATE_BYTES]) override;
  bool CompReportAddIntValue(int report, uint32_t key, int32_t value) override;
  bool CompReportAddInt64Value(int report, uint32_t key, int64_t value) override;
  bool CompReportAddFloatValue(int report, uint32_t key, float value) override;
  bool CompReportAddStringValue(int report, uint32_t key, const char* value) override;
  bool CompReportAddByteValue(int report, uint32_t key, uint8_t value) override;
  bool CompReportEnd(int report, bool authoritative, uint32_t gameStatus) override;
  bool CompSubmitReport(int report, uint32_t timeoutMs, Done done) override;
  void CompDestroyReport(int report) override;

  // One worker pass over the listed tasks.
  int Update() override;
  // A report still on its way holds the system's logout.
  bool HoldsLogout() override { return GetReportTaskCount() != 0; }
  size_t GetTaskCount() const;
  // The tasks the link deletes when they finish (the reports) still
  // running: a report is out once its count is back to 0.
  size_t GetReportTaskCount() const;
  // The reports handed to the link so far, and those of them that failed
  // (refused, or the service not reached).
  size_t GetReportsQueued() const;
  size_t GetReportsFailed() const;

  struct Call;
  // Ends a call with its answer (the competition client's callback).
  void Answer(Call* call, bool ok);

 private:
  struct Report {
    CompReport* report = nullptr;
    bool authoritative = false;
  };
  CompReport* FindReport(int report);
  bool StartCall(std::unique_ptr<Call> call);

  // Answers to the task's calls go nowhere (m_callLock held).
  void ForgetCallsOf(const NET::INetWorkerTask* task);

  IdentitySource m_fnIdentity;
  COLS_System* m_poSystem = nullptr;
  // The task whose step is running (its calls are its own).
  NET::INetWorkerTask* m_poStepping = nullptr;
  bool m_bTaskAdded = false;
  mutable std::mutex m_taskLock;
  std::vector<NET::INetWorkerTask*> m_oTasks;
  size_t m_uReportsQueued = 0;
  size_t m_uReportsFailed = 0;
  std::mutex m_reportLock;
  std::map<int, Report> m_oReports;
  int m_iNextReport = 0;
  std::mutex m_callLock;
  std::list<std::unique_ptr<Call>> m_oCalls;
};

}  // namespace OnlineSvc
