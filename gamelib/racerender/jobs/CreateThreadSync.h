// CreateThreadSync: the one way race rendering makes a render-sync job. The
// job comes from the engine allocator, constructed with its own arguments,
// and takes the thread manager's current buffer indices, so a job made
// between two synchronisations agrees with the jobs already running. The
// caller sets the job's data and sort key, then registers it (through the
// race world or the thread manager). Null when the allocator refuses:
// callers then register nothing.
#pragma once

#include <utility>

#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"

namespace RaceRender {

template <class Job, class... Args>
Job* CreateThreadSync(const ORV::CThreadManager& manager, Args&&... args) {
  Job* job = ORV::GMemNew<Job>(ORV::gmem, __FILE__, __LINE__, __func__, std::forward<Args>(args)...);
  if (job) job->SetBufferIndices(manager.GetFirstBufferIndex(), manager.GetSecondBufferIndex());
  return job;
}

// Frees a job that was never registered (the pointer becomes null).
template <class Job>
void SafeDeleteThreadSync(Job** job) {
  if (!job || !*job) return;
  ORV::CThreadManager::DestroyJob(*job);
  *job = nullptr;
}

}  // namespace RaceRender
