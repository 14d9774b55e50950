/*
 * Turns the device's running counters into sums per frame and per section by taking differences
 * between marks. BeginFrame sets the mark. EnterSection and LeaveSection charge the work done
 * since then to the section that was innermost until that moment and move the mark on. EndFrame
 * charges the rest and adds the whole frame to the totals. Snapshot copies the sums under the
 * mutex, and PerFrameLines turns two such copies into text. Section calls outside a begun frame,
 * or with another device, return without effect.
 */
#include "engine/render/FrameWorkStats.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ORV {

namespace {

// Accumulates now - since into to, so to keeps what it already held. Draws of 120 at the mark and
// 150 now add 30.
void Add(pl::gfx::WorkCounters& to, const pl::gfx::WorkCounters& now, const pl::gfx::WorkCounters& since) {
  to.draws += now.draws - since.draws;
  to.primitives += now.primitives - since.primitives;
  to.targetSwitches += now.targetSwitches - since.targetSwitches;
  to.clears += now.clears - since.clears;
  to.wideQuads += now.wideQuads - since.wideQuads;
  to.wideQuadPixels += now.wideQuadPixels - since.wideQuadPixels;
  to.fragments += now.fragments - since.fragments;
  to.stateChanges += now.stateChanges - since.stateChanges;
}

uint64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits
  // from 5 s on. 2 s and 500 ns give 2000000500.
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

CFrameWorkStats::CFrameWorkStats() {
  // Must come first: index 0 is where Attribute charges work while no section is open.
  m_aSections.push_back({"other", {}});
  if (const char* every = std::getenv("QRB09_FRAME_STATS")) {
    const long n = std::strtol(every, nullptr, 10);
    // Text that is not a number parses as 0 and leaves the figures off; 250000 is cut to 100000.
    if (n > 0) m_uSampleEvery = static_cast<uint32_t>(n > 100000 ? 100000 : n);
  }
}

CFrameWorkStats& CFrameWorkStats::Instance() {
  static CFrameWorkStats stats;
  return stats;
}

void CFrameWorkStats::Enable(uint32_t fragmentSampleEvery) {
  std::lock_guard<std::mutex> lock(m_oMutex);
  m_uSampleEvery = fragmentSampleEvery;
}

size_t CFrameWorkStats::SectionIndex(const char* name) {
  // Starts at 1, so a caller's section named "other" gets an entry of its own and never shares the
  // built-in one. Entries are not removed, which keeps the indices in m_aOpen valid.
  for (size_t i = 1; i < m_aSections.size(); ++i)
    if (m_aSections[i].name == name) return i;
  m_aSections.push_back({name ? name : "", {}});
  return m_aSections.size() - 1;
}

void CFrameWorkStats::Attribute(pl::gfx::IDevice* device) {
  pl::gfx::WorkCounters now;
  pl::gfx::GetWorkCounters(device, &now);
  SSection& section = m_aSections[m_aOpen.empty() ? 0 : m_aOpen.back()];
  Add(section.work, now, m_oMark);
  m_oMark = now;
  if (m_bSampling) {
    // The read above waited for the section's queued work.
    const uint64_t cpu = ThreadCpuNs();
    section.sampledCpuNs += cpu - m_uCpuMark;
    m_uCpuMark = cpu;
  }
}

void CFrameWorkStats::BeginFrame(pl::gfx::IDevice* device) {
  if (!device || m_uSampleEvery == 0) return;
  std::lock_guard<std::mutex> lock(m_oMutex);
  m_bInFrame = true;
  m_pFrameDevice = device;
  m_aOpen.clear();
  // m_uFrames counts completed frames, so N = 3 samples frames 0, 3, 6 and so on. The frame is
  // sampled only if the device also accepts fragment counting.
  m_bSampling = m_uFrames % m_uSampleEvery == 0 && pl::gfx::SetFragmentCounting(device, true);
  m_bFragmentsCounted = m_bFragmentsCounted || m_bSampling;
  pl::gfx::GetWorkCounters(device, &m_oFrameStart);
  m_oMark = m_oFrameStart;
  // The clock is read after the counters, because on a sampled frame that read waits for queued
  // work, and the wait for earlier work must not count as this frame's.
  m_uCpuStart = m_uCpuMark = m_bSampling ? ThreadCpuNs() : 0;
}

void CFrameWorkStats::EnterSection(pl::gfx::IDevice* device, const char* name) {
  if (!device || !m_bInFrame || device != m_pFrameDevice) return;
  std::lock_guard<std::mutex> lock(m_oMutex);
  // Charges the outer section before the new one is pushed; the other way round, the outer
  // section's work would land in the inner one.
  Attribute(device);
  m_aOpen.push_back(SectionIndex(name));
}

void CFrameWorkStats::LeaveSection(pl::gfx::IDevice* device) {
  if (!device || !m_bInFrame || device != m_pFrameDevice || m_aOpen.empty()) return;
  std::lock_guard<std::mutex> lock(m_oMutex);
  // Runs before the pop, while the section being left is still the innermost.
  Attribute(device);
  m_aOpen.pop_back();
}

void CFrameWorkStats::EndFrame(pl::gfx::IDevice* device) {
  if (!m_bInFrame) return;
  std::lock_guard<std::mutex> lock(m_oMutex);
  m_aOpen.clear();
  if (!device || device != m_pFrameDevice) {
    // The frame's device went away: its figures cannot be read.
    m_bInFrame = false;
    m_bSampling = false;
    m_pFrameDevice = nullptr;
    return;
  }
  // With the stack cleared above, work since the last mark goes to "other". This also moves the
  // mark to the frame's end, which the two differences below rely on.
  Attribute(device);
  Add(m_oTotal, m_oMark, m_oFrameStart);
  if (m_bSampling) {
    pl::gfx::SetFragmentCounting(device, false);
    ++m_uSampledFrames;
    m_uTotalCpuNs += m_uCpuMark - m_uCpuStart;
  }
  ++m_uFrames;
  m_bInFrame = false;
  m_bSampling = false;
  m_pFrameDevice = nullptr;
}

CFrameWorkStats::SSnapshot CFrameWorkStats::Snapshot() const {
  std::lock_guard<std::mutex> lock(m_oMutex);
  SSnapshot s;
  s.frames = m_uFrames;
  s.sampledFrames = m_uSampledFrames;
  s.fragmentsCounted = m_bFragmentsCounted;
  s.total = m_oTotal;
  s.sampledCpuNs = m_uTotalCpuNs;
  for (size_t i = 1; i < m_aSections.size(); ++i) s.sections.push_back(m_aSections[i]);
  s.sections.push_back(m_aSections[0]);
  return s;
}

// Frame and section sums only grow, so subtracting the older snapshot leaves the work between the
// two. With no frame completed in between, the result is empty, which also avoids dividing by
// zero.
std::vector<std::string> CFrameWorkStats::PerFrameLines(const SSnapshot& from, const SSnapshot& to) {
  std::vector<std::string> lines;
  const double frames = static_cast<double>(to.frames - from.frames);
  const double sampled = static_cast<double>(to.sampledFrames - from.sampledFrames);
  if (frames <= 0) return lines;
  auto line = [&](const std::string& name, const pl::gfx::WorkCounters& now, const pl::gfx::WorkCounters& then,
                  uint64_t cpuNs) {
    pl::gfx::WorkCounters d;
    Add(d, now, then);
    char text[360];
    char fragments[64] = "-";
    // Fragments and CPU time accrue on sampled frames only, so they are divided by that count and
    // not by all frames: 12000000 ns over 4 sampled frames is 3.00 ms. Without a sampled frame in
    // the range the dash stays.
    if (to.fragmentsCounted && sampled > 0)
      std::snprintf(fragments, sizeof fragments, "%.0f, drawing thread %.2f ms",
                    static_cast<double>(d.fragments) / sampled, static_cast<double>(cpuNs) / 1e6 / sampled);
    std::snprintf(text, sizeof text,
                  "%s: draws %.1f, state changes %.1f, primitives %.0f, target switches %.1f, clears %.1f, "
                  "viewport-wide quads %.2f, their pixels %.0f, fragments %s",
                  name.c_str(), static_cast<double>(d.draws) / frames, static_cast<double>(d.stateChanges) / frames,
                  static_cast<double>(d.primitives) / frames,
                  static_cast<double>(d.targetSwitches) / frames, static_cast<double>(d.clears) / frames,
                  static_cast<double>(d.wideQuads) / frames, static_cast<double>(d.wideQuadPixels) / frames,
                  fragments);
    lines.push_back(text);
  };
  line("frame", to.total, from.total, to.sampledCpuNs - from.sampledCpuNs);
  for (const SSection& section : to.sections) {
    // A section missing from the older snapshot keeps these starting values, so its whole sum
    // counts as new.
    pl::gfx::WorkCounters then;
    uint64_t cpuThen = 0;
    for (const SSection& old : from.sections)
      if (old.name == section.name) {
        then = old.work;
        cpuThen = old.sampledCpuNs;
      }
    if (section.work.draws == then.draws && section.work.clears == then.clears &&
        section.work.targetSwitches == then.targetSwitches)
      continue;  // nothing drawn in it between the two
    line(section.name, section.work, then, section.sampledCpuNs - cpuThen);
  }
  return lines;
}

}  // namespace ORV
