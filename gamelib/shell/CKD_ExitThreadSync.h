// CKD_ExitThreadSync: the job the behaviour queues when the game flow asks
// for the exit. It answers true at the first multi-thread synchronisation
// and is destroyed; it releases and ends nothing. The program ends through
// the close message the behaviour posts after its countdown: the engine's
// main loop ends and the orderly shutdown runs, so everything written at
// shutdown is written. In single-thread mode it does nothing.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"

class CKD_ExitThreadSync : public ORV::ThreadSync {
 public:
  CKD_ExitThreadSync(uint32_t firstBuffer, uint32_t secondBuffer) : ThreadSync(0, firstBuffer, secondBuffer) {}

  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return false; }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override { return true; }
};
