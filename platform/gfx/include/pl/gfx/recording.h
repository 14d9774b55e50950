// The call record of a graphics device.
//
// Every state-changing call of a device is written as one line, with the
// operation's name and its arguments in decimal (colours and frequency words
// in hexadecimal, floats with %g, objects as "#serial" or "null"), e.g.
//   SetRenderState(22,2)   SetRenderTarget(0,#3)   Clear(1,0xFF000000,1,0)
//   DrawIndexedPrimitive(4,0,0,3,0,1)   SetSamplerState(0,5,2)
// Getters are not recorded. Tests compare these lines exactly.
//
// Any operation can be made to fail: FailCall("SetRenderTarget", code)
// makes the next call of that name return the code without any effect
// (the refused call is still recorded, with "=" and the code appended).
// Queries' GetData is a getter and not recorded; on the recording backend
// FailCall("QueryGetData", code) makes it answer code (kFalse: not ready).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pl/export.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

class PL_API IRecorder {
 public:
  virtual void Enable(bool enable) = 0;
  virtual bool IsEnabled() const = 0;
  virtual const std::vector<std::string>& Calls() const = 0;
  // The recorded lines that begin with prefix (e.g. "SetRenderState(").
  virtual std::vector<std::string> CallsStartingWith(const char* prefix) const = 0;
  virtual void Clear() = 0;
  // The next `times` calls of the operation named `name` answer `result`
  // and change nothing.
  virtual void FailCall(const char* name, Result result, uint32_t times = 1) = 0;
  // Appends a line of the caller's own (markers in tests, helper objects).
  virtual void Note(const std::string& line) = 0;

 protected:
  virtual ~IRecorder() = default;
};

}  // namespace pl::gfx
