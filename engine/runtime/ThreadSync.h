// The per-frame synchronisation job. Jobs are allocated through the engine
// allocator (GMemNew) and handed to CThreadManager::Add; from then on the
// thread manager owns them and destroys them when they answer true from the
// synchronisation operation of the current mode or are removed.
//
// Single-thread mode calls UpdateST, SynchronizeST and RenderST; multi-thread
// mode calls UpdateMT on the update thread, SynchronizeMT on the main thread
// while the update thread waits, and RenderMT on the main thread (at the same
// time as UpdateMT in the parallel mode). The two buffer indices are the
// job's double-buffer selectors: (1, 0) and (0, 1) alternate at every
// multi-thread synchronisation, both are 0 in single-thread mode.
#pragma once

#include <cstdint>

namespace ORV {

class ThreadSync {
 public:
  explicit ThreadSync(int32_t priority = 0, uint32_t firstBuffer = 0, uint32_t secondBuffer = 0)
      : m_iPriority(priority), m_uFirstBuffer(firstBuffer), m_uSecondBuffer(secondBuffer) {}
  virtual ~ThreadSync() {}

  virtual void UpdateST() = 0;
  virtual void RenderST() = 0;
  // True asks for removal.
  virtual bool SynchronizeST() = 0;
  virtual void UpdateMT() = 0;
  virtual void RenderMT() = 0;
  // True asks for removal.
  virtual bool SynchronizeMT() = 0;

  int32_t GetPriority() const { return m_iPriority; }
  uint32_t GetFirstBufferIndex() const { return m_uFirstBuffer; }
  uint32_t GetSecondBufferIndex() const { return m_uSecondBuffer; }

 protected:
  friend class CThreadManager;
  int32_t m_iPriority;       // the job list is kept in ascending priority order
  uint32_t m_uFirstBuffer;   // written by the thread manager before each synchronisation
  uint32_t m_uSecondBuffer;
};

// A job whose whole work is done at the synchronisation point, the same in
// both modes: it implements SynchronizeMT alone.
class SyncPointJob : public ThreadSync {
 public:
  using ThreadSync::ThreadSync;

  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override {}
  void RenderMT() override {}
};

}  // namespace ORV
