// Releases a video player on the render side: the render thread may still
// draw from a player in the frame in which the game lets it go, so the
// release waits for the next synchronisation point in a job of its own.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"

class IKD_VideoPlayer;

class CFMVResourceHelper {
 public:
  // Terminates the player, drops one reference and forgets it, once.
  class CThreadFMVSync : public ORV::ThreadSync {
   public:
    CThreadFMVSync(uint32_t firstBuffer, uint32_t secondBuffer) : ThreadSync(0, firstBuffer, secondBuffer) {}

    void SetPlayer(IKD_VideoPlayer* player) { m_poPlayer = player; }

    void UpdateST() override {}
    void RenderST() override {}
    bool SynchronizeST() override { return SynchronizeMT(); }
    void UpdateMT() override {}
    void RenderMT() override {}
    bool SynchronizeMT() override;

   private:
    IKD_VideoPlayer* m_poPlayer = nullptr;
  };

  // Hands the player to a release job of the engine's thread manager.
  // Without an engine or a job the failure is reported and the player is
  // kept (never released under the render thread's feet).
  static bool ReleaseOnRenderSide(IKD_VideoPlayer* player);
};
