/*
 * Runs HTTP requests as small state machines in one shared table behind one lock. HttpRequest
 * fills a slot; each HttpStep starts a transfer if none is running and advances it, going back to
 * URL parsing on a redirect. When a step ends the request, its record is released under the lock
 * and the completion callback runs after the lock is dropped. Slots are reused, so an index names
 * a request only until that request ends.
 */
#include "gamelib/onlineservices/http/HttpEngine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "gamelib/onlineservices/http/HttpPost.h"
#include "pl/http.h"

namespace OnlineSvc {
namespace {

// A redirect takes a request from kReqDone back to kReqParse within the same step.
enum HttpReqState : int { kReqParse = 0, kReqTransfer = 5, kReqDone = 11 };

struct HttpRequestRec {
  bool inUse = false;
  // Set afresh each time the slot is filled, so that a blocking caller can tell its own request
  // from a later one at the same index.
  uint32_t serial = 0;
  int state = kReqParse;
  std::string url, host, path;
  int port = 0;
  bool secure = false;
  std::string extraHeaders;
  bool blocking = false;
  // Freed with the record only if its autoFree is set; otherwise it stays the caller's and must
  // live until the request has sent it.
  HttpPost* post = nullptr;
  // Stays set across redirects, which is what turns the next hop into a GET.
  bool postSent = false;
  int result = 0;
  // The caller's memory: it must stay valid until the request ends and is not freed here.
  char* fixedBuffer = nullptr;
  int fixedSize = 0;
  int redirectCount = 0;
  pl::HttpTransfer* transfer = nullptr;
  HttpProgressCallback progress = nullptr;
  HttpCompletedCallback completed = nullptr;
  void* user = nullptr;
};

struct HttpEngineState {
  std::recursive_mutex lock;
  int users = 0;
  uint32_t serials = 0;
  // Slots are marked unused but not removed, so an index stays in range; holding pointers keeps
  // records in place when the table grows.
  std::vector<std::unique_ptr<HttpRequestRec>> table;
  std::string caFile;
  size_t bodyLimit = kHttpDefaultBodyLimit;
};

HttpEngineState& Engine() {
  static HttpEngineState e;
  return e;
}

// Call with the lock held. The other fields keep their old values until HttpRequest refills the
// slot.
void HttpReleaseRecord(HttpRequestRec* r) {
  pl::HttpTransferFree(r->transfer);
  r->transfer = nullptr;
  if (r->post && r->post->autoFree) HttpPostFree(r->post);
  r->post = nullptr;
  r->inUse = false;
}

// Splits the URL; false when it cannot be used (result 3).
bool HttpParseUrl(HttpRequestRec* r) {
  const std::string& u = r->url;
  size_t p;
  if (u.compare(0, 7, "http://") == 0) {
    r->secure = false;
    p = 7;
  } else if (u.compare(0, 8, "https://") == 0) {
    r->secure = true;
    p = 8;
  } else {
    return false;
  }
  const size_t hostEnd = u.find_first_of(":/", p);
  r->host = u.substr(p, hostEnd == std::string::npos ? std::string::npos : hostEnd - p);
  if (r->host.empty()) return false;
  // This also refuses '@', '[' and '?', so a user name, a bracketed IPv6 address or a query
  // directly after the host does not pass.
  for (char c : r->host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  r->port = r->secure ? 443 : 80;
  size_t pathStart = hostEnd;
  if (hostEnd != std::string::npos && u[hostEnd] == ':') {
    // Stopping after six digits keeps the number small; a seventh digit then fails the test for
    // '/', as does the 'x' in "80x".
    size_t i = hostEnd + 1;
    long port = 0;
    size_t digits = 0;
    while (i < u.size() && u[i] >= '0' && u[i] <= '9' && digits < 6) port = port * 10 + (u[i++] - '0'), ++digits;
    if (digits == 0 || port <= 0 || port > 65535 || (i < u.size() && u[i] != '/')) return false;
    r->port = static_cast<int>(port);
    pathStart = i < u.size() ? i : std::string::npos;
  }
  r->path = pathStart == std::string::npos ? std::string("/") : u.substr(pathStart);
  for (char& c : r->path) {
    if (c == ' ') c = '+';
    else if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;  // no line breaks in the head
  }
  return true;
}

// The head lines of the request (the platform adds "Host:" and the length).
std::string HttpHeadLines(const HttpRequestRec* r, bool withPost) {
  std::string h;
  // A caller that names its own agent replaces the default line.
  if (r->extraHeaders.find("User-Agent") == std::string::npos) h += "User-Agent: OnlineSvcHTTP/1.0\r\n";
  h += "Connection: close\r\n";
  if (withPost) {
    h += "Content-Type: ";
    h += HttpPostContentType(r->post);
    h += "\r\n";
  }
  h += r->extraHeaders;
  // The caller's headers may lack their last line end. The Connection line is already in h, so
  // size() - 2 cannot wrap.
  if (!h.empty() && h.compare(h.size() - 2, 2, "\r\n") != 0) h += "\r\n";
  return h;
}

// Both texts must hold at least k characters; HttpFindHeader checks the line's length first.
bool HttpNameMatches(const char* a, const char* b, size_t k) {
  for (size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The value of a header field, found without regard to case.
bool HttpFindHeader(const char* block, size_t n, const char* name, std::string* value) {
  // The name is passed with its colon, as in "Location:", so the value starts right after the
  // match.
  const size_t k = std::strlen(name);
  size_t i = 0;
  while (i < n) {
    size_t end = i;
    while (end < n && block[end] != '\n') ++end;
    // The first match wins. For "location: /x\r" the space and the '\r' are dropped, leaving "/x".
    if (end - i > k && HttpNameMatches(block + i, name, k)) {
      size_t v = i + k;
      while (v < end && (block[v] == ' ' || block[v] == '\t')) ++v;
      size_t e = end;
      while (e > v && (block[e - 1] == '\r' || block[e - 1] == ' ')) --e;
      value->assign(block + v, e - v);
      return true;
    }
    i = end + 1;
  }
  return false;
}

// The single codes are tested before the 4xx range that contains them. Codes below 400 are
// success, so a 3xx without a Location value still delivers its body as one.
int HttpStatusResult(int code) {
  if (code == 401) return kHttpResultUnauthorized;
  if (code == 403) return kHttpResultForbidden;
  if (code == 404 || code == 410) return kHttpResultNotFound;
  if (code >= 400 && code < 500) return kHttpResultRefused;
  if (code >= 500) return kHttpResultServerError;
  return kHttpResultSuccess;
}

int HttpOutcomeResult(int outcome, bool fixedBuffer) {
  switch (outcome) {
    case pl::kHttpOk: return kHttpResultSuccess;
    case pl::kHttpBadUrl: return kHttpResultBadUrl;
    case pl::kHttpResolveFailed: return kHttpResultHostLookup;
    case pl::kHttpConnectFailed: return kHttpResultConnectFailed;
    case pl::kHttpSocketError: return kHttpResultSocketError;
    case pl::kHttpTlsFailed: return kHttpResultEncryption;
    case pl::kHttpShortBody: return kHttpResultIncomplete;
    // With a caller's buffer the cap was that buffer's size, so passing it means the buffer is
    // full; otherwise the engine's own limit was passed.
    case pl::kHttpTooLarge: return fixedBuffer ? kHttpResultBufferFull : kHttpResultTooLarge;
    case pl::kHttpBodyFull: return kHttpResultBufferFull;
    case pl::kHttpNoMemory: return kHttpResultOutOfMemory;
    default: return kHttpResultBadResponse;
  }
}

// What a step decided: keep going, or the request is done with a result.
struct HttpStepOutcome {
  bool done = false;
  int result = 0;
  // Either the caller's fixed buffer or a malloc block; null when the request ended before its
  // body was read.
  char* body = nullptr;
  int64_t length = 0;
};

// Call with the lock held. Each turn of the loop is one hop, so a redirect starts its next
// transfer in the same call; out->done stays false while a transfer is running.
void HttpStepLocked(HttpRequestRec* r, uint32_t waitMs, HttpStepOutcome* out) {
  HttpEngineState& e = Engine();
  for (;;) {
    if (r->state == kReqParse) {
      if (!HttpParseUrl(r)) {
        out->done = true;
        out->result = kHttpResultBadUrl;
        return;
      }
      const bool withPost = r->post && !r->postSent;
      const std::string head = HttpHeadLines(r, withPost);
      std::vector<uint8_t> body;
      if (withPost) body = HttpPostBody(r->post);
      pl::HttpTransferRequest req;
      req.method = withPost ? "POST" : "GET";
      const std::string wireUrl =
          (r->secure ? "https://" : "http://") + r->host + ":" + std::to_string(r->port) + r->path;
      req.url = wireUrl.c_str();
      req.headerLines = head.c_str();
      req.body = body.data();
      req.bodyLength = body.size();
      req.caFile = e.caFile.c_str();
      // The cap matches the caller's buffer so that the copy at the end fits in it.
      req.maxBody = r->fixedBuffer ? static_cast<size_t>(r->fixedSize) : e.bodyLimit;
      r->transfer = pl::HttpTransferStart(req);
      if (!r->transfer) {
        out->done = true;
        out->result = kHttpResultBadUrl;
        return;
      }
      r->postSent = r->postSent || withPost;
      r->state = kReqTransfer;
    }
    const int outcome = pl::HttpTransferStep(r->transfer, waitMs);
    // The state is kReqTransfer here, so the next step skips the parsing and resumes this
    // transfer.
    if (outcome == pl::kHttpRunning) return;
    r->state = kReqDone;
    int result = HttpOutcomeResult(outcome, r->fixedBuffer != nullptr);
    const int code = pl::HttpTransferStatus(r->transfer);
    if (result == kHttpResultSuccess && (code < 100 || code > 599)) result = kHttpResultBadResponse;
    size_t headLen = 0;
    const char* headers = pl::HttpTransferHeaders(r->transfer, &headLen);
    std::string location;
    if (result == kHttpResultSuccess && code >= 300 && code < 400 &&
        HttpFindHeader(headers, headLen, "Location:", &location) && !location.empty()) {
      std::string next;
      if (HttpResolveRedirect(r->secure, r->host, r->port, location, &next) != kHttpResultSuccess) {
        out->done = true;
        out->result = kHttpResultBadResponse;  // never from https down to plain text
        return;
      }
      location = next;
      // Ten redirects are followed; the eleventh raises the count to 11 and ends the request.
      if (++r->redirectCount > kHttpMaxRedirects) {
        out->done = true;
        out->result = kHttpResultNotFound;
        return;
      }
      // The location was copied out of the headers above, so the transfer that holds them can go
      // now.
      pl::HttpTransferFree(r->transfer);
      r->transfer = nullptr;
      r->url = location;
      r->state = kReqParse;  // the post is not sent again: the next request is a GET
      continue;
    }
    if (result == kHttpResultSuccess) result = HttpStatusResult(code);
    size_t n = 0;
    // The body is handed over for error results too, so a callback can read the page that came
    // with a 404.
    const uint8_t* body = pl::HttpTransferBody(r->transfer, &n);
    out->done = true;
    out->result = result;
    if (r->fixedBuffer) {
      std::memcpy(r->fixedBuffer, body ? body : reinterpret_cast<const uint8_t*>(""), n);
      // A body that fills the buffer exactly gets no terminator: with a size of 8, seven bytes are
      // followed by a zero and eight are not. Callers must go by the length.
      if (n < static_cast<size_t>(r->fixedSize)) r->fixedBuffer[n] = 0;
      out->body = r->fixedBuffer;
    } else {
      // The extra byte holds the terminator and keeps an empty body from asking for zero bytes.
      out->body = static_cast<char*>(std::malloc(n + 1));
      if (!out->body) {
        out->result = kHttpResultOutOfMemory;
        n = 0;
      } else {
        if (n) std::memcpy(out->body, body, n);
        out->body[n] = 0;
      }
    }
    out->length = static_cast<int64_t>(n);
    return;
  }
}

// Steps the request once; on its end frees the record and calls back
// outside the lock, so that a callback may start or step other requests.
bool HttpStep(int index, uint32_t waitMs) {
  HttpEngineState& e = Engine();
  HttpStepOutcome out;
  HttpCompletedCallback cb = nullptr;
  void* user = nullptr;
  bool fixed = false;
  {
    std::lock_guard<std::recursive_mutex> g(e.lock);
    if (index < 0 || static_cast<size_t>(index) >= e.table.size() || !e.table[index]->inUse) return false;
    HttpRequestRec* r = e.table[index].get();
    // The lock is held through the whole step, any waiting included, so no other thread can
    // release the record meanwhile.
    HttpStepLocked(r, waitMs, &out);
    if (!out.done) return true;
    // Copied before the release, because the slot may belong to another request once the lock is
    // dropped.
    cb = r->completed;
    user = r->user;
    fixed = r->fixedBuffer != nullptr;
    HttpReleaseRecord(r);
  }
  // Without a callback nobody takes the body, so it is freed here; a fixed buffer is left alone
  // whatever the callback answers.
  const bool freeBody = cb ? cb(index, out.result, out.body, out.length, user) : true;
  if (freeBody && !fixed) std::free(out.body);
  // True even for the step that ended the request; false comes only when the slot is found unused.
  return true;
}

}  // namespace

int HttpResolveRedirect(bool secure, const std::string& host, int port, const std::string& location,
                        std::string* url) {
  // A relative place keeps scheme, host and port.
  if (!location.empty() && location[0] == '/')
    *url = (secure ? "https://" : "http://") + host + ":" + std::to_string(port) + location;
  else
    *url = location;
  if (secure && url->compare(0, 8, "https://") != 0) return kHttpResultBadResponse;
  return kHttpResultSuccess;
}

void HttpStartup() {
  HttpEngineState& e = Engine();
  std::lock_guard<std::recursive_mutex> g(e.lock);
  ++e.users;
}

// Only the call that balances the last HttpStartup releases anything; extra calls do nothing.
// Requests still open then end without their callback.
void HttpCleanup() {
  HttpEngineState& e = Engine();
  std::lock_guard<std::recursive_mutex> g(e.lock);
  if (e.users == 0 || --e.users > 0) return;
  for (auto& r : e.table)
    if (r->inUse) HttpReleaseRecord(r.get());
}

void HttpSetCaFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> g(Engine().lock);
  Engine().caFile = path;
}

// Zero restores the default. The limit is read when a transfer starts, so one already running
// keeps its old cap.
void HttpSetBodyLimit(size_t bytes) {
  std::lock_guard<std::recursive_mutex> g(Engine().lock);
  Engine().bodyLimit = bytes ? bytes : kHttpDefaultBodyLimit;
}

// Only fills a slot; nothing is sent before the first step. A blocking caller learns the result
// code through the callback alone.
int HttpRequest(const char* url, const char* extraHeaders, char* buffer, int bufferSize, HttpPost* post,
                bool /*throttle*/, bool blocking, HttpProgressCallback progress, HttpCompletedCallback completed,
                void* user) {
  if (!url || !*url || bufferSize < 0 || (buffer && bufferSize == 0)) return -1;
  HttpEngineState& e = Engine();
  int index = -1;
  uint32_t serial = 0;
  {
    std::lock_guard<std::recursive_mutex> g(e.lock);
    for (size_t i = 0; i < e.table.size(); ++i)
      if (!e.table[i]->inUse) {
        index = static_cast<int>(i);
        break;
      }
    if (index < 0) {
      index = static_cast<int>(e.table.size());
      for (int k = 0; k < 4; ++k) e.table.push_back(std::make_unique<HttpRequestRec>());
    }
    // A reused slot still holds the last request's fields; without the reset its postSent and
    // redirectCount would carry over.
    HttpRequestRec* r = e.table[index].get();
    *r = HttpRequestRec();
    r->inUse = true;
    r->serial = serial = ++e.serials;
    r->url = url;
    r->extraHeaders = extraHeaders ? extraHeaders : "";
    r->fixedBuffer = buffer;
    r->fixedSize = bufferSize;
    r->post = post;
    r->blocking = blocking;
    r->progress = progress;
    r->completed = completed;
    r->user = user;
  }
  if (blocking) {
    while (HttpStep(index, 10)) {
      std::lock_guard<std::recursive_mutex> g(e.lock);
      // HttpStep also answers true on the last step, so the slot itself is checked. The callback
      // or another thread may already have refilled it, which the serial shows.
      if (!e.table[index]->inUse || e.table[index]->serial != serial) break;
    }
    return 0;
  }
  return index;
}

int HttpGet(const char* url, bool blocking, HttpCompletedCallback completed, void* user) {
  return HttpRequest(url, nullptr, nullptr, 0, nullptr, false, blocking, nullptr, completed, user);
}

bool HttpThinkRequest(int request) { return HttpStep(request, 0); }

// Drop an index once its request has completed: the slot may have a new user, whose request this
// would cancel.
void HttpCancelRequest(int request) {
  HttpEngineState& e = Engine();
  std::lock_guard<std::recursive_mutex> g(e.lock);
  if (request < 0 || static_cast<size_t>(request) >= e.table.size() || !e.table[request]->inUse) return;
  HttpReleaseRecord(e.table[request].get());
}

}  // namespace OnlineSvc
