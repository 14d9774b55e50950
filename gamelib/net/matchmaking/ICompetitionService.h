// NET::ICompetitionService: what rated races need of the online service:
// the login certificate and its check, the competition service's session,
// report intention and report calls, and the worker thread on which they
// run (tasks added here are stepped there). The online-service client
// implements it with an adapter; tests use a fake with a worker thread.
#pragma once

#include <cstdint>
#include <functional>

#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"

namespace NET {

// A unit of work for the online-service worker thread. Update answers 0
// while it goes on; a finished auto-delete task is deleted by the worker.
class INetWorkerTask {
 public:
  virtual ~INetWorkerTask() = default;
  virtual int Update() = 0;
  virtual bool IsAutoDelete() const { return false; }
};

class ICompetitionService {
 public:
  using IdDone = std::function<void(bool ok, const uint8_t id[MM_COMP_ID_BYTES])>;
  using Done = std::function<void(bool ok)>;
  virtual ~ICompetitionService() = default;

  // ---- game thread
  virtual void AddTask(INetWorkerTask* task) = 0;
  virtual void RemoveTask(INetWorkerTask* task) = 0;
  // The fixed 896-byte form of this machine's login certificate.
  virtual void GetLoginCertificate(uint8_t out[MM_LOGIN_CERTIFICATE_BYTES]) const = 0;
  // True when the certificate is valid under the service key and names
  // profileId.
  virtual bool CheckCertificate(const uint8_t certificate[MM_LOGIN_CERTIFICATE_BYTES], uint64_t profileId) const = 0;

  // ---- worker thread; the completions run there too
  virtual bool CompCreateSession(IdDone done) = 0;
  virtual bool CompSetSessionId(const uint8_t id[MM_COMP_ID_BYTES]) = 0;
  virtual bool CompSetReportIntention(bool authoritative, IdDone done) = 0;

  // Reports: a handle >= 0, or -1 when refused.
  virtual int CompCreateReport(uint32_t version, uint32_t players, uint32_t teams) = 0;
  virtual bool CompReportBeginGlobalData(int report) = 0;
  virtual bool CompReportBeginPlayerData(int report) = 0;
  virtual bool CompReportBeginNewPlayer(int report) = 0;
  virtual bool CompReportSetPlayerData(int report, uint32_t index, const uint8_t connectionId[MM_COMP_ID_BYTES],
                                       uint32_t team, uint32_t result, uint64_t profileId,
                                       const uint8_t certificate[MM_LOGIN_CERTIFICATE_BYTES]) = 0;
  virtual bool CompReportAddIntValue(int report, uint32_t key, int32_t value) = 0;
  virtual bool CompReportAddInt64Value(int report, uint32_t key, int64_t value) = 0;
  virtual bool CompReportAddFloatValue(int report, uint32_t key, float value) = 0;
  virtual bool CompReportAddStringValue(int report, uint32_t key, const char* value) = 0;
  virtual bool CompReportAddByteValue(int report, uint32_t key, uint8_t value) = 0;
  virtual bool CompReportEnd(int report, bool authoritative, uint32_t gameStatus) = 0;
  virtual bool CompSubmitReport(int report, uint32_t timeoutMs, Done done) = 0;
  virtual void CompDestroyReport(int report) = 0;
};

}  // namespace NET
