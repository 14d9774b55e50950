/*
 * Hands a video player to a synchronisation job, which terminates and then releases it.
 */
#include "gamelib/shell/CFMVResourceHelper.h"

#include "gamelib/shell/IKD_VideoPlayer.h"
#include "gamelib/shell/ShellEngine.h"
#include "gamelib/shell/ShellReport.h"
#include "gamelib/shell/ThreadSyncFactory.h"

// Clearing the pointer makes a second run do nothing.
bool CFMVResourceHelper::CThreadFMVSync::SynchronizeMT() {
  if (m_poPlayer) {
    m_poPlayer->Terminate();
    m_poPlayer->Release();
    m_poPlayer = nullptr;
  }
  return true;
}

bool CFMVResourceHelper::ReleaseOnRenderSide(IKD_VideoPlayer* player) {
  if (!player) return false;
  ORV::CThreadManager* manager = Shell::GetThreadManager();
  CThreadFMVSync* job = manager ? Shell::CreateThreadSync<CThreadFMVSync>(*manager) : nullptr;
  // Without a manager or a job the player is left untouched and false tells the caller so.
  if (!job) {
    Shell::Report("CFMVResourceHelper::ReleaseOnRenderSide", "no release job; the video player is kept");
    return false;
  }
  job->SetPlayer(player);
  manager->Add(job);
  return true;
}
