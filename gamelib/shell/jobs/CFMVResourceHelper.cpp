/*
 * Puts off the end of a video player: ReleaseOnRenderSide gives it to a new job, whose
 * SynchronizeMT later terminates and releases it.
 */
#include "gamelib/shell/jobs/CFMVResourceHelper.h"

#include "gamelib/shell/adapters/IKD_VideoPlayer.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/jobs/ThreadSyncFactory.h"

bool CFMVResourceHelper::CThreadFMVSync::SynchronizeMT() {
  if (m_poPlayer) {
    m_poPlayer->Terminate();
    m_poPlayer->Release();
    // A second run of the job then finds nothing to release.
    m_poPlayer = nullptr;
  }
  return true;
}

bool CFMVResourceHelper::ReleaseOnRenderSide(IKD_VideoPlayer* player) {
  if (!player) return false;
  ORV::CThreadManager* manager = Shell::GetThreadManager();
  CThreadFMVSync* job = manager ? Shell::CreateThreadSync<CThreadFMVSync>(*manager) : nullptr;
  if (!job) {
    Shell::Report("CFMVResourceHelper::ReleaseOnRenderSide", "no release job; the video player is kept");
    return false;
  }
  // Set before Add, because the manager owns the job afterwards.
  job->SetPlayer(player);
  manager->Add(job);
  return true;
}
