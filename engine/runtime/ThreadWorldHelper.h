// ORV::CThreadWorldHelper: a one-shot render-sync job that changes the
// engine's world list at the synchronisation point, when neither side is
// walking it. Flag 1 adds the world (then the add callback), flag 2 removes
// and releases it (then the remove callback), flag 4 sorts the list. It
// answers true from its synchronisation, so the thread manager drops it
// after one run. The job holds a reference on its world until it ran.
#pragma once

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadSync.h"
#include "engine/scene/World.h"

namespace ORV {

struct SWorldHelper {
  enum : unsigned { kAdd = 1, kRemove = 2, kSort = 4 };
  using Callback = void (*)(CWorld* world);

  CEngine* engine = nullptr;
  CWorld* world = nullptr;
  unsigned flags = 0;
  Callback onAdd = nullptr;
  Callback onRemove = nullptr;
};

template <class T>
class CThreadWorldHelper : public ThreadSync {
 public:
  explicit CThreadWorldHelper(const T& helper) : m_oHelper(helper) {
    if (m_oHelper.world) m_oHelper.world->AddRef();
  }
  ~CThreadWorldHelper() override {
    if (m_oHelper.world) m_oHelper.world->Release();
  }

  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return Run(); }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override { return Run(); }

  const T& GetHelper() const { return m_oHelper; }

 private:
  bool Run() {
    CWorldManager* manager = m_oHelper.engine ? &m_oHelper.engine->GetWorldManager() : nullptr;
    CWorld* world = m_oHelper.world;
    if (manager && world && (m_oHelper.flags & T::kAdd)) {
      manager->Add(world);
      if (m_oHelper.onAdd) m_oHelper.onAdd(world);
    }
    if (manager && world && (m_oHelper.flags & T::kRemove)) {
      manager->RemoveIfContained(world);
      if (m_oHelper.onRemove) m_oHelper.onRemove(world);
    }
    if (manager && (m_oHelper.flags & T::kSort)) manager->Sort();
    return true;
  }

  T m_oHelper;
};

}  // namespace ORV
