// pl/http.h over libcurl's multi interface, one multi handle per transfer
// so that a step never waits on another request's sockets.
#include "pl/http.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace pl {

// State of one transfer. libcurl holds pointers to this object for the callbacks and to its error
// buffer, so it must stay at one address until HttpTransferFree. The callbacks can only abort, so
// they leave the reason in the three flags for HttpMapCurlResult.
struct HttpTransfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  std::string headerBlock;
  std::vector<uint8_t> body;
  size_t maxBody = 0;
  bool tooLarge = false;
  bool bodyFull = false;
  bool noMemory = false;
  int outcome = kHttpRunning;
  long status = 0;
  char error[CURL_ERROR_SIZE] = {};
};

namespace {

std::once_flag g_curlInitOnce;
bool g_curlReady = false;

// The announced length, read case-insensitively from one header line;
// false when the line is not "Content-Length:".
bool HttpLineContentLength(const char* line, size_t n, uint64_t* value, bool* overflow) {
  static const char kName[] = "content-length:";
  const size_t k = sizeof(kName) - 1;
  if (n < k) return false;
  for (size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return false;
  size_t i = k;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  uint64_t v = 0;
  *overflow = false;
  for (; i < n && line[i] >= '0' && line[i] <= '9'; ++i) {
    // The limit leaves room for any next digit, so 18446744073709551609 is the largest length
    // accepted. Past it v stops growing, and each further digit sets the flag again.
    if (v > (UINT64_MAX - 9) / 10) *overflow = true;
    else v = v * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  *value = v;
  return true;
}

// libcurl hands over one header line per call. Any return value other than n aborts the transfer.
size_t HttpOnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  const size_t n = size * count;
  // A new status line (after a 1xx answer) starts a new block.
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headerBlock.clear();
  if (t->headerBlock.size() + n > 64 * 1024) {
    t->bodyFull = true;  // a header block this long is not an answer of ours
    return 0;
  }
  uint64_t announced = 0;
  bool overflow = false;
  // Refuses an oversized answer before its body arrives: with maxBody 1000, an announced 1000
  // passes and 1001 stops.
  if (HttpLineContentLength(data, n, &announced, &overflow) && (overflow || announced > t->maxBody)) {
    t->tooLarge = true;
    return 0;
  }
  // An exception must not travel through libcurl's C frames, so it becomes a flag and an abort.
  try {
    t->headerBlock.append(data, n);
  } catch (const std::bad_alloc&) {
    t->noMemory = true;
    return 0;
  }
  return n;
}

// Enforces the limit on bytes really received, which also covers chunked answers that announce no
// length. With maxBody 1000 and 600 bytes held, a piece of 400 fits, while 401 aborts and leaves
// the 600 in place.
size_t HttpOnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->maxBody) {
    t->bodyFull = true;
    return 0;
  }
  try {
    t->body.insert(t->body.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    t->noMemory = true;
    return 0;
  }
  return n;
}

// The flags go first: when a callback aborts, rc says only that writing failed, and the default
// case would call that a bad response.
int HttpMapCurlResult(const HttpTransfer* t, CURLcode rc) {
  if (t->tooLarge) return kHttpTooLarge;
  if (t->bodyFull) return kHttpBodyFull;
  if (t->noMemory) return kHttpNoMemory;
  switch (rc) {
    case CURLE_OK: return kHttpOk;
    // libcurl uses this code both for a scheme it may not use and for an answer without a status
    // line, which it takes for HTTP/0.9. The error text, with no status and no headers, tells the
    // two apart.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return t->status == 0 && t->headerBlock.empty() && std::strstr(t->error, "HTTP/0.9") ? kHttpBadResponse
                                                                                           : kHttpBadUrl;
    case CURLE_URL_MALFORMAT: return kHttpBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST: return kHttpResolveFailed;
    case CURLE_COULDNT_CONNECT:
    // The connect timeout is the only time limit set on the handle, so a timeout is counted as a
    // failed connect.
    case CURLE_OPERATION_TIMEDOUT: return kHttpConnectFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return kHttpTlsFailed;
    case CURLE_SEND_ERROR: return kHttpSocketError;
    case CURLE_RECV_ERROR:
      // A chunk size that is not hexadecimal is a malformed answer, not a
      // broken connection.
      return std::strstr(t->error, "chunk") || std::strstr(t->error, "Chunk") ? kHttpBadResponse : kHttpSocketError;
    case CURLE_PARTIAL_FILE: return kHttpShortBody;
    case CURLE_OUT_OF_MEMORY: return kHttpNoMemory;
    default: return kHttpBadResponse;  // nothing, or something that is not HTTP
  }
}

}  // namespace

// Prepares a GET or POST without any network traffic; that begins with the first HttpTransferStep.
// Every failure returns nullptr after freeing what was built so far.
HttpTransfer* HttpTransferStart(const HttpTransferRequest& r) {
  // The global setup runs once per process, whichever thread comes first. Its failure is
  // remembered, and every later start then fails too.
  std::call_once(g_curlInitOnce, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!g_curlReady || !r.url || !r.method) return nullptr;
  auto* t = new (std::nothrow) HttpTransfer;
  if (!t) return nullptr;
  t->maxBody = r.maxBody;
  t->easy = curl_easy_init();
  t->multi = curl_multi_init();
  if (!t->easy || !t->multi) {
    HttpTransferFree(t);
    return nullptr;
  }
  CURL* e = t->easy;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, r.url) == CURLE_OK;
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is handed to the caller as an ordinary 3xx answer.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to name the host in the URL.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (r.caFile && *r.caFile) {
    curl_easy_setopt(e, CURLOPT_CAINFO, r.caFile);
    // Clears the default certificate folder so that only the given file decides which authorities
    // count.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HttpOnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, HttpOnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // The caller's head lines are the request's; the library adds only Host
  // and Content-Length.
  t->headers = curl_slist_append(t->headers, "Expect:");
  // A name with nothing after the colon tells libcurl to leave out the header it would add itself.
  t->headers = curl_slist_append(t->headers, "Accept:");
  const char* p = r.headerLines ? r.headerLines : "";
  while (*p && t->headers) {
    // Splits at each CRLF: "A: 1\r\nB: 2\r\n" gives two headers. The last line may lack its CRLF,
    // and empty lines are skipped.
    const char* end = std::strstr(p, "\r\n");
    std::string line = end ? std::string(p, end) : std::string(p);
    if (!line.empty()) t->headers = curl_slist_append(t->headers, line.c_str());
    if (!end) break;
    p = end + 2;
  }
  if (!t->headers) ok = false;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (std::strcmp(r.method, "POST") == 0) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The size must be set before the copy below, which would otherwise stop at the first zero
    // byte of the body.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.bodyLength));
    if (curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body ? r.body : "") != CURLE_OK) ok = false;
  } else if (std::strcmp(r.method, "GET") != 0) {
    // Methods are compared exactly, so "get" in lower case is refused as well.
    ok = false;
  }
  if (!ok || curl_multi_add_handle(t->multi, e) != CURLM_OK) {
    HttpTransferFree(t);
    return nullptr;
  }
  return t;
}

// Moves the transfer on and returns kHttpRunning until it ends. The final outcome is stored, so
// further calls return it without touching libcurl.
int HttpTransferStep(HttpTransfer* t, uint32_t waitMs) {
  if (!t) return kHttpBadUrl;
  if (t->outcome != kHttpRunning) return t->outcome;
  // Waits for socket activity at most waitMs; with 0 the step does only what is possible right
  // now.
  if (waitMs > 0) curl_multi_poll(t->multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
  int running = 0;
  if (curl_multi_perform(t->multi, &running) != CURLM_OK) {
    t->outcome = kHttpSocketError;
    return t->outcome;
  }
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(t->multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    // The status must be fetched before the mapping, which looks at it to recognise an answer
    // without a status line.
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
    t->outcome = HttpMapCurlResult(t, m->data.result);
  }
  return t->outcome;
}

int HttpTransferStatus(const HttpTransfer* t) {
  if (!t) return 0;
  if (t->status) return static_cast<int>(t->status);
  // Before the end the code is read from the block itself.
  int major = 0, minor = 0, code = 0;
  // "HTTP/1.1 404 Not Found" gives 404. An empty block, before any header has arrived, gives 0.
  if (std::sscanf(t->headerBlock.c_str(), "HTTP/%d.%d %d", &major, &minor, &code) == 3) return code;
  return 0;
}

// The pointer leads into the transfer's own string, so a later step may invalidate it and
// HttpTransferFree does.
const char* HttpTransferHeaders(const HttpTransfer* t, size_t* length) {
  if (length) *length = t ? t->headerBlock.size() : 0;
  return t ? t->headerBlock.c_str() : "";
}

// Null stands for an empty body as well as for no transfer. The pointer lasts only until the body
// grows or the transfer is freed.
const uint8_t* HttpTransferBody(const HttpTransfer* t, size_t* length) {
  if (length) *length = t ? t->body.size() : 0;
  return t && !t->body.empty() ? t->body.data() : nullptr;
}

const char* HttpTransferError(const HttpTransfer* t) { return t ? t->error : ""; }

// Also takes the half-built transfers of HttpTransferStart. The easy handle leaves the multi
// handle before either is destroyed, and the header list goes after the easy handle, because
// libcurl uses the list without copying it.
void HttpTransferFree(HttpTransfer* t) {
  if (!t) return;
  if (t->multi && t->easy) curl_multi_remove_handle(t->multi, t->easy);
  if (t->easy) curl_easy_cleanup(t->easy);
  if (t->multi) curl_multi_cleanup(t->multi);
  curl_slist_free_all(t->headers);
  delete t;
}

}  // namespace pl
