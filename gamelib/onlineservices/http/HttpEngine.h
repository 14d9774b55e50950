// The online services' HTTP/1.1 client: a table of requests, each stepped
// by its owner without blocking (HttpThinkRequest) and ended by exactly one
// completion callback with a result code (a cancelled request excepted).
// The wire is the platform's transfer (pl/http.h): TLS 1.2 or later with the
// server verified; this engine writes the head lines, follows redirects
// itself (never from https down to http) and caps every answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

struct HttpPost;

enum HttpResultCode : int {
  kHttpResultSuccess = 0,
  kHttpResultOutOfMemory = 1,
  kHttpResultBufferFull = 2,
  kHttpResultBadUrl = 3,
  kHttpResultHostLookup = 4,
  kHttpResultSocketError = 5,
  kHttpResultConnectFailed = 6,
  kHttpResultBadResponse = 7,
  kHttpResultRefused = 8,
  kHttpResultUnauthorized = 9,
  kHttpResultForbidden = 10,
  kHttpResultNotFound = 11,
  kHttpResultServerError = 12,
  kHttpResultFileWrite = 13,
  kHttpResultFileRead = 14,
  kHttpResultIncomplete = 15,
  kHttpResultTooLarge = 16,
  kHttpResultEncryption = 17,
  kHttpResultCancelled = 18,
};

// Answers true when the engine may free the body; false hands the body
// (allocated with malloc, zero-terminated) to the callback's owner.
using HttpCompletedCallback = bool (*)(int request, int result, char* body, int64_t length, void* user);
using HttpProgressCallback = void (*)(int request, int state, const char* data, int64_t length,
                                      int64_t received, int64_t contentLength, void* user);

void HttpStartup();
void HttpCleanup();

// The request index, or -1 (empty URL, negative size, buffer without size,
// no memory). A blocking request is stepped to its end and answers 0.
int HttpRequest(const char* url, const char* extraHeaders, char* buffer, int bufferSize, HttpPost* post,
                bool throttle, bool blocking, HttpProgressCallback progress, HttpCompletedCallback completed,
                void* user);
int HttpGet(const char* url, bool blocking, HttpCompletedCallback completed, void* user);
// False for an unknown index; else one step.
bool HttpThinkRequest(int request);
// Frees the request without calling its callback.
void HttpCancelRequest(int request);

// The URL a "Location:" value leads to: a value starting with "/" keeps
// scheme, host and port. 7 when it would leave https for plain text.
int HttpResolveRedirect(bool secure, const std::string& host, int port, const std::string& location,
                        std::string* url);

// Settings of the engine (from the online settings): the CA file that
// verifies servers ("" = the system store) and the cap on answers.
void HttpSetCaFile(const std::string& path);
void HttpSetBodyLimit(size_t bytes);
constexpr size_t kHttpDefaultBodyLimit = 1u << 20;
constexpr int kHttpMaxRedirects = 10;

}  // namespace OnlineSvc
