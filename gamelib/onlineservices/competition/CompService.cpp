/*
 * Sends the three competition requests as SOAP calls and turns their answers into result codes and
 * stored ids. A public call passes CompCheck, then CompStart writes the message and hands it over
 * with a context that lives until CompOnResponse. That handler updates the interface through
 * CompReadAnswer, informs the caller and frees the context. The ids link the calls: creating a
 * session stores both, and the later requests send whatever the interface holds then. The
 * interface itself must outlive its outstanding requests, which the calls counter ensures.
 */
#include "gamelib/onlineservices/competition/CompService.h"

#include <cstring>
#include <mutex>
#include <new>

#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/competition/CompReport.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/HttpPost.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapCall.h"
#include "gamelib/onlineservices/http/SoapMessage.h"

namespace OnlineSvc {

// The id fields hold up to 39 characters and a terminator. pending is indexed by CompKind and
// allows one request of each kind at a time, while calls counts them all and decides who frees the
// interface after shutdown.
struct CompInterface {
  int32_t gameId = 0;
  char sessionId[40] = {};
  char connectionId[40] = {};
  bool pending[3] = {};
  int calls = 0;  // requests still on their way
  bool alive = true;
  bool initialised = false;
};

namespace {

enum CompKind { kCompCreate = 0, kCompIntention = 1, kCompSubmit = 2 };

const char kCompNs[] = "urn:qrb09:online:competition";
// Guards g_compUrl, which may be replaced while another thread starts a request.
std::mutex g_compUrlLock;
std::string g_compUrl = "https://competition.qrb09.invalid/CompetitionService/CompetitionService.asmx";

// Owned by the request: CompStart frees it when the request cannot start, CompOnResponse
// otherwise. It holds the report bytes, so they last as long as the request does.
struct CompCallContext {
  CompInterface* comp = nullptr;
  CompKind kind = kCompCreate;
  CompCallback callback = nullptr;
  void* user = nullptr;
  SoapMessage* message = nullptr;
  std::vector<uint8_t> report;
};

bool CompStoreId(const std::string& id, char* field) {
  // An id of 39 characters is the longest accepted; the zeroed field then still ends in a
  // terminator.
  if (id.empty() || id.size() >= 40) return false;  // kept in 40-byte fields
  std::memset(field, 0, 40);
  std::memcpy(field, id.data(), id.size());
  return true;
}

}  // namespace

int CompReadAnswer(int kind, SoapAnswer* a, CompInterface* comp) {
  int32_t result = 0;
  std::string csid, ccid;
  switch (kind) {
    case kCompCreate: {
      // Either response name is accepted. The reader goes back to the start before the second name
      // is tried, so that search covers the whole answer.
      if (!(a->MoveToNext("CreateSessionResponse") || (a->MoveToStart(), a->MoveToNext("CreateMatchlessSessionResponse"))))
        return kCompResultBadAnswer;
      if (!(a->MoveToChild("CreateSessionResult") || a->MoveToChild("CreateMatchlessSessionResult")))
        return kCompResultBadAnswer;
      // A non-zero result counts as a bad answer here, whereas the other two kinds have their own
      // codes for it.
      if (!a->ReadInt("result", &result) || result != 0 || !a->ReadString("csid", &csid, 255) ||
          !a->ReadString("ccid", &ccid, 255))
        return kCompResultBadAnswer;
      // Both ids are checked in local buffers first, so one that is empty or too long leaves the
      // interface's pair unchanged.
      char s[40], k[40];
      if (!CompStoreId(csid, s) || !CompStoreId(ccid, k)) return kCompResultBadAnswer;
      std::memcpy(comp->sessionId, s, 40);
      std::memcpy(comp->connectionId, k, 40);
      return kCompResultOk;
    }
    case kCompIntention: {
      if (!a->MoveToNext("SetReportIntentionResponse") || !a->MoveToChild("SetReportIntentionResult") ||
          !a->ReadInt("result", &result))
        return kCompResultBadAnswer;
      if (result != 0) return kCompResultServiceError;
      char k[40];
      // The service's answer replaces the connection id that was sent, but only once it has been
      // read and found to fit.
      if (!a->ReadString("ccid", &ccid, 255) || !CompStoreId(ccid, k)) return kCompResultBadAnswer;
      std::memcpy(comp->connectionId, k, 40);
      return kCompResultOk;
    }
    case kCompSubmit:
      if (!a->MoveToNext("SubmitReportResponse") || !a->MoveToChild("SubmitReportResult") ||
          !a->ReadInt("result", &result))
        return kCompResultBadAnswer;
      // Results 1 and 2 keep separate codes, 11 and 12; any other non-zero value, such as 3,
      // becomes kCompResultServiceError.
      return result == 0 ? kCompResultOk : result == 1 ? kCompResultReportRefused1
                                         : result == 2 ? kCompResultReportRefused2 : kCompResultServiceError;
  }
  return kCompResultBadAnswer;
}

namespace {

void CompOnResponse(int httpResult, const SoapMessage*, SoapAnswer* answer, void* user) {
  auto* c = static_cast<CompCallContext*>(user);
  CompInterface* comp = c->comp;
  // The bookkeeping is settled before the callback runs, so the callback can start another request
  // of the same kind.
  --comp->calls;
  comp->pending[c->kind] = false;
  if (comp->alive) {
    const int result = httpResult != 0 || !answer ? kCompResultHttpFailed : CompReadAnswer(c->kind, answer, comp);
    // The callback may call CompShutdown, which deletes the interface when no calls are left, so
    // comp must not be touched after this line.
    if (c->callback) c->callback(comp, httpResult, result, c->user);
  } else if (comp->calls == 0) {
    // After a shutdown with requests outstanding, the last answer to arrive frees the interface.
    delete comp;
  }
  SoapMessageFree(c->message);
  delete c;
}

bool CompAttachReport(HttpPost* post, void* user) {
  auto* c = static_cast<CompCallContext*>(user);
  return HttpPostAddFileFromMemory(post, "report", c->report.data(), c->report.size(), "report",
                                   "application/bin");
}

// The pointers are tested first because the later tests read comp. Different kinds may overlap;
// only a second request of the same kind is refused.
int CompCheck(CompInterface* comp, const AuthCertificate* cert, const AuthPrivateData* priv, CompKind kind) {
  if (!comp || !cert || !priv) return kCompCallInvalid;
  if (!comp->initialised) return kCompCallNotInitialised;
  if (AvailabilityResultValue() != kAvailAvailable) return kCompCallUnavailable;
  if (CoreGetStatus() != kCoreRunning) return kCompCallCoreDown;
  if (comp->pending[kind]) return kCompCallPending;
  return kCompCallOk;
}

int CompStart(CompInterface* comp, CompKind kind, const char* operation, const AuthCertificate* cert,
              const AuthPrivateData* priv, bool withIds, bool authoritative, CompCallback cb, void* user,
              std::vector<uint8_t>* report) {
  const SoapNamespace ns[] = {{"gsc", kCompNs}};
  auto* c = new (std::nothrow) CompCallContext;
  SoapMessage* m = c ? SoapMessageNew(ns, 1) : nullptr;
  if (!m) {
    delete c;
    return kCompCallNoMemory;
  }
  // The writes are chained, so the first failure skips the rest and is handled once, after the
  // message is ended.
  bool ok = XmlWriteStartElement(m, "gsc", operation) && XmlWriteStartElement(m, "gsc", "certificate") &&
            authWriteCertificate(m, "gsc", *cert) && XmlWriteEndElement(m, "gsc", "certificate") &&
            XmlWriteHexElement(m, "gsc", "proof", priv->keyDigest, 16);
  // Creating a session sends no ids, since its answer is what supplies them.
  if (withIds)
    ok = ok && XmlWriteTextElement(m, "gsc", "csid", comp->sessionId) &&
         XmlWriteTextElement(m, "gsc", "ccid", comp->connectionId);
  ok = ok && XmlWriteIntElement(m, "gsc", "gameid", comp->gameId);
  if (withIds) ok = ok && XmlWriteIntElement(m, "gsc", "authoritative", authoritative ? 1 : 0);
  ok = ok && XmlWriteEndElement(m, "gsc", operation);
  SoapMessageEnd(m);
  if (!ok) {
    SoapMessageFree(m);
    delete c;
    // The same write failure is reported as kCompCallNoMemory for a submit and
    // kCompCallCannotWrite for the other kinds.
    return kind == kCompSubmit ? kCompCallNoMemory : kCompCallCannotWrite;
  }
  c->comp = comp;
  c->kind = kind;
  c->callback = cb;
  c->user = user;
  c->message = m;
  // Takes over the bytes without copying them again; the caller's vector is left empty.
  if (report) c->report.swap(*report);
  std::string url;
  {
    std::lock_guard<std::mutex> g(g_compUrlLock);
    // Copied so that the lock is not held while the request is started.
    url = g_compUrl;
  }
  const std::string action = std::string("SOAPAction: \"") + kCompNs + "/" + operation + "\"";
  // Set before the request exists, because CompOnResponse undoes both and must find them set
  // whenever it runs.
  comp->pending[kind] = true;
  ++comp->calls;
  SoapCall* call = kind == kCompSubmit
                       ? SoapCallNewWithAttachment(url.c_str(), action.c_str(), m, CompOnResponse, CompAttachReport, c)
                       : SoapCallNew(url.c_str(), action.c_str(), m, CompOnResponse, c);
  // Nothing was started, so the marks are taken back and the caller learns of it from the return
  // code, not the callback.
  if (!call) {
    comp->pending[kind] = false;
    --comp->calls;
    SoapMessageFree(m);
    delete c;
    return kCompCallNoMemory;
  }
  return kCompCallOk;
}

}  // namespace

void CompSetServiceUrl(const std::string& url) {
  std::lock_guard<std::mutex> g(g_compUrlLock);
  g_compUrl = url;
}

int CompInitialize(int32_t gameId, CompInterface** out) {
  if (!out) return kCompCallInvalid;
  auto* c = new (std::nothrow) CompInterface;
  if (!c) return kCompCallNoMemory;
  c->gameId = gameId;
  c->initialised = true;
  *out = c;
  return kCompCallOk;
}

// Running requests are not cancelled. Clearing alive keeps their answers from the callback, and
// clearing initialised makes CompCheck refuse new ones. The caller must not use the pointer
// afterwards, as it may already be freed.
int CompShutdown(CompInterface* comp) {
  if (!comp) return kCompCallInvalid;
  comp->alive = false;
  comp->initialised = false;
  if (comp->calls == 0) delete comp;  // else the last answer frees it
  return kCompCallOk;
}

int compThink(CompInterface* comp) {
  if (!comp) return kCompCallInvalid;
  if (!comp->initialised) return kCompCallNotInitialised;
  // Advances the tasks of the whole core, not just this interface's; 0 means no time limit.
  CoreThink(0);
  return kCompCallOk;
}

// The pointer is into the interface, so its text changes with later answers and it ends with the
// interface.
const char* CompGetSessionId(const CompInterface* comp) { return comp ? comp->sessionId : ""; }
const char* CompGetConnectionId(const CompInterface* comp) { return comp ? comp->connectionId : ""; }

int CompSetSessionId(CompInterface* comp, const char* sessionId) {
  if (!comp) return kCompCallInvalid;
  std::memset(comp->sessionId, 0, sizeof(comp->sessionId));
  // Copies at most 39 characters into the zeroed field, so the text stays terminated; null leaves
  // the id empty.
  if (sessionId) std::strncpy(comp->sessionId, sessionId, sizeof(comp->sessionId) - 1);
  return kCompCallOk;
}

int CompCreateSession(CompInterface* comp, const AuthCertificate* cert, const AuthPrivateData* priv,
                      CompCallback callback, uint32_t, void* user) {
  int code = CompCheck(comp, cert, priv, kCompCreate);
  // Checked after CompCheck, which has ruled out a null certificate.
  if (code == kCompCallOk && !authCheckCertificate(*cert)) code = kCompCallInvalid;
  if (code != kCompCallOk) return code;
  return CompStart(comp, kCompCreate, "CreateSession", cert, priv, false, false, callback, user, nullptr);
}

int CompSetReportIntention(CompInterface* comp, const char* connectionId, bool authoritative,
                           const AuthCertificate* cert, const AuthPrivateData* priv, CompCallback callback, uint32_t,
                           void* user) {
  const int code = CompCheck(comp, cert, priv, kCompIntention);
  if (code != kCompCallOk) return code;
  // Stored before the start because CompStart sends the interface's connection id. It stays stored
  // even if the start fails.
  std::memset(comp->connectionId, 0, sizeof(comp->connectionId));
  if (connectionId) std::strncpy(comp->connectionId, connectionId, sizeof(comp->connectionId) - 1);
  return CompStart(comp, kCompIntention, "SetReportIntention", cert, priv, true, authoritative, callback, user,
                   nullptr);
}

int CompSubmitReport(CompInterface* comp, CompReport* report, bool authoritative, const AuthCertificate* cert,
                     const AuthPrivateData* priv, CompCallback callback, uint32_t, void* user) {
  int code = CompCheck(comp, cert, priv, kCompSubmit);
  if (code == kCompCallOk && !report) code = kCompCallInvalid;
  if (code != kCompCallOk) return code;
  size_t n = 0;
  // Gives null until CompReportEnd has been called, which is answered with kCompCallShortReport.
  const uint8_t* bytes = CompReportFinalize(report, &n);
  if (!bytes || n < kCompReportHeaderBytes) return kCompCallShortReport;
  // The request gets its own copy, so the caller may destroy the report once this returns.
  std::vector<uint8_t> copy(bytes, bytes + n);
  return CompStart(comp, kCompSubmit, "SubmitReport", cert, priv, true, authoritative, callback, user, &copy);
}

}  // namespace OnlineSvc
