// ORV::CThreadWorldHelper<SSortWorlds>: the one-shot job (sort key 0) that
// changes the engine's world list at the synchronisation point, while the
// render thread is not drawing it. Its flags say what: ADD puts the world
// into the list and calls the add callback; REMOVE takes it out and calls
// the remove callback; SORT then orders the list: menu worlds first, then
// race worlds, then all others, each group in its former order.
//
// The job holds one reference on its world until it goes.
#pragma once

#include <cstdint>

#include "gamelib/racerender/jobs/CRaceJob.h"

namespace ORV {
class CWorld;
class CWorldManager;

struct SSortWorlds {
  // 0 menu worlds, 1 race worlds, 2 the others.
  static int Group(const CWorld* world);
  // Stable: worlds of one group keep their order.
  static void Sort(CWorldManager& worlds);
};

template <class Order>
class CThreadWorldHelper : public RaceRender::CRaceJob {
 public:
  enum : uint32_t { ADD = 1, REMOVE = 2, SORT = 4 };
  using Callback = void (*)(CWorld* world);

  CThreadWorldHelper(uint32_t flags, CWorldManager* worlds, CWorld* world, Callback added, Callback removed);
  ~CThreadWorldHelper() override;
  bool SynchronizeMT() override;

 private:
  uint32_t m_uFlags;
  CWorldManager* m_pWorlds;
  CWorld* m_pWorld;
  Callback m_pfnAdded;
  Callback m_pfnRemoved;
};

extern template class CThreadWorldHelper<SSortWorlds>;

}  // namespace ORV
