// CKD_Layout_EnableDrawThreadsync: the job that carries the race layouts'
// draw-enable counter to the render side. The counter lives on the update
// side (EnableLayoutDraw raises and lowers it; the game flow raises it
// when a race page set opens); at each synchronisation point the job
// copies it, and layouts draw only while that copy is above 0. Made by the
// first layout ever built; it stays for the process, added to the thread
// manager the shell installs (without one, whoever drives the frames runs
// it: tests).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/runtime/ThreadSync.h"

namespace ORV {
class CThreadManager;
}

class CKD_Layout_EnableDrawThreadsync : public ORV::ThreadSync {
 public:
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override;
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override;

  // The job, made (and added to the installed thread manager) at the
  // first call.
  static CKD_Layout_EnableDrawThreadsync* Instance();
  // The thread manager the job joins; the shell sets it when the menus
  // start and clears it before its engine goes (the job goes with it).
  static void SetThreadManager(ORV::CThreadManager* manager);
  // Update side.
  static int32_t GetCounter();
  static void SetCounter(int32_t value);
  // Render side.
  static int32_t GetRenderCopy();
};

// Adds 1 to the draw-enable counter for true, takes 1 off for false.
void EnableLayoutDraw(bool enable);
