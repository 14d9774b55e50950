// The availability check and the usage report. Before any login the game
// asks the service, with one small UDP exchange, whether its services are
// up; the answer is kept for the process. A silent or unreachable service
// counts as available: only an explicit answer says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

enum AvailabilityResult : int32_t {
  kAvailWaiting = 0,
  kAvailAvailable = 1,
  kAvailUnavailable = 2,
  kAvailTemporarilyUnavailable = 3,
};

constexpr uint16_t kAvailabilityPort = 27900;
constexpr uint32_t kAvailabilityResendMs = 2000;

// Where the check goes: the host (empty: the game name followed by the
// availability domain) and the port. From the online settings.
void AvailabilitySetEndpoint(const std::string& host, uint16_t port);
void AvailabilitySetDomain(const std::string& domain);

void AvailabilityCheckStart(const char* gameName);
int32_t AvailabilityCheckThink();
// The result kept for the process (0 before an answer).
int32_t AvailabilityResultValue();
// The game name the check was started with (empty before).
std::string AvailabilityGameName();
// Sets the flag without a check: a host that receives a negotiation
// through the master has evidently reached the service.
void AvailabilityMarkAvailable(const char* gameName);
// Forgets the check (process start state; for tests).
void AvailabilityReset();

// The request datagram for a game name: 0x09, four zero bytes, the name
// and its terminator.
size_t AvailabilityBuildRequest(const char* gameName, uint8_t* out, size_t capacity);
// Reads an answer: 0 when it is none (too short, wrong magic), else the
// result from its status flags.
int32_t AvailabilityParseAnswer(const uint8_t* data, size_t length);

// The once-per-process usage report: only after the check said available
// and with a version text. True when the request was started.
bool UsageReportSend(int32_t userId, int32_t productId, const char* versionText, int32_t distributionId,
                     bool blocking);
void UsageReportSetBaseUrl(const std::string& url);
// The request URL (empty when too long: more than 2047 characters).
std::string UsageReportBuildUrl(const std::string& base, int32_t userId, int32_t productId, const char* version,
                                int32_t distributionId, const std::string& uniqueId, const std::string& gameName);

}  // namespace OnlineSvc
