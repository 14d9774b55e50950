// A behaviour plug-in for the behaviour manager's tests. Built three ways:
// complete (TEST_PLUGIN_GOOD), without DestroyInterface (TEST_PLUGIN_NODESTROY)
// and with a CreateInterface that makes nothing (TEST_PLUGIN_NOCREATE). The
// behaviour answers GetInterface("stats") with the module's counters;
// GetInterface("sink") takes a counter record of the caller (in *out) that
// the module keeps up to date as well, so it can be read after unloading.
// GetInterface("job") makes a synchronisation job whose code lives in the
// module (the caller hands it to a thread manager).
#include "engine/runtime/IBehaviourBase.h"
#include "engine/runtime/ThreadSync.h"
#include "pl/export.h"

namespace {

struct SPluginStats {
  int created;
  int destroyed;
  int updates;
  int terminates;
  int jobSyncs;
  int jobsDestroyed;
};
SPluginStats g_stats;
SPluginStats* g_sink = nullptr;

template <class F>
void Count(F f) {
  f(g_stats);
  if (g_sink) f(*g_sink);
}

class CTestJob : public ORV::ThreadSync {
 public:
  ~CTestJob() override { Count([](SPluginStats& s) { ++s.jobsDestroyed; }); }
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return false; }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override {
    Count([](SPluginStats& s) { ++s.jobSyncs; });
    return false;
  }
};

class CTestBehaviour : public ORV::IBehaviourBase {
 public:
  explicit CTestBehaviour(ORV::IAllocator* allocator) : IBehaviourBase(allocator) {
    Count([](SPluginStats& s) { ++s.created; });
  }
  ~CTestBehaviour() override { Count([](SPluginStats& s) { ++s.destroyed; }); }

  int32_t Init(ORV::CEngine*) override { return 1; }
  int32_t Update(float, float) override {
    Count([](SPluginStats& s) { ++s.updates; });
    return 1;
  }
  int32_t Terminate() override {
    Count([](SPluginStats& s) { ++s.terminates; });
    return 1;
  }
  int32_t GetInterface(const char* name, void** out) override {
    if (!name) return 0;
    if (__builtin_strcmp(name, "stats") == 0) {
      *out = &g_stats;
      return 1;
    }
    if (__builtin_strcmp(name, "job") == 0) {
      *out = static_cast<ORV::ThreadSync*>(ORV::GMemNew<CTestJob>(ORV::gmem, __FILE__, __LINE__, __func__));
      return *out ? 1 : 0;
    }
    if (__builtin_strcmp(name, "sink") == 0) {
      g_sink = static_cast<SPluginStats*>(*out);
      return 1;
    }
    return 0;
  }
  DeallocatorFunc GetDeallocatorFunc() const override { return &Free; }

 private:
  static void Free(const ORV::Object* object) {
    auto* self = const_cast<CTestBehaviour*>(static_cast<const CTestBehaviour*>(object));
    ORV::IAllocator* allocator = self->m_pAllocator;
    self->~CTestBehaviour();
    allocator->Dealloc(self, "", 0, "", 1);
  }
};

}  // namespace

extern "C" PL_VISIBLE bool CreateInterface(ORV::IBehaviourBase** out, ORV::IAllocator* allocator) {
#if defined(TEST_PLUGIN_NOCREATE)
  (void)allocator;
  *out = nullptr;
  return false;
#else
  void* block = allocator ? allocator->Alloc(sizeof(CTestBehaviour), "", 0, "", 1) : nullptr;
  *out = block ? new (block) CTestBehaviour(allocator) : nullptr;
  return true;
#endif
}

#if !defined(TEST_PLUGIN_NODESTROY)
extern "C" PL_VISIBLE void DestroyInterface(ORV::IBehaviourBase** object) {
  if (*object) (*object)->Release();
  *object = nullptr;
}
#endif
