// NET::OLS_CompArbitrationHelper: runs the competition requests of race
// arbitration on the online-service worker: create the competition session
// (host), join it by id (client), announce the intention to report. The
// game thread posts a job and reads the results; both sides meet under
// one lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/ICompetitionService.h"

namespace NET {

class QRB_API OLS_CompArbitrationHelper : public INetWorkerTask {
 public:
  enum EJob : uint32_t { JOB_NONE, JOB_CREATE_SESSION, JOB_SET_SESSION, JOB_INTENTION_HOST, JOB_INTENTION_CLIENT, JOB_WAIT };
  enum EResult : uint32_t { RESULT_DONE = 0, RESULT_RUNNING = 1, RESULT_FAILED = 2 };

  explicit OLS_CompArbitrationHelper(ICompetitionService& comp) : m_comp(comp) {}

  int Update() override;

  void Post(EJob job);
  void SetSessionId(const uint8_t id[MM_COMP_ID_BYTES]);
  void GetSessionId(uint8_t out[MM_COMP_ID_BYTES]) const;
  void GetConnectionId(uint8_t out[MM_COMP_ID_BYTES]) const;
  EResult GetSessionResult() const;
  EResult GetIntentionResult() const;
  void SetSessionResult(EResult r);
  void SetIntentionResult(EResult r);
  void Reset();

 private:
  ICompetitionService& m_comp;
  EJob m_job = JOB_NONE;
  mutable std::mutex m_lock;
  uint8_t m_sessionId[MM_COMP_ID_BYTES] = {};
  uint8_t m_connectionId[MM_COMP_ID_BYTES] = {};
  EResult m_sessionResult = RESULT_DONE;
  EResult m_intentionResult = RESULT_DONE;
};

}  // namespace NET
