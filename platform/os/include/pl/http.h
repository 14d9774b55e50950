// One HTTP(S) transfer, stepped without blocking.
//
// The online services' HTTP engine keeps its own request table, head lines,
// redirects and result codes; this is only the wire underneath it. A
// transfer sends one request (method, URL, header lines, body) and collects
// the status line, the header block and the body. It never follows a
// redirect (the caller does), speaks TLS 1.2 or later only and always
// verifies the server's certificate and name, against the given CA file or
// the system's store when none is given. Bodies are capped: an announced
// length beyond the cap stops the transfer at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pl/export.h"

namespace pl {

struct HttpTransfer;

struct HttpTransferRequest {
  const char* method = "GET";    // "GET" or "POST"
  const char* url = nullptr;     // "http://" or "https://"
  const char* headerLines = "";  // "Name: value\r\n" lines, sent as given
  const void* body = nullptr;    // the POST body (copied)
  size_t bodyLength = 0;
  const char* caFile = nullptr;  // PEM authorities; null or "": the system store
  size_t maxBody = 1u << 20;     // bytes kept of the body
  uint32_t connectTimeoutMs = 15000;
};

// How a transfer ended.
enum HttpTransferOutcome : int {
  kHttpRunning = -1,
  kHttpOk = 0,
  kHttpBadUrl,         // the URL could not be parsed or names another scheme
  kHttpResolveFailed,  // the host name did not resolve
  kHttpConnectFailed,  // no connection could be made
  kHttpSocketError,    // sending or receiving failed
  kHttpTlsFailed,      // the handshake failed or the certificate did not verify
  kHttpBadResponse,    // the answer is not HTTP
  kHttpShortBody,      // the connection closed before the announced length
  kHttpTooLarge,       // the announced length is beyond the cap
  kHttpBodyFull,       // an unannounced body ran past the cap
  kHttpNoMemory,
};

// Starts a transfer; null when the request cannot be set up.
PL_API HttpTransfer* HttpTransferStart(const HttpTransferRequest& request);
// One non-blocking step; answers kHttpRunning while under way, else the
// outcome (the same on every later call).
PL_API int HttpTransferStep(HttpTransfer* t, uint32_t waitMs = 0);
// The status code (0 before the status line), the header block of the last
// answer (status line included, lines ending "\r\n") and the body so far.
PL_API int HttpTransferStatus(const HttpTransfer* t);
PL_API const char* HttpTransferHeaders(const HttpTransfer* t, size_t* length);
PL_API const uint8_t* HttpTransferBody(const HttpTransfer* t, size_t* length);
// A short text on a failure, for diagnostics (never holds a secret).
PL_API const char* HttpTransferError(const HttpTransfer* t);
// Ends the transfer (a running one is cut off) and frees it.
PL_API void HttpTransferFree(HttpTransfer* t);

}  // namespace pl
