// ORV::CFrameWorkStats: the render side's per-frame work figures, for
// benchmarks. It reads the device's work counters (draw calls, primitives,
// target switches, clears, viewport-wide quads, fragment-shader invocations)
// at frame and section boundaries and keeps the totals per section of the
// render pipeline; work outside every section is the frame's "other".
// Fragment counting waits for the GPU, so fragments are counted only on
// every Nth frame (the sampled frames). Off until enabled (QRB09_FRAME_STATS
// names N), and then cheap: a few counter reads per section.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "orv/OrvExport.h"
#include "pl/gfx/work_counters.h"

namespace pl::gfx {
class IDevice;
}  // namespace pl::gfx

namespace ORV {

class ORV_API CFrameWorkStats {
 public:
  struct SSection {
    std::string name;
    pl::gfx::WorkCounters work;  // fragments from sampled frames only
    // The drawing thread's CPU time on the sampled frames, whose counter
    // reads wait for the queued work: with the software rasteriser working
    // in that thread (LP_NUM_THREADS=0) it holds the section's whole cost.
    uint64_t sampledCpuNs = 0;
  };
  struct SSnapshot {
    uint64_t frames = 0;
    uint64_t sampledFrames = 0;  // frames whose fragments were counted
    bool fragmentsCounted = false;
    pl::gfx::WorkCounters total;
    uint64_t sampledCpuNs = 0;       // the drawing thread's, over the sampled frames
    std::vector<SSection> sections;  // in the order they first ran, "other" last
  };

  // The process's one instance, enabled from QRB09_FRAME_STATS on first use.
  static CFrameWorkStats& Instance();

  // 0 switches the figures off; N counts fragments on every Nth frame.
  void Enable(uint32_t fragmentSampleEvery);
  bool IsEnabled() const { return m_uSampleEvery != 0; }

  // The render thread's calls. Sections may nest: work goes to the
  // innermost one open. Calls with another device than the frame's (one
  // released or made anew meanwhile) are left out, and so is that frame.
  void BeginFrame(pl::gfx::IDevice* device);
  void EnterSection(pl::gfx::IDevice* device, const char* name);
  void LeaveSection(pl::gfx::IDevice* device);
  void EndFrame(pl::gfx::IDevice* device);

  // The totals since enabled; any thread.
  SSnapshot Snapshot() const;
  // The per-frame figures between two snapshots as text lines ("frame:
  // draws 123 ..."), one for the frame and one per section; where fragments
  // were counted, each line ends with the drawing thread's CPU
  // milliseconds per sampled frame.
  static std::vector<std::string> PerFrameLines(const SSnapshot& from, const SSnapshot& to);

 private:
  CFrameWorkStats();
  // Adds the work since the last mark to the innermost open section.
  void Attribute(pl::gfx::IDevice* device);
  size_t SectionIndex(const char* name);

  mutable std::mutex m_oMutex;
  std::atomic<uint32_t> m_uSampleEvery{0};
  bool m_bInFrame = false;
  pl::gfx::IDevice* m_pFrameDevice = nullptr;  // the device of the frame begun
  bool m_bSampling = false;
  bool m_bFragmentsCounted = false;
  uint64_t m_uFrames = 0;
  uint64_t m_uSampledFrames = 0;
  pl::gfx::WorkCounters m_oFrameStart;
  pl::gfx::WorkCounters m_oMark;
  uint64_t m_uCpuMark = 0;   // the drawing thread's CPU clock at the mark, on sampled frames
  uint64_t m_uCpuStart = 0;
  pl::gfx::WorkCounters m_oTotal;
  uint64_t m_uTotalCpuNs = 0;
  std::vector<size_t> m_aOpen;       // the open sections, innermost last
  std::vector<SSection> m_aSections;  // [0] is "other"
};

}  // namespace ORV
