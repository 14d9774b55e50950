// The competition service's client: create a competition session (host),
// declare the intention to report (every player), submit the report. Each
// call is a SOAP request carrying the login certificate and its proof, run
// as a core task; its answer reaches the kind's callback once, on the
// worker thread. After shutdown, answers still on their way are dropped.
#pragma once
#include <cstdint>
#include <string>

namespace OnlineSvc {

struct AuthCertificate;
struct AuthPrivateData;
struct CompReport;
struct CompInterface;
class SoapAnswer;

enum CompCallCode : int {
  kCompCallOk = 0,
  kCompCallUnavailable = 1,
  kCompCallInvalid = 2,
  kCompCallNotInitialised = 3,
  kCompCallCoreDown = 4,
  kCompCallNoMemory = 5,
  kCompCallPending = 6,
  kCompCallCannotWrite = 7,
  kCompCallShortReport = 11,
};

enum CompResultCode : int {
  kCompResultOk = 0,
  kCompResultHttpFailed = 7,
  kCompResultServiceError = 8,
  kCompResultBadAnswer = 9,
  kCompResultReportRefused1 = 11,
  kCompResultReportRefused2 = 12,
};

using CompCallback = void (*)(CompInterface* comp, int httpResult, int result, void* user);

// The service address, from the online settings
// ("https://<host>/CompetitionService/CompetitionService.asmx").
void CompSetServiceUrl(const std::string& url);

int CompInitialize(int32_t gameId, CompInterface** out);
int CompShutdown(CompInterface* comp);
int compThink(CompInterface* comp);
const char* CompGetSessionId(const CompInterface* comp);
const char* CompGetConnectionId(const CompInterface* comp);
int CompSetSessionId(CompInterface* comp, const char* sessionId);
int CompCreateSession(CompInterface* comp, const AuthCertificate* cert, const AuthPrivateData* priv,
                      CompCallback callback, uint32_t timeoutMs, void* user);
int CompSetReportIntention(CompInterface* comp, const char* connectionId, bool authoritative,
                           const AuthCertificate* cert, const AuthPrivateData* priv, CompCallback callback,
                           uint32_t timeoutMs, void* user);
int CompSubmitReport(CompInterface* comp, CompReport* report, bool authoritative, const AuthCertificate* cert,
                     const AuthPrivateData* priv, CompCallback callback, uint32_t timeoutMs, void* user);

// Reads an answer of kind 0 (create), 1 (intention) or 2 (submit) into the
// interface; the callback's result code.
int CompReadAnswer(int kind, SoapAnswer* answer, CompInterface* comp);

}  // namespace OnlineSvc
