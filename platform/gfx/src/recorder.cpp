/*
 * Keeps a text log of calls and a table of failures to inject by call name, both guarded by one
 * mutex. Record serves both at once, Injected only uses up failures, and Note only adds a finished
 * line. Logging can be off while failures still apply.
 */
#include "recorder.h"

#include <cstdio>
#include <cstring>

namespace pl::gfx::detail {

void Recorder::Enable(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = enable;
}
bool Recorder::IsEnabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return enabled_;
}
// Returns copies, so the result outlives a later Clear. An empty prefix matches every line.
std::vector<std::string> Recorder::CallsStartingWith(const char* prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  size_t n = std::strlen(prefix);
  for (const auto& c : calls_)
    if (c.compare(0, n, prefix) == 0) out.push_back(c);
  return out;
}
void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}
// A new entry replaces the old one for that name. With times 2, the next two calls get the result
// and the third gets kOk.
void Recorder::FailCall(const char* name, Result result, uint32_t times) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (times == 0)
    failures_.erase(name);
  else
    failures_[name] = {result, times};
}
void Recorder::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (enabled_) calls_.push_back(line);
}

Result Recorder::Injected(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(name);
  if (it == failures_.end()) return kOk;
  const Result result = it->second.result;
  if (--it->second.times == 0) failures_.erase(it);
  return result;
}

Result Recorder::Record(const char* name, const char* fmt, va_list args) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result result = kOk;
  // Failures are looked up before the enabled check, so they are counted down even when nothing is
  // logged.
  if (!failures_.empty()) {
    auto it = failures_.find(name);
    if (it != failures_.end()) {
      result = it->second.result;
      if (--it->second.times == 0) failures_.erase(it);
    }
  }
  if (!enabled_) return result;
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%s(", name);
  if (n < 0) n = 0;
  // snprintf returns the length it wanted, not what fitted. A wish for 600 is cut to 511, leaving
  // the last byte for the terminator.
  size_t used = std::min(static_cast<size_t>(n), sizeof buf - 1);
  int m = std::vsnprintf(buf + used, sizeof buf - used, fmt, args);
  if (m > 0) used = std::min(used + static_cast<size_t>(m), sizeof buf - 1);
  std::string line(buf, used);
  // Added outside the fixed buffer, so even a truncated line is closed.
  line += ')';
  if (result != kOk) {
    char code[16];
    std::snprintf(code, sizeof code, "=0x%08X", static_cast<uint32_t>(result));
    line += code;
  }
  calls_.push_back(std::move(line));
  return result;
}

std::string Ref(uint32_t serial) {
  if (!serial) return "null";
  std::string ref(1, '#');
  return ref += std::to_string(serial);
}

}  // namespace pl::gfx::detail
