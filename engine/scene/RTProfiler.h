// ORV::CRTProfiler: the engine's list of timing samples for one frame. Code
// under measurement adds sample records at the depth it takes from the tab
// position; Dump lists them, newest first and indented one blank per level,
// through the engine's report hook. Disabled until told otherwise, and then
// every call but the tab-position ones does nothing. The sample list is
// guarded by the profiler's mutex, so samples may come from several
// threads; the tab position is the measuring thread's own business.
#pragma once

#include <cstdint>

#include "engine/scene/ProfilerSamplerBase.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"
#include "orv/Thread.h"

namespace ORV {

class ORV_API CRTProfiler : public TSingleton<CRTProfiler> {
 public:
  CRTProfiler();
  ~CRTProfiler() override;
  CRTProfiler(const CRTProfiler&) = delete;
  CRTProfiler& operator=(const CRTProfiler&) = delete;

  void SetEnable(bool enable) { m_bEnabled = enable; }
  bool IsEnabled() const { return m_bEnabled; }

  // The current depth; the next caller gets one more.
  uint32_t NextTabPos() { return m_uiTabPos++; }
  void SetTabPos(const uint32_t& tabPos) { m_uiTabPos = tabPos; }
  uint32_t GetTabPos() const { return m_uiTabPos; }

  // Appends a copy of the sample (a full list that cannot grow drops it).
  void AddSample(const CProfilerSamplerBase& sample);
  // Empties the list and returns the tab position to 0.
  void Reset();
  // Reports each sample, last first, as "<depth blanks><name> : <value>\n".
  void Dump();

  const CGrowableArray<CProfilerSamplerBase>& GetArrayOfSamples() const { return m_aoSamples; }
  CMutex& GetMutex() { return m_oMutex; }

 private:
  uint32_t m_uiTabPos;
  CGrowableArray<CProfilerSamplerBase> m_aoSamples;
  bool m_bEnabled;
  CMutex m_oMutex;
};

}  // namespace ORV
