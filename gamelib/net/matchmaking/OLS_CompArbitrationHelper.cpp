/*
 * Carries competition requests from the thread that posts them to the worker that steps Update,
 * and brings ids and outcomes back through polled fields. Post fills a single job slot and marks
 * the matching result as running; Update takes the job and calls the competition service, whose
 * completion stores the id and the result. A session id has to be stored before its set job is
 * posted, because Update copies both together.
 */
#include "gamelib/net/matchmaking/OLS_CompArbitrationHelper.h"

#include <cstring>

#include "gamelib/net/transport/NetTrace.h"

namespace NET {

// There is one slot, not a queue: a job posted before Update has taken the previous one replaces
// it. The result turns to running under the same lock, so a poller cannot mistake an earlier
// request's outcome for this one's.
void OLS_CompArbitrationHelper::Post(EJob job) {
  std::lock_guard<std::mutex> g(m_lock);
  m_job = job;
  if (job == JOB_CREATE_SESSION || job == JOB_SET_SESSION) m_sessionResult = RESULT_RUNNING;
  if (job == JOB_INTENTION_HOST || job == JOB_INTENTION_CLIENT) m_intentionResult = RESULT_RUNNING;
}

void OLS_CompArbitrationHelper::Reset() {
  std::lock_guard<std::mutex> g(m_lock);
  m_job = JOB_NONE;
  std::memset(m_sessionId, 0, sizeof m_sessionId);
  std::memset(m_connectionId, 0, sizeof m_connectionId);
  // Done doubles as the idle value, so a done result right after a reset comes with cleared ids.
  m_sessionResult = m_intentionResult = RESULT_DONE;
}

void OLS_CompArbitrationHelper::SetSessionId(const uint8_t id[MM_COMP_ID_BYTES]) {
  std::lock_guard<std::mutex> g(m_lock);
  if (id) {
    std::memcpy(m_sessionId, id, MM_COMP_ID_BYTES);
  } else {
    std::memset(m_sessionId, 0, MM_COMP_ID_BYTES);
  }
}

void OLS_CompArbitrationHelper::GetSessionId(uint8_t out[MM_COMP_ID_BYTES]) const {
  std::lock_guard<std::mutex> g(m_lock);
  std::memcpy(out, m_sessionId, MM_COMP_ID_BYTES);
}

void OLS_CompArbitrationHelper::GetConnectionId(uint8_t out[MM_COMP_ID_BYTES]) const {
  std::lock_guard<std::mutex> g(m_lock);
  std::memcpy(out, m_connectionId, MM_COMP_ID_BYTES);
}

OLS_CompArbitrationHelper::EResult OLS_CompArbitrationHelper::GetSessionResult() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_sessionResult;
}

OLS_CompArbitrationHelper::EResult OLS_CompArbitrationHelper::GetIntentionResult() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_intentionResult;
}

void OLS_CompArbitrationHelper::SetSessionResult(EResult r) {
  std::lock_guard<std::mutex> g(m_lock);
  m_sessionResult = r;
}

void OLS_CompArbitrationHelper::SetIntentionResult(EResult r) {
  std::lock_guard<std::mutex> g(m_lock);
  m_intentionResult = r;
}

int OLS_CompArbitrationHelper::Update() {
  EJob job;
  uint8_t id[MM_COMP_ID_BYTES];
  {
    std::lock_guard<std::mutex> g(m_lock);
    job = m_job;
    std::memcpy(id, m_sessionId, sizeof id);
    // Taking the job also clears it, so the next Update does not repeat it. A set job is answered
    // at once and leaves JOB_NONE; the others leave JOB_WAIT, and both values fall to the default
    // case below.
    if (job != JOB_NONE && job != JOB_WAIT) m_job = job == JOB_SET_SESSION ? JOB_NONE : JOB_WAIT;
  }
  // The competition calls run outside the lock: their completions take it.
  switch (job) {
    case JOB_CREATE_SESSION:
      NetTrace("OLS_CompArbitrationHelper::InnerStatsCreateSession()\n");
      // A false return is recorded as a failure at once, so the result does not stay at running.
      if (!m_comp.CompCreateSession([this](bool ok, const uint8_t sid[MM_COMP_ID_BYTES]) {
            std::lock_guard<std::mutex> g(m_lock);
            if (ok && sid) {
              std::memcpy(m_sessionId, sid, MM_COMP_ID_BYTES);
              m_sessionResult = RESULT_DONE;
            } else {
              std::memset(m_sessionId, 0, MM_COMP_ID_BYTES);
              m_sessionResult = RESULT_FAILED;
            }
          })) {
        SetSessionResult(RESULT_FAILED);
      }
      break;
    case JOB_SET_SESSION:
      SetSessionResult(m_comp.CompSetSessionId(id) ? RESULT_DONE : RESULT_FAILED);
      break;
    case JOB_INTENTION_HOST:
    case JOB_INTENTION_CLIENT:
      NetTrace("OLS_CompArbitrationHelper::InnerStatsReportSession %d()\n", job == JOB_INTENTION_HOST ? 1 : 0);
      // Host and client differ only in the flag passed; the outcome goes to the intention result
      // and the connection id.
      if (!m_comp.CompSetReportIntention(job == JOB_INTENTION_HOST,
                                         [this](bool ok, const uint8_t cid[MM_COMP_ID_BYTES]) {
                                           std::lock_guard<std::mutex> g(m_lock);
                                           if (ok && cid) {
                                             std::memcpy(m_connectionId, cid, MM_COMP_ID_BYTES);
                                             m_intentionResult = RESULT_DONE;
                                           } else {
                                             std::memset(m_connectionId, 0, MM_COMP_ID_BYTES);
                                             m_intentionResult = RESULT_FAILED;
                                           }
                                         })) {
        SetIntentionResult(RESULT_FAILED);
      }
      break;
    default:
      break;
  }
  return 0;  // always running: the arbitration removes it
}

}  // namespace NET
