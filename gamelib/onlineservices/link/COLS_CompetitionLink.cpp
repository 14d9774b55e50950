/*
 * Connects worker tasks to the competition service client: it steps the tasks from the system's
 * task list, starts service calls for them and keeps their reports under integer handles. Each
 * call is a record in m_oCalls whose address goes to the client as user data; CallAnswered brings
 * it back to Answer, which runs the callback and frees the record. Tasks, calls and reports have a
 * lock each, and where the task and call locks are held together the task lock is taken first.
 */
#include "gamelib/onlineservices/link/COLS_CompetitionLink.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/competition/CompReport.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/util/OlsLog.h"

namespace OnlineSvc {

namespace {

// The service's answers wait at most this long (the matchmaker's value).
constexpr uint32_t kCallTimeoutMs = 10000;

// Selects the client function in StartCall and, in Answer, the callback and the id to read.
// CALL_SUBMIT is started by CompSubmitReport instead.
enum ECallKind { CALL_SESSION, CALL_INTENTION, CALL_SUBMIT };

// Ids travel as 40-byte fields: the text, zero-padded.
void IdBytes(const char* text, uint8_t out[NET::MM_COMP_ID_BYTES]) {
  std::memset(out, 0, NET::MM_COMP_ID_BYTES);
  // The last byte stays zero, so a longer id is cut; with 40 bytes, 39 characters are kept. A null
  // text gives all zeros.
  if (text) std::memcpy(out, text, std::min<size_t>(std::strlen(text), NET::MM_COMP_ID_BYTES - 1));
}

// A 40-byte field from a peer as text: never read past the field.
void IdText(const uint8_t id[NET::MM_COMP_ID_BYTES], char out[NET::MM_COMP_ID_BYTES + 1]) {
  std::memcpy(out, id, NET::MM_COMP_ID_BYTES);
  // The buffer is one byte longer than the field, so an id that fills the whole field still ends
  // in a zero.
  out[NET::MM_COMP_ID_BYTES] = 0;
}

}  // namespace

// One service call waiting for its answer. The owner is the task being stepped when the call was
// started, null outside a step; it lets the callbacks be dropped when that task goes.
struct COLS_CompetitionLink::Call {
  COLS_CompetitionLink* link = nullptr;
  ECallKind kind = CALL_SESSION;
  CompInterface* comp = nullptr;
  bool authoritative = false;
  const NET::INetWorkerTask* owner = nullptr;
  IdDone idDone;
  Done done;
};

namespace {

void CallAnswered(CompInterface*, int, int result, void* user) {
  auto* call = static_cast<COLS_CompetitionLink::Call*>(user);
  call->link->Answer(call, result == kCompResultOk);
}

}  // namespace

// The source is asked again at each use and its result is not kept, so a login that changes later
// is picked up.
COLS_CompetitionLink::COLS_CompetitionLink(IdentitySource identity) : m_fnIdentity(std::move(identity)) {}

COLS_CompetitionLink::COLS_CompetitionLink(COLS_System* system) : m_poSystem(system) {
  m_fnIdentity = [system]() {
    Identity id;
    if (system) {
      id.comp = system->GetCompetitionInterface();
      id.certificate = system->GetLoginCertificate();
      id.privateData = system->GetLoginPrivateData();
    }
    return id;
  };
}

COLS_CompetitionLink::~COLS_CompetitionLink() {
  // A system already gone took its task list with it.
  if (m_bTaskAdded && m_poSystem && COLS_System::GetInstance() == m_poSystem) m_poSystem->RemoveTask(this);
  {
    // Callbacks may point into tasks, so they are dropped before the tasks are deleted below.
    std::lock_guard<std::mutex> calls(m_callLock);
    for (auto& call : m_oCalls) {
      call->idDone = nullptr;
      call->done = nullptr;
    }
  }
  std::lock_guard<std::mutex> g(m_taskLock);
  // The link owns only the auto-delete tasks; the others stay with whoever added them.
  for (NET::INetWorkerTask* t : m_oTasks)
    if (t->IsAutoDelete()) delete t;
  m_oTasks.clear();
  std::lock_guard<std::mutex> r(m_reportLock);
  for (auto& entry : m_oReports) OnlineSvc::CompDestroyReport(entry.second.report);
  m_oReports.clear();
}

void COLS_CompetitionLink::AddTask(NET::INetWorkerTask* task) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> g(m_taskLock);
    // A task listed twice would be stepped twice in a pass and, if auto-delete, deleted twice.
    if (std::find(m_oTasks.begin(), m_oTasks.end(), task) == m_oTasks.end()) {
      m_oTasks.push_back(task);
      if (task->IsAutoDelete()) ++m_uReportsQueued;
    }
  }
  // The first task puts the link itself on the system's list. This is done outside m_taskLock,
  // which Update takes when the system steps the link.
  if (m_poSystem && !m_bTaskAdded) {
    m_poSystem->AddTask(this);
    m_bTaskAdded = true;
  }
}

void COLS_CompetitionLink::RemoveTask(NET::INetWorkerTask* task) {
  // Waits for a pass under way: the task is not touched once this returns.
  std::lock_guard<std::mutex> g(m_taskLock);
  m_oTasks.erase(std::remove(m_oTasks.begin(), m_oTasks.end(), task), m_oTasks.end());
  std::lock_guard<std::mutex> calls(m_callLock);
  // The call records stay listed without callbacks, because the client still holds their addresses
  // until it answers.
  ForgetCallsOf(task);
}

// The caller must hold m_callLock.
void COLS_CompetitionLink::ForgetCallsOf(const NET::INetWorkerTask* task) {
  for (auto& call : m_oCalls)
    if (call->owner == task) {
      call->idDone = nullptr;
      call->done = nullptr;
    }
}

size_t COLS_CompetitionLink::GetTaskCount() const {
  std::lock_guard<std::mutex> g(m_taskLock);
  return m_oTasks.size();
}

size_t COLS_CompetitionLink::GetReportTaskCount() const {
  std::lock_guard<std::mutex> g(m_taskLock);
  // Auto-delete tasks still listed; m_uReportsQueued by contrast counts those ever accepted and
  // does not go down.
  return static_cast<size_t>(
      std::count_if(m_oTasks.begin(), m_oTasks.end(), [](const NET::INetWorkerTask* t) { return t->IsAutoDelete(); }));
}

size_t COLS_CompetitionLink::GetReportsQueued() const {
  std::lock_guard<std::mutex> g(m_taskLock);
  return m_uReportsQueued;
}

size_t COLS_CompetitionLink::GetReportsFailed() const {
  std::lock_guard<std::mutex> g(m_taskLock);
  return m_uReportsFailed;
}

// Steps each task once with m_taskLock held, so a task must not call AddTask, RemoveTask or the
// count getters from its own Update.
int COLS_CompetitionLink::Update() {
  std::lock_guard<std::mutex> g(m_taskLock);
  for (size_t i = 0; i < m_oTasks.size();) {
    NET::INetWorkerTask* t = m_oTasks[i];
    // Calls started inside the task's Update take this as their owner.
    m_poStepping = t;
    const int r = t->Update();
    m_poStepping = nullptr;
    // A task that is not auto-delete stays listed whatever it returns, until RemoveTask.
    if (r == kOlsTaskRunning || !t->IsAutoDelete()) {
      ++i;
      continue;
    }
    if (r == kOlsTaskFailed) {
      OlsLog("COLS_CompetitionLink: a statistics report failed\n");
      ++m_uReportsFailed;
    }
    // The index is not moved on, as the next task slides into this place.
    m_oTasks.erase(m_oTasks.begin() + static_cast<std::ptrdiff_t>(i));
    {
      // The task's pending calls must lose their callbacks before it is deleted.
      std::lock_guard<std::mutex> calls(m_callLock);
      ForgetCallsOf(t);
    }
    delete t;
  }
  // The link stays listed for the system's whole life.
  return kOlsTaskRunning;
}

void COLS_CompetitionLink::GetLoginCertificate(uint8_t out[NET::MM_LOGIN_CERTIFICATE_BYTES]) const {
  // Without a login certificate the field stays all zeros.
  std::memset(out, 0, NET::MM_LOGIN_CERTIFICATE_BYTES);
  const Identity id = m_fnIdentity();
  if (id.certificate) AuthSerializeCertificate(*id.certificate, out);
}

bool COLS_CompetitionLink::CheckCertificate(const uint8_t certificate[NET::MM_LOGIN_CERTIFICATE_BYTES],
                                            uint64_t profileId) const {
  AuthCertificate cert;
  if (!certificate || !AuthDeserializeCertificate(certificate, NET::MM_LOGIN_CERTIFICATE_BYTES, &cert)) return false;
  // The certificate's id is compared as an unsigned 32-bit value, so a profileId above 0xFFFFFFFF
  // never matches. The check of the certificate itself runs last, only when the plain fields
  // agree.
  return cert.valid == 1 && static_cast<uint32_t>(cert.profileId) == profileId && authCheckCertificate(cert);
}

// Starts a session or intention call. False means it was not started, and the callback is not run
// from here.
bool COLS_CompetitionLink::StartCall(std::unique_ptr<Call> call) {
  const Identity id = m_fnIdentity();
  if (!id.comp || !id.certificate || !id.privateData) return false;
  call->link = this;
  call->comp = id.comp;
  call->owner = m_poStepping;
  // Kept because the list takes over the record; its address is both the user data and the key for
  // finding it again.
  Call* raw = call.get();
  {
    std::lock_guard<std::mutex> g(m_callLock);
    // Listed before the client is called, since an answer may come before that function returns
    // and Answer ignores a record it cannot find.
    m_oCalls.push_back(std::move(call));
  }
  int code = kCompCallInvalid;
  if (raw->kind == CALL_SESSION) {
    code = OnlineSvc::CompCreateSession(id.comp, id.certificate, id.privateData, &CallAnswered, kCallTimeoutMs, raw);
  } else if (raw->kind == CALL_INTENTION) {
    // The host keeps the connection its session came with; a client is
    // given one.
    // (A copy: the client clears its own field before it takes the id.)
    const std::string own = raw->authoritative ? CompGetConnectionId(id.comp) : "";
    code = OnlineSvc::CompSetReportIntention(id.comp, own.empty() ? nullptr : own.c_str(), raw->authoritative,
                                             id.certificate, id.privateData, &CallAnswered, kCallTimeoutMs, raw);
  }
  if (code == kCompCallOk) return true;
  std::lock_guard<std::mutex> g(m_callLock);
  // Matched by address, so nothing happens if the record has already been taken out.
  m_oCalls.remove_if([raw](const std::unique_ptr<Call>& c) { return c.get() == raw; });
  return false;
}

// Runs the callback while m_callLock is held, so a callback must not start another call or remove
// a task: both take this lock again.
void COLS_CompetitionLink::Answer(Call* call, bool ok) {
  // Answered under the lock, so a task removed meanwhile is never called.
  std::lock_guard<std::mutex> g(m_callLock);
  std::unique_ptr<Call> owned;
  for (auto it = m_oCalls.begin(); it != m_oCalls.end(); ++it)
    if (it->get() == call) {
      // Taking the record out first means a second answer would find nothing; it is freed on
      // return.
      owned = std::move(*it);
      m_oCalls.erase(it);
      break;
    }
  if (!owned) return;
  if (owned->kind == CALL_SUBMIT) {
    if (owned->done) owned->done(ok);
    return;
  }
  uint8_t id[NET::MM_COMP_ID_BYTES];
  // The answer carries no id: it is read back from the client object. A failure passes null, which
  // becomes an all-zero id.
  IdBytes(ok ? (owned->kind == CALL_SESSION ? CompGetSessionId(owned->comp) : CompGetConnectionId(owned->comp))
             : nullptr,
          id);
  // The id is a local buffer, so the callback must copy it if it is needed later.
  if (owned->idDone) owned->idDone(ok, id);
}

bool COLS_CompetitionLink::CompCreateSession(IdDone done) {
  std::unique_ptr<Call> call(new Call);
  call->kind = CALL_SESSION;
  call->idDone = std::move(done);
  return StartCall(std::move(call));
}

bool COLS_CompetitionLink::CompSetSessionId(const uint8_t id[NET::MM_COMP_ID_BYTES]) {
  const Identity who = m_fnIdentity();
  if (!who.comp || !id) return false;
  char text[NET::MM_COMP_ID_BYTES + 1];
  IdText(id, text);
  // A field that starts with a zero byte holds no id and is refused.
  if (!*text) return false;
  return OnlineSvc::CompSetSessionId(who.comp, text) == kCompCallOk;
}

bool COLS_CompetitionLink::CompSetReportIntention(bool authoritative, IdDone done) {
  std::unique_ptr<Call> call(new Call);
  call->kind = CALL_INTENTION;
  call->idDone = std::move(done);
  call->authoritative = authoritative;
  return StartCall(std::move(call));
}

// The lock covers only the lookup. The pointer is used after it is released, so a report must not
// be destroyed while another thread is filling it.
CompReport* COLS_CompetitionLink::FindReport(int report) {
  std::lock_guard<std::mutex> g(m_reportLock);
  const auto it = m_oReports.find(report);
  return it == m_oReports.end() ? nullptr : it->second.report;
}

int COLS_CompetitionLink::CompCreateReport(uint32_t version, uint32_t players, uint32_t teams) {
  CompReport* r = nullptr;
  if (OnlineSvc::CompCreateReport(static_cast<int32_t>(version), static_cast<int>(players), static_cast<int>(teams),
                                  &r) != kCompOk ||
      !r)
    return -1;
  std::lock_guard<std::mutex> g(m_reportLock);
  // Handles count up and are not given out again after a report is destroyed, so an old handle
  // finds nothing.
  const int handle = m_iNextReport++;
  m_oReports[handle].report = r;
  return handle;
}

bool COLS_CompetitionLink::CompReportBeginGlobalData(int report) {
  CompReport* r = FindReport(report);
  return r && OnlineSvc::CompReportBeginGlobalData(r) == kCompOk;
}

bool COLS_CompetitionLink::CompReportBeginPlayerData(int report) {
  CompReport* r = FindReport(report);
  return r && OnlineSvc::CompReportBeginPlayerData(r) == kCompOk;
}

bool COLS_CompetitionLink::CompReportBeginNewPlayer(int report) {
  CompReport* r = FindReport(report);
  return r && OnlineSvc::CompReportBeginNewPlayer(r) == kCompOk;
}

bool COLS_CompetitionLink::CompReportSetPlayerData(int report, uint32_t index,
                                                   const uint8_t connectionId[NET::MM_COMP_ID_BYTES], uint32_t team,
                                                   uint32_t result, uint64_t, const uint8_t*) {
  CompReport* r = FindReport(report);
  if (!r || !connectionId) return false;
  char text[NET::MM_COMP_ID_BYTES + 1];
  IdText(connectionId, text);
  return OnlineSvc::CompReportSetPlayerData(r, static_cast<int>(index), text, static_cast<int32_t>(team),
                                            static_cast<int32_t>(result)) == kCompOk;
}

bool COLS_CompetitionLink::CompReportAddIntValue(int report, uint32_t key, int32_t value) {
  CompReport* r = FindReport(report);
  // Keys are 16 bits wide in the client; without this check 0x10001 would be stored under key 1.
  return r && key <= 0xFFFF && OnlineSvc::CompReportAddIntValue(r, static_cast<uint16_t>(key), value) == kCompOk;
}

bool COLS_CompetitionLink::CompReportAddInt64Value(int report, uint32_t key, int64_t value) {
  CompReport* r = FindReport(report);
  return r && key <= 0xFFFF && OnlineSvc::CompReportAddInt64Value(r, static_cast<uint16_t>(key), value) == kCompOk;
}

bool COLS_CompetitionLink::CompReportAddFloatValue(int report, uint32_t key, float value) {
  CompReport* r = FindReport(report);
  return r && key <= 0xFFFF && OnlineSvc::CompReportAddFloatValue(r, static_cast<uint16_t>(key), value) == kCompOk;
}

bool COLS_CompetitionLink::CompReportAddStringValue(int report, uint32_t key, const char* value) {
  CompReport* r = FindReport(report);
  // A null text is stored as an empty one.
  return r && key <= 0xFFFF &&
         OnlineSvc::CompReportAddStringValue(r, static_cast<uint16_t>(key), value ? value : "") == kCompOk;
}

bool COLS_CompetitionLink::CompReportAddByteValue(int report, uint32_t key, uint8_t value) {
  CompReport* r = FindReport(report);
  return r && key <= 0xFFFF && OnlineSvc::CompReportAddByteValue(r, static_cast<uint16_t>(key), value) == kCompOk;
}

bool COLS_CompetitionLink::CompReportEnd(int report, bool authoritative, uint32_t gameStatus) {
  std::lock_guard<std::mutex> g(m_reportLock);
  const auto it = m_oReports.find(report);
  if (it == m_oReports.end()) return false;
  // Remembered because CompSubmitReport must pass the client the same flag the report was ended
  // with.
  it->second.authoritative = authoritative;
  return OnlineSvc::CompReportEnd(it->second.report, authoritative, gameStatus) == kCompOk;
}

// Works like StartCall, but with the caller's own time-out and a report, which should have been
// ended first so that its flag is set.
bool COLS_CompetitionLink::CompSubmitReport(int report, uint32_t timeoutMs, Done done) {
  const Identity id = m_fnIdentity();
  if (!id.comp || !id.certificate || !id.privateData) return false;
  Report entry;
  {
    std::lock_guard<std::mutex> g(m_reportLock);
    const auto it = m_oReports.find(report);
    if (it == m_oReports.end()) return false;
    // Copies the report pointer and flag, so the report lock is not held during the call to the
    // client.
    entry = it->second;
  }
  std::unique_ptr<Call> call(new Call);
  call->link = this;
  call->kind = CALL_SUBMIT;
  call->comp = id.comp;
  call->owner = m_poStepping;
  call->done = std::move(done);
  Call* raw = call.get();
  {
    std::lock_guard<std::mutex> g(m_callLock);
    // Listed before submitting, for the same reason as in StartCall: the answer may come at once.
    m_oCalls.push_back(std::move(call));
  }
  // The client copies the report's bytes: the report may go at once after.
  if (OnlineSvc::CompSubmitReport(id.comp, entry.report, entry.authoritative, id.certificate, id.privateData,
                                  &CallAnswered, timeoutMs, raw) == kCompCallOk)
    return true;
  std::lock_guard<std::mutex> g(m_callLock);
  m_oCalls.remove_if([raw](const std::unique_ptr<Call>& c) { return c.get() == raw; });
  return false;
}

void COLS_CompetitionLink::CompDestroyReport(int report) {
  std::lock_guard<std::mutex> g(m_reportLock);
  const auto it = m_oReports.find(report);
  if (it == m_oReports.end()) return;
  // Frees the report before its entry, which holds the only lasting pointer to it; an unknown
  // handle is ignored.
  OnlineSvc::CompDestroyReport(it->second.report);
  m_oReports.erase(it);
}

}  // namespace OnlineSvc
