// ORV::CProfilerSamplerBase: one timing sample of a frame as the real-time
// profiler keeps it — a value, the nesting depth it was taken at and its
// name, held inside the record so that a copy outlives the caller's text.
#pragma once

#include <cstdint>
#include <cstring>

#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CProfilerSamplerBase {
 public:
  // Names longer than this are cut; the record always holds a terminator.
  static constexpr size_t kMaxNameLength = 47;

  CProfilerSamplerBase() : m_iValue(0), m_uDepth(0) { m_szName[0] = '\0'; }
  CProfilerSamplerBase(const char* name, int32_t value, uint32_t depth) : m_iValue(value), m_uDepth(depth) {
    SetName(name);
  }

  void SetName(const char* name) {
    size_t length = name ? strnlen(name, kMaxNameLength) : 0;
    if (length) memcpy(m_szName, name, length);
    m_szName[length] = '\0';
  }
  const char* GetName() const { return m_szName; }
  int32_t GetValue() const { return m_iValue; }
  void SetValue(int32_t value) { m_iValue = value; }
  uint32_t GetDepth() const { return m_uDepth; }
  void SetDepth(uint32_t depth) { m_uDepth = depth; }

 private:
  int32_t m_iValue;
  uint32_t m_uDepth;
  char m_szName[kMaxNameLength + 1];
};

}  // namespace ORV
