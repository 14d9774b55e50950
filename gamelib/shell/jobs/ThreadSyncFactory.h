// The one factory of the shell's synchronisation jobs: a job of any of the
// five classes, taken from the engine allocator and given the thread
// manager's current buffer indices. The caller fills the job's own fields
// and adds it to the manager, which owns it from then on. Null when the
// allocator refuses; every caller reports that and goes on without the job.
#pragma once

#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"

namespace Shell {

template <class Job>
Job* CreateThreadSync(const ORV::CThreadManager& manager) {
  return ORV::GMemNew<Job>(ORV::gmem, "", 0, "", manager.GetFirstBufferIndex(), manager.GetSecondBufferIndex());
}

}  // namespace Shell
