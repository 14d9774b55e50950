// The device's call recorder: what the renderer asked of the device, as
// text, and failures that tests inject by call name. Internal.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pl/gfx/recording.h"

namespace pl::gfx::detail {

class Recorder final : public IRecorder {
 public:
  void Enable(bool enable) override;
  bool IsEnabled() const override;
  const std::vector<std::string>& Calls() const override { return calls_; }
  std::vector<std::string> CallsStartingWith(const char* prefix) const override;
  void Clear() override;
  void FailCall(const char* name, Result result, uint32_t times) override;
  void Note(const std::string& line) override;

  // Records "name(args)"; answers the injected failure for the name or kOk.
  Result Record(const char* name, const char* fmt, va_list args);
  // The injected answer for an operation that is not recorded (a getter),
  // or kOk.
  Result Injected(const char* name);

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::vector<std::string> calls_;
  struct Failure {
    Result result;
    uint32_t times;
  };
  std::map<std::string, Failure> failures_;
};

// "#serial" or "null".
std::string Ref(uint32_t serial);

}  // namespace pl::gfx::detail
