#include "engine/scene/RTProfiler.h"

#include <string>

#include "orv/Report.h"

namespace ORV {

CRTProfiler::CRTProfiler() : m_uiTabPos(0), m_bEnabled(false) { m_oMutex.Setup(); }

CRTProfiler::~CRTProfiler() {}

void CRTProfiler::AddSample(const CProfilerSamplerBase& sample) {
  if (!m_bEnabled) return;
  CMutexAutoLock lock(m_oMutex);
  m_aoSamples.push_back(sample);
}

void CRTProfiler::Reset() {
  if (!m_bEnabled) return;
  CMutexAutoLock lock(m_oMutex);
  m_aoSamples.clear();
  m_uiTabPos = 0;
}

void CRTProfiler::Dump() {
  if (!m_bEnabled) return;
  CMutexAutoLock lock(m_oMutex);
  // One report per sample, indentation included, so that a hook that
  // writes each text on its own sees whole lines. The depth comes from the
  // caller's tab position: cap the indentation so a runaway depth cannot
  // build a huge line.
  constexpr uint32_t kMaxIndent = 64;
  std::string line;
  for (unsigned i = m_aoSamples.size(); i-- > 0;) {
    const CProfilerSamplerBase& sample = m_aoSamples[i];
    uint32_t indent = sample.GetDepth() < kMaxIndent ? sample.GetDepth() : kMaxIndent;
    line.assign(indent, ' ');
    Report("%s%s : %d\n", line.c_str(), sample.GetName(), static_cast<int>(sample.GetValue()));
  }
}

}  // namespace ORV
